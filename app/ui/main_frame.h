// CMainFrame: the main window around the score view: menus, the toolbar
// with its page-number box, tempo control and instrument box, the status
// bar with the page, measure and transposition panes, and the placement it
// remembers between runs.
#pragma once

#include "app/options/app_options.h"
#include "app/back_window.h"
#include "app/options/draw_backend_choice.h"
#include "app/pellum_doc.h"
#include "app/play_controls.h"
#include "app/playback_session.h"
#include "app/recent_files.h"
#include "playback/music_player.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/frame.h>

#include <filesystem>
#include <memory>
#include <optional>

class wxButton;
class wxChoice;
class wxMenu;
class wxPrintData;
class wxMenuItem;
class wxToolBar;

namespace app {

// A player message (its status left out) queued from the engine's thread: the
// message in GetInt, its value in GetExtraLong.
wxDECLARE_EVENT(kPlayerMessageEvent, wxThreadEvent);
// Message 8020: the after-install question, posted by SetupBackMode.
wxDECLARE_EVENT(kAfterInstallEvent, wxCommandEvent);

class CAboutPieceDialog;
class CPellumView;
class CPageNumberEdit;
class CNumericEdit;
class CToolBarCombo;
class FrameHelp;
class FramePlayback;

// When the frame starts its sound side: at once, or when the program asks
// (after its first page is on screen) or a command first needs it.
enum class DeviceStart { kAtOnce, kLater };

class CMainFrame : public wxFrame {
public:
    CMainFrame(AppOptions& options, CPellumDoc& document, DeviceStart devices = DeviceStart::kAtOnce);
    ~CMainFrame() override;

    CPellumView* View() const { return view_; }
    CPellumDoc& Document() { return document_; }

    // Opens a score in the one document and shows its first page.
    bool OpenDocument(const std::filesystem::path& path);

    void SetPageNumber(int number);
    int GetPageNumber() const;
    void SetMessageText(const wxString& text);
    // MIDI output devices counted at start-up.
    int GetMidiOutCount() const { return midiOutCount_; }
    // 0 stopped, 1 paused, 2 playing.
    int GetPlayState() const { return playState_; }
    void SetPlayState(int state) { playState_ = state; }
    void SetAboutPieceItem(const std::string& title);
    // The Instrument submenu's text for a part-menu entry; empty without that item.
    std::string InstrumentMenuText(int entry) const;
    // Selects in the instrument box the first item that begins with the text.
    void SelectInstrumentText(const std::string& text);
    // Removes (hide) or restores File > "Save as &MIDI...".
    void ShowSaveAsMidi(bool hide);
    // The help book's page for a help id in a small window by the pointer.
    void ShowHelpPopup(int helpId);
    // Closes the help popup when it shows; false when none did.
    bool CloseHelpPopup();
    DrawBackEndChoice& BackEnds() { return backEnds_; }

    // Message 8000 from the page-number box.
    void GoToTypedPage(int pageIndex);
    // Runs a command as a menu or accelerator would.
    void RunCommand(int id);
    // Whether the command's menu item or button would be enabled now; a
    // command that shows nowhere is.
    bool CommandEnabled(int id);

    // The piece information sheet on one of its pages (opened or reused).
    void ShowPieceInfo(int page);
    CAboutPieceDialog* PieceInfo() const { return pieceInfo_; }
    // "About &Copyright...": the piece's usage notice.
    void ShowAboutCopyright();
    // The one set of MIDI generation settings of the program.
    playback::PropPageMIDI& MidiSettings() { return midiSettings_; }

    // Play, Pause (again resumes) and Stop; the end of the music stops too.
    bool StartPlayback();
    void PausePlayback();
    void StopPlayback();
    PlaybackSession* Session() { return session_.get(); }
    // The players, made on first use with the recordings' players.
    PlaybackSession& EnsureSession();
    FramePlayback& Playback() { return *playback_; }
    // The help book, its popup and F1.
    FrameHelp& Help() { return *help_; }
    CNumericEdit* TempoControl() const { return tempoControl_; }
    // The toolbar's two rows of buttons and controls.
    CToolBarCombo* ToolBarCombo() const { return toolBarCombo_; }
    CPageNumberEdit* PageBox() const { return pageBox_; }
    // The Play button's picture: play, or pause while playing.
    wxBitmap PlayButtonBitmap(bool showsPlay) const;
    // A score opened: first in the File menu's recent files.
    void AddToRecentFiles(const std::filesystem::path& path);
    const RecentFiles& Recent() const { return recent_; }

    bool Destroy() override;
    // The status bar's panes follow the view.
    void UpdatePanes();

    // The window of the program that started this one, and Back to it
    // (main_frame_back.cpp).
    void SetBackWindow(ForeignWindow window, int startMode);
    // A start from the command line with a window: the start mode follows the words.
    void SetBackWindowFromLaunch(ForeignWindow window, bool guitarMode, bool cdMode, bool editorMode);
    void SetStartMode(int startMode) { back_->SetStartMode(startMode); }
    int StartMode() const { return back_->StartMode(); }
    void ShowBackButton(int startMode);
    // The command-line word "back" and its target: the after-install question follows.
    void SetupBackMode(const std::string& target);
    bool CheckBackWindow() { return back_->Check(); }
    void ClearBackWindow() { back_->Clear(); }
    ForeignWindow BackWindowId() const { return back_->Window(); }
    // The toolbar's Back button, none until a start mode asks for it; its id
    // is the start mode it carries.
    wxButton* BackButton() const { return backButton_; }
    void OnBack();
    // The performance has ended: unless the window is to stay, "AutoBackStop" goes back.
    void EndOfPerformance(bool keepWindow);
    // Started by another program: the window opens maximised when
    // "AutoStartFull" is on, and closing it keeps the maximised flag the user chose before.
    void SetLaunchedFromBrowser();
    bool LaunchedFromBrowser() const { return launchedFromBrowser_; }
    // Another program handed over a command: the window comes up maximised
    // when "AutoStartFull" is on, else restored.
    void ShowForHandOver();

    // Print, Print Preview, Print Setup and the print without a dialog
    // (main_frame_print.cpp); false for another command.
    bool RunPrintCommand(int id);
    bool UpdatePrintCommand(int id, wxUpdateUIEvent& event);

private:
    void InitBackWindow();
    bool RunBackCommand(int id);
    bool UpdateBackCommand(int id, wxUpdateUIEvent& event);
    void OnAfterInstall();
    void CreateMenus();
    // Edit > Quick Settings: the option toggles and the page keys, and the
    // keys shown beside menu items (main_frame_options.cpp).
    void AppendOptionMenus(wxMenu* edit);
    bool RunOptionMenuCommand(int id);
    bool UpdateOptionMenuCommand(int id, wxUpdateUIEvent& event);
    void ShowMenuKeys(wxMenu* menu);
    void ShowMenuKeys();
    // Tab and Shift+Tab: the next or previous of the score and the toolbar's
    // controls takes the focus (main_frame_keys.cpp); false when `focus` is none of them.
    bool MoveFocusWithTab(wxWindow* focus, bool backward);
    void AppendPrintCommands(wxMenu* file);
    void CreateToolBarWithControls();
    void OnMenu(wxCommandEvent& event);
    void OnUpdateUi(wxUpdateUIEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Brings the toolbar's buttons and controls up to date at once.
    void RefreshCommandStates();
    void OnClose(wxCloseEvent& event);
    void OnOpen();
    void OnOptions();
    void OnSaveAsMidi();
    void OnAbout();
    void OnSystemInfo();
    void RestorePlacement();
    void SavePlacement();
    void OnPlayerMessage(wxThreadEvent& event);
    // The tempo control's position, passed on to the players.
    void OnTempoPosition(int position);
    void RebuildRecentFilesMenu();
    void OpenRecentFile(int index);
    // The speed goes to the session; one not made yet takes it when it is.
    class SessionTempo : public TempoTarget {
    public:
        explicit SessionTempo(CMainFrame& frame) : frame_(frame) {}
        bool SetTempoRatio(uint32_t numerator, uint32_t denominator) override
        {
            if (frame_.session_)
                return frame_.session_->SetTempoRatio(numerator, denominator);
            if (numerator == 0 || denominator == 0)
                return false;
            frame_.waitingTempo_ = {numerator, denominator};
            return true;
        }

    private:
        CMainFrame& frame_;
    };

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
    int midiOutCount_ = 0;
    int playState_ = 0;
    PlayerMessages playerMessages_{this};
    std::unique_ptr<PlaybackSession> session_;
    std::optional<std::pair<uint32_t, uint32_t>> waitingTempo_;
    playback::PropPageMIDI midiSettings_;
    CAboutPieceDialog* pieceInfo_ = nullptr;
    SessionTempo sessionTempo_{*this};
    RecentFiles recent_;
    wxMenu* fileMenu_ = nullptr;
    // The zoom levels' hidden radio item, on while the view is between levels.
    wxMenuItem* zoomBetweenLevels_ = nullptr;
    // "Save as &MIDI..." while it is out of the File menu, and its place there.
    wxString savedMidiItemText_;
    size_t savedMidiItemPosition_ = 0;
    wxMenuItem* recentSeparator_ = nullptr;
    TempoChanger tempoChanger_{sessionTempo_};
    std::unique_ptr<wxPrintData> printData_; // the printer and paper of the last job or set-up
    std::unique_ptr<FramePlayback> playback_;
    std::unique_ptr<FrameHelp> help_;
    std::unique_ptr<ForeignWindowPort> windowPort_;
    std::unique_ptr<BackWindow> back_;
    wxButton* backButton_ = nullptr;
    bool goingBack_ = false;
    bool launchedFromBrowser_ = false;
};

} // namespace app
