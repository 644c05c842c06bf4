// The Sheet Music Manager window: the library's and the account's four
// grids in tabs, modeless and resizable beside the main window, which makes
// it on demand and hands it what it needs of the desktop program.
#pragma once

#include "library/account_interfaces.h"
#include "library/music_manager_model.h"

#include <wx/frame.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace library {

class AccountManager;
class AccountPrompts;
class PiecePrinter;
class BusyOverlay;
class CFileGroupGridCtrl;
class CFileGridCtrl;
class CSyncGridCtrl;
class CPrintGridCtrl;
class CGridListCtrlEx;
class CWaitDlg;

} // namespace library

class wxButton;
class wxImageList;
class wxNotebook;
class wxPanel;
namespace common {
class CDlgStatusBar;
}

namespace library {

// What the main window lends the manager.
struct MusicManagerLinks {
    // Opens a score in the main window (double-click, Open, a synced piece).
    std::function<void(const std::filesystem::path&)> openScore;
    // Questions, the sign-in dialog, the HTML reply and the folder chooser;
    // null: the manager keeps its own window prompts.
    AccountPrompts* prompts = nullptr;
    // Prints a delivered piece from the Print tab; null: printing is off.
    PiecePrinter* printer = nullptr;
    // The open-music dialog of Browse and Add File(s): the chosen file, or an
    // empty path. Null: the manager asks with a file dialog of its own.
    std::function<std::filesystem::path(wxWindow* parent)> chooseScoreFile;
    // True in the first running instance with "AutoLogin" on: the first
    // filling then counts saved sign-in values as signed in. Null: never.
    std::function<bool()> autoLoginAtStart;
    // "Launch Music Manager at Startup" as the main window holds it (the
    // menu's check mark). Null: read from the options profile.
    std::function<bool()> autoOpenManager;
};

// Ids of the window's controls and commands.
namespace music_manager_ids {
inline constexpr int kLoginButton = 1911;
inline constexpr int kSyncButton = 1903;
inline constexpr int kPrintButton = 1125;
inline constexpr int kBrowseButton = 1902; // also File > Add File(s)
inline constexpr int kSheetMusicGrid = 1906;
inline constexpr int kSamplesGrid = 1907;
inline constexpr int kSyncGrid = 1908;
inline constexpr int kPrintGrid = 1909;
inline constexpr int kTabControl = 1905;
inline constexpr int kAddFolder = 33300;
inline constexpr int kSetSaveFolder = 33401;
inline constexpr int kRefresh = 33402;
inline constexpr int kIncludeAllTranspositions = 33403;
inline constexpr int kClearSyncSelections = 33404;
inline constexpr int kHideAfterLoading = 33405;
inline constexpr int kRestoreSyncSelections = 33406;
inline constexpr int kLaunchAtStartup = 1601;
inline constexpr int kEscape = 32968;
inline constexpr int kEnter = 32969;
// Sent to the main window: flips "AutoOpenManager".
inline constexpr int kToggleAutoOpenManager = 32931;
inline constexpr int kStatusBar = 59393;

// The toolkit takes window ids below 32767 only: commands from 32768 on live
// 26000 lower, as the main window keeps its own.
inline constexpr int kWindowIdShift = 26000;
inline constexpr int WindowId(int command)
{
    return command >= 32768 ? command - kWindowIdShift : command;
}
} // namespace music_manager_ids

// The window's own texts.
inline constexpr const char* kManagerTitle = "Sheet Music Manager";
inline constexpr const char* kTabSheetMusic = "My Sheet Music";
inline constexpr const char* kTabSamples = "My Samples";
inline constexpr const char* kTabSync = "Sync My Music";
inline constexpr const char* kTabPrint = "Print My Music";
inline constexpr const char* kStatusReady = "Ready! %d songs indexed.  Double-click to load song.";
inline constexpr const char* kStatusLoginAgain = "Login again to see your available sheet music";
inline constexpr const char* kStatusVisitDealer = "Visit velmora.com to add sheet music to your account.";
inline constexpr const char* kStatusSelectToPrint = "Select sheet music to print.";
inline constexpr const char* kStatusClickSync = "Click the Sync button to download your sheet music";
inline constexpr const char* kStatusMarkToSync = "Click on checkboxes to mark songs for syncing";
inline constexpr const char* kTextNoSheetMusic = "No sheetmusic files located.";
inline constexpr const char* kTextNoListFolder = "Unable to find a folder to store your music list";
inline constexpr const char* kTextSaveListFailed = "Error %d saving Music list to %s\r\n(##)";
inline constexpr const char* kTextDroppedNotScores = "One or more of the files dropped are not MTD files.";
inline constexpr const char* kTextDroppedDuplicates = "One or more of the files dropped are duplicates";
inline constexpr const char* kTextDroppedBoth = "\r\nAnd one or more of the files were already in the list.";
inline constexpr const char* kTextAddFolderPrompt = "Select folder of sheet music to manage";
inline constexpr const char* kTextFolderNotWritable =
    "Error %d trying to write to folder %s\r\n(##)\r\nPlease choose a different folder.";
inline constexpr const char* kTextPieceMissing =
    "Oops, it looks like this song was moved or deleted. I'm going to refresh the song list.";
inline constexpr const char* kTextNoMusicLeft =
    "There is no sheet music in your music list, perhaps you moved your music?\r\nUse File/Add Folder menu item to "
    "add local music, or SYNC to retore your files.";
inline constexpr const char* kTextDeleteOne = "Are you sure you want to delete this file from your list?";
inline constexpr const char* kTextDeleteMany = "Are you sure you want to delete these %d files from your list?";
inline constexpr const char* kTextScanning = "Looking for sheet music...";
inline constexpr const char* kBalloonInformation = "Information!";
class CMusicFileDlg : public wxFrame {
public:
    CMusicFileDlg(wxWindow* mainWindow, MusicManagerLinks links);
    ~CMusicFileDlg() override;

    // Saves what closing saves before the window goes, while the main
    // window's prompts still exist.
    bool Destroy() override;

    MusicManagerModel& Model();
    AccountManager& Account();

    // The first sign-in of a start; true when the user signed in.
    bool Login();
    // Signs in with the saved values and lists the account's music.
    void ConnectAndList();
    // Asks the delivery service in the background whether new music waits.
    void StartAvailabilityCheck();

    // The busy state: the overlay keeps input away, Close is refused and Esc
    // asks the running work to stop. True when the manager is idle now.
    bool SetBusy(bool busy);
    bool IsBusy() const;
    bool IsFilled() const;

    // The status line: a text (its first line, at most 255 characters), or
    // the idle prompt of the current tab.
    void ShowStatus(const std::string& text);
    void ShowIdleStatus();
    std::string StatusText() const;

    // Files dropped on the window (the drop target's work); false while busy.
    bool DropFiles(const std::vector<std::filesystem::path>& files);

    // Commands, as the menu and buttons run them.
    void OnBrowse();
    void OnAddFolder();
    void OnRefresh();
    void OnSetSaveFolder();
    void OnSync();
    void OnPrint();
    void OnLoginLogout();
    // Opens the piece of a row of a tab's grid, as a double-click does.
    void OpenSheetMusicRow(int row, int column);
    void OpenSampleRow(int row);
    void OpenSyncRow(int row, int column);
    void PrintRow(int row, int column);
    // The Delete key on the My Sheet Music grid.
    void DeleteSelectedSheetMusic();
    // Message 3025: a Sync row's mark or choice changed.
    void OnUpdateSyncRow(int row);
    // Saves what closing saves: placement, options, the library list (with
    // Retry on failure). Runs once.
    void SaveOnClose();

    // The window's parts, for the main window and tests.
    wxNotebook* Tabs() const { return tabs_; }
    CFileGroupGridCtrl* SheetMusicGrid() const { return sheetMusicGrid_; }
    CFileGridCtrl* SamplesGrid() const { return samplesGrid_; }
    CSyncGridCtrl* SyncGrid() const { return syncGrid_; }
    CPrintGridCtrl* PrintGrid() const { return printGrid_; }
    wxButton* LoginButton() const { return loginButton_; }
    BusyOverlay* Overlay() const { return overlay_; }
    common::CDlgStatusBar* StatusLine() const { return statusBar_; }
    // The tab a tab index stands for: 0 My Sheet Music, then the indexes the
    // first filling gave (-1 when there is no such tab).
    int SamplesTab() const;
    int SyncTab() const;
    int PrintTab() const;
    void SelectTab(int tab);

private:
    class Notices;
    class Pump;
    class DropTarget;

    void BuildMenu();
    void BuildControls();
    void BindCommands();
    void BindGrids();
    void OnPopulateLists();
    void OnTabChange();
    void OnConnectAndListMessage();
    void OnShown(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMenuClosed(wxMenuEvent& event);
    void ShowLibraryRows();
    void ShowAccountLists();
    void ShowSyncRow(int row);
    void RebuildSheetMusicGrid();
    void SheetMusicEditEnded(int row, int column, bool accepted, int itemData);
    void SyncEditEnded(int row, bool imageChanged, int image, bool accepted);
    void OpenLibraryFile(const std::filesystem::path& path);
    bool SaveLibraryList(bool withRetry);
    int ScanWithWaitDialog(const std::function<int()>& scan);
    void ShowBalloon(wxWindow* at, const std::string& title, const std::string& text, int seconds);
    AccountPrompts& Prompts();
    CGridListCtrlEx* ShownGrid() const;

    wxWindow* mainWindow_;
    MusicManagerLinks links_;
    std::unique_ptr<Notices> notices_;
    std::unique_ptr<Pump> pump_;
    AccountPrompts ownPrompts_;
    std::unique_ptr<AccountManager> account_;

    wxPanel* panel_ = nullptr;
    wxNotebook* tabs_ = nullptr;
    CFileGroupGridCtrl* sheetMusicGrid_ = nullptr;
    CFileGridCtrl* samplesGrid_ = nullptr;
    CSyncGridCtrl* syncGrid_ = nullptr;
    CPrintGridCtrl* printGrid_ = nullptr;
    wxButton* browseButton_ = nullptr;
    wxButton* syncButton_ = nullptr;
    wxButton* printButton_ = nullptr;
    wxButton* loginButton_ = nullptr;
    wxButton* closeButton_ = nullptr;
    common::CDlgStatusBar* statusBar_ = nullptr;
    BusyOverlay* overlay_ = nullptr;
    std::shared_ptr<wxImageList> images_;
    std::filesystem::path listPath_;
    bool saved_ = false;
    bool changingTabs_ = false;
};

} // namespace library
