// AudioCD: the player of one CD drive (or disc image). It recognises the disc
// by its identity (and optionally a number in an identity file on the disc),
// reads the track list with titles from "cdplayer.ini", and plays, pauses,
// seeks and reports positions inside the current track in units of 40 ms.
#pragma once

#include "platform/cdaudio/cd_audio_device.h"
#include "playback/one_shot_timer.h"
#include "playback/recording_players.h"

#include <cstdint>
#include <string>
#include <vector>

namespace playback {

struct CDTrack {
    std::string title;    // from "cdplayer.ini"; empty when there is none
    std::string second;   // emptied whenever the list is read
    int32_t length = 0;   // units of 40 ms; 0 when the drive reports none
};

class AudioCD : public AudioCdPlayer {
public:
    // `drive` is the device or image path the player is named after.
    AudioCD(const std::string& drive, platform::PcmSink* sink);
    ~AudioCD() override;

    // Class-wide: every Open checks the disc, even when nothing was found before.
    static void SetWatchCds(bool watch) { watchCds_ = watch; }
    static bool GetWatchCds() { return watchCds_; }

    OneShotTimer& Timer() { return timer_; }

    // AudioCdPlayer
    int Open(bool reportErrors) override;
    int CheckDisc() override;
    int ReadTracks() override;
    bool SelectTrack(int track) override;
    uint32_t GetDiscIdentity() override { return discIdentity_; }
    uint32_t ReadIdentityFile(const std::string& fileName) override;

    // MusicPlayer
    uint32_t GetPosition() override;
    int Play(uint32_t from, uint32_t to, int track) override;
    int StartTimer(uint32_t from, uint32_t to) override;
    int Stop() override;
    uint32_t Pause() override;
    int Resume() override;
    int Seek(uint32_t position, bool wait) override;
    void Reset() override;
    void Close() override;
    uint32_t MsToTicks(uint32_t milliseconds) override { return (milliseconds + 20) / 40; }
    uint32_t GetLength() override;

    // A position of the current track as the device's place.
    platform::cdaudio::TrackPosition ToTmsf(uint32_t position) const;
    // That place packed as track, minutes, seconds, frames from the lowest byte.
    static uint32_t PackTmsf(const platform::cdaudio::TrackPosition& position);
    // The CD-TEXT album title, or "Audio CD".
    std::string GetLabel();
    const std::vector<CDTrack>& Tracks() const { return tracks_; }
    int GetCurrentTrack() const { return currentTrack_; }

    // The folder standing for the disc's root: an image's folder, a drive's
    // mount point; empty when the disc is not reachable as files.
    std::string DiscRoot() const;

private:
    void DeviceReset();
    int Report(int error);

    static inline bool watchCds_ = false;

    platform::cdaudio::CdAudioDevice device_;
    std::vector<CDTrack> tracks_;
    int currentTrack_ = -1;
    uint32_t discIdentity_ = 0;
    uint32_t identityFileNumber_ = 0;
    OneShotTimer timer_;
    bool deviceOpen_ = false;
};

} // namespace playback
