// CMainFrame: the main window around the score view: menus, the toolbar
// with its page-number box, tempo control and instrument box, the status
// bar with the page, measure and transposition panes, and the parts that
// own the rest (playback, help, back, screen, files, printing, options,
// dialogs, keys).
#pragma once

#include "app/options/app_options.h"
#include "app/options/draw_backend_choice.h"
#include "app/pellum_doc.h"
#include "app/performance_control.h"
#include "app/playback_session.h"
#include "playback/music_player.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/frame.h>

#include <filesystem>
#include <memory>
#include <string>

class wxChoice;
class wxMenuItem;
class wxToolBar;

namespace app {

// A player message (its status left out) queued from the engine's thread: the
// message in GetInt, its value in GetExtraLong.
wxDECLARE_EVENT(kPlayerMessageEvent, wxThreadEvent);

class CPellumView;
class CPageNumberEdit;
class CNumericEdit;
class CToolBarCombo;
class FrameBack;
class FrameDialogs;
class FrameFiles;
class FrameHelp;
class FrameKeys;
class FrameOptions;
class FramePlayback;
class FramePrinting;
class FrameScreen;

// When the frame starts its sound side: at once, or when the program asks
// (after its first page is on screen) or a command first needs it.
enum class DeviceStart { kAtOnce, kLater };

// The frame coordinates: it makes the menus, the toolbar and the view, and
// routes each command to the part that owns it.
class CMainFrame : public wxFrame {
public:
    CMainFrame(AppOptions& options, CPellumDoc& document, DeviceStart devices = DeviceStart::kAtOnce);
    ~CMainFrame() override;

    CPellumView* View() const { return view_; }
    CPellumDoc& Document() { return document_; }
    DrawBackEndChoice& BackEnds() { return backEnds_; }
    // The one set of MIDI generation settings of the program.
    playback::PropPageMIDI& MidiSettings() { return midiSettings_; }

    // Opens a score in the one document and shows its first page.
    bool OpenDocument(const std::filesystem::path& path);
    // Runs a command as a menu or accelerator would.
    void RunCommand(int id);
    // Whether the command's menu item or button would be enabled now; a
    // command that shows nowhere is.
    bool CommandEnabled(int id);
    void SetMessageText(const wxString& text);
    // The status bar's panes follow the view.
    void UpdatePanes();
    bool Destroy() override;

    // The Instrument submenu's text for a part-menu entry; empty without that item.
    std::string InstrumentMenuText(int entry) const;
    // Selects in the instrument box the first item that begins with the text.
    void SelectInstrumentText(const std::string& text);

    // Play, Pause (again resumes) and Stop; the end of the music stops too.
    bool StartPlayback();
    void PausePlayback();
    void StopPlayback();
    ShownPlayState GetPlayState() const { return performance_.State(); }
    void SetPlayState(ShownPlayState state) { performance_.SetState(state); }
    PlaybackSession* Session() { return performance_.Session(); }
    // The players, made on first use with the recordings' players; the whole
    // sound side starts with them.
    PlaybackSession& EnsureSession();

    // The toolbar's two rows of buttons and controls, its first group (the
    // Back button's place), the tempo control and the page-number box.
    CToolBarCombo* ToolBarCombo() const { return toolBarCombo_; }
    wxToolBar* FirstToolGroup() const { return toolBar_; }
    CNumericEdit* TempoControl() const { return tempoControl_; }
    CPageNumberEdit* PageBox() const { return pageBox_; }

    // The frame's parts.
    FramePlayback& Playback() { return *playback_; }
    FrameHelp& Help() { return *help_; }
    FrameBack& Back() { return *back_; }
    FrameScreen& Screen() { return *screen_; }
    FrameFiles& Files() { return *files_; }
    FrameDialogs& Dialogs() { return *dialogs_; }

private:
    void CreateMenus();
    void CreateToolBarWithControls();
    void OnMenu(wxCommandEvent& event);
    void OnUpdateUi(wxUpdateUIEvent& event);
    // Brings the toolbar's buttons and controls up to date at once.
    void RefreshCommandStates();
    void OnClose(wxCloseEvent& event);
    void OnPlayerMessage(wxThreadEvent& event);
    // The tempo control's position, passed on to the players.
    void OnTempoPosition(int position);

    // Posts player messages from the engine's thread to the window thread.
    class PlayerMessages : public playback::PlayerEventSink {
    public:
        explicit PlayerMessages(wxEvtHandler* target) : target_(target) {}
        void PostPlayerMessage(unsigned message, uintptr_t status, intptr_t value) override;

    private:
        wxEvtHandler* target_;
    };

    AppOptions& options_;
    CPellumDoc& document_;
    DrawBackEndChoice backEnds_;
    CPellumView* view_ = nullptr;
    CToolBarCombo* toolBarCombo_ = nullptr;
    wxToolBar* toolBar_ = nullptr; // the first group
    CPageNumberEdit* pageBox_ = nullptr;
    CNumericEdit* tempoControl_ = nullptr;
    wxChoice* instrumentBox_ = nullptr;
    // The zoom levels' hidden radio item, on while the view is between levels.
    wxMenuItem* zoomBetweenLevels_ = nullptr;
    playback::PropPageMIDI midiSettings_;
    // Before the performance: its session posts here until it goes.
    PlayerMessages playerMessages_{this};
    PerformanceControl performance_;
    std::unique_ptr<FrameBack> back_;
    std::unique_ptr<FrameScreen> screen_;
    std::unique_ptr<FramePlayback> playback_;
    std::unique_ptr<FrameHelp> help_;
    std::unique_ptr<FrameFiles> files_;
    std::unique_ptr<FramePrinting> printing_;
    std::unique_ptr<FrameOptions> frameOptions_;
    std::unique_ptr<FrameDialogs> dialogs_;
    std::unique_ptr<FrameKeys> keys_;
};

} // namespace app
