// The main frame's playback side: the Play button with its start-delay menu,
// the MIDI device menu and its device watch, the volume,
// instruments and CD dialogs, the recordings the score follows, the menus
// that follow the score, the dealer links and balloons. Help is FrameHelp's.
#pragma once

#include "app/device_menu.h"
#include "app/commands/frame_ids.h"
#include "app/help_topics.h"
#include "app/menu_model.h"
#include "app/music_manager.h"
#include "app/document_menus.h"
#include "app/play_controls.h"
#include "app/recording_source.h"
#include "app/help/ui/help_popup.h"
#include "app/ui/html_windows.h"
#include "app/ui/wx_timer_service.h"
#include "playback/ui/cd_dialogs.h"

#include <wx/eventfilter.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <optional>

class wxHtmlHelpController;
class wxMenu;
class wxToolBar;
namespace playback {
class Recordings;
class AudioFileChooser;
class ControllerTuner;
} // namespace playback

namespace platform {
class MidiDeviceWatcher;
namespace cdaudio {
class DiscWatchThread;
}
}
namespace playback_ui {
class CAdjAudioDlg;
class VolumeWindow;
}

namespace app {

class AppOptions;
class CMainFrame;
class CPellumDoc;
class FrameMusicManager;
class PlaybackSession;


class FramePlayback : public DeviceWatchHost, public RecordingSourceHost, public playback_ui::SyncSourceOwner {
public:
    FramePlayback(CMainFrame& frame, AppOptions& options, CPellumDoc& document);
    ~FramePlayback() override;

    // Menus of the frame, filled while it makes its menu bar.
    void FillPlayMenu(wxMenu* play);
    void FillSelectMenu(wxMenu* select);
    void FillHelpMenu(wxMenu* help);
    // Once the frame's bars and view exist.
    void Init();
    // The sound side: the session, the MIDI device watch, the CD drives and
    // their watcher. A start may leave it until its first page is on screen;
    // the first command that needs it starts it too.
    void StartDevices();
    bool DevicesStarted() const { return devicesStarted_; }
    // Before the frame's windows go: the engine and the watcher stop.
    void Shutdown();

    // A command or its update; false when not the playback side's.
    bool OnCommand(int id);
    bool OnUpdate(wxUpdateUIEvent& event, int id);
    // The frame opened a score: the menus follow it and its recording is sought.
    void AfterDocumentOpened();
    // The play state changed: the Play button's picture follows.
    void OnPlayStateChanged(int state);

    // Start delay and its popup.
    int StartDelay() const { return startDelay_; }
    void SetStartDelay(int milliseconds) { startDelay_ = milliseconds; }
    void ShowStartDelayMenu(const wxPoint& screenPoint);
    // Play after the start delay; true when playing or waiting.
    bool PlayWithDelay();
    bool WaitingToStart() const { return startTimer_.IsRunning(); }

    // Balloons at the Manage Music Files button.
    void ShowBalloon(const BalloonRequest& request);
    void OnStartupRequest();
    bool OnInfoBalloon(const std::string& text, long timeoutSeconds);
    // 8026: makes the Sheet Music Manager and signs in, shows it or starts
    // its check as the options say; true when the first sign-in succeeded.
    bool OnOpenManagerRequest();
    FrameMusicManager& Manager() { return *manager_; }
    int LastBalloonTimeout() const { return lastBalloonTimeout_; }
    int BalloonsShown() const { return balloonsShown_; }

    // The fonts the score lacks: the question and the link.
    void OnMissingFonts();

    // Dialogs.
    void ToggleVolumeDialog();
    playback_ui::CAdjAudioDlg* VolumeDialog() const;
    playback_ui::CSeekCDDialog* SeekCdDialog() const { return seekDialog_; }
    void RunCdTrackDialog();
    void OpenInstrumentsDialog();
    // Ctrl+H: guitar chords always, or as the piece has them.
    void ToggleGuitarChords();

    // The device menu and the watch.
    void RebuildMidiDeviceMenu() override;
    void ChooseMidiDevice(int command);
    MidiDeviceCountWatch& DeviceWatch() { return *deviceWatch_; }
    wxMenu* DeviceMenu() const { return deviceMenu_; }
    wxMenu* InstrumentMenu() const { return instrumentMenu_; }
    wxMenu* PresetMenu() const { return presetMenu_; }
    wxMenu* SavedMenu() const { return savedMenu_; }
    wxMenu* PlayUsingMenu() const { return playUsingMenu_; }
    RecordingSource& Recordings() { return *recordings_; }
    playback::Recordings* RecordingPlayers() { return players_.get(); }
    playback::TimerService* Timers() { return &timers_; }
    int MidiOutCount() const;

    // DeviceWatchHost
    int CountMidiOutDevices() override;
    void CloseMidiStream() override;
    void ReportNoMidiDevices() override;
    void StartTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;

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

    int PlaySource() const { return playSource_; }
    int CdTrack() const { return cdTrack_; }
    // The piece names a recording (a timing source with a disc identity).
    bool HasRecording() const;
    // Looks for the piece's recording: its linked audio file first when
    // asked, then its CD; the sync-source prompt when neither is found.
    bool SearchPieceRecording(bool linkedFirst);
    // A Play using id (kCmdPlaySourceFirst to kCmdPlaySourceLast).
    void ChoosePlaySource(int id);
    // Search Online Help's "&cds=": 1 a drive holds the piece's disc, 0 none
    // does, -1 nothing to say.
    int RecordingDiscFlag();

private:
    PlaybackSession& Session();
    // The opened score's recording search, once the devices run.
    void FollowDocumentRecording();
    void OnMenuHighlight(wxMenuEvent& event);
    void ApplyDocumentMenus();
    void PickColor(bool noteColor);

    CMainFrame& frame_;
    AppOptions& options_;
    CPellumDoc& document_;
    WxTimerService timers_;
    std::unique_ptr<playback::AudioFileChooser> chooser_;
    std::unique_ptr<playback::ControllerTuner> tuner_;
    std::unique_ptr<playback::Recordings> players_;
    std::unique_ptr<RecordingSelector> selector_;
    std::unique_ptr<RecordingSource> recordings_;
    std::unique_ptr<MidiDeviceCountWatch> deviceWatch_;
    std::unique_ptr<platform::MidiDeviceWatcher> deviceWatcher_;
    std::unique_ptr<FrameMusicManager> manager_;
    std::unique_ptr<playback_ui::VolumeWindow> volume_;
    std::unique_ptr<platform::cdaudio::DiscWatchThread> discWatch_;
    PlayButtonState playButton_;
    SavedSelectionsMenu saved_;
    wxTimer startTimer_;
    wxTimer deviceTimer_;
    wxMenu* playUsingMenu_ = nullptr;
    wxMenu* deviceMenu_ = nullptr;
    wxMenu* instrumentMenu_ = nullptr;
    wxMenu* presetMenu_ = nullptr;
    wxMenu* savedMenu_ = nullptr;
    playback_ui::CSeekCDDialog* seekDialog_ = nullptr;
    bool trackDialogRunning_ = false;
    int startDelay_ = 0;
    int playSource_ = 0;
    int cdTrack_ = -1;
    int lastBalloonTimeout_ = -1;
    int balloonsShown_ = 0;
    bool shutDown_ = false;
    bool devicesStarted_ = false;
    // A score opened before the devices started: its recording is sought when they do.
    bool documentWaiting_ = false;
};

// Puts a menu model into `menu`, replacing what it held.
void ApplyMenuModel(const MenuModel& model, wxMenu* menu);

} // namespace app
