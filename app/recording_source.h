// Following a piece's recording: the search for its audio CD when a score is
// opened or a disc arrives, loading the right track, the audio-file choice
// with its retry loop, and the CD-watch mode. The decisions only; the frame
// supplies the dialogs, the view and the document through RecordingSourceHost.
#pragma once

#include "app/commands/frame_ids.h"
#include "app/recording_texts.h"
#include "playback/sync_source_messages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace playback {
class PlayerSelector;
} // namespace playback

namespace score {
class ScoreModel;
} // namespace score

namespace app {

// Messages of the sync-source prompt.
inline constexpr int kMsgSyncUseMidi = playback::kMsgPlayWithMidi;
inline constexpr int kMsgSyncChooseTrack = playback::kMsgChooseCdTrack;
inline constexpr int kMsgSyncDiscInserted = playback::kMsgDiscInserted;
inline constexpr int kMsgSyncAudioFile = playback::kMsgPlayAudioFile;

// CD watch modes: suspended while the sync-source prompt waits for a disc.
enum class CdWatchMode { Off, On, Suspended };

// Play-source choices of the view: 0 to 2 the MIDI choices, 3 + n timing source n.
inline constexpr int kPlaySourceFirstRecording = 3;

// What the decisions need of the player selector.
class RecordingSelector {
public:
    virtual ~RecordingSelector() = default;
    virtual int DriveCount() const = 0;
    virtual int SelectCdTrack(int drive, int track) = 0;
    virtual uint32_t GetSelectedDiscId() = 0;
    virtual int FindPieceDisc(const score::ScoreModel* model, uint32_t* discId, int* sourceIndex, int* sourceValue,
                              bool reportErrors) = 0;
    virtual int FindPieceDiscOrLast(const score::ScoreModel* model, uint32_t* rememberedId, int* sourceIndex,
                                    int* sourceValue, const std::string& identityFile, const bool* ignoreDiscId) = 0;
    virtual int FindDriveByDiscId(uint32_t discId) = 0;
    // 1 open, -1 cancelled, 0 failed.
    virtual int OpenAudioFile(int mode, const std::string* path) = 0;
    virtual bool GetAudioFileError(std::string* text) = 0;
    virtual bool GetCurrentAudioFile(std::string* path) const = 0;
    virtual bool HasAudioCodecs() const = 0;
    virtual int GetPlayState() = 0;
    virtual void UseMidi() = 0;
    virtual void StopCurrent() = 0;
    // The drive by its device or image path; empty: the MIDI stream's reset.
    virtual void CloseDrive(const std::string& drive) = 0;
    virtual void RecheckDrives() = 0;
};

// The program's player selector behind RecordingSelector.
class PlayerSelectorRecordings : public RecordingSelector {
public:
    explicit PlayerSelectorRecordings(playback::PlayerSelector& selector) : selector_(selector) {}
    int DriveCount() const override;
    int SelectCdTrack(int drive, int track) override;
    uint32_t GetSelectedDiscId() override;
    int FindPieceDisc(const score::ScoreModel* model, uint32_t* discId, int* sourceIndex, int* sourceValue,
                      bool reportErrors) override;
    int FindPieceDiscOrLast(const score::ScoreModel* model, uint32_t* rememberedId, int* sourceIndex, int* sourceValue,
                            const std::string& identityFile, const bool* ignoreDiscId) override;
    int FindDriveByDiscId(uint32_t discId) override;
    int OpenAudioFile(int mode, const std::string* path) override;
    bool GetAudioFileError(std::string* text) override;
    bool GetCurrentAudioFile(std::string* path) const override;
    bool HasAudioCodecs() const override;
    int GetPlayState() override;
    void UseMidi() override;
    void StopCurrent() override;
    void CloseDrive(const std::string& drive) override;
    void RecheckDrives() override;

private:
    playback::PlayerSelector& selector_;
};

// What the decisions do to the windows, the view and the document.
class RecordingSourceHost {
public:
    virtual ~RecordingSourceHost() = default;
    // The program runs hidden: no CD dialog is shown.
    virtual bool IsHidden() const = 0;
    virtual void CloseCdDialogs() = 0;
    // Creates the sync-source prompt or shows the texts in the one open.
    virtual void ShowSyncSourceDialog(const std::string& discTitle, unsigned promptId) = 0;
    // The document records the loaded CD.
    virtual void RecordCd(uint32_t discId, int track) = 0;
    // The view's play-source choice and CD track (-1 none).
    virtual void SetPlaySource(int choice, int cdTrack) = 0;
    virtual std::string LinkedRecording() const = 0;
    // Empty clears the document's linked recording.
    virtual void SetLinkedRecording(const std::string& path) = 0;
    // The view stops its performance (a player is paused or playing).
    virtual void StopViewPlayback() = 0;
    // Command kCmdSelectDriveFirst + drive.
    virtual void SelectDrive(int drive) = 0;
    // The application's CD autorun option is off.
    virtual bool CdAutorunOff() const { return true; }
};

class RecordingSource {
public:
    RecordingSource(RecordingSelector& selector, RecordingSourceHost& host) : selector_(selector), host_(host) {}

    // A newly opened score: forgets the earlier search.
    void ResetSourceSearch();
    bool LoadCdTrack(int drive, int track, int sourceIndex);
    bool FindPieceCd(const score::ScoreModel* model, uint32_t* rememberedId, const std::string& discTitle,
                     const std::string& identityFile, bool* ignoreDiscId);
    bool LoadLinkedRecording(const score::ScoreModel* model, uint32_t* rememberedId, const std::string& discTitle,
                             const std::string& identityFile, bool* ignoreDiscId);
    void OpenSeekCdDialog(const std::string& discTitle, unsigned promptId, int sourceIndex);
    void WatchForCd();
    // "&Watch for Audio CDs".
    void ToggleWatch();
    // The prompt's choices: 8007 play with MIDI, 8009 a disc was inserted
    // (the play-source mode the search resumes with is returned).
    void OnUseMidiChosen();
    int OnDiscInserted();
    // 8012: `fromView` always lets the user choose. True when a file is open.
    bool OpenAudioFile(bool fromView);
    // A disc arrived in or left a CD drive, named by its device or image
    // path as the disc watcher (platform/cdaudio) reports it. False, and
    // nothing done, for an empty name.
    bool OnMediaChange(const std::string& drive, bool arrival);
    // The CD track dialog's answer.
    void OnTrackChosen(int drive, int track, int performance);
    // The CD track dialog's performance entries and wanted length.
    std::vector<std::string> PerformanceEntries() const;
    uint32_t WantedLength() const;
    // The search's model is forgotten when the score goes.
    void EndCdWait();

    // A play source chosen from Play using: 0 to 2 the MIDI choices, 3 the
    // recording of the current context's timing source (`currentSource`),
    // 4 + i timing source i. True when it can start: MIDI always, a
    // recording when its disc is in a drive (its track is loaded). A disc in
    // no drive is asked for through the sync-source prompt.
    bool PlayRecordingSource(int choice, const score::ScoreModel* model, int currentSource, const PieceInfoLookup& info);
    // 1 when a drive holds one of the piece's discs, 0 when none does, -1
    // without a model or when the piece names no recording.
    int FindRecordingDisc(const score::ScoreModel* model, uint32_t rememberedId, const std::string& identityFile);

    CdWatchMode WatchMode() const { return watchMode_; }
    int SourceIndex() const { return sourceIndex_; }
    const score::ScoreModel* SearchModel() const { return searchModel_; }
    bool SyncSourceDialogUp() const { return syncSourceDialogUp_; }
    void SetSyncSourceDialogUp(bool up) { syncSourceDialogUp_ = up; }

private:
    bool OneTimingSource() const;

    RecordingSelector& selector_;
    RecordingSourceHost& host_;
    const score::ScoreModel* searchModel_ = nullptr;
    int sourceIndex_ = -1;
    CdWatchMode watchMode_ = CdWatchMode::On;
    bool syncSourceDialogUp_ = false;
};

} // namespace app
