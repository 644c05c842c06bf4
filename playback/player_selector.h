// PlayerSelector: knows every player a performance can follow (the MIDI
// stream, one CD player per drive, the audio-file player), records which one
// is current and forwards every play, pause, resume, seek, position, timing
// and speed request to it.
#pragma once

#include "playback/recording_players.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace score {
struct ScoreContext;
class ScoreModel;
} // namespace score

namespace playback {

class CMidiStream;
class MidiPlaybackController;
class PlayerEventSink;

class PlayerSelector {
public:
    PlayerSelector(CMidiStream& stream, MidiPlaybackController& controller);
    ~PlayerSelector();
    PlayerSelector(const PlayerSelector&) = delete;
    PlayerSelector& operator=(const PlayerSelector&) = delete;

    // Makes `owner` every player's owner and creates the recording players
    // (none without `recordings`); the number of CD drives.
    int Init(PlayerEventSink* owner, bool watchCds, RecordingPlayers* recordings = nullptr);

    // Forwarded to the current player; the values after the arrows without one.
    uint32_t GetPosition();                         // 0
    uint32_t GetLength();                           // 0
    uint32_t Pause();                               // 0
    int StartTimer(uint32_t from, uint32_t to);     // 0
    uint32_t MsToTicks(uint32_t milliseconds);      // 0
    bool Play(uint32_t from, uint32_t to, int track);
    bool Seek(uint32_t position, bool wait);
    bool Resume();
    // The current player's state, 0 without one.
    int GetPlayState();

    bool IsMidiCurrent() const;
    bool IsAudioFileCurrent() const;
    bool IsCdCurrent() const;
    bool IsMidiOrAudioFileCurrent() const;
    bool HasAudioCodecs() const;
    bool GetCurrentAudioFile(std::string* path) const;
    bool GetCodecCopyrights(std::string* text);
    bool GetAudioFileError(std::string* text);
    uint32_t GetSelectedDiscId();

    void StopCurrent();
    void UseMidi();
    bool UseSelectedCd();
    bool PrepareMidi(int mode, score::ScoreContext* context);
    void ResetPlayback();
    bool SetTempoRatio(uint32_t numerator, uint32_t denominator);
    int GetTransposition() const;
    void SetTransposition(int semitones);
    // Opens every drive again (closing each first while watching for discs);
    // the number of drives whose disc changed.
    int RecheckDrives();
    // Closes the CD player of `drive` (its device or image path, as listed;
    // a path that leads to the same file names it too), after switching to
    // the MIDI stream when it was current; an unknown drive changes nothing.
    // Empty: stops the MIDI stream or audio file when current and resets the stream.
    void CloseDrive(const std::string& drive);

    int SelectCdTrack(int drive, int track);
    bool SelectDrive(AudioCdPlayer* drive, int track);
    int FindPieceDisc(const score::ScoreModel* model, uint32_t* discId, int* sourceIndex, int* sourceValue, bool reportErrors);
    int FindPieceDiscOrLast(const score::ScoreModel* model, uint32_t* rememberedId, int* sourceIndex, int* sourceValue,
                            const std::string& identityFile, const bool* ignoreDiscId);
    int FindDriveByDiscId(uint32_t discId);
    // 1 an audio file is current, -1 cancelled, 0 failed or no player.
    int OpenAudioFile(int mode, const std::string* path);

    int DriveCount() const { return static_cast<int>(drives_.size()); }
    MusicPlayer* CurrentPlayer() const { return current_; }
    CMidiStream& Stream() { return stream_; }
    MidiPlaybackController& Controller() { return controller_; }

private:
    CMidiStream& stream_;
    MidiPlaybackController& controller_;
    std::vector<std::unique_ptr<AudioCdPlayer>> drives_;
    MusicPlayer* current_ = nullptr;
    AudioCdPlayer* selectedCd_ = nullptr;
    std::unique_ptr<AudioFilePlayer> audioFile_;
    bool watchCds_ = false;
};

} // namespace playback
