// The Sheet Music Manager window: tabs, menu, buttons, status line, the
// first filling, dropped files, the file and option commands and saving on
// close. The work itself is the model's and the account workflows'.
#include "library/ui/music_manager_window.h"

#include "common/file_routines.h"
#include "common/prompt.h"
#include "common/settings.h"
#include "common/system_message.h"
#include "common/ui/dialog_status_bar.h"
#include "common/ui/window_placement_ui.h"
#include "library/account_manager.h"
#include "library/print_delivery.h"
#include "library/sync_workflow.h"
#include "library/ui/busy_overlay.h"
#include "library/ui/library_grids.h"
#include "library/ui/wait_dialog.h"
#include "platform/app_profile.h"
#include "platform/environment.h"
#include "platform/resources.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/richtooltip.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/windowptr.h>
#include <wx/wupdlock.h>

#include <cerrno>
#include <cstdio>

namespace library {

namespace fs = std::filesystem;
namespace ids = music_manager_ids;

namespace {

// Status texts are cut to this many bytes before they are shown; see FirstStatusLine.
constexpr std::size_t kStatusTextLimit = 255;
// Balloon time-outs at or above this many seconds (and 0) stay until closed.
constexpr int kBalloonStaysSeconds = 1000;

// The program's texts are UTF-8; a service's 8-bit text that is not still shows.
wxString Text(const std::string& text)
{
    // FromUTF8 returns an empty string for bytes that are not valid UTF-8. A non-empty input that
    // converts to nothing is therefore read again as Latin-1, so its text still shows.
    wxString shown = wxString::FromUTF8(text.c_str());
    if (shown.empty() && !text.empty())
        shown = wxString(text.c_str(), wxConvISO8859_1);
    return shown;
}

std::string FillNumber(const char* format, int number)
{
    char text[256];
    // The format is expected to take one int. snprintf cuts anything longer than 255 characters
    // and always ends the text with a zero.
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// The first line of a status text, at most the status line's length.
std::string FirstStatusLine(const std::string& text)
{
    // The text is cut to 255 bytes first, and the newline is searched for only inside that cut.
    // The UTF-8 repair below runs only when no newline was found and bytes were actually dropped.
    std::string line = text.substr(0, std::min(text.size(), kStatusTextLimit));
    const std::size_t feed = line.find('\n');
    if (feed != std::string::npos) {
        line.erase(feed);
    } else if (line.size() < text.size()) {
        // A cut through a character drops its first bytes too.
        std::size_t lead = line.size();
        // Walks back over continuation bytes (10xxxxxx) to the lead byte of the last character.
        // Example: a 300-byte text cut to 255 bytes, whose bytes 253 and 254 are 0xE2 and 0x82.
        // lead stops at 254, the lead byte 0xE2 calls for 3 bytes, only 2 remain, so the line is
        // cut to 253 bytes.
        while (lead > 0 && (static_cast<unsigned char>(line[lead - 1]) & 0xC0) == 0x80)
            --lead;
        // If every byte is a continuation byte, lead reaches 0 and the line is kept as it is.
        if (lead > 0) {
            const auto first = static_cast<unsigned char>(line[lead - 1]);
            const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (line.size() - (lead - 1) < length)
                line.erase(lead - 1);
        }
    }
    // Drops the carriage return left by a CR-LF line end.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void StoreSaveFolder(const fs::path& folder)
{
    // The chosen folder is stored as the kOwn music folder in the viewer settings.
    common::ViewerSettings().SetFolder(common::MusicFolder::kOwn, folder.string());
}

} // namespace

// What the workflows and the model tell the window.
class CMusicFileDlg::Notices : public AccountNotices {
public:
    explicit Notices(CMusicFileDlg& window) : window_(window) {}

    void SetStatusText(const std::string& text) override { window_.ShowStatus(text); }
    void ShowIdleStatus() override { window_.ShowIdleStatus(); }
    void PumpMessages() override
    {
        // Yield(true) returns quietly when a yield is already under way, so nested pumping from
        // workflows does not recurse.
        if (wxTheApp)
            wxTheApp->Yield(true);
    }
    void UpdateWindow() override
    {
        window_.Update();
        if (window_.statusBar_)
            window_.statusBar_->Update();
    }
    void ShowBusyOverlay(bool shown) override
    {
        // Only one overlay exists at a time, and it needs the panel to sit on. Its cancel action
        // asks the account workflow to abort.
        if (shown && !window_.overlay_ && window_.panel_) {
            window_.overlay_ = new BusyOverlay(window_.panel_, [this] {
                if (window_.account_)
                    window_.account_->RequestAbort();
            });
        } else if (!shown && window_.overlay_) {
            // Once the overlay is destroyed, keyboard focus goes back to the grid of the shown
            // tab, if that tab has one.
            window_.overlay_->Destroy();
            window_.overlay_ = nullptr;
            if (CGridListCtrlEx* grid = window_.ShownGrid())
                grid->SetFocus();
        }
    }
    void RaiseBusyOverlay() override
    {
        if (window_.overlay_)
            window_.overlay_->BringToTop();
    }
    // DropFiles reads this flag, so workflows can refuse drops while they work.
    void AcceptDroppedFiles(bool accept) override { acceptDrops = accept; }

    void NewSongsAvailable(const std::string& text, int seconds) override
    {
        window_.ShowBalloon(window_.tabs_, kBalloonInformation, text, seconds);
    }
    void SyncRowChanged(int row) override { window_.ShowSyncRow(row); }
    void AccountListsChanged() override { window_.ShowAccountLists(); }
    void SetProgress(int percent) override
    {
        if (window_.statusBar_)
            window_.statusBar_->SetProgress(percent);
    }
    void SelectTab(int tab) override { window_.SelectTab(tab); }
    void ShowSignInBalloon(const std::string& title, const std::string& text) override
    {
        window_.ShowBalloon(window_.syncButton_, title, text, 0);
    }

    // Starts true, so drops are accepted until a workflow turns them off.
    bool acceptDrops = true;

private:
    CMusicFileDlg& window_;
};

// Keeps the window alive while the user-interface thread waits for the service.
class CMusicFileDlg::Pump : public AccountPump {
public:
    void PumpMessages() override
    {
        if (wxTheApp)
            wxTheApp->Yield(true);
    }
};

class CMusicFileDlg::DropTarget : public wxFileDropTarget {
public:
    explicit DropTarget(CMusicFileDlg& window) : window_(window) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        std::vector<fs::path> files;
        // Dropped names are turned into paths through their UTF-8 form, the same form the rest of
        // the window uses for paths.
        for (const wxString& name : names)
            files.emplace_back(name.utf8_string());
        return window_.DropFiles(files);
    }

private:
    CMusicFileDlg& window_;
};

CMusicFileDlg::CMusicFileDlg(wxWindow* mainWindow, MusicManagerLinks links)
    : mainWindow_(mainWindow), links_(std::move(links)), notices_(std::make_unique<Notices>(*this)),
      pump_(std::make_unique<Pump>())
{
    // The account manager is made before Create, because the folder check below needs it. It uses
    // the main window's prompts when the main window lends them, and the window's own prompts
    // otherwise.
    account_ = std::make_unique<AccountManager>(links_.prompts ? links_.prompts : &ownPrompts_, notices_.get(),
                                                pump_.get());
    Create(mainWindow, wxID_ANY, kManagerTitle, wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);

    // Without a list location, listPath_ stays empty. Loading, the wrong-version rewrite and
    // SaveLibraryList all skip the file after that.
    if (!GetLibraryListPath(listPath_) || !account_->LocateMusicListFolder()) {
        listPath_.clear();
        Prompts().MessageBox(kTextNoListFolder, common::kMbOk);
    }

    BuildMenu();
    BuildControls();
    BindCommands();
    BindGrids();

    // The status bar is made after the controls. ShowIdleStatus and ShowStatus do nothing until it
    // exists.
    statusBar_ = new common::CDlgStatusBar(this, wxID_ANY);
    statusBar_->SetFieldsCount(1);
    SetStatusBar(statusBar_);
    SetStatusBarPane(0);

    Fit();
    // The fitted size becomes the minimum, so the tabs and buttons cannot be squeezed below it.
    // The restored placement then sets the final position and size.
    SetMinSize(GetSize());
    Centre();
    common::RestoreWindowPlacement(platform::AppProfile::Current(), platform::kOptionsProfileSection,
        common::window_place_names::kMusicManager, this, false);
    // The frame takes ownership of the drop target.
    SetDropTarget(new DropTarget(*this));
    ShowIdleStatus();
}

CMusicFileDlg::~CMusicFileDlg()
{
    // saved_ makes this a no-op when Destroy or OnClose already saved.
    SaveOnClose();
    // The workers stop before the windows they report to go.
    account_->SetAbort(true);
    account_->StopWorkerThreads(true);
    // The children go while account_ still exists, because callbacks bound to it (the overlay's
    // abort, the update rules) may still reach it. The manager is released last.
    DestroyChildren();
    account_.reset();
}

bool CMusicFileDlg::Destroy()
{
    // Saving happens before the toolkit's deferred destruction, while the grids and the model are
    // still intact.
    SaveOnClose();
    return wxFrame::Destroy();
}

MusicManagerModel& CMusicFileDlg::Model()
{
    return account_->Model();
}

AccountManager& CMusicFileDlg::Account()
{
    return *account_;
}

AccountPrompts& CMusicFileDlg::Prompts()
{
    return account_->Prompts();
}

bool CMusicFileDlg::Login()
{
    return account_->Login();
}

void CMusicFileDlg::ConnectAndList()
{
    // Marks the request first, so the workflow and the first filling both know a listing was asked
    // for.
    account_->flags.connectRequested = true;
    account_->OnConnectAndList();
}

void CMusicFileDlg::StartAvailabilityCheck()
{
    account_->StartAvailabilityCheck(false);
}

bool CMusicFileDlg::SetBusy(bool busy)
{
    return Model().SetBusy(busy);
}

bool CMusicFileDlg::IsBusy() const
{
    return account_->Model().IsBusy();
}

bool CMusicFileDlg::IsFilled() const
{
    return account_->flags.filled;
}

int CMusicFileDlg::SamplesTab() const
{
    return account_->samplesTab;
}

int CMusicFileDlg::SyncTab() const
{
    return account_->syncTab;
}

int CMusicFileDlg::PrintTab() const
{
    return account_->printTab;
}

void CMusicFileDlg::BuildMenu()
{
    auto* file = new wxMenu;
    file->Append(ids::kBrowseButton, "&Add File(s)...", "Add a file to your managed sheet music list");
    file->Append(ids::WindowId(ids::kAddFolder), "Add &Folder...", "Add folder of music to your managed sheet music list");
    file->AppendSeparator();
    file->Append(ids::WindowId(ids::kSetSaveFolder), "Set &Save Folder Location...", "Set save folder for synced sheet music");
    file->AppendSeparator();
    file->Append(ids::WindowId(ids::kRefresh), "&Refresh sheet music list", "Check your sheet music list for changes");

    auto* options = new wxMenu;
    options->Append(ids::WindowId(ids::kClearSyncSelections), "&Clear All Sync Selections Now", "Unchecks all syncable items");
    options->Append(ids::WindowId(ids::kRestoreSyncSelections), "&Restore Default Sync Selections", "Marks your missing syncable items");
    // Menu items share ids with the buttons, so the command helper in BindCommands binds the same
    // handler to both.
    options->AppendSeparator();
    options->AppendCheckItem(ids::WindowId(ids::kIncludeAllTranspositions), "Include All &Transpositions with Sync",
                             "Automatically select all new transpositions for syncing");
    options->AppendSeparator();
    options->AppendCheckItem(ids::kLaunchAtStartup, "Launch &Music Manager at Startup",
                             "Open the Sheet Music Manager each time the program starts");
    options->AppendCheckItem(ids::WindowId(ids::kHideAfterLoading), "Hide Music Manager after &loading music",
                             "After loading the music you've selected, close this dialog.");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(options, "&Options");
    SetMenuBar(bar);
}

void CMusicFileDlg::BuildControls()
{
    panel_ = new wxPanel(this);
    tabs_ = new wxNotebook(panel_, ids::kTabControl);
    // The tab control's minimum size is given in dialog units, so it scales with the panel's font.
    tabs_->SetMinSize(panel_->ConvertDialogToPixels(wxSize(378, 171)));

    sheetMusicGrid_ = new CFileGroupGridCtrl(tabs_, ids::kSheetMusicGrid);
    samplesGrid_ = new CFileGridCtrl(tabs_, ids::kSamplesGrid);
    syncGrid_ = new CSyncGridCtrl(tabs_, ids::kSyncGrid);
    printGrid_ = new CPrintGridCtrl(tabs_, ids::kPrintGrid);
    // The grids stay hidden until OnPopulateLists adds them as tab pages.
    for (CGridListCtrlEx* grid : std::initializer_list<CGridListCtrlEx*>{sheetMusicGrid_, samplesGrid_, syncGrid_, printGrid_})
        grid->Hide();
    SetupGridImages({sheetMusicGrid_, samplesGrid_, syncGrid_, printGrid_});

    MusicManagerModel& model = Model();
    // Each grid is given the model's list for its tab. Until the first filling, the library grids
    // say they are initializing and the account grids ask for a login.
    sheetMusicGrid_->SetList(&model.Groups());
    samplesGrid_->SetList(&model.Library());
    syncGrid_->SetList(&model.Songs());
    printGrid_->SetList(&model.PrintList());
    sheetMusicGrid_->SetEmptyText(kEmptyTextInitializing);
    samplesGrid_->SetEmptyText(kEmptyTextInitializing);
    syncGrid_->SetEmptyText(kEmptyTextLogin);
    printGrid_->SetEmptyText(kEmptyTextLogin);
    // Only the account grids get their saved layouts here. The library grids get theirs after
    // their rows exist.
    syncGrid_->AttachLayoutStore(kLayoutSyncList);
    printGrid_->AttachLayoutStore(kLayoutPrintList);

    browseButton_ = new wxButton(panel_, ids::kBrowseButton, "&Browse...");
    syncButton_ = new wxButton(panel_, ids::kSyncButton, "&Sync...");
    printButton_ = new wxButton(panel_, ids::kPrintButton, "&Print...");
    loginButton_ = new wxButton(panel_, ids::kLoginButton, kButtonLogin);
    closeButton_ = new wxButton(panel_, wxID_CANCEL, "&Close");
    // OnTabChange decides which of these show. Browse starts visible for the first tab.
    syncButton_->Hide();
    printButton_->Hide();
    loginButton_->Hide();

    // Browse, Sync and Print share one place: only the current tab's show.
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const int gap = panel_->FromDIP(4);
    buttons->Add(browseButton_, 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(syncButton_, 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(printButton_, 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(loginButton_, 0, wxEXPAND | wxBOTTOM, gap);
    buttons->AddStretchSpacer();
    buttons->Add(closeButton_, 0, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The tabs take all the spare width. The button column stretches down, so Close sits at the
    // bottom.
    row->Add(tabs_, 1, wxEXPAND | wxALL, gap);
    row->Add(buttons, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, gap);
    panel_->SetSizer(row);

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel_, 1, wxEXPAND);
    SetSizer(whole);
}

void CMusicFileDlg::BindCommands()
{
    Bind(wxEVT_SHOW, &CMusicFileDlg::OnShown, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMusicFileDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CMusicFileDlg::OnCharHook, this);
    Bind(wxEVT_MENU_CLOSE, &CMusicFileDlg::OnMenuClosed, this);
    tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        // SelectTab and OnPopulateLists set changingTabs_ while they change pages. SelectTab then
        // runs OnTabChange itself and OnPopulateLists runs it later, so it runs once.
        if (!changingTabs_)
            OnTabChange();
    });

    auto command = [this](int id, auto handler) {
        // Each id gets both a menu and a button binding, so a menu item and a button with the same
        // id run one handler.
        Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, id);
        Bind(wxEVT_BUTTON, [handler](wxCommandEvent&) { handler(); }, id);
    };
    command(ids::kBrowseButton, [this] { OnBrowse(); });
    command(ids::kSyncButton, [this] { OnSync(); });
    command(ids::kPrintButton, [this] { OnPrint(); });
    command(ids::kLoginButton, [this] { OnLoginLogout(); });
    command(wxID_CANCEL, [this] { Close(); });
    command(ids::WindowId(ids::kAddFolder), [this] { OnAddFolder(); });
    command(ids::WindowId(ids::kSetSaveFolder), [this] { OnSetSaveFolder(); });
    command(ids::WindowId(ids::kRefresh), [this] { OnRefresh(); });
    command(ids::WindowId(ids::kEscape), [this] { account_->RequestAbort(); });
    command(ids::WindowId(ids::kEnter), [] {});
    command(ids::WindowId(ids::kIncludeAllTranspositions), [this] { ToggleIncludeAllTranspositions(*account_); });
    command(ids::WindowId(ids::kClearSyncSelections), [this] { ClearAllSyncSelections(*account_); });
    command(ids::WindowId(ids::kRestoreSyncSelections), [this] { RestoreDefaultSyncSelections(*account_); });
    command(ids::WindowId(ids::kHideAfterLoading), [this] { account_->SetCloseOnLoad(!account_->CloseOnLoad()); });
    command(ids::kLaunchAtStartup, [this] {
        if (!mainWindow_)
            return;
        // The launch-at-startup option belongs to the main window, so the toggle is sent to it as
        // a menu command.
        wxCommandEvent toggle(wxEVT_MENU, ids::WindowId(ids::kToggleAutoOpenManager));
        toggle.SetEventObject(this);
        mainWindow_->GetEventHandler()->ProcessEvent(toggle);
    });

    auto update = [this](int id, auto rule) { Bind(wxEVT_UPDATE_UI, rule, id); };
    // The rules capture a reference into account_, so they always read the current flags.
    const AccountFlags& flags = account_->flags;
    update(ids::kLoginButton, [this, &flags](wxUpdateUIEvent& event) {
        event.Enable(!IsBusy() && !flags.signingIn && account_->loginButtonEnabled);
    });
    update(ids::kSyncButton, [this, &flags](wxUpdateUIEvent& event) {
        event.Enable(flags.signedIn && !IsBusy() && !Model().SyncRows().empty() && Model().AnySyncMarked());
    });
    update(ids::kPrintButton, [this, &flags](wxUpdateUIEvent& event) {
        event.Enable(flags.signedIn && !IsBusy() && links_.printer && !printGrid_->SelectedRows().empty());
    });
    auto idleOnly = [this](wxUpdateUIEvent& event) { event.Enable(!IsBusy()); };
    update(ids::WindowId(ids::kAddFolder), idleOnly);
    update(ids::WindowId(ids::kSetSaveFolder), idleOnly);
    update(ids::kBrowseButton, idleOnly);
    update(ids::WindowId(ids::kRefresh), [this](wxUpdateUIEvent& event) {
        const int syncTab = account_->syncTab;
        // Refresh is enabled before the tabs exist (syncTab is -1) or on a tab ahead of the sync
        // tab, and only when library rows exist.
        event.Enable(!IsBusy() && (syncTab < 0 || account_->currentTab < syncTab) &&
                     !Model().SheetMusicRows().empty());
    });
    // Changing the marks while a sync runs would change what it delivers.
    update(ids::WindowId(ids::kIncludeAllTranspositions), [this](wxUpdateUIEvent& event) {
        event.Enable(!IsBusy());
        event.Check(account_->SyncAll());
    });
    update(ids::WindowId(ids::kClearSyncSelections), [this](wxUpdateUIEvent& event) {
        event.Enable(!IsBusy() && account_->syncTab >= 0 && account_->currentTab == account_->syncTab &&
                     Model().AnySyncMarked());
    });
    update(ids::WindowId(ids::kRestoreSyncSelections), [this](wxUpdateUIEvent& event) {
        event.Enable(!IsBusy() && account_->syncTab >= 0 && account_->currentTab == account_->syncTab);
    });
    update(ids::WindowId(ids::kHideAfterLoading), [this](wxUpdateUIEvent& event) { event.Check(account_->CloseOnLoad()); });
    update(ids::kLaunchAtStartup, [this](wxUpdateUIEvent& event) {
        event.Enable(true);
        // The check mark follows the link when the main window gives one, and the options profile
        // otherwise.
        event.Check(links_.autoOpenManager ? links_.autoOpenManager() : common::OptionSettings().AutoOpenManager());
    });
}

void CMusicFileDlg::BindGrids()
{
    sheetMusicGrid_->onRowActivated = [this](int row, int column) { OpenSheetMusicRow(row, column); };
    samplesGrid_->onRowActivated = [this](int row, int column) {
        // A negative column is Enter without a cell, and that opens no sample.
        if (column >= 0)
            OpenSampleRow(row);
    };
    syncGrid_->onRowActivated = [this](int row, int column) { OpenSyncRow(row, column); };
    printGrid_->onRowActivated = [this](int row, int column) { PrintRow(row, column); };
    sheetMusicGrid_->onDeleteKey = [this] { DeleteSelectedSheetMusic(); };
    sheetMusicGrid_->onCellEditEnded = [this](const GridCellEdit& edit) {
        SheetMusicEditEnded(edit.row, edit.column, edit.accepted, edit.itemData);
    };
    syncGrid_->onCellEditEnded = [this](const GridCellEdit& edit) {
        SyncEditEnded(edit.row, edit.imageChanged, edit.image, edit.accepted);
    };
    // Both account grids report row changes to one handler, which decides by the current tab.
    syncGrid_->onSyncRowChanged = [this](int row) { OnUpdateSyncRow(row); };
    printGrid_->onPrintRowChanged = [this](int row) { OnUpdateSyncRow(row); };
}

CGridListCtrlEx* CMusicFileDlg::ShownGrid() const
{
    const int tab = tabs_ ? tabs_->GetSelection() : wxNOT_FOUND;
    // Also covers wxNOT_FOUND (-1), so before the tabs exist the sheet music grid counts as shown.
    if (tab <= 0)
        return sheetMusicGrid_;
    if (tab == account_->samplesTab)
        return samplesGrid_;
    if (tab == account_->syncTab)
        return syncGrid_;
    if (tab == account_->printTab)
        return printGrid_;
    // A page that matches none of the known tab indexes has no grid.
    return nullptr;
}

// ---- Status line ----

void CMusicFileDlg::ShowStatus(const std::string& text)
{
    if (statusBar_)
        statusBar_->SetStatusText(Text(FirstStatusLine(text)), 0);
}

std::string CMusicFileDlg::StatusText() const
{
    return statusBar_ ? statusBar_->GetStatusText(0).utf8_string() : std::string();
}

void CMusicFileDlg::ShowIdleStatus()
{
    // While progress is shown, the progress text is left alone.
    if (!statusBar_ || statusBar_->GetProgress() > 0)
        return;
    const AccountManager& account = *account_;
    const int tab = account.currentTab;
    const bool onSync = tab >= 0 && tab == account.syncTab;
    const bool onPrint = tab >= 0 && tab == account.printTab;
    // The first matching case wins. For example, on the sync tab, signed in, with songs but none
    // marked, the last branch runs and asks the user to mark songs.
    if (!onSync && !onPrint) {
        ShowStatus(FillNumber(kStatusReady, account_->Model().Library().Count()));
    } else if (!account.flags.signedIn && account.flags.wasSignedIn) {
        ShowStatus(kStatusLoginAgain);
    } else if (!account.flags.signedIn || account_->Model().Songs().Count() == 0) {
        ShowStatus(kStatusVisitDealer);
    } else if (onPrint) {
        ShowStatus(kStatusSelectToPrint);
    } else if (account_->Model().AnySyncMarked()) {
        ShowStatus(kStatusClickSync);
    } else {
        ShowStatus(kStatusMarkToSync);
    }
}

void CMusicFileDlg::OnMenuClosed(wxMenuEvent& event)
{
    event.Skip();
    // After the frame has put back what the menu's prompts covered.
    CallAfter([this] { ShowIdleStatus(); });
}

// ---- Tabs ----

void CMusicFileDlg::SelectTab(int tab)
{
    // Out-of-range indexes, including -1, are ignored.
    if (!tabs_ || tab < 0 || tab >= static_cast<int>(tabs_->GetPageCount()))
        return;
    changingTabs_ = true;
    // ChangeSelection sends no page-changed event, so OnTabChange is called directly below.
    tabs_->ChangeSelection(static_cast<std::size_t>(tab));
    changingTabs_ = false;
    OnTabChange();
}

void CMusicFileDlg::OnTabChange()
{
    AccountManager& account = *account_;
    const int tab = tabs_->GetSelection();
    // All four buttons are hidden first, then only the current tab's buttons are shown.
    browseButton_->Hide();
    syncButton_->Hide();
    printButton_->Hide();
    loginButton_->Hide();
    auto connectWhenEmpty = [this, &account] {
        // On an account tab, signing in with nothing listed yet asks for a listing. CallAfter lets
        // the tab change finish first.
        if (account.flags.signedIn && syncGrid_->RowCount() == 0) {
            account.flags.connectRequested = true;
            CallAfter(&CMusicFileDlg::OnConnectAndListMessage);
        }
    };
    if (tab <= 0 || tab == account.samplesTab) {
        browseButton_->Show();
    } else if (tab == account.syncTab) {
        syncButton_->Show();
        loginButton_->Show();
        connectWhenEmpty();
    } else if (tab == account.printTab) {
        printButton_->Show();
        loginButton_->Show();
        connectWhenEmpty();
    }
    // currentTab is set before ShowIdleStatus, which chooses its text by it.
    account.currentTab = tab;
    panel_->Layout();
    ShowIdleStatus();
}

void CMusicFileDlg::OnConnectAndListMessage()
{
    // After listing, on the print tab the first row is selected so Print can act at once.
    // Otherwise Sync gets focus when something is marked.
    account_->OnConnectAndList();
    if (account_->printTab >= 0 && account_->currentTab == account_->printTab && printGrid_->RowCount() > 0) {
        printGrid_->SelectRow(0);
        printButton_->SetFocus();
    } else if (syncGrid_->RowCount() > 0 && Model().AnySyncMarked()) {
        syncButton_->SetFocus();
    }
}

// ---- First filling ----

void CMusicFileDlg::OnShown(wxShowEvent& event)
{
    event.Skip();
    // The first filling is posted only once, after the window first shows, so the window is drawn
    // before the load starts.
    if (!event.IsShown() || account_->flags.firstFillingPosted)
        return;
    account_->flags.firstFillingPosted = true;
    CallAfter(&CMusicFileDlg::OnPopulateLists);
}

void CMusicFileDlg::OnPopulateLists()
{
    AccountManager& account = *account_;
    MusicManagerModel& model = Model();
    CFileInfoList& library = model.Library();
    SetBusy(true);

    // loaded is 0 on success. The codes are kListNoPath without a list location, ENOENT when the
    // file is missing, and otherwise whatever Load returns.
    int loaded = kListNoPath;
    if (!listPath_.empty()) {
        std::error_code error;
        if (fs::exists(listPath_, error))
            loaded = library.Load(listPath_, [this] { notices_->PumpMessages(); });
        else
            loaded = ENOENT;
    }
    // An old list is upgraded, written back when there is a location, and then treated as loaded.
    if (loaded == kListWrongVersion) {
        model.UpgradeLibraryRecords();
        if (!listPath_.empty())
            library.Save(listPath_);
        loaded = 0;
    }
    // When nothing usable was loaded, the disk is scanned for music. The list is written only if
    // the scan found something.
    if (loaded != 0 || library.Empty()) {
        const int found = ScanWithWaitDialog([&model] { return model.LocateExistingMusic(); });
        if (found > 0)
            SaveLibraryList(false);
    }

    sheetMusicGrid_->SetEmptyText(kTextNoSheetMusic);
    samplesGrid_->SetEmptyText(kTextNoSheetMusic);
    model.RebuildLibraryRows();

    // The toolkit gives the new tabs their sizes on its next layout pass, but
    // the status line repaints the window at once when its text changes and
    // would draw the tabs before they have any. Held still until the tabs
    // are whole, the window is drawn once, after that pass.
    wxWindowUpdateLocker stillWhileTabsAreMade(this);
    changingTabs_ = true;
    for (CGridListCtrlEx* grid : std::initializer_list<CGridListCtrlEx*>{sheetMusicGrid_, samplesGrid_, syncGrid_, printGrid_})
        grid->Show();
    // Tab indexes come from the order pages are added. Without samples, sync is 1 and print is 2.
    // With samples, samples is 1, sync 2 and print 3.
    tabs_->AddPage(sheetMusicGrid_, kTabSheetMusic, true);
    account.samplesTab = -1;
    if (library.HasSamples()) {
        tabs_->AddPage(samplesGrid_, kTabSamples);
        account.samplesTab = static_cast<int>(tabs_->GetPageCount()) - 1;
    } else {
        samplesGrid_->Hide();
    }
    tabs_->AddPage(syncGrid_, kTabSync);
    account.syncTab = static_cast<int>(tabs_->GetPageCount()) - 1;
    tabs_->AddPage(printGrid_, kTabPrint);
    account.printTab = static_cast<int>(tabs_->GetPageCount()) - 1;
    // The new indexes are in place before OnTabChange below reads them.
    changingTabs_ = false;

    ShowLibraryRows();
    // The saved layouts first: what the library holds decides the licensee column.
    sheetMusicGrid_->AttachLayoutStore(kLayoutFileList);
    samplesGrid_->AttachLayoutStore(kLayoutSampleList);
    // The licensee column shows only when the library holds more than one licensee.
    sheetMusicGrid_->ShowColumn(kSheetMusicLicenseeColumn, library.Licensees().size() > 1);
    if (library.Licensees().size() > 1)
        sheetMusicGrid_->AutoSizeColumnToContents(kSheetMusicLicenseeColumn);
    if (sheetMusicGrid_->RowCount() > 0)
        sheetMusicGrid_->SortByColumn(1, true);
    if (samplesGrid_->RowCount() > 0)
        samplesGrid_->SortByColumn(1, true);

    // Busy is cleared first, so OnTabChange and the update rules see an idle window.
    SetBusy(false);
    OnTabChange();
    sheetMusicGrid_->SetFocus();
    account.flags.filled = true;

    // Auto sign-in needs the main window's consent and a saved dealer, user and customer id. The
    // background check starts only if no listing or check is already under way. The account is
    // then treated as signed in on the saved values.
    if (links_.autoLoginAtStart && links_.autoLoginAtStart() && !account.Dealer().empty() && !account.User().empty() &&
        !account.CustomerId().empty()) {
        if (!account.flags.connectRequested && !account.flags.checkStarted)
            account.StartAvailabilityCheck(true);
        account.flags.signedIn = true;
    }
    // A listing asked for earlier, or new music found, is run after the first filling finishes.
    if (account.flags.connectRequested || account.flags.newMusicAvailable) {
        account.flags.connectRequested = true;
        CallAfter(&CMusicFileDlg::OnConnectAndListMessage);
    }
}

// ---- Rows ----

void CMusicFileDlg::ShowLibraryRows()
{
    sheetMusicGrid_->ShowRows(Model().SheetMusicRows());
    samplesGrid_->ShowRows(Model().SampleRows());
}

void CMusicFileDlg::RebuildSheetMusicGrid()
{
    // The grid is frozen while its rows are rebuilt, so it is drawn once.
    wxWindowUpdateLocker freeze(sheetMusicGrid_);
    Model().RebuildLibraryRows();
    ShowLibraryRows();
}

void CMusicFileDlg::ShowAccountLists()
{
    MusicManagerModel& model = Model();
    syncGrid_->ShowRows(model.SyncRows());
    syncGrid_->SetSortIndicator(model.SyncSort());
    printGrid_->ShowRows(model.PrintRows());
    printGrid_->SetSortIndicator(model.PrintSort());
    // The account's empty texts replace the grids' only when they are given. An empty text keeps
    // the earlier one.
    if (!account_->syncEmptyText.empty())
        syncGrid_->SetEmptyText(account_->syncEmptyText);
    if (!account_->printEmptyText.empty())
        printGrid_->SetEmptyText(account_->printEmptyText);
    loginButton_->SetLabel(Text(account_->loginButtonText));
    syncGrid_->Refresh();
    printGrid_->Refresh();
}

void CMusicFileDlg::ShowSyncRow(int row)
{
    const auto& rows = Model().SyncRows();
    // The row must exist in both the model and the grid, since the grid may lag behind the model's
    // rows.
    if (row < 0 || row >= static_cast<int>(rows.size()) || row >= syncGrid_->RowCount())
        return;
    syncGrid_->ShowRow(row, rows[static_cast<std::size_t>(row)]);
}

void CMusicFileDlg::OnUpdateSyncRow(int row)
{
    // On the print tab a row change only redraws the row. Otherwise the model row is recomputed
    // and shown again.
    if (account_->printTab >= 0 && account_->currentTab == account_->printTab) {
        if (row >= 0 && row < printGrid_->RowCount())
            printGrid_->RedrawRow(row);
        return;
    }
    Model().UpdateSyncRow(row);
    ShowSyncRow(row);
}

void CMusicFileDlg::SyncEditEnded(int row, bool imageChanged, int image, bool accepted)
{
    (void)accepted;
    if (imageChanged)
        Model().SetSyncRowMark(row, image > syncGrid_->ClearedCheckImage());
    // Even a dropped choice leaves the editor's ticks on the song: the row follows them.
    Model().UpdateSyncRow(row);
    ShowSyncRow(row);
    ShowIdleStatus();
}

void CMusicFileDlg::SheetMusicEditEnded(int row, int column, bool accepted, int itemData)
{
    // Only an accepted edit in the key column with a chosen version counts. Here itemData is the
    // version's index within the group, while the row's itemData picks the group.
    if (!accepted || column != kSheetMusicKeyColumn || itemData < 0)
        return;
    const auto& rows = Model().SheetMusicRows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    CFileInfoGroup* group = Model().Groups().At(rows[static_cast<std::size_t>(row)].itemData);
    if (!group || itemData >= group->Count() || itemData == group->Selected())
        return;
    // The modified flag makes the save on close write the new default version.
    Model().Library().SetModified(true);
    group->Select(itemData);
    group->SetDefault(itemData);
    RebuildSheetMusicGrid();
    ShowIdleStatus();
}

void CMusicFileDlg::DeleteSelectedSheetMusic()
{
    if (IsBusy())
        return;
    const std::vector<int> selected = sheetMusicGrid_->SelectedRows();
    if (selected.empty())
        return;
    const std::string question =
        selected.size() == 1 ? std::string(kTextDeleteOne) : FillNumber(kTextDeleteMany, static_cast<int>(selected.size()));
    if (Prompts().MessageBox(question, common::kMbYesNo | common::kMbIconQuestion) != common::kIdYes)
        return;
    const auto& rows = Model().SheetMusicRows();
    bool marked = false;
    for (int row : selected) {
        if (row < 0 || row >= static_cast<int>(rows.size()))
            continue;
        // Only the list forgets the pieces; their files stay on disk.
        if (CFileInfoGroup* group = Model().Groups().At(rows[static_cast<std::size_t>(row)].itemData)) {
            group->MarkRemoved();
            marked = true;
        }
    }
    // The grid is rebuilt only when at least one group was marked.
    if (marked) {
        Model().Library().SetModified(true);
        RebuildSheetMusicGrid();
    }
    ShowIdleStatus();
}

// ---- Opening pieces ----

void CMusicFileDlg::OpenLibraryFile(const fs::path& path)
{
    if (!links_.openScore)
        return;
    links_.openScore(path);
    // When close-on-load is on, the manager hides after each opened piece.
    if (account_->CloseOnLoad())
        Hide();
}

void CMusicFileDlg::OpenSheetMusicRow(int row, int column)
{
    // Enter (no column) and the version choice open nothing.
    if (IsBusy() || column < 0 || column == kSheetMusicKeyColumn)
        return;
    const auto& rows = Model().SheetMusicRows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    const CFileInfoGroup* group = Model().Groups().At(rows[static_cast<std::size_t>(row)].itemData);
    if (!group)
        return;
    const fs::path path = group->GetPath();
    std::error_code error;
    // A missing file triggers a refresh, which marks every vanished file removed. A second message
    // follows if no rows remain.
    if (path.empty() || !fs::exists(path, error)) {
        Prompts().MessageBox(kTextPieceMissing, common::kMbOk);
        OnRefresh();
        if (sheetMusicGrid_->RowCount() == 0)
            Prompts().MessageBox(kTextNoMusicLeft, common::kMbOk);
        return;
    }
    OpenLibraryFile(path);
}

void CMusicFileDlg::OpenSampleRow(int row)
{
    const auto& rows = Model().SampleRows();
    if (IsBusy() || row < 0 || row >= static_cast<int>(rows.size()))
        return;
    const CFileStoreInfo* record = Model().Library().At(rows[static_cast<std::size_t>(row)].itemData);
    if (record && !record->Path.empty())
        OpenLibraryFile(record->Path);
}

void CMusicFileDlg::OpenSyncRow(int row, int column)
{
    if (IsBusy() || column < 0 || column == kSyncKeyColumn)
        return;
    const std::string path = Model().SyncRowLibraryPath(row);
    if (!path.empty())
        OpenLibraryFile(path);
}

void CMusicFileDlg::PrintRow(int row, int column)
{
    if (IsBusy() || row < 0 || column < 0 || column == kPrintKeyColumn)
        return;
    const auto& rows = Model().PrintRows();
    // Rows whose item is no longer in the print list are skipped.
    if (row >= static_cast<int>(rows.size()) || !Model().PrintList().At(rows[static_cast<std::size_t>(row)].itemData))
        return;
    // Only the activated row is selected, because OnPrint prints the first selected row.
    printGrid_->SelectRow(row);
    OnPrint();
}

// ---- Library commands ----

int CMusicFileDlg::ScanWithWaitDialog(const std::function<int()>& scan)
{
    // Any abort left over from an earlier job is cleared, so the new scan is not stopped before it
    // starts.
    account_->ResetAbort();
    // The scan pumps messages, so Cancel is heard between files.
    wxWindowPtr<CWaitDlg> wait(new CWaitDlg(this, kTextScanning, [this] { account_->SetAbort(true); }));
    // The wait dialog shows only while the manager is shown. The scan runs either way.
    if (IsShown())
        wait->ShowCentred();
    const int found = scan();
    wait->Destroy();
    return found;
}

bool CMusicFileDlg::DropFiles(const std::vector<fs::path>& files)
{
    // A refused drop returns false. Once files are taken, the result is true even if some were
    // rejected.
    if (IsBusy() || !notices_->acceptDrops)
        return false;
    MusicManagerModel& model = Model();
    SetBusy(true);
    account_->ResetAbort();
    bool notScores = false;
    bool duplicates = false;
    for (const fs::path& file : files) {
        if (account_->IsAbortSet())
            break;
        std::unique_ptr<CFileStoreInfo> record;
        // A file that yields no record counts as not a score. A record the library will not add
        // counts as a duplicate.
        if (model.MakeLibraryRecord(file, &record) != 0 || !record) {
            notScores = true;
        } else {
            CFileStoreInfo* added = record.get();
            if (model.Library().Add(record))
                model.ShowAddedRecord(added);
            else
                duplicates = true;
        }
        // Esc is heard between files.
        notices_->PumpMessages();
    }
    SetBusy(false);
    ShowLibraryRows();
    if (notScores || duplicates) {
        std::string text;
        // With both kinds, the not-scores text gets kTextDroppedBoth appended. With duplicates
        // alone, only the duplicates text is used.
        if (notScores)
            text = kTextDroppedNotScores;
        if (notScores && duplicates)
            text += kTextDroppedBoth;
        else if (duplicates)
            text = kTextDroppedDuplicates;
        Prompts().MessageBox(text, common::kMbOk | common::kMbIconInformation);
    }
    ShowIdleStatus();
    return true;
}

void CMusicFileDlg::OnBrowse()
{
    if (IsBusy())
        return;
    // Shift writes the list at once. Ctrl rescans the disk for existing music. Neither opens a
    // chooser.
    if (wxGetKeyState(WXK_SHIFT)) {
        if (!listPath_.empty())
            Model().Library().Save(listPath_);
        return;
    }
    if (wxGetKeyState(WXK_CONTROL)) {
        MusicManagerModel& model = Model();
        SetBusy(true);
        ScanWithWaitDialog([&model] { return model.LocateExistingMusic(); });
        SetBusy(false);
        ShowLibraryRows();
        ShowIdleStatus();
        return;
    }
    fs::path chosen;
    // The main window's chooser is used when it lends one. Otherwise a file dialog opens in the
    // program data folder, listing both letter cases for systems that tell them apart.
    if (links_.chooseScoreFile) {
        chosen = links_.chooseScoreFile(this);
    } else {
        fs::path folder = platform::Environment::Current().ProgramDataDir();
        wxFileDialog dialog(this, "Open", Text(folder.string()), wxEmptyString,
                            "Sheet music (*.mtd;*.fsx)|*.mtd;*.MTD;*.fsx;*.FSX|All files (*)|*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            chosen = dialog.GetPath().utf8_string();
    }
    if (chosen.empty())
        return;
    // A file that is refused is dropped without a word.
    Model().AddFileToLibrary(chosen);
    ShowLibraryRows();
    ShowIdleStatus();
}

void CMusicFileDlg::OnAddFolder()
{
    if (IsBusy())
        return;
    fs::path folder;
    if (!Prompts().ChooseFolder(folder, kTextAddFolderPrompt) || folder.empty())
        return;
    MusicManagerModel& model = Model();
    MusicManagerModel::FolderScanCounts counts;
    SetBusy(true);
    ScanWithWaitDialog([&model, &folder, &counts] { return model.ScanFolder(folder, 0, &counts); });
    SetBusy(false);
    ShowLibraryRows();
    ShowIdleStatus();
    // Even when nothing came of it, the user hears how many and why.
    Prompts().MessageBox(MusicManagerModel::FolderScanReport(counts), common::kMbOk | common::kMbIconInformation);
}

void CMusicFileDlg::OnRefresh()
{
    if (IsBusy())
        return;
    wxBusyCursor wait;
    MusicManagerModel& model = Model();
    bool removed = false;
    for (CFileStoreInfo* record : model.Library()) {
        std::error_code error;
        // Records already marked removed are skipped. Any other record whose file is gone is
        // marked removed.
        if (record->ProductStatus != kProductStatusRemoved && !fs::exists(record->Path, error)) {
            record->ProductStatus = kProductStatusRemoved;
            removed = true;
        }
    }
    // With nothing newly removed, neither the grids nor the status change.
    if (!removed)
        return;
    model.Library().SetModified(true);
    RebuildSheetMusicGrid();
    // When signed in with songs, the sync and print lists depend on the library, so they are
    // refilled.
    if (account_->flags.signedIn && model.Songs().Count() > 0) {
        model.UpdateSyncStates(account_->SyncAll());
        model.FillSyncList(false);
        model.FillPrintList(false);
        ShowAccountLists();
    }
    ShowIdleStatus();
}

void CMusicFileDlg::OnSetSaveFolder()
{
    if (IsBusy())
        return;
    fs::path folder = account_->GetSaveFolder();
    // The loop repeats until a writable folder is chosen or the user cancels. Each retry starts
    // the chooser at the folder just refused.
    for (;;) {
        fs::path chosen = folder;
        if (!Prompts().ChooseFolder(chosen, platform::ResourceText(platform::kIdsSaveFolderPrompt)) || chosen.empty())
            return;
        if (common::IsFolderWritable(chosen)) {
            // The setting is written only when the folder differs from the current save folder.
            if (chosen != account_->SaveFolder()) {
                StoreSaveFolder(chosen);
                account_->SetSaveFolder(chosen);
            }
            return;
        }
        // When errno is 0, EACCES is reported, so the message still gives a cause.
        const int error = errno ? errno : EACCES;
        const std::string text =
            common::FormatSystemMessage(static_cast<unsigned long>(error), kTextFolderNotWritable, error,
                                        chosen.c_str());
        if (Prompts().MessageBox(text, common::kMbOkCancel | common::kMbIconError) == common::kIdCancel)
            return;
        folder = chosen;
    }
}

// ---- Account commands ----

void CMusicFileDlg::OnLoginLogout()
{
    // Refused while a job or a sign-in runs. After the workflow, the lists and the login label are
    // shown again.
    if (IsBusy() || account_->flags.signingIn)
        return;
    account_->OnLoginLogout();
    ShowAccountLists();
    ShowIdleStatus();
}

void CMusicFileDlg::OnSync()
{
    if (IsBusy())
        return;
    const SyncSummary summary = library::OnSync(*account_);
    // The run saved the list as it ended; a failure is told here, and the
    // list stays marked for the save on close.
    if (summary.listSaveResult != 0)
        SaveLibraryList(false);
    if (summary.libraryChanged)
        ShowLibraryRows();
    ShowAccountLists();
}

void CMusicFileDlg::OnPrint()
{
    if (IsBusy() || !links_.printer)
        return;
    const common::OptionSettings options;
    // A first-login option of 1 becomes 2 once a print is attempted.
    if (options.FirstLogin(0) == 1)
        options.SetFirstLogin(2);
    const std::vector<int> selected = printGrid_->SelectedRows();
    const auto& rows = Model().PrintRows();
    if (selected.empty() || selected.front() < 0 || selected.front() >= static_cast<int>(rows.size()))
        return;
    // The delivery keeps the window alive; the overlay keeps it still meanwhile.
    SetBusy(true);
    library::OnPrint(*account_, rows[static_cast<std::size_t>(selected.front())].itemData, *links_.printer);
    SetBusy(false);
    ShowIdleStatus();
}

// ---- Balloons ----

void CMusicFileDlg::ShowBalloon(wxWindow* at, const std::string& title, const std::string& text, int seconds)
{
    if (!at || text.empty() || !IsShown())
        return;
    wxRichToolTip tip(Text(title), Text(text));
    tip.SetIcon(wxICON_INFORMATION);
    // A timeout from 1 to 999 seconds becomes milliseconds; for example, 5 becomes 5000. Zero,
    // negative values and 1000 or more keep the balloon until it is closed.
    if (seconds > 0 && seconds < kBalloonStaysSeconds)
        tip.SetTimeout(static_cast<unsigned>(seconds) * 1000u);
    else
        tip.SetTimeout(0);
    tip.ShowFor(at);
}

// ---- Keys and closing ----

void CMusicFileDlg::OnCharHook(wxKeyEvent& event)
{
    // Esc only ever asks a running job to stop.
    if (event.GetKeyCode() == WXK_ESCAPE && IsBusy()) {
        account_->RequestAbort();
        return;
    }
    // Every other key, and Esc while idle, gets its usual handling.
    event.Skip();
}

void CMusicFileDlg::OnClose(wxCloseEvent& event)
{
    // A busy window refuses a close that can be refused. A forced close still saves and destroys.
    if (IsBusy() && event.CanVeto()) {
        event.Veto();
        return;
    }
    SaveOnClose();
    Destroy();
}

bool CMusicFileDlg::SaveLibraryList(bool withRetry)
{
    CFileInfoList& library = Model().Library();
    // Without a folder for the list nothing is written (the user was told).
    while (library.IsModified() && !listPath_.empty()) {
        const int code = library.Save(listPath_);
        if (code == 0)
            return true;
        const std::string text =
            common::FormatSystemMessage(static_cast<unsigned long>(code), kTextSaveListFailed, code, listPath_.c_str());
        // Without retry, one message is shown and false is returned. With retry, Retry tries the
        // save again and any other answer gives up.
        if (!withRetry) {
            Prompts().MessageBox(text, common::kMbOk);
            return false;
        }
        if (Prompts().MessageBox(text, common::kMbRetryCancel | common::kMbIconError) != common::kIdRetry)
            return false;
    }
    return true;
}

void CMusicFileDlg::SaveOnClose()
{
    if (saved_ || !account_)
        return;
    // Set before saving, so a second call from Destroy or the destructor returns at once.
    saved_ = true;
    const platform::AppProfile& profile = platform::AppProfile::Current();
    common::SaveWindowPlacement(
        profile, platform::kOptionsProfileSection, common::window_place_names::kMusicManager, this, false);
    account_->WriteOptions();
    // Closing offers Retry when the list cannot be written, since this is the last chance to keep
    // the changes.
    SaveLibraryList(true);
}

} // namespace library
