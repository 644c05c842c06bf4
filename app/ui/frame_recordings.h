// The main frame's recordings: the CD and audio-file players a score can
// follow, the Play using menu that chooses among MIDI and them, the search
// for the piece's disc or linked file, the disc watch and the CD dialogs.
#pragma once

#include "app/recording_source.h"
#include "playback/ui/cd_dialogs.h"

#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <string>

class wxMenu;

namespace playback {
class AudioFileChooser;
class Recordings;
class TimerService;
} // namespace playback

namespace platform::cdaudio {
class DiscWatchThread;
} // namespace platform::cdaudio

namespace app {

class CMainFrame;
class CPellumDoc;
class PlaybackSession;

class FrameRecordings : public RecordingSourceHost, public playback_ui::SyncSourceOwner {
public:
    // The players exist from the start, so that the session can be made with
    // them; the search waits for the sound side.
    FrameRecordings(CMainFrame& frame, CPellumDoc& document, playback::TimerService& timers);
    ~FrameRecordings() override;

    // Puts the Play using submenu into the Play menu.
    void FillPlayMenu(wxMenu* play);
    // With the sound side: the search, and the disc watch where there are
    // drives; a score opened before is followed now.
    void Start(PlaybackSession& session);
    // Before the frame's windows go: the watch stops, the prompt goes.
    void Shutdown();
    // A command or its update; false when not the recordings'.
    bool OnCommand(int id);
    bool OnUpdate(wxUpdateUIEvent& event, int id);
    // The frame opened a score: its recording is sought (once started).
    void AfterDocumentOpened();

    // The piece names a recording (a timing source with a disc identity).
    bool HasRecording() const;
    // Search Online Help's "&cds=": 1 a drive holds the piece's disc, 0 none
    // does, -1 nothing to say.
    int RecordingDiscFlag();
    // The selected CD's identity for the web links; 0 without one.
    uint32_t SelectedDiscId();
    int PlaySource() const { return playSource_; }
    wxMenu* PlayUsingMenu() const { return playUsingMenu_; }
    playback_ui::CSeekCDDialog* SeekCdDialog() const { return seekDialog_; }
    playback::Recordings* Players() { return players_.get(); }

    // RecordingSourceHost
    bool IsHidden() const override;
    void CloseCdDialogs() override;
    void ShowSyncSourceDialog(const std::string& discTitle, unsigned promptId) override;
    void RecordCd(uint32_t discId, int track) override;
    void SetPlaySource(int choice, int cdTrack) override;
    std::string LinkedRecording() const override;
    void SetLinkedRecording(const std::string& path) override;
    void StopViewPlayback() override;
    void SelectDrive(int drive) override;

    // SyncSourceOwner
    void SyncSourceChosen(int message) override;
    bool IsDigitalAudioAvailable() override;

private:
    // The opened score's recording search, once started.
    void FollowDocumentRecording();
    // Looks for the piece's recording: its linked audio file first when
    // asked, then its CD; the sync-source prompt when neither is found.
    bool SearchPieceRecording(bool linkedFirst);
    // A Play using id (kCmdPlaySourceFirst to kCmdPlaySourceLast).
    void ChoosePlaySource(int id);
    void RunCdTrackDialog();

    CMainFrame& frame_;
    CPellumDoc& document_;
    std::unique_ptr<playback::AudioFileChooser> chooser_;
    std::unique_ptr<playback::Recordings> players_;
    std::unique_ptr<RecordingSelector> selector_;
    std::unique_ptr<RecordingSource> source_;
    std::unique_ptr<platform::cdaudio::DiscWatchThread> discWatch_;
    playback_ui::CSeekCDDialog* seekDialog_ = nullptr;
    wxMenu* playUsingMenu_ = nullptr;
    bool trackDialogRunning_ = false;
    int playSource_ = 0;
    int cdTrack_ = -1;
    bool shutDown_ = false;
    // A score opened before the start: its recording is sought at the start.
    bool documentWaiting_ = false;
};

} // namespace app
