// The main frame's playback side: the Play button with its start-delay menu,
// the MIDI device menu and its device watch, the volume,
// instruments and CD dialogs, the recordings the score follows, the menus
// that follow the score, the dealer links, balloons and help.
#pragma once

#include "app/device_menu.h"
#include "app/help_topics.h"
#include "app/menu_model.h"
#include "app/music_manager.h"
#include "app/document_menus.h"
#include "app/play_controls.h"
#include "app/recording_source.h"
#include "app/ui/help_popup.h"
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

inline constexpr int kCmdHelpTopics = 57667;
inline constexpr int kCmdHelpIndex = 57666;
inline constexpr int kCmdDefaultHelp = 57671;
inline constexpr int kCmdHelp = 57670;
inline constexpr int kCmdContextHelp = 57669;
inline constexpr int kCmdHelpContents = 32840;
inline constexpr int kCmdSearchOnlineHelp = 32841;
inline constexpr int kCmdCheckUpdates = 32838;
inline constexpr const char* kHelpBookFolder = "help";
inline constexpr const char* kHelpBookFile = "brevilon.hhp";

class FramePlayback : public DeviceWatchHost,
                      public RecordingSourceHost,
                      public playback_ui::SyncSourceOwner,
                      public wxEventFilter {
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

    // Help: the book's page for a help id (its contents for 0 or an id the
    // book does not know), contents and index.
    bool ShowHelpTopic(int helpId);
    // The help window's controller; null where the help cannot be opened.
    wxHtmlHelpController* Help()
    {
        HelpBook* help = EnsureHelp();
        return help ? help->Controller() : nullptr;
    }
    // The page the last help request asked for (empty: the contents) and
    // how many requests were made: what F1 chose, whatever the help window did.
    const std::string& LastHelpPage() const { return lastHelpPage_; }
    int HelpRequests() const { return helpRequests_; }
    std::filesystem::path HelpBookPath() const;
    // The help book was found beside the program.
    bool HelpPathSet()
    {
        HelpBook* help = EnsureHelp();
        return help && help->Added();
    }
    // The help id of what lies under a screen point in `window`: a mark in
    // the score, a toolbar button or control, a window with an id of its own.
    int HelpIdAt(wxWindow* window, const wxPoint& screenPoint) const;
    // The page for a help mark in a small window by the pointer; the marks'
    // own topic goes to the help window. False when nothing was shown.
    bool ShowHelpPopup(int helpId);
    // Closes the help popup when it shows; false when none did.
    bool CloseHelpPopup();
    HelpPopup* Popup() const { return popup_.get(); }
    // F1 with the focus in `focus`: the help of the tracked menu item, of the
    // first window outwards with an id, or of the mark under the pointer.
    void OnF1(wxWindow* focus);
    // The frame became active: an open help popup closes.
    void OnFrameActivated();
    // wxEventFilter: F1 anywhere in the program while the frame lives.
    int FilterEvent(wxEvent& event) override;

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
    // A Play using id (3096 to 4119, but for the CD and audio-file items).
    void ChoosePlaySource(int id);
    // Search Online Help's "&cds=": 1 a drive holds the piece's disc, 0 none
    // does, -1 nothing to say.
    int RecordingDiscFlag();

private:
    PlaybackSession& Session();
    // The help book is read at its first use; null (once said so) where the
    // module of the HTML windows cannot be loaded.
    HelpBook* EnsureHelp();
    // The opened score's recording search, once the devices run.
    void FollowDocumentRecording();
    void OnMenuHighlight(wxMenuEvent& event);
    void OnHelpEvent(wxHelpEvent& event);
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
    std::unique_ptr<HelpBook> help_;
    bool helpFailureShown_ = false;
    std::string lastHelpPage_;
    int helpRequests_ = 0;
    wxWeakRef<HelpPopup> popup_;
    bool filtering_ = false;
    int trackedMenuItem_ = 0;
    int hoveredTool_ = wxID_NONE;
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
