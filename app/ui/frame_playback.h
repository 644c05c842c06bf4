// The main frame's playback side: the sound side's start and end, the Play
// button, the volume, instruments and MIDI generation dialogs, the menus
// that follow the score, the colours and the dealer links. Its parts own the
// rest: the MIDI devices (FrameDevices), the recordings and Play using
// (FrameRecordings), the manager's balloons (FrameBalloons) and the start
// delay (FrameStartDelay). Help is FrameHelp's.
#pragma once

#include "app/document_menus.h"
#include "app/menu_model.h"
#include "app/play_controls.h"
#include "app/playback_session.h"
#include "app/ui/wx_timer_service.h"

#include <wx/event.h>

#include <memory>

class wxMenu;
namespace playback {
class ControllerTuner;
class Recordings;
} // namespace playback

namespace playback_ui {
class CAdjAudioDlg;
class VolumeWindow;
} // namespace playback_ui

namespace app {

class AppOptions;
class CMainFrame;
class CPellumDoc;
class FrameBalloons;
class FrameDevices;
class FrameRecordings;
class FrameStartDelay;
class PlaybackSession;

class FramePlayback {
public:
    FramePlayback(CMainFrame& frame, AppOptions& options, CPellumDoc& document);
    ~FramePlayback();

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
    // Before the frame's windows go: the engine and the watchers stop.
    void Shutdown();

    // A command or its update; false when not the playback side's.
    bool OnCommand(int id);
    bool OnUpdate(wxUpdateUIEvent& event, int id);
    // The frame opened a score: the menus follow it and its recording is sought.
    void AfterDocumentOpened();
    // The play state changed: the Play button's picture follows.
    void OnPlayStateChanged(ShownPlayState state);
    // The fonts the score lacks: the question and the link.
    void OnMissingFonts();

    // Dialogs.
    void ToggleVolumeDialog();
    playback_ui::CAdjAudioDlg* VolumeDialog() const;
    void OpenInstrumentsDialog();
    // Ctrl+H: guitar chords always, or as the piece has them.
    void ToggleGuitarChords();

    wxMenu* InstrumentMenu() const { return instrumentMenu_; }
    wxMenu* PresetMenu() const { return presetMenu_; }
    wxMenu* SavedMenu() const { return savedMenu_; }
    // What the frame makes its session with.
    playback::TimerService* Timers() { return &timers_; }
    playback::Recordings* RecordingPlayers();
    // The parts the frame, the view and the application reach directly.
    FrameDevices& Devices() { return *devices_; }
    FrameRecordings& Recordings() { return *recordings_; }
    FrameBalloons& Balloons() { return *balloons_; }
    FrameStartDelay& StartDelay() { return *startDelay_; }

private:
    PlaybackSession& Session();
    void OnMenuHighlight(wxMenuEvent& event);
    void ApplyDocumentMenus();
    void PickColor(bool noteColor);

    CMainFrame& frame_;
    AppOptions& options_;
    CPellumDoc& document_;
    WxTimerService timers_;
    std::unique_ptr<FrameDevices> devices_;
    std::unique_ptr<FrameRecordings> recordings_;
    std::unique_ptr<FrameBalloons> balloons_;
    std::unique_ptr<FrameStartDelay> startDelay_;
    std::unique_ptr<playback::ControllerTuner> tuner_;
    std::unique_ptr<playback_ui::VolumeWindow> volume_;
    PlayButtonState playButton_;
    SavedSelectionsMenu saved_;
    wxMenu* instrumentMenu_ = nullptr;
    wxMenu* presetMenu_ = nullptr;
    wxMenu* savedMenu_ = nullptr;
    bool shutDown_ = false;
    bool devicesStarted_ = false;
};

// Puts a menu model into `menu`, replacing what it held.
void ApplyMenuModel(const MenuModel& model, wxMenu* menu);

} // namespace app
