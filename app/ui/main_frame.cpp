// The main window: menus, toolbar, status bar and command routing.
#include "app/ui/main_frame.h"

#include "app/accelerators.h"
#include "app/desktop/command_line.h"
#include "app/context_commands.h"
#include "app/commands/frame_ids.h"
#include "app/music_command_rules.h"
#include "app/option_commands.h"
#include "app/options/options_model.h"
#include "app/piece_info_model.h"
#include "app/status_texts.h"
#include "app/document_menus.h"
#include "app/ui/frame_back.h"
#include "app/ui/frame_dialogs.h"
#include "app/ui/frame_files.h"
#include "app/ui/frame_help.h"
#include "app/ui/frame_keys.h"
#include "app/ui/frame_music_manager.h"
#include "app/ui/frame_options.h"
#include "app/ui/frame_balloons.h"
#include "app/ui/frame_playback.h"
#include "app/ui/frame_printing.h"
#include "app/ui/frame_screen.h"
#include "app/desktop/web_links.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/pellum_app.h"
#include "app/ui/pellum_view.h"
#include "app/ui/tool_bar_combo.h"
#include "app/ui/tool_icons.h"
#include "common/prompt.h"
#include "common/ui/field_status_bar.h"
#include "common/ui/window_placement_ui.h"
#include "playback/midi_score_walk.h"
#include "playback/midi_settings.h"
#include "playback/recordings.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "score/model/scorecontext.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/spinbutt.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <dlfcn.h>

using score::PageRect;

using playback::ComputeStartTempo;
using playback::SetTempoDisplayHandler;

using score::CurrentScoreContext;

namespace app {

// Builds and runs the main window: the constructor makes the frame's parts, then the menus, the
// toolbar rows, a four-field status bar and the score view, and binds the menu, update-UI, close,
// idle and player-message handlers. Every command, whether it comes from a menu, a button, the
// instrument box or RunCommand, goes through OnMenu. OnMenu stops playback when the command
// changes the score context, then offers the command to the view, the instrument range, each part
// in turn and finally its own switch. OnUpdateUi asks the same chain for enabled and checked
// states once MusicFacts has ruled out commands that need music. Playback state lives in
// performance_, whose session is made on first need by EnsureSession, and the engine's thread
// reaches the window only through queued kPlayerMessageEvent events.
wxDEFINE_EVENT(kPlayerMessageEvent, wxThreadEvent);

namespace {

// The frame cannot be made smaller than 400 by 300 pixels; the constructor applies these through
// SetMinSize.
constexpr int kMinimumWidth = 400;
constexpr int kMinimumHeight = 300;

// A radio group always has one item on, but the view can be between zoom
// levels (fitted, or zoomed on a box): a hidden last item of the group is
// on then. The toolkit is GTK, whose library the process has loaded.
wxMenuItem* AppendHiddenRadioItem(wxMenu* menu)
{
    // The id comes from NewControlId rather than from a command id, and the label is a single
    // space, so the item shows no text even where hiding does not work.
    wxMenuItem* item = menu->AppendRadioItem(wxWindow::NewControlId(), " ");
    using HideWidget = void (*)(void*);
    // The function is looked up at run time, once per process because of the static; if it is not
    // found, or the item has no native widget, the item stays visible but disabled.
    static const auto hide = reinterpret_cast<HideWidget>(dlsym(RTLD_DEFAULT, "gtk_widget_hide"));
    if (hide && item->GetMenuItem())
        hide(item->GetMenuItem());
    // Disabled so that, if it shows at all, the user cannot pick it; OnUpdateUi turns it on from
    // code.
    item->Enable(false);
    return item;
}

// Gathers what MusicAllows and TempoCommandsEnabled judge commands by. midiCurrent is true when
// there is no session yet; with a session it is true only when neither a CD nor an audio file is
// the selector's current source, so a session on a CD gives false.
MusicFacts FactsOfMusic(CPellumDoc& document, PlaybackSession* session)
{
    MusicFacts facts;
    facts.hasDocument = document.HasPages();
    facts.hasScore = document.Model() != nullptr;
    facts.midiCurrent = !session || !(session->Selector().IsCdCurrent() || session->Selector().IsAudioFileCurrent());
    return facts;
}

} // namespace

// The performance gets a factory rather than a session: the lambda runs later, when a session is
// first needed, and it reads playback_, which is set only in the body below. playerMessages_ is
// declared before performance_, so it exists before any session can post to it.
CMainFrame::CMainFrame(AppOptions& options, CPellumDoc& document, DeviceStart devices)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(platform::ResourceText(platform::kIdsAppTitle)), wxDefaultPosition,
              wxSize(1000, 800)),
      options_(options), document_(document), backEnds_(options), performance_([this] {
          return std::make_unique<PlaybackSession>(&playerMessages_, platform::BuiltinSynthOptions{},
                                                   playback_->RecordingPlayers(), playback_->Timers());
      })
{
    SetMinSize(wxSize(kMinimumWidth, kMinimumHeight));
    // The parts are made before CreateMenus and CreateToolBarWithControls, because those ask
    // printing_, files_, frameOptions_ and playback_ to add their own items.
    back_ = std::make_unique<FrameBack>(*this, options_);
    screen_ = std::make_unique<FrameScreen>(*this, options_);
    playback_ = std::make_unique<FramePlayback>(*this, options_, document_);
    help_ = std::make_unique<FrameHelp>(*this);
    files_ = std::make_unique<FrameFiles>(*this, options_, document_);
    printing_ = std::make_unique<FramePrinting>(*this, options_, document_, backEnds_);
    frameOptions_ = std::make_unique<FrameOptions>(*this, options_);
    dialogs_ = std::make_unique<FrameDialogs>(*this, options_, document_);
    CreateMenus();
    CreateToolBarWithControls();
    // Field 0 holds messages and fields 1 to 3 the transposition, measure and page panes, matching
    // the indices UpdatePanes writes.
    auto* status = new common::CFieldStatusBar(this, 4);
    SetStatusBar(status);
    // The -1 makes field 0 take whatever width is left; each other field is as wide as its widest
    // expected text plus 16 pixels, so field 3 fits "Page 999 of 999".
    const int widths[] = {-1, status->GetTextExtent("MIDI +88 Half Steps").x + 16,
                          status->GetTextExtent("Measure 99999").x + 16, status->GetTextExtent("Page 999 of 999").x + 16};
    status->SetStatusWidths(4, widths);
    // The sizer stacks the toolbar rows above the view, and only the view grows (proportion 1).
    view_ = new CPellumView(this, *this, document_, options_, backEnds_);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(toolBarCombo_, 0, wxEXPAND);
    layout->Add(view_, 1, wxEXPAND);
    SetSizer(layout);
    view_->SetFocus();
    // Init for playback and help runs once the view exists; with kLater the devices start instead
    // through EnsureSession or a later call.
    playback_->Init();
    help_->Init();
    if (devices == DeviceStart::kAtOnce)
        playback_->StartDevices();

    // Handlers are bound only after the menus, toolbar and view exist, so no menu or update-UI
    // event reaches these handlers before then.
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUi, this);
    keys_ = std::make_unique<FrameKeys>(*this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(kPlayerMessageEvent, &CMainFrame::OnPlayerMessage, this);
    // The panes are refreshed at every idle time, and Skip lets other idle handlers run as well.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        UpdatePanes();
        event.Skip();
    });
    screen_->RestorePlacement();
    files_->LoadRecentFiles();
    // The piece's tempo (message 8022) becomes the tempo control's base.
    SetTempoDisplayHandler([this](uint16_t tempo, uint16_t) {
        if (tempoControl_)
            tempoControl_->SetBaseTempo(tempo);
    });
    // The toolbar states are set now, without waiting for the first idle update.
    RefreshCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The tempo handler captures this, so it is cleared before the frame is gone, and the session
    // is ended as well.
    SetTempoDisplayHandler(nullptr);
    performance_.EndSession();
}

// Each item's id is the command id passed through ToWindowId, and OnMenu maps it back with
// FromWindowId. The parts add their own items into the same menus, and ShowMenuKeys runs last,
// once the bar holds every item.
void CMainFrame::CreateMenus()
{
    auto* file = new wxMenu;
    file->Append(ToWindowId(kCmdFileOpen), "&Open...");
    file->Append(ToWindowId(kCmdSaveAsMidi), "Save as &MIDI...");
    file->AppendSeparator();
    printing_->AppendCommands(file);
    file->Append(ToWindowId(kCmdAppExit), "E&xit");
    files_->UseMenu(file);

    auto* edit = new wxMenu;
    edit->Append(ToWindowId(kCmdCopy), "&Copy");
    edit->AppendSeparator();
    edit->Append(ToWindowId(kCmdOptions), "&Options...");
    frameOptions_->AppendMenus(edit);

    auto* view = new wxMenu;
    view->Append(ToWindowId(kCmdFirstPage), "&First Page");
    view->Append(ToWindowId(kCmdPreviousPage), "&Previous Page");
    view->Append(ToWindowId(kCmdNextPage), "&Next Page");
    view->Append(ToWindowId(kCmdLastPage), "&Last Page");
    view->Append(ToWindowId(kCmdGoToPage), "&Go to Page...");
    view->Append(ToWindowId(kCmdJumpToMeasure), "&Jump to Measure...");
    view->AppendSeparator();
    // The zoom levels are one choice; the fit commands below are toggles.
    view->AppendRadioItem(ToWindowId(kCmdZoomFirst), "&1x (Full Size)");
    view->AppendRadioItem(ToWindowId(kCmdZoomFirst + 1), "&2x");
    view->AppendRadioItem(ToWindowId(kCmdZoomFirst + 2), "&3x");
    view->AppendRadioItem(ToWindowId(kCmdZoomFirst + 3), "&4x");
    // The one-half sign is written as UTF-8 and converted with FromUTF8, as is the quarter sign
    // below.
    view->AppendRadioItem(ToWindowId(kCmdZoomFirst + 4), wxString::FromUTF8("\u00BD  (&Half Size)"));
    view->AppendRadioItem(ToWindowId(kCmdZoomFirst + 5), "1/3 (Third Size)");
    view->AppendRadioItem(ToWindowId(kCmdZoomFirst + 6), wxString::FromUTF8("\u00BC (Quarter Size)"));
    // The hidden item must directly follow the last level so it joins their radio group; the
    // separator after it ends the group.
    zoomBetweenLevels_ = AppendHiddenRadioItem(view);
    view->AppendSeparator();
    view->AppendCheckItem(ToWindowId(kCmdFitIntoWindow), "Fit &Into Window");
    view->AppendCheckItem(ToWindowId(kCmdFitWidth), "Fit &Width");
    view->Append(ToWindowId(kCmdZoomOnBox), "Zoom On &Box");

    auto* select = new wxMenu;
    select->Append(ToWindowId(kCmdCancelSelections), "Cancel &Selections");
    select->AppendCheckItem(ToWindowId(kCmdClearSelection), "&Entire Piece");

    auto* play = new wxMenu;
    play->Append(ToWindowId(kCmdPlay), "&Play");
    play->Append(ToWindowId(kCmdPause), "P&ause");
    play->Append(ToWindowId(kCmdStop), "St&op");
    play->AppendSeparator();
    play->Append(ToWindowId(kCmdFaster), "&Faster");
    play->Append(ToWindowId(kCmdSlower), "&Slower");
    play->Append(ToWindowId(kCmdATempo), "'a &Tempo'");

    auto* help = new wxMenu;
    help->Append(ToWindowId(kCmdAboutPiece), wxString::FromUTF8(platform::ResourceText(platform::kIdsAboutPiece)));
    help->Append(ToWindowId(kCmdAboutCopyright), "About &Copyright...");
    help->Append(ToWindowId(kCmdSystemInfo), "System &Info...");
    help->Append(ToWindowId(kCmdTuneGuitar), "&Tune Guitar", "Display Guitar Tuner");
    help->Append(ToWindowId(kCmdUninstall), "U&ninstall...");
    help->Append(ToWindowId(kCmdAbout), "About &Velmora Player...");

    // The playback part's items go after the frame's own items in the Play, Select and Help menus.
    playback_->FillPlayMenu(play);
    playback_->FillSelectMenu(select);
    playback_->FillHelpMenu(help);

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(view, "&View");
    bar->Append(select, "&Select");
    bar->Append(play, "&Play");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
    ShowMenuKeys(bar);
}

void CMainFrame::CreateToolBarWithControls()
{
    toolBarCombo_ = new CToolBarCombo(this);
    // Groups that stay together when a narrow window wraps the bar.
    auto group = [this] {
        wxToolBar* row = toolBarCombo_->AddRow();
        row->SetToolBitmapSize(wxSize(kToolIconSize, kToolIconSize));
        return row;
    };
    // Kept as toolBar_ because the Back button is later inserted into this first group.
    toolBar_ = group();
    // Pressed while the Sheet Music Manager shows.
    toolBar_->AddTool(ToWindowId(kCmdManageMusic), "Manage Music Files", MakeToolIcon(ToolIcon::kManage),
                      "Manage Music Files", wxITEM_CHECK);
    toolBar_->AddSeparator();
    wxToolBar* playing = group();
    // The drop-down arrow chooses the start delay.
    playing->AddTool(ToWindowId(kCmdPlay), "Play", MakeToolIcon(ToolIcon::kPlay), "Play", wxITEM_DROPDOWN);
    playing->AddTool(ToWindowId(kCmdStop), "Stop", MakeToolIcon(ToolIcon::kStop), "Stop");
    // Every position the control reports, from its spin, drop button or bar, goes to
    // OnTempoPosition; positions run from 0 to 6144.
    tempoControl_ = new CNumericEdit(playing, kIdTempoControl,
                                     CNumericEdit::kShowSpin | CNumericEdit::kShowDropButton |
                                         CNumericEdit::kShowBar | CNumericEdit::kNotifyWhileTracking);
    tempoControl_->SetRange(0, 6144);
    tempoControl_->SetPositionHandler([this](int position) { OnTempoPosition(position); });
    playing->AddControl(tempoControl_);
    playing->AddTool(ToWindowId(kCmdAdjustVolume), "Adjust Volume", MakeToolIcon(ToolIcon::kVolume), "Adjust Volume",
                     wxITEM_CHECK);
    playing->AddSeparator();
    wxToolBar* pages = group();
    pages->AddTool(ToWindowId(kCmdPreviousPage), "Previous Page", MakeToolIcon(ToolIcon::kPrevious), "Previous Page");
    pageBox_ = new CPageNumberEdit(pages, *this, kIdPageNumberBox);
    // Four digits wide: the toolkit's own width for a text box is far wider.
    pageBox_->SetInitialSize(pageBox_->GetSizeFromTextSize(pageBox_->GetTextExtent("0000").x));
    pages->AddControl(pageBox_);
    pages->AddTool(ToWindowId(kCmdNextPage), "Next Page", MakeToolIcon(ToolIcon::kNext), "Next Page");
    pages->AddSeparator();
    wxToolBar* instruments = group();
    // Sixteen widths of "M", so the box scales with the font.
    instrumentBox_ = new wxChoice(instruments, kIdInstrumentBox, wxDefaultPosition,
                                  wxSize(instruments->GetTextExtent("M").x * 16, -1));
    // Choosing index n runs command kCmdInstrumentFirst + n, so the box and the Instrument submenu
    // share OnMenu's handling; the third entry, index 2, runs kCmdInstrumentFirst + 2.
    instrumentBox_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        RunCommand(kCmdInstrumentFirst + event.GetSelection());
    });
    instruments->AddControl(instrumentBox_);
    wxToolBar* zoom = group();
    zoom->AddTool(ToWindowId(kCmdCancelSelections), "Cancel Selections", MakeToolIcon(ToolIcon::kCancel), "Cancel Selections");
    zoom->AddTool(ToWindowId(kCmdZoomOnBox), "Zoom On Box", MakeToolIcon(ToolIcon::kZoomBox), "Zoom On Box");
    zoom->AddTool(ToWindowId(kCmdFitIntoWindow), "Fit Into Window", MakeToolIcon(ToolIcon::kFitWindow), "Fit Into Window",
                  wxITEM_CHECK);
    zoom->AddTool(ToWindowId(kCmdFitWidth), "Fit Width", MakeToolIcon(ToolIcon::kFitWidth), "Fit Width", wxITEM_CHECK);
    zoom->AddSeparator();
    wxToolBar* online = group();
    online->AddTool(ToWindowId(kCmdGoOnline), "Go Online", MakeToolIcon(ToolIcon::kOnline), "Go Online");
    // Realize runs once, after every group has all its tools and controls.
    toolBarCombo_->Realize();
}

bool CMainFrame::OpenDocument(const std::filesystem::path& path)
{
    // The score that plays is going; the new one starts at its own zoom.
    if (view_)
        view_->Playback().EndPlayback(true);
    // Stops the performance itself, whatever the view did.
    StopPlayback();
    // The window below is rebuilt even when opening fails, from whatever the document then holds;
    // the result is only returned.
    const bool opened = document_.OnOpenDocument(path);
    // Without a document the box stays empty: there is no file to have no playable data.
    instrumentBox_->Clear();
    if (document_.HasPages()) {
        for (const std::string& text : InstrumentBoxTexts(document_.Model()))
            instrumentBox_->Append(wxString::FromUTF8(text));
        // With pages, the first entry is selected.
        instrumentBox_->SetSelection(0);
    }
    view_->OnInitialUpdate();
    if (document_.Model()) {
        // The piece's own tempo is the control's base, at normal speed.
        ComputeStartTempo(CurrentScoreContext(), nullptr, nullptr);
        // The a Tempo command puts the control at kTempoPositionNormal and passes that position on
        // to the performance.
        RunCommand(kCmdATempo);
    }
    const std::string appTitle = platform::ResourceText(platform::kIdsAppTitle);
    // A document titled X gives "X - " followed by the app title; with no pages the title is the
    // app title alone.
    const std::string title = document_.HasPages() ? document_.Title() + " - " + appTitle : appTitle;
    SetTitle(wxString::FromUTF8(title));
    // The About-piece item gets the document's INAM info text, or an empty string when the
    // document has none.
    dialogs_->SetAboutPieceItem(document_.HasInfo("INAM") ? document_.InfoText("INAM") : std::string());
    // Every score may be saved as MIDI: the item stays in the menu.
    files_->ShowSaveAsMidi(false);
    playback_->AfterDocumentOpened();
    RefreshCommandStates();
    if (opened)
        CallAfter([this] { playback_->OnMissingFonts(); });
    return opened;
}

// Finds the entry's item by command id (kCmdInstrumentFirst + entry) in the playback part's
// Instrument menu; no part, no menu or a negative entry gives an empty string.
std::string CMainFrame::InstrumentMenuText(int entry) const
{
    wxMenu* menu = playback_ ? playback_->InstrumentMenu() : nullptr;
    if (!menu || entry < 0)
        return {};
    const wxMenuItem* item = menu->FindChildItem(ToWindowId(kCmdInstrumentFirst + entry));
    return item ? item->GetItemLabelText().utf8_string() : std::string();
}

void CMainFrame::SelectInstrumentText(const std::string& text)
{
    if (!instrumentBox_)
        return;
    std::vector<std::string> items;
    // The box's texts are copied out as UTF-8 for FindInstrumentText; a result below zero leaves
    // the selection as it was.
    for (unsigned i = 0; i < instrumentBox_->GetCount(); ++i)
        items.push_back(instrumentBox_->GetString(i).utf8_string());
    if (const int index = FindInstrumentText(items, text); index >= 0)
        instrumentBox_->SetSelection(index);
}

void CMainFrame::SetMessageText(const wxString& text)
{
    SetStatusText(text, 0);
}

void CMainFrame::RunCommand(int id)
{
    // A made-up menu event is handed straight to OnMenu rather than sent through the event system,
    // so no other handler sees it, and a Skip in the default case reaches nothing.
    wxCommandEvent event(wxEVT_MENU, ToWindowId(id));
    OnMenu(event);
}

void CMainFrame::OnMenu(wxCommandEvent& event)
{
    const int id = FromWindowId(event.GetId());
    // What plays was built from the current context: it stops before the context changes.
    if (ChangesScoreContext(id) && performance_.AnythingPlaying())
        StopPlayback();
    // The view gets first chance at every command; a command it handles reaches no part.
    if (view_ && view_->OnCommand(id))
        return;
    if (id >= kCmdInstrumentFirst && id <= kCmdInstrumentLast) {
        document_.SelectInstrument(id - kCmdInstrumentFirst);
        // The id is at least kCmdInstrumentFirst here, so the difference is not negative, and the
        // count check keeps SetSelection inside the box.
        if (instrumentBox_ && static_cast<unsigned>(id - kCmdInstrumentFirst) < instrumentBox_->GetCount())
            instrumentBox_->SetSelection(id - kCmdInstrumentFirst);
        if (view_)
            view_->OnInstrumentSelected();
        return;
    }
    // The parts are tried in a fixed order and the first that returns true ends the search, so a
    // command two parts claim goes to the earlier one.
    if ((help_ && help_->OnCommand(id)) || (playback_ && playback_->OnCommand(id)))
        return;
    if (printing_->OnCommand(id) || back_->OnCommand(id) || frameOptions_->OnCommand(id) || files_->OnCommand(id) ||
        dialogs_->OnCommand(id))
        return;
    switch (id) {
    case kCmdAppExit:
        // Close sends a close event, which OnClose may veto.
        Close();
        break;
    case kCmdUninstall:
        // Confirmed, the program ends and removes itself on the way out.
        if (auto* application = dynamic_cast<CPellumApp*>(wxTheApp); application && application->ConfirmUninstall())
            Close();
        break;
    case kCmdPlay:
        StartPlayback();
        break;
    case kCmdPause:
        PausePlayback();
        break;
    case kCmdStop: {
        // Read before StopPlayback changes the state, so EndOfPerformance runs only when something
        // was playing or paused.
        const bool performing = GetPlayState() != kShowStopped;
        StopPlayback();
        if (performing)
            back_->EndOfPerformance(false);
        break;
    }
    case kCmdPlayNow:
        // Toggles: when stopped it starts, otherwise it pauses or resumes.
        if (GetPlayState() == kShowStopped)
            StartPlayback();
        else
            PausePlayback();
        break;
    case kCmdFaster:
    case kCmdSlower:
        // Keys reach here too: the speed stays while there is no score to play.
        if (tempoControl_ && TempoCommandsEnabled(FactsOfMusic(document_, Session()))) {
            // StepTempo moves one step up or down from the control's current value on its scale;
            // the new position is set on the control and passed on, just as if the user had moved
            // it.
            TempoScale scale = tempoControl_->Scale();
            const int position =
                performance_.StepTempo(scale, tempoControl_->GetValue(), id == kCmdFaster ? 1 : -1);
            tempoControl_->SetPos(position);
            OnTempoPosition(position);
        }
        break;
    case kCmdATempo:
        if (tempoControl_)
            tempoControl_->SetPos(kTempoPositionNormal);
        // Runs even without a control, so the performance still returns to normal speed.
        OnTempoPosition(kTempoPositionNormal);
        break;
    case kCmdEditTempo:
        if (tempoControl_)
            tempoControl_->EditBox()->SetFocus();
        break;
    default:
        event.Skip();
        break;
    }
}

void CMainFrame::OnUpdateUi(wxUpdateUIEvent& event)
{
    const int id = FromWindowId(event.GetId());
    // Without music the page, zoom, play and speed commands rest.
    const MusicFacts facts = FactsOfMusic(document_, Session());
    // A command MusicAllows refuses is disabled and unchecked; for the first zoom level the hidden
    // item is also checked, so no visible level shows as chosen.
    if (!MusicAllows(id, facts)) {
        event.Enable(false);
        if (event.IsCheckable())
            event.Check(false);
        if (id == kCmdZoomFirst && zoomBetweenLevels_)
            zoomBetweenLevels_->Check(true);
        return;
    }
    // When music allows them, the speed commands and the tempo control are enabled without asking
    // the view or the parts.
    if (id == kCmdFaster || id == kCmdSlower || id == kCmdATempo || id == kIdTempoControl) {
        event.Enable(true);
        return;
    }
    if (view_) {
        const CommandState state = view_->UpdateCommand(id);
        if (state.handled) {
            event.Enable(state.enabled);
            if (event.IsCheckable())
                event.Check(state.checked);
            // This is done only on the first level's update, so it happens once per round: the
            // hidden item is checked when none of kCmdZoomFirst to kCmdZoomLast is checked.
            if (id == kCmdZoomFirst && zoomBetweenLevels_) {
                bool onALevel = false;
                for (int level = kCmdZoomFirst; level <= kCmdZoomLast; ++level)
                    onALevel = onALevel || view_->UpdateCommand(level).checked;
                if (!onALevel)
                    zoomBetweenLevels_->Check(true);
            }
            return;
        }
    }
    // The order matters: the first part that returns true decides the state.
    if (printing_->OnUpdate(id, event) || back_->OnUpdate(id, event) || frameOptions_->OnUpdate(id, event))
        return;
    if (playback_ && playback_->OnUpdate(event, id))
        return;
    if (files_->OnUpdate(id, event))
        return;
    switch (id) {
    case kCmdAboutPiece:
        event.Enable(AboutPieceEnabled(document_.File().InfoCount()));
        break;
    case kCmdPlay:
        // Play stays enabled while paused, since it then resumes, but it needs pages and a current
        // score context.
        event.Enable(GetPlayState() != kShowPlaying && document_.HasPages() && CurrentScoreContext() != nullptr);
        break;
    case kCmdPause:
        event.Enable(GetPlayState() != kShowStopped);
        break;
    case kCmdStop:
        event.Enable(GetPlayState() != kShowStopped);
        break;
    default:
        event.Skip();
        break;
    }
}

bool CMainFrame::CommandEnabled(int id)
{
    // Sends an update-UI event through the frame's handlers and reads back the result.
    wxUpdateUIEvent update(ToWindowId(id));
    update.SetEventObject(this);
    ProcessWindowEvent(update);
    // When no handler set an enabled state, GetSetEnabled is false and the command counts as
    // enabled.
    return !update.GetSetEnabled() || update.GetEnabled();
}

void CMainFrame::RefreshCommandStates()
{
    // Not only at the next idle time: a message box shown first keeps the
    // buttons as they were until it closes.
    if (toolBarCombo_)
        toolBarCombo_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void CMainFrame::UpdatePanes()
{
    if (!view_ || !GetStatusBar())
        return;
    auto set = [this](int field, const std::string& text) {
        const wxString value = wxString::FromUTF8(text);
        // Only changed texts are written, because this runs at every idle time.
        if (GetStatusBar()->GetStatusText(field) != value)
            SetStatusText(value, field);
    };
    set(1, TranspositionPaneText(document_.Transposition()));
    set(2, view_->MeasurePane());
    set(3, view_->PagePane());
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    // The manager's work waits inside the event loop: the frame stays until
    // it has stopped, and closing asks it to stop.
    if (event.CanVeto() && playback_ && playback_->Balloons().Manager().StopWorkBeforeClose()) {
        // The veto keeps the frame open while the manager stops; StopWorkBeforeClose returning
        // true means it still had work.
        event.Veto();
        return;
    }
    // Placement and recent files are saved only when the close goes ahead; Skip lets the default
    // handling destroy the frame.
    screen_->SavePlacement();
    files_->SaveRecentFiles();
    event.Skip();
}

void CMainFrame::PlayerMessages::PostPlayerMessage(unsigned message, uintptr_t, intptr_t value)
{
    // Runs on the engine's thread. The message and its value travel in a new thread event that
    // wxQueueEvent takes ownership of, the status is dropped, and the value is narrowed to long.
    auto* event = new wxThreadEvent(kPlayerMessageEvent);
    event->SetInt(static_cast<int>(message));
    event->SetExtraLong(static_cast<long>(value));
    wxQueueEvent(target_, event);
}

bool CMainFrame::StartPlayback()
{
    if (!view_)
        return false;
    // While paused, Play resumes through PausePlayback and reports success only if the state is
    // then playing.
    if (GetPlayState() == kShowPaused) {
        PausePlayback();
        return GetPlayState() == kShowPlaying;
    }
    // The session is made and the devices are started if needed; the transposition is set before
    // every play, so a change made since the last run takes effect.
    PlaybackSession& session = EnsureSession();
    session.SetTransposition(document_.Transposition());
    view_->Playback().BeginPlayback();
    const ViewGeometry& geometry = view_->Geometry();
    const PageRect& area = geometry.PageArea();
    if (!session.Play(&view_->Playback(), area, view_->CurrentPage(), nullptr, view_->Playback().PlayFitRequest())) {
        // Nothing started: the zoom goes back and Back is not run.
        view_->Playback().CancelPlayback();
        // The state is forced to stopped; keepWindow true keeps EndOfPerformance from going back.
        performance_.SetState(kShowStopped);
        back_->EndOfPerformance(true);
        return false;
    }
    // On success the shown state copies the session's.
    performance_.SetState(session.State());
    return true;
}

void CMainFrame::OnTempoPosition(int position)
{
    // A refused change leaves a tempo error in the status bar's message field.
    if (performance_.ChangeTempo(position) == TempoChangeResult::kRefused)
        SetMessageText(wxString::FromUTF8(platform::ResourceText(platform::kIdsTempoError)));
}

void CMainFrame::PausePlayback()
{
    performance_.PauseOrResume();
}

void CMainFrame::StopPlayback()
{
    performance_.Stop();
    if (view_)
        view_->Playback().EndPlayback();
}

void CMainFrame::OnPlayerMessage(wxThreadEvent& event)
{
    PlaybackSession* session = Session();
    // Messages that arrive after the session has ended are dropped.
    if (!session)
        return;
    // When the session reports that the performance is over, playback stops and the Back handling
    // runs as it does after Stop.
    if (session->OnPlayerMessage(static_cast<unsigned>(event.GetInt()), static_cast<intptr_t>(event.GetExtraLong()))) {
        StopPlayback();
        back_->EndOfPerformance(false);
    }
}

PlaybackSession& CMainFrame::EnsureSession()
{
    PlaybackSession& session = performance_.EnsureSession();
    // Whatever asks for the session gets the whole sound side with it.
    playback_->StartDevices();
    return session;
}

bool CMainFrame::Destroy()
{
    // The engine stops and drains its sink before the windows go.
    StopPlayback();
    if (help_)
        help_->Shutdown();
    if (playback_)
        playback_->Shutdown();
    performance_.EndSession();
    // The sheet forgets the frame's pointer to it while the frame is whole.
    if (dialogs_)
        dialogs_->Shutdown();
    // view_ is cleared before the base class destroys the windows, so the handlers that check
    // view_ do nothing in the meantime.
    view_ = nullptr;
    return wxFrame::Destroy();
}

} // namespace app
