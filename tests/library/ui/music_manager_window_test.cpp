// The Sheet Music Manager window: the first filling from the music already
// on the computer, tabs, opening pieces, dropped files, the busy state,
// saving on close, and the account's buttons against the fake service.
#include "library/ui/music_manager_window.h"

#include "../library_scores.h"
#include "common/ui/dialog_status_bar.h"
#include "library/account_manager.h"
#include "library/print_delivery.h"
#include "library/saved_sign_in.h"
#include "library/sync_workflow.h"
#include "library/ui/account_windows.h"
#include "library/ui/busy_overlay.h"
#include "library/ui/library_grids.h"
#include "library/ui/wait_dialog.h"
#include "platform/advisory_lock.h"
#include "platform/app_profile.h"
#include "support/delivery_replies.h"
#include "support/fake_https_fixture.h"
#include "support/fake_service_transport.h"
#include "support/gui_test.h"
#include "support/scripted_account_prompts.h"
#include "support/scripted_prompt.h"
#include "support/stderr_capture.h"
#include "support/temp_environment.h"

#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/notebook.h>
#include <wx/popupwin.h>
#include <wx/timer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using library::AccountManager;
using library::AccountPrompts;
using platform::AdvisoryLock;
using library::BusyOverlay;
using library::CFileGroupGridCtrl;
using library::CFileInfoGroup;
using library::CMusicFileDlg;
using library::CSyncGridCtrl;
using library::CWaitDlg;
using library::GetLibraryListPath;
using library::GridCellEdit;
using library::GridChoices;
using library::MusicManagerLinks;
using library::MusicManagerModel;
using library::PiecePrinter;
using library::SongEntry;
using library::StoreSavedSignIn;
using library::WindowAccountPrompts;
using library::kButtonLogin;
using library::kButtonLogout;
using library::kImageChecked;
using library::kImageSynced;
using library::kOptionCloseOnLoad;
using library::kOptionSyncAll;
using library::kPrintKeyColumn;
using library::kScanPumpInterval;
using library::kSheetMusicKeyColumn;
using library::kSheetMusicLicenseeColumn;
using library::kStatusClickSync;
using library::kStatusLoginAgain;
using library::kStatusVisitDealer;
using library::kSyncKeyColumn;
using library::kSyncStatusColumn;
using library::kTabPrint;
using library::kTabSamples;
using library::kTabSheetMusic;
using library::kTabSync;
using library::kTextAddFolderPrompt;
using library::kTextWaitingForFolder;

using testing_support::FakeHttpsServer;
using testing_support::FakeReply;
using testing_support::ScriptedAccountPrompts;
using testing_support::PumpUntil;
using testing_support::SaveScreenshot;
using testing_support::ScriptedPrompt;
using testing_support::ShowAndWait;
using testing_support::TempEnvironment;
using testing_support::TestCertificateAuthority;
using testing_support::Reply;
using testing_support::Body;

namespace fs = std::filesystem;
namespace ids = library::music_manager_ids;

namespace {

// A purchased piece in one key: same product, other keys join its group.
mtdwriter::ScoreSpec Piece(const std::string& productNumber, const std::string& title, const std::string& key)
{
    // Builds on the purchase tags for productNumber and adds the title (INAM) and key (Iton) tags
    // before wrapping the example score from ExampleSpec(2). The tests give a second key the same
    // number with "_U2" appended, as in "RV1000001" and "RV1000001_U2", and then expect both files
    // in one group.
    library_test::InfoTags tags = library_test::Purchased(productNumber);
    tags.push_back({"INAM", title});
    tags.push_back({"Iton", key});
    return library_test::WithInfo(library_test::ExampleSpec(2), tags, true);
}

// Reads the whole file as raw bytes so the tests can search the saved music list for file names. A
// file that cannot be opened gives an empty string, so a later find returns npos and the
// expectation fails instead of throwing.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Serialises the spec with the same writer the tests use for files on disk and gives the bytes to
// the fake service as a reply body. A scripted delivery therefore returns a real score that the
// library can read and group.
FakeReply ScoreReply(const mtdwriter::ScoreSpec& spec)
{
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(spec);
    return Body(std::string(bytes.begin(), bytes.end()));
}

// Presses a button of the window as a click does.
void Press(wxWindow& window, int id)
{
    // The event carries the button's id and the child window found under that id, so a handler
    // that looks at the event object sees the real button. ProcessEvent runs the handler
    // synchronously, so its effects, including any busy work it starts, are finished when Press
    // returns.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(window.FindWindow(id));
    window.GetEventHandler()->ProcessEvent(click);
}

void PressKey(wxWindow& window, wxEventType type, int key)
{
    // Only the key code is set. The caller picks the event type: wxEVT_CHAR_HOOK reaches the
    // window's own hook, and wxEVT_KEY_DOWN reaches a child, such as the busy overlay, that takes
    // keys itself.
    wxKeyEvent press(type);
    press.m_keyCode = key;
    press.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(press);
}

std::vector<std::string> TabTitles(const wxNotebook& tabs)
{
    // Page texts are read in page order and converted to UTF-8, so the vector compares directly
    // with the kTab string constants.
    std::vector<std::string> titles;
    for (std::size_t page = 0; page < tabs.GetPageCount(); ++page)
        titles.push_back(tabs.GetPageText(page).utf8_string());
    return titles;
}

// Records each delivered file it is handed, and whether it was a file then.
class RecordingPrinter : public PiecePrinter {
public:
    // The two vectors grow together, one entry per Print call. Whether the file existed is
    // recorded during the call, because the delivery removes its temporary file afterwards, as the
    // print test checks.
    std::vector<fs::path> printed;
    std::vector<bool> existed;
    int Print(const fs::path& file) override
    {
        printed.push_back(file);
        existed.push_back(fs::is_regular_file(file));
        return 0;
    }
};

// Folder choices answered from a script; an empty script cancels.
class FolderPrompts : public AccountPrompts {
public:
    // Each ChooseFolder call takes the folder at the front, so a test queues one entry for each
    // command it runs. titles keeps every prompt text, including those of cancelled choices.
    std::deque<fs::path> folders;
    std::vector<std::string> titles;
    bool ChooseFolder(fs::path& folder, const std::string& prompt) override
    {
        titles.push_back(prompt);
        if (folders.empty())
            return false;
        folder = folders.front();
        folders.pop_front();
        return true;
    }
};

void RunCommand(wxWindow& window, int command)
{
    // Sends the command as a menu event under ids::WindowId(command), the id the window's menu
    // handlers answer to. It is processed synchronously, so a folder scan or any other command has
    // finished when this returns.
    wxCommandEvent event(wxEVT_MENU, ids::WindowId(command));
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

class MusicFileDlgTest : public testing_support::GuiTest {
protected:
    void SetUp() override
    {
        // When the base fixture has skipped the test, nothing is prepared. Otherwise music_ is
        // made under the temporary environment's Documents folder, where the first filling finds
        // the scores these tests write before opening the manager.
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        music_ = environment_.Env().Documents() / "Velmora";
        fs::create_directories(music_);
    }

    // The manager made, shown and filled as the main window shows it.
    CMusicFileDlg* Open(MusicManagerLinks links = {})
    {
        // The manager is made with new and left to the toolkit, which frees it after CloseAndWait
        // or Destroy. Filling happens only once the window shows, so the helper waits for IsFilled
        // after the show. EXPECT rather than ASSERT lets it still return the pointer when a wait
        // times out.
        auto* manager = new CMusicFileDlg(nullptr, std::move(links));
        EXPECT_TRUE(ShowAndWait(*manager));
        EXPECT_TRUE(PumpUntil([manager] { return manager->IsFilled(); }));
        return manager;
    }

    // Closes the window and waits until it is gone.
    static bool CloseAndWait(CMusicFileDlg* manager)
    {
        // The destroy handler is bound before Close, so it cannot miss the event. Destroy events
        // of child windows can reach it as well, so only the manager's own event sets the flag.
        // Skip lets the window's other destroy handlers still run. The result is false when the
        // window refuses to close or the wait times out.
        bool destroyed = false;
        manager->Bind(wxEVT_DESTROY, [&destroyed, manager](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() == manager)
                destroyed = true;
        });
        manager->Close();
        return PumpUntil([&destroyed] { return destroyed; });
    }

    fs::path ListPath() const
    {
        // When the list path cannot be had, an empty path is returned along with a failed
        // expectation.
        fs::path path;
        EXPECT_TRUE(GetLibraryListPath(path));
        return path;
    }

    TempEnvironment environment_;
    fs::path music_;
};

TEST_F(MusicFileDlgTest, FirstFillingFindsTheDemoScoresAndGroupsKeysOfOnePiece)
{
    // The four sample scores give My Samples its content. With River's two keys written below, the
    // library holds six records, which the counts that follow trace.
    for (const char* name : {"welcome", "piano_etude", "song", "trio"})
        library_test::WriteScore(music_ / (std::string(name) + ".mtd"), library_test::SampleSpec(name));
    library_test::WriteScore(music_ / "river-c.mtd", Piece("RV1000001", "River", "C Major"));
    library_test::WriteScore(music_ / "river-d.mtd", Piece("RV1000001_U2", "River", "D Major"));

    CMusicFileDlg* manager = Open();
    MusicManagerModel& model = manager->Model();
    EXPECT_EQ(model.Library().Count(), 6);

    // Library pieces in My Sheet Music, samples in My Samples: every record once.
    const auto& rows = model.SheetMusicRows();
    // Each sheet music row points at a group through its itemData. Adding up the group sizes
    // counts the records, and the row whose group holds two records is River's.
    int groupedRecords = 0;
    int riverRow = -1;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const CFileInfoGroup* group = model.Groups().At(rows[row].itemData);
        ASSERT_NE(group, nullptr);
        groupedRecords += group->Count();
        if (group->Count() == 2)
            riverRow = static_cast<int>(row);
    }
    // The grouped records in My Sheet Music plus the sample rows must come to the six records
    // written. A record listed twice, or one left out, changes this sum.
    EXPECT_EQ(groupedRecords + static_cast<int>(model.SampleRows().size()), 6);
    ASSERT_GE(riverRow, 0) << "the two keys of one piece make one row";
    EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), static_cast<int>(rows.size()));

    // The Key cell of that row offers both keys; a one-key row offers no choice.
    EXPECT_EQ(manager->SheetMusicGrid()->ChoiceCount(riverRow, kSheetMusicKeyColumn), 2);
    GridChoices choices;
    ASSERT_TRUE(manager->SheetMusicGrid()->OnEditBegin(riverRow, kSheetMusicKeyColumn, choices));
    ASSERT_EQ(choices.items.size(), 2u);
    // Joining both texts lets the test find C and D without depending on the order in which the
    // editor lists them.
    std::string keys = choices.items[0].text + "|" + choices.items[1].text;
    EXPECT_NE(keys.find("C"), std::string::npos) << keys;
    EXPECT_NE(keys.find("D"), std::string::npos) << keys;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        if (row != riverRow) {
            EXPECT_LE(manager->SheetMusicGrid()->ChoiceCount(row, kSheetMusicKeyColumn), 1) << row;
        }
    }

    // Tabs in their order, with the indexes the account side uses.
    std::vector<std::string> expected = {kTabSheetMusic};
    // The Samples tab is expected only when the library has samples, so Sync and Print end the
    // list. With four tabs, Sync is index 2 and Print is 3; with three tabs, they are 1 and 2.
    if (model.Library().HasSamples())
        expected.push_back(kTabSamples);
    expected.push_back(kTabSync);
    expected.push_back(kTabPrint);
    EXPECT_EQ(TabTitles(*manager->Tabs()), expected);
    EXPECT_EQ(manager->SyncTab(), static_cast<int>(expected.size()) - 2);
    EXPECT_EQ(manager->PrintTab(), static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(manager->StatusText(), "Ready! 6 songs indexed.  Double-click to load song.");

    // What each tab shows and says, with a picture of each.
    struct TabCase {
        int tab;
        const char* name;
        const char* status;
        int buttonShown;
    };
    // SamplesTab gives -1 when there is no Samples tab, and the loop skips such a case. Each entry
    // names the button that must be visible on that tab.
    const TabCase tabs[] = {
        {0, "manager_my_sheet_music", "Ready! 6 songs indexed.  Double-click to load song.", ids::kBrowseButton},
        {manager->SamplesTab(), "manager_my_samples", "Ready! 6 songs indexed.  Double-click to load song.",
         ids::kBrowseButton},
        {manager->SyncTab(), "manager_sync", kStatusVisitDealer, ids::kSyncButton},
        {manager->PrintTab(), "manager_print", kStatusVisitDealer, ids::kPrintButton},
    };
    for (const TabCase& test : tabs) {
        if (test.tab < 0)
            continue;
        // PumpEvents lets the page-change handler run, so the status text and the buttons match
        // the chosen tab before they are checked.
        manager->Tabs()->SetSelection(static_cast<std::size_t>(test.tab));
        testing_support::PumpEvents();
        EXPECT_EQ(manager->StatusText(), test.status) << test.name;
        EXPECT_TRUE(manager->FindWindow(test.buttonShown)->IsShown()) << test.name;
        // The login button is expected exactly on the tabs at or after the Sync tab, that is, on
        // Sync and Print.
        EXPECT_EQ(manager->FindWindow(ids::kLoginButton)->IsShown(), test.tab >= manager->SyncTab()) << test.name;
        // The window is painted before the screenshot, so the picture shows the chosen tab.
        testing_support::PaintNow(*manager);
        EXPECT_FALSE(SaveScreenshot(*manager, test.name).empty());
    }
}

// The tabs are made while the window shows, and the status line repaints the
// window at once when its text changes: the tabs are drawn only once the
// toolkit has given them a size, so it has nothing to say on the terminal.
// The first start looks for the music; a later one reads the saved list.
TEST_F(MusicFileDlgTest, TabsMadeWhileTheWindowShowsLeaveTheTerminalAlone)
{
    for (const char* name : {"welcome", "piano_etude", "song", "trio"})
        library_test::WriteScore(music_ / (std::string(name) + ".mtd"), library_test::SampleSpec(name));
    // Both passes share this test's environment. The first close writes the list that the second
    // pass's Open reads, and each pass must still leave the terminal silent.
    for (const char* start : {"first start, the music looked for", "later start, the saved list read"}) {
        SCOPED_TRACE(start);
        // The capture is made before Open, so output from showing, filling, painting and closing
        // is all caught. A new capture is made for each pass.
        testing_support::StderrCapture terminal;
        CMusicFileDlg* manager = Open();
        ASSERT_TRUE(testing_support::PaintNow(*manager));
        EXPECT_EQ(TabTitles(*manager->Tabs()),
                  (std::vector<std::string>{kTabSheetMusic, kTabSamples, kTabSync, kTabPrint}));
        EXPECT_TRUE(CloseAndWait(manager));
        EXPECT_EQ(terminal.Said(), "");
        EXPECT_TRUE(fs::exists(ListPath()));
    }
}

TEST_F(MusicFileDlgTest, AKeyChosenInMySheetMusicBecomesThePiecesDefault)
{
    library_test::WriteScore(music_ / "river-c.mtd", Piece("RV1000001", "River", "C Major"));
    library_test::WriteScore(music_ / "river-d.mtd", Piece("RV1000001_U2", "River", "D Major"));
    CMusicFileDlg* manager = Open();
    ASSERT_EQ(manager->SheetMusicGrid()->RowCount(), 1);
    const CFileInfoGroup* group = manager->Model().Groups().At(0);
    ASSERT_EQ(group->Count(), 2);
    // With two keys, Selected() is 0 or 1, so 1 minus it picks the other key: a selected index of
    // 0 gives 1, and 1 gives 0.
    const int other = 1 - group->Selected();
    const std::string otherKey = group->GetKeyAt(other);
    const std::string otherPath = group->At(other)->Path;

    // A dropped edit changes nothing; a committed choice changes the row and the list.
    GridCellEdit edit;
    // The edit names the other key through itemData but is not yet accepted, so ending it must
    // leave the library unmodified.
    edit.row = 0;
    edit.column = kSheetMusicKeyColumn;
    edit.itemData = other;
    manager->SheetMusicGrid()->NotifyEditEnded(edit);
    EXPECT_FALSE(manager->Model().Library().IsModified());
    // Accepting with the key's text commits the choice. The library is marked modified and the
    // row's Key cell shows the new key; the close below then saves the list.
    edit.accepted = true;
    edit.text = otherKey;
    manager->SheetMusicGrid()->NotifyEditEnded(edit);
    EXPECT_TRUE(manager->Model().Library().IsModified());
    EXPECT_EQ(manager->SheetMusicGrid()->Row(0)->Text(kSheetMusicKeyColumn), otherKey);
    EXPECT_TRUE(CloseAndWait(manager));

    // The next manager opens that key.
    std::vector<fs::path> opened;
    MusicManagerLinks links;
    links.openScore = [&opened](const fs::path& path) { opened.push_back(path); };
    manager = Open(links);
    // Column 1 is not the Key column, so the activation opens the group's chosen file, which the
    // new manager read back from the saved list.
    manager->SheetMusicGrid()->onRowActivated(0, 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], otherPath);
}

TEST_F(MusicFileDlgTest, TheStatusLineShowsTheFirstLineOfAtMost255Bytes)
{
    CMusicFileDlg* manager = Open();
    // 200 copies of a two-byte character make 400 bytes, more than the 255-byte limit.
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9"; // e with an acute accent
    struct Case {
        std::string text;
        std::string shown;
    };
    // Traced: the text is first cut at the first line end, then to 255 bytes. For the accented
    // text, 255 bytes would end in the middle of the 128th character, so 254 bytes, 127 whole
    // characters, remain. A lone byte that is not valid UTF-8 is shown in its two-byte UTF-8 form.
    const Case cases[] = {
        {"Found 3 sheetmusic files", "Found 3 sheetmusic files"},
        {"Error from Server 5 first line\r\nsecond line", "Error from Server 5 first line"},
        {std::string(300, 'x'), std::string(255, 'x')},
        {accented, accented.substr(0, 254)},                 // never half a character
        {"Caf\xE9 closed", "Caf\xC3\xA9 closed"},             // an 8-bit reason still shows
    };
    for (const Case& test : cases) {
        manager->ShowStatus(test.text);
        EXPECT_EQ(manager->StatusText(), test.shown) << test.text.substr(0, 40);
    }
    EXPECT_TRUE(CloseAndWait(manager));
}

TEST_F(MusicFileDlgTest, TheSamplesTabExistsOnlyWithSamples)
{
    struct Case {
        bool withSample;
        std::vector<std::string> tabs;
        int samples, sync, print;
    };
    // Without a sample, the Samples tab index is -1 and the Sync and Print indexes move down by
    // one.
    const Case cases[] = {
        {false, {kTabSheetMusic, kTabSync, kTabPrint}, -1, 1, 2},
        {true, {kTabSheetMusic, kTabSamples, kTabSync, kTabPrint}, 1, 2, 3},
    };
    for (const Case& test : cases) {
        // Each case gets a fresh environment with its own music folder and list, so the second
        // case does not read what the first one saved.
        TempEnvironment environment;
        const fs::path music = environment.Env().Documents() / "Velmora";
        fs::create_directories(music);
        // One library piece is written in both cases, so the sample file is the only difference
        // between them.
        library_test::WriteScore(music / "a.mtd", Piece("AA1000001", "Alpha", "C Major"));
        if (test.withSample) {
            library_test::InfoTags tags = library_test::Purchased("SM1000001");
            for (auto& [tag, text] : tags)
                if (tag == "Ippt")
                    text = "cl"; // a sample's product type
            library_test::WriteScore(music / "s.mtd", library_test::WithInfo(library_test::ExampleSpec(1), tags, true));
        }
        CMusicFileDlg* manager = Open();
        EXPECT_EQ(manager->Model().Library().HasSamples(), test.withSample);
        EXPECT_EQ(TabTitles(*manager->Tabs()), test.tabs);
        EXPECT_EQ(manager->SamplesTab(), test.samples);
        EXPECT_EQ(manager->SyncTab(), test.sync);
        EXPECT_EQ(manager->PrintTab(), test.print);
        EXPECT_TRUE(CloseAndWait(manager));
    }
}

TEST_F(MusicFileDlgTest, TheLicenseeColumnShowsForMoreThanOneLicensee)
{
    struct Case {
        std::vector<std::string> customers;
        bool shown;
    };
    const Case cases[] = {
        {{"C100", "C100"}, false},
        {{"C100", "C200"}, true},
    };
    for (const Case& test : cases) {
        TempEnvironment environment;
        const fs::path music = environment.Env().Documents() / "Velmora";
        fs::create_directories(music);
        for (std::size_t i = 0; i < test.customers.size(); ++i) {
            // The numbers come out as "LC1000000" and "LC1000001", two separate pieces, so the
            // grid has two rows whatever the customers are.
            const std::string number = "LC100000" + std::to_string(i);
            library_test::InfoTags tags = library_test::Purchased(number, test.customers[i]);
            // The Iclt text is built from the customer. Matching customers therefore give one
            // licensee name, and different customers give two names.
            for (auto& [tag, text] : tags)
                if (tag == "Iclt")
                    text = "Licensee " + test.customers[i];
            tags.push_back({"INAM", number});
            library_test::WriteScore(music / (number + ".mtd"),
                                     library_test::WithInfo(library_test::ExampleSpec(2), tags, true));
        }
        CMusicFileDlg* manager = Open();
        EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), 2);
        EXPECT_EQ(manager->SheetMusicGrid()->IsColumnShown(kSheetMusicLicenseeColumn), test.shown)
            << test.customers[1];
        // The window never becomes smaller than it was made.
        const wxSize made = manager->GetMinSize();
        // The minimum size is the size the window was made with. Asking for half of it must still
        // leave the window at least that large in both directions.
        manager->SetSize(made.x / 2, made.y / 2);
        testing_support::PumpEvents();
        EXPECT_GE(manager->GetSize().x, made.x);
        EXPECT_GE(manager->GetSize().y, made.y);
        EXPECT_TRUE(CloseAndWait(manager));
    }
}

TEST_F(MusicFileDlgTest, ADoubleClickOpensThePieceAndAMissingFileRefreshesTheList)
{
    library_test::WriteScore(music_ / "alpha.mtd", Piece("AA1000001", "Alpha", "C Major"));
    library_test::WriteScore(music_ / "beta.mtd", Piece("BB1000001", "Beta", "C Major"));
    std::vector<fs::path> opened;
    MusicManagerLinks links;
    links.openScore = [&opened](const fs::path& path) { opened.push_back(path); };
    CMusicFileDlg* manager = Open(links);
    CFileGroupGridCtrl& grid = *manager->SheetMusicGrid();
    ASSERT_EQ(grid.RowCount(), 2);
    // Rows are looked up by file name each time, because removing a piece shifts the rows. A
    // result of -1 means the file is no longer listed.
    auto rowOf = [manager](const std::string& name) {
        const auto& rows = manager->Model().SheetMusicRows();
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (fs::path(manager->Model().Groups().At(rows[row].itemData)->GetPath()).filename() == name)
                return static_cast<int>(row);
        return -1;
    };

    // Enter and the Key column open nothing.
    grid.onRowActivated(rowOf("alpha.mtd"), -1);
    // Column -1 is Enter, which has no column, and the Key column opens its editor instead.
    // Neither may call openScore.
    grid.onRowActivated(rowOf("alpha.mtd"), kSheetMusicKeyColumn);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(manager->IsShown());

    // A double-click opens the piece and hides the manager ("CloseOnLoad" is on at first).
    grid.onRowActivated(rowOf("alpha.mtd"), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], music_ / "alpha.mtd");
    EXPECT_FALSE(manager->IsShown());

    // A piece whose file is gone is not opened: it leaves the list, which is saved on close.
    manager->Show();
    // The window is shown again because the double-click above hid it. Then beta's file is removed
    // so its activation finds nothing.
    fs::remove(music_ / "beta.mtd");
    {
        // Each ScriptedPrompt lives only inside its block, so the boxes it expects belong to that
        // one activation.
        ScriptedPrompt boxes;
        boxes.Expect("Oops, it looks like this song was moved or deleted.", common::kIdOk);
        grid.onRowActivated(rowOf("beta.mtd"), 1);
    }
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(rowOf("beta.mtd"), -1);

    // The last piece gone as well: the second message says how to get music back.
    fs::remove(music_ / "alpha.mtd");
    {
        ScriptedPrompt boxes;
        boxes.Expect("Oops, it looks like this song was moved or deleted.", common::kIdOk);
        boxes.Expect("There is no sheet music in your music list", common::kIdOk);
        // Row 0 is alpha here, since beta's row has gone. Emptying the list brings the second
        // message.
        grid.onRowActivated(0, 1);
    }
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_TRUE(CloseAndWait(manager));

    // The list saved on close no longer offers them.
    EXPECT_TRUE(fs::exists(ListPath()));
    // The reopened manager reads the list saved by the close, which no longer holds either piece,
    // so its grid is empty.
    manager = Open();
    EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), 0);
    EXPECT_TRUE(CloseAndWait(manager));
}

TEST_F(MusicFileDlgTest, DroppedFilesAreAddedOnceAndTheListIsSavedOnClose)
{
    library_test::WriteScore(music_ / "alpha.mtd", Piece("AA1000001", "Alpha", "C Major"));
    const fs::path elsewhere = environment_.Root() / "elsewhere";
    fs::create_directories(elsewhere);
    library_test::WriteScore(elsewhere / "beta.mtd", Piece("BB1000001", "Beta", "C Major"));
    library_test::WriteScore(elsewhere / "gamma.mtd", Piece("GG1000001", "Gamma", "C Major"));
    // A text file among the scores triggers the "not MTD files" message.
    std::ofstream(elsewhere / "notes.txt") << "not a score";

    CMusicFileDlg* manager = Open();
    ASSERT_EQ(manager->SheetMusicGrid()->RowCount(), 1);
    auto* target = dynamic_cast<wxFileDropTarget*>(manager->GetDropTarget());
    ASSERT_NE(target, nullptr);

    struct Case {
        std::vector<fs::path> files;
        const char* message; // "" for none
        int rowsAfter;
    };
    // Traced: beta joins, taking the grid from 1 to 2 rows. Beta again with alpha, both already
    // listed, gives the duplicates message and stays at 2. The text file with gamma adds gamma for
    // 3 rows, with one message. The same pair again adds nothing and joins both messages with CR
    // LF.
    const Case cases[] = {
        {{elsewhere / "beta.mtd"}, "", 2},
        {{elsewhere / "beta.mtd", music_ / "alpha.mtd"}, "One or more of the files dropped are duplicates", 2},
        {{elsewhere / "notes.txt", elsewhere / "gamma.mtd"}, "One or more of the files dropped are not MTD files.", 3},
        {{elsewhere / "notes.txt", elsewhere / "gamma.mtd"},
         "One or more of the files dropped are not MTD files.\r\nAnd one or more of the files were already in the list.",
         3},
    };
    for (const Case& test : cases) {
        ScriptedPrompt boxes;
        // An empty message means no box is expected for that drop.
        if (*test.message)
            boxes.Expect(test.message, common::kIdOk);
        wxArrayString names;
        for (const fs::path& file : test.files)
            names.Add(wxString::FromUTF8(file.string()));
        EXPECT_TRUE(target->OnDropFiles(0, 0, names));
        EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), test.rowsAfter) << test.message;
        EXPECT_FALSE(manager->IsBusy());
        if (*test.message) {
            EXPECT_EQ(boxes.ShownBoxes().size(), 1u);
        }
    }

    // While busy a drop is refused.
    manager->SetBusy(true);
    // OnDropFiles must return false while the window is busy. The named file is never written, so
    // only the refusal is checked here.
    wxArrayString late;
    late.Add(wxString::FromUTF8((elsewhere / "late.mtd").string()));
    EXPECT_FALSE(target->OnDropFiles(0, 0, late));
    manager->SetBusy(false);

    EXPECT_TRUE(CloseAndWait(manager));
    const std::string list = Read(ListPath());
    for (const char* name : {"alpha.mtd", "beta.mtd", "gamma.mtd"})
        EXPECT_NE(list.find(name), std::string::npos) << name;
}

TEST_F(MusicFileDlgTest, DestroyingTheWindowSavesTheListAtOnce)
{
    library_test::WriteScore(music_ / "alpha.mtd", Piece("AA1000001", "Alpha", "C Major"));
    // Beta lies outside the music folder, so only the drop puts it in the list. Finding it in the
    // saved list therefore shows that the save happened.
    library_test::WriteScore(environment_.Root() / "beta.mtd", Piece("BB1000001", "Beta", "C Major"));
    CMusicFileDlg* manager = Open();
    wxArrayString names;
    names.Add(wxString::FromUTF8((environment_.Root() / "beta.mtd").string()));
    ASSERT_TRUE(dynamic_cast<wxFileDropTarget*>(manager->GetDropTarget())->OnDropFiles(0, 0, names));

    // As the main window ends its manager: no Close, and the deletion comes later.
    manager->Destroy();
    // The list is read right after Destroy, before any event is pumped, so the save must happen
    // inside Destroy itself. The pump afterwards lets the deferred deletion finish before
    // teardown.
    EXPECT_NE(Read(ListPath()).find("beta.mtd"), std::string::npos);
    testing_support::PumpEvents();
}

TEST_F(MusicFileDlgTest, WhileBusyCloseIsRefusedAndEscAsksTheWorkToStop)
{
    library_test::WriteScore(music_ / "alpha.mtd", Piece("AA1000001", "Alpha", "C Major"));
    CMusicFileDlg* manager = Open();
    AccountManager& account = manager->Account();

    // Esc while idle does nothing.
    PressKey(*manager, wxEVT_CHAR_HOOK, WXK_ESCAPE);
    // An Esc while idle must not set the abort flag that the account workers watch.
    EXPECT_FALSE(account.IsAbortSet());

    // SetBusy returns false on both calls that enter the busy state, and true when leaving it, as
    // checked below. The second call must not add another overlay.
    EXPECT_FALSE(manager->SetBusy(true));
    EXPECT_FALSE(manager->SetBusy(true)) << "busy twice keeps one overlay";
    BusyOverlay* overlay = manager->Overlay();
    ASSERT_NE(overlay, nullptr);
    // Counting the BusyOverlay children of the overlay's parent shows that there is exactly one.
    // It must also cover the parent's whole client area.
    int overlays = 0;
    for (wxWindow* child : overlay->GetParent()->GetChildren())
        overlays += dynamic_cast<BusyOverlay*>(child) != nullptr;
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(overlay->GetSize(), overlay->GetParent()->GetClientSize());

    // Close (title bar, Close button) is refused; the window stays.
    manager->Close();
    // Both the title-bar Close and the Close button, sent as wxID_CANCEL, are tried. After
    // pumping, the window is still shown and not being deleted.
    Press(*manager, wxID_CANCEL);
    testing_support::PumpEvents();
    EXPECT_TRUE(manager->IsShown());
    EXPECT_FALSE(manager->IsBeingDeleted());

    // Esc, at the window or at the overlay that holds the keys, asks for the stop.
    PressKey(*manager, wxEVT_CHAR_HOOK, WXK_ESCAPE);
    EXPECT_TRUE(account.IsAbortSet());
    EXPECT_TRUE(account.flags.abortRequested);
    // The flag is cleared between the two Esc presses, so the second check shows the overlay's own
    // key handling.
    account.ResetAbort();
    PressKey(*overlay, wxEVT_KEY_DOWN, WXK_ESCAPE);
    EXPECT_TRUE(account.IsAbortSet());

    // Idle again: the overlay goes, drops are taken and Close works.
    EXPECT_TRUE(manager->SetBusy(false));
    // Leaving the busy state removes the overlay. After that, CloseAndWait succeeds where Close
    // was refused before.
    EXPECT_EQ(manager->Overlay(), nullptr);
    EXPECT_TRUE(CloseAndWait(manager));
}

TEST_F(MusicFileDlgTest, EscDuringAFolderScanStopsItAndKeepsWhatItFound)
{
    const fs::path many = environment_.Root() / "many";
    fs::create_directories(many);
    // Sixty files are named with a seven-digit counter; for example, i = 5 gives "MY0000005". Each
    // one is its own piece, so each file makes its own row.
    for (int i = 0; i < 60; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "MY%07d", i);
        library_test::WriteScore(many / (std::string(number) + ".mtd"), Piece(number, number, "C Major"));
    }
    FolderPrompts prompts;
    MusicManagerLinks links;
    links.prompts = &prompts;
    CMusicFileDlg* manager = Open(links);
    ASSERT_EQ(manager->SheetMusicGrid()->RowCount(), 0);

    // Esc waits in the queue until the scan lets the window's events in (after its 25th file).
    wxKeyEvent* esc = new wxKeyEvent(wxEVT_CHAR_HOOK);
    esc->m_keyCode = WXK_ESCAPE;
    manager->GetEventHandler()->QueueEvent(esc);
    // The folder is queued after the Esc event, so the command's chooser receives it. RunCommand
    // returns only when the scan has stopped.
    prompts.folders.push_back(many);
    RunCommand(*manager, ids::kAddFolder);
    EXPECT_FALSE(manager->IsBusy());
    // Exactly kScanPumpInterval records were kept and listed: the scan stopped at its first event
    // pump and kept what it had found by then.
    EXPECT_EQ(manager->Model().Library().Count(), kScanPumpInterval);
    EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), kScanPumpInterval);

    // The next scan starts afresh and adds the rest.
    prompts.folders.push_back(many);
    // With no Esc waiting, the second scan of the same folder runs to the end. Files already
    // listed are not added twice, so the rows reach 60.
    RunCommand(*manager, ids::kAddFolder);
    EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), 60);
    EXPECT_TRUE(CloseAndWait(manager));
}

// Answers the first save failure by clearing its cause, then Retry.
class MendingPrompt : public common::Prompt {
public:
    // The constructor installs this object as the current prompt and keeps the previous one; the
    // destructor puts that one back. The object's lifetime therefore marks where its answers
    // apply.
    explicit MendingPrompt(fs::path blocker) : blocker_(std::move(blocker)), previous_(common::SetCurrentPrompt(this)) {}
    ~MendingPrompt() override { common::SetCurrentPrompt(previous_); }
    // Every box is recorded. Removing the blocker with an error_code never throws, and a blocker
    // that is already gone is no error. Retry is answered only to a Retry/Cancel box; any other
    // box gets OK.
    int MessageBox(std::string_view text, std::string_view, unsigned style, wxWindow*) override
    {
        shown.emplace_back(text);
        std::error_code error;
        fs::remove_all(blocker_, error);
        return (style & common::kMbButtonMask) == common::kMbRetryCancel ? common::kIdRetry : common::kIdOk;
    }
    std::vector<std::string> shown;

private:
    fs::path blocker_;
    common::Prompt* previous_;
};

TEST_F(MusicFileDlgTest, ASaveThatFailsOnCloseIsRetried)
{
    library_test::WriteScore(music_ / "alpha.mtd", Piece("AA1000001", "Alpha", "C Major"));
    CMusicFileDlg* manager = Open();
    // The first close writes the list, so a file exists at the list path before the blocking
    // folder replaces it.
    EXPECT_TRUE(CloseAndWait(manager)); // the first filling's list
    const fs::path list = ListPath();
    ASSERT_TRUE(fs::exists(list));

    manager = Open();
    wxArrayString names;
    library_test::WriteScore(environment_.Root() / "beta.mtd", Piece("BB1000001", "Beta", "C Major"));
    names.Add(wxString::FromUTF8((environment_.Root() / "beta.mtd").string()));
    // Dropping beta modifies the library, which makes the close save the list.
    ASSERT_TRUE(dynamic_cast<wxFileDropTarget*>(manager->GetDropTarget())->OnDropFiles(0, 0, names));

    // A folder where the list goes makes the save fail until it is gone.
    fs::remove(list);
    // The list file is replaced by a directory that holds a subdirectory, so writing the list
    // fails. remove_all in the prompt clears this non-empty directory, after which the retried
    // save can write.
    fs::create_directories(list / "blocker");
    MendingPrompt prompt(list);
    EXPECT_TRUE(CloseAndWait(manager));
    // Only one box appears: the first save failed, the prompt cleared the folder and answered
    // Retry, and the second save succeeded with both pieces.
    ASSERT_EQ(prompt.shown.size(), 1u);
    // rfind starting at position 0 checks that the message begins with "Error ".
    EXPECT_EQ(prompt.shown[0].rfind("Error ", 0), 0u) << prompt.shown[0];
    EXPECT_NE(prompt.shown[0].find("saving Music list to " + list.string()), std::string::npos) << prompt.shown[0];
    const std::string saved = Read(list);
    EXPECT_NE(saved.find("alpha.mtd"), std::string::npos);
    EXPECT_NE(saved.find("beta.mtd"), std::string::npos);
}

TEST_F(MusicFileDlgTest, FileAndOptionCommands)
{
    library_test::WriteScore(music_ / "alpha.mtd", Piece("AA1000001", "Alpha", "C Major"));
    const fs::path more = environment_.Root() / "more";
    fs::create_directories(more);
    library_test::WriteScore(more / "beta.mtd", Piece("BB1000001", "Beta", "C Major"));
    // This score is written under an .fsx name. The folder scan below counts it along with beta,
    // so that extension is read too.
    library_test::WriteScore(more / "gamma.fsx", Piece("GG1000001", "Gamma", "C Major"));
    // Delta lies outside every folder added here. It reaches the list only through
    // chooseScoreFile, the open-music dialog's answer.
    library_test::WriteScore(environment_.Root() / "delta.mtd", Piece("DD1000001", "Delta", "C Major"));

    FolderPrompts prompts;
    // A frame is the manager's parent and main window here. Its menu handler counts the start-up
    // toggle that the manager passes up to it.
    wxFrame mainWindow(nullptr, wxID_ANY, "main");
    int autoOpenToggles = 0;
    mainWindow.Bind(wxEVT_MENU, [&autoOpenToggles](wxCommandEvent&) { ++autoOpenToggles; },
                    ids::WindowId(ids::kToggleAutoOpenManager));
    MusicManagerLinks links;
    links.prompts = &prompts;
    links.chooseScoreFile = [this](wxWindow*) { return environment_.Root() / "delta.mtd"; };
    auto* manager = new CMusicFileDlg(&mainWindow, links);
    ASSERT_TRUE(ShowAndWait(*manager));
    ASSERT_TRUE(PumpUntil([manager] { return manager->IsFilled(); }));
    ASSERT_EQ(manager->SheetMusicGrid()->RowCount(), 1);

    // Add Folder: the folder's score files join (a cancelled chooser adds nothing).
    RunCommand(*manager, ids::kAddFolder);
    // The folder queue was empty, so the chooser cancelled and the row count stays at 1.
    EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), 1);
    prompts.folders.push_back(more);
    RunCommand(*manager, ids::kAddFolder);
    EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), 3);
    EXPECT_EQ(prompts.titles.back(), kTextAddFolderPrompt);
    EXPECT_FALSE(manager->IsBusy());

    // Add File(s) and the Browse button: the open-music dialog's file joins.
    RunCommand(*manager, ids::kBrowseButton);
    EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), 4);
    EXPECT_EQ(manager->StatusText(), "Ready! 4 songs indexed.  Double-click to load song.");

    // Refresh: a file gone from the disk leaves the list.
    fs::remove(more / "gamma.fsx");
    // After gamma's file is removed, Refresh drops its row, taking the grid from 4 rows to 3.
    RunCommand(*manager, ids::kRefresh);
    EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), 3);

    // Set Save Folder: a folder that cannot be written is refused with OK to choose again.
    const fs::path saves = environment_.Root() / "saves";
    fs::create_directories(saves);
    // The missing folder is offered first and refused with one box. The chooser then asks again,
    // gets saves, and the account keeps it.
    prompts.folders.push_back(environment_.Root() / "missing" / "folder");
    prompts.folders.push_back(saves);
    {
        ScriptedPrompt boxes;
        boxes.Expect("trying to write to folder", common::kIdOk);
        RunCommand(*manager, ids::kSetSaveFolder);
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_NE(boxes.ShownBoxes()[0].text.find("Please choose a different folder."), std::string::npos);
    }
    EXPECT_EQ(prompts.titles.back(), "Set folder for saved sheet music");
    EXPECT_EQ(manager->Account().SaveFolder(), saves);
    EXPECT_EQ(manager->Account().GetSaveFolder(), saves);

    // Option toggles: the two options are written on close; the start-up one is the main window's.
    RunCommand(*manager, ids::kHideAfterLoading);
    // Close on load begins on, so one toggle turns it off, and the single sync-all toggle leaves
    // SyncAll true. The start-up command only reaches the main window.
    RunCommand(*manager, ids::kIncludeAllTranspositions);
    RunCommand(*manager, ids::kLaunchAtStartup);
    EXPECT_EQ(autoOpenToggles, 1);
    EXPECT_FALSE(manager->Account().CloseOnLoad());
    EXPECT_TRUE(manager->Account().SyncAll());
    // The new rectangle is 40 by 30 larger than the current size, so the minimum size cannot undo
    // it. It is also what the next manager should restore.
    const wxRect placed(100, 120, manager->GetSize().x + 40, manager->GetSize().y + 30);
    manager->SetSize(placed);
    testing_support::PumpEvents();
    EXPECT_TRUE(CloseAndWait(manager));
    const platform::AppProfile& profile = platform::AppProfile::Current();
    // A default of -1 tells an option that was never written apart from one written as 0 or 1.
    EXPECT_EQ(profile.GetProfileInt(platform::kOptionsProfileSection, kOptionCloseOnLoad, -1), 0);
    EXPECT_EQ(profile.GetProfileInt(platform::kOptionsProfileSection, kOptionSyncAll, -1), 1);

    // The next manager starts from them, where this one was.
    auto* next = new CMusicFileDlg(&mainWindow, links);
    // The next manager is made but never shown. Its options and placement therefore come from the
    // profile at construction, while its grid stays empty.
    EXPECT_FALSE(next->Account().CloseOnLoad());
    EXPECT_TRUE(next->Account().SyncAll());
    EXPECT_EQ(next->SheetMusicGrid()->RowCount(), 0) << "filled only when shown";
    EXPECT_EQ(next->GetSize(), placed.GetSize());
    EXPECT_EQ(next->GetPosition(), placed.GetPosition());
    // It was never shown, so Destroy and a pump end it without a close.
    next->Destroy();
    testing_support::PumpEvents();
}

// Add Folder's message says how many pieces joined, how many were listed
// already and how many files could not be read as pieces, and that a folder
// without music has none.
TEST_F(MusicFileDlgTest, AddFolderSaysWhatCameOfTheFolder)
{
    const fs::path more = environment_.Root() / "more";
    const fs::path empty = environment_.Root() / "empty";
    fs::create_directories(more);
    fs::create_directories(empty);
    library_test::WriteScore(more / "beta.mtd", Piece("BB1000001", "Beta", "C Major"));
    library_test::WriteScore(more / "gamma.mtd", Piece("GG1000001", "Gamma", "C Major"));
    // Two files cannot join: one is not a score at all, and the other is a real score written with
    // no info tags. Both count as "not added".
    std::ofstream(more / "damaged.mtd") << "not a score at all";
    library_test::WriteScore(more / "bare.mtd", library_test::WithInfo(library_test::ExampleSpec(2), {}, true));

    FolderPrompts prompts;
    MusicManagerLinks links;
    links.prompts = &prompts;
    CMusicFileDlg* manager = Open(links);
    // Traced: the first pass adds beta and gamma. The same folder again adds 0, finds 2 already
    // listed and reports the same 2 failures. The empty folder gives its own message. The rows
    // stay at 2 after the first pass.
    const struct {
        fs::path folder;
        const char* said;
        int rows;
    } cases[] = {
        {more,
         "2 pieces were added to your sheet music list.\n"
         "2 files were not added: not readable sheet music, or without the piece's information.",
         2},
        {more,
         "0 pieces were added to your sheet music list.\n2 were already in the list.\n"
         "2 files were not added: not readable sheet music, or without the piece's information.",
         2},
        {empty, "No sheet music files were found in that folder.", 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.said);
        prompts.folders.push_back(test.folder);
        ScriptedPrompt boxes;
        boxes.Expect(test.said, common::kIdOk);
        RunCommand(*manager, ids::kAddFolder);
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text, test.said);
        EXPECT_EQ(manager->SheetMusicGrid()->RowCount(), test.rows);
    }
    EXPECT_TRUE(CloseAndWait(manager));
}

TEST_F(MusicFileDlgTest, DeleteForgetsTheChosenPiecesButKeepsTheirFiles)
{
    // Product numbers come from the first two letters of each name: "al1000001", "be1000001" and
    // "ga1000001". The three files are therefore three pieces and three rows.
    for (const char* name : {"alpha", "beta", "gamma"})
        library_test::WriteScore(music_ / (std::string(name) + ".mtd"),
                                 Piece(std::string(name).substr(0, 2) + "1000001", name, "C Major"));
    CMusicFileDlg* manager = Open();
    CFileGroupGridCtrl& grid = *manager->SheetMusicGrid();
    ASSERT_EQ(grid.RowCount(), 3);

    struct Case {
        std::vector<int> rows;
        const char* question;
        int answer;
        int rowsAfter;
    };
    // Traced: with one row selected, answering No keeps all 3 rows. With two rows selected, the
    // question gives their count, and answering Yes leaves 1.
    const Case cases[] = {
        {{0}, "Are you sure you want to delete this file from your list?", common::kIdNo, 3},
        {{0, 1}, "Are you sure you want to delete these 2 files from your list?", common::kIdYes, 1},
    };
    for (const Case& test : cases) {
        // The selection is cleared first, so each case deletes only its own rows.
        grid.ClearSelection();
        for (int row : test.rows)
            grid.SelectRow(row, true);
        ScriptedPrompt boxes;
        boxes.Expect(test.question, test.answer);
        grid.onDeleteKey();
        EXPECT_EQ(grid.RowCount(), test.rowsAfter) << test.question;
    }
    // The list is modified, but the three files are still on disk.
    EXPECT_TRUE(manager->Model().Library().IsModified());
    for (const char* name : {"alpha", "beta", "gamma"})
        EXPECT_TRUE(fs::exists(music_ / (std::string(name) + ".mtd"))) << name;
    EXPECT_TRUE(CloseAndWait(manager));
}

class MusicFileDlgAccountTest : public MusicFileDlgTest, protected testing_support::FakeHttpsService {
protected:
    // The fake service's suite state is set up once for the suite and torn down after it. Each
    // test then starts its own service under its environment after the base setup, and does not
    // start one when skipped.
    static void SetUpTestSuite() { SetUpServiceSuite(); }
    static void TearDownTestSuite() { TearDownServiceSuite(); }

    void SetUp() override
    {
        MusicFileDlgTest::SetUp();
        if (IsSkipped())
            return;
        StartService(environment_.Root());
    }

    void UseFakeService(CMusicFileDlg& manager)
    {
        // The transport trusts the test CA file, so requests reach the fake HTTPS service, and
        // deliveries are stored in music_. It must run before anything contacts the service, so
        // the auto-login test calls it before showing the window.
        manager.Account().SetTransport(testing_support::FakeServiceTransport(caFile_));
        manager.Account().SetSaveFolder(music_);
    }
};

TEST_F(MusicFileDlgAccountTest, SignInListsTheAccountSyncStoresThePieceAndPrintPrintsIt)
{
    library_test::WriteScore(music_ / "alpha.mtd", Piece("AA1000001", "Alpha", "C Major"));
    ScriptedAccountPrompts prompts;
    RecordingPrinter printer;
    std::vector<fs::path> opened;
    MusicManagerLinks links;
    links.prompts = &prompts;
    links.printer = &printer;
    links.openScore = [&opened](const fs::path& path) { opened.push_back(path); };
    CMusicFileDlg* manager = Open(links);
    UseFakeService(*manager);
    ASSERT_EQ(manager->SheetMusicGrid()->RowCount(), 1);

    // Login: the dialog's values, the sign-in, the lists.
    prompts.answers.push_back({"user@example.com", "s3cret", server_->HostAndPort()});
    // The sign-in dialog's answers are the account name, the password and the fake service's
    // address. Replies are handed out in the order they are scripted: the customer id, the
    // available products, their song data, then the transpositions, whose two keys give the Key
    // cell its two choices.
    server_->Script(Body(Reply("<msg>id</msg><cid>C100</cid>")));
    server_->Script(Body(Reply("<msg>available</msg><TSN>T1</TSN><products><prd><ppn>RV1000001</ppn><oid>O1</oid>"
                               "</prd></products>")));
    server_->Script(Body(Reply("<msg>songData</msg><songs><song><ppn>RV1000001</ppn><NAM>River</NAM><ART>Band</ART>"
                               "<ton>C Major</ton><ppt>vl</ppt><oid>O1</oid><srn>S1</srn><siz>4000</siz><code>0</code>"
                               "</song></songs>")));
    server_->Script(Body(Reply("<msg>trans</msg><transpositions><tran/><ppn>RV1000001</ppn><ton>C Major</ton><ud>0</ud>"
                               "<code>0</code><tran/><ppn>RV1000001_U2</ppn><ton>D Major</ton><ud>2</ud><code>0</code>"
                               "</transpositions>")));
    // The Sync tab is selected first, so the login fills a tab that is showing.
    manager->SelectTab(manager->SyncTab());
    Press(*manager, ids::kLoginButton);
    EXPECT_EQ(prompts.dialogsShown, 1);
    EXPECT_TRUE(manager->Account().flags.signedIn);
    ASSERT_EQ(manager->SyncGrid()->RowCount(), 1);
    ASSERT_EQ(manager->PrintGrid()->RowCount(), 1);
    EXPECT_EQ(manager->LoginButton()->GetLabel(), kButtonLogout);
    EXPECT_TRUE(manager->Model().AnySyncMarked()) << "a piece the library lacks is marked";
    EXPECT_EQ(manager->StatusText(), kStatusClickSync);
    testing_support::PaintNow(*manager);
    SaveScreenshot(*manager, "manager_sync_signed_in");

    // Ticking the second key in the open Key editor marks it and rewrites the row at once.
    CSyncGridCtrl& sync = *manager->SyncGrid();
    ASSERT_EQ(sync.ChoiceCount(0, kSyncKeyColumn), 2);
    GridChoices choices;
    ASSERT_TRUE(sync.OnEditBegin(0, kSyncKeyColumn, choices));
    ASSERT_EQ(choices.items.size(), 2u);
    EXPECT_FALSE(choices.items[1].checked);
    // Index 1 is the D Major entry, unticked when the editor opened. Ticking it marks the key and
    // rewrites both the grid row and the model's row at once.
    sync.OnEditorCheck(0, kSyncKeyColumn, 1, true);
    ASSERT_NE(sync.Row(0), nullptr);
    EXPECT_NE(sync.Row(0)->Text(kSyncKeyColumn).find("D Major"), std::string::npos) << sync.Row(0)->Text(kSyncKeyColumn);
    EXPECT_EQ(sync.Row(0)->Image(kSyncKeyColumn), kImageChecked);
    EXPECT_EQ(sync.Row(0)->Image(kSyncKeyColumn), manager->Model().SyncRows()[0].Image(kSyncKeyColumn));

    // Sync: both marked keys are delivered, stored, and shown in My Sheet Music as one piece.
    server_->Script(ScoreReply(Piece("RV1000001", "River", "C Major")));
    // Each marked key gets one file and one confirm, scripted in the order the sync requests them:
    // C Major first, then D Major.
    server_->Script(Body(Reply("<msg>confirm</msg>")));
    server_->Script(ScoreReply(Piece("RV1000001_U2", "River", "D Major")));
    server_->Script(Body(Reply("<msg>confirm</msg>")));
    Press(*manager, ids::kSyncButton);
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_EQ(manager->StatusText(), "Done");
    // Alpha plus the two delivered keys make 3 records but only 2 rows, since the two keys share a
    // group.
    EXPECT_EQ(manager->Model().Library().Count(), 3);
    ASSERT_EQ(manager->SheetMusicGrid()->RowCount(), 2);
    int riverRow = -1;
    for (int row = 0; row < 2; ++row)
        if (manager->SheetMusicGrid()->ChoiceCount(row, kSheetMusicKeyColumn) == 2)
            riverRow = row;
    EXPECT_GE(riverRow, 0) << "the two synced keys make one row with a choice";
    EXPECT_EQ(manager->Model().SyncRows()[0].Image(kSyncStatusColumn), kImageSynced);
    EXPECT_FALSE(manager->Model().AnySyncMarked());
    // The list is saved as the sync ends, not only when the window closes.
    EXPECT_FALSE(manager->Model().Library().IsModified());
    EXPECT_NE(Read(ListPath()).find("RV1000001_U2"), std::string::npos) << Read(ListPath());

    // A double-click on the synced row opens its chosen key's file (not on the Key column).
    manager->SyncGrid()->onRowActivated(0, kSyncKeyColumn);
    EXPECT_TRUE(opened.empty());
    // The Key column opened nothing. Column 1 opens the stored River file in music_ and hides the
    // manager, so the manager is shown again before printing.
    manager->SyncGrid()->onRowActivated(0, 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].parent_path(), music_);
    EXPECT_NE(opened[0].filename().string().find("River"), std::string::npos) << opened[0];
    EXPECT_FALSE(manager->IsShown());
    manager->Show();

    // Print: the chosen row's piece is delivered and handed to the printer.
    manager->SelectTab(manager->PrintTab());
    manager->PrintGrid()->SelectRow(0);
    // Print fetches the piece again, so one more file reply is scripted. The printer sees the file
    // in music_, and that file is gone once Print returns.
    server_->Script(ScoreReply(Piece("RV1000001", "River", "C Major")));
    Press(*manager, ids::kPrintButton);
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_TRUE(printer.existed[0]);
    EXPECT_EQ(printer.printed[0].parent_path(), music_);
    EXPECT_FALSE(fs::exists(printer.printed[0])) << "the temporary goes once the print job has the piece";

    // A double-click prints as well, but not on the Key column.
    manager->PrintGrid()->onRowActivated(0, kPrintKeyColumn);
    EXPECT_EQ(printer.printed.size(), 1u);
    // The Key column did not print. The double-click on column 1 fetches the piece again and
    // prints a second time.
    server_->Script(ScoreReply(Piece("RV1000001", "River", "C Major")));
    manager->PrintGrid()->onRowActivated(0, 1);
    EXPECT_EQ(printer.printed.size(), 2u);

    // Logout empties both account tabs.
    Press(*manager, ids::kLoginButton);
    EXPECT_FALSE(manager->Account().flags.signedIn);
    EXPECT_EQ(manager->SyncGrid()->RowCount(), 0);
    EXPECT_EQ(manager->PrintGrid()->RowCount(), 0);
    EXPECT_EQ(manager->LoginButton()->GetLabel(), kButtonLogin);
    EXPECT_EQ(manager->StatusText(), kStatusLoginAgain);
    EXPECT_TRUE(CloseAndWait(manager));
}

// While another sync (another process) has the save folder, Sync waits
// behind the wait dialog, and runs once the folder is free.
// A loopback address where nothing listens: a port that was free a moment ago.
std::string RefusingAddress()
{
    // sin_port is left at 0, so bind picks a free loopback port, which getsockname then reads
    // back. The socket is closed without ever listening, so a connection to that port is refused.
    // If any step fails, the port read stays 0 and a failure is recorded.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "no free loopback port";
    }
    if (fd >= 0)
        close(fd);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// A sign-in that cannot reach the service says so and names what failed;
// the sign-in dialog is not shown again until the user asks for it.
TEST_F(MusicFileDlgAccountTest, ASignInThatCannotConnectSaysWhyAndDoesNotAskAgain)
{
    ScriptedAccountPrompts prompts;
    MusicManagerLinks links;
    links.prompts = &prompts;
    CMusicFileDlg* manager = Open(links);
    UseFakeService(*manager);
    const std::string address = RefusingAddress();
    prompts.answers.push_back({"user@example.com", "s3cret", address});
    {
        ScriptedPrompt boxes;
        boxes.Expect("Unable to connect to sync server", common::kIdOk);
        Press(*manager, ids::kLoginButton);
        // The failure is reported after the connection attempt, so the wait is for both the box
        // and the end of the busy state. The extra pump lets any second box appear before the
        // boxes are counted.
        ASSERT_TRUE(PumpUntil([&] { return !boxes.ShownBoxes().empty() && !manager->IsBusy(); }));
        testing_support::PumpEvents();
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        const std::string& said = boxes.ShownBoxes()[0].text;
        // The box must hold a blank line followed by more text, which is the cause of the failure.
        EXPECT_NE(said.find("\n\n"), std::string::npos) << "no cause in: " << said;
        EXPECT_GT(said.size(), std::string("Unable to connect to sync server\n\n").size()) << said;
    }
    // The dialog was shown once and no wait dialog remains open. The check after the close shows
    // that closing does not bring the dialog back.
    EXPECT_EQ(prompts.dialogsShown, 1);
    EXPECT_FALSE(manager->Account().flags.signedIn);
    EXPECT_EQ(prompts.waitsOpen, 0);
    EXPECT_TRUE(CloseAndWait(manager));
    EXPECT_EQ(prompts.dialogsShown, 1);
}

TEST_F(MusicFileDlgAccountTest, SyncWaitsBehindTheWaitDialogWhileAnotherSyncHasTheFolder)
{
    // The window prompts are made without an owner and are given the manager as owner once it
    // exists.
    WindowAccountPrompts prompts(nullptr);
    MusicManagerLinks links;
    links.prompts = &prompts;
    CMusicFileDlg* manager = Open(links);
    prompts.SetOwner(manager);
    UseFakeService(*manager);
    AccountManager& account = manager->Account();
    // The sign-in is set up directly through the dealer, the customer id and the flag, so no login
    // exchange is scripted.
    account.SetDealer(server_->HostAndPort());
    account.SetCustomerId("C100");
    account.flags.signedIn = true;
    // This is one purchased song that the library lacks. Updating the sync states and filling the
    // list marks it for Sync.
    auto song = std::make_unique<SongEntry>();
    song->productNumber = "RV1000001";
    song->orderId = "O1";
    song->serialNumber = "S1";
    song->title = "River";
    manager->Model().Songs().Insert(std::move(song));
    manager->Model().UpdateSyncStates(false);
    manager->Model().FillSyncList(false);
    ASSERT_TRUE(manager->Model().AnySyncMarked());

    // This lock on music_ is held the way another process's sync would hold it. Sync must wait
    // until it is released.
    platform::AdvisoryLock otherSync;
    ASSERT_TRUE(otherSync.TryLockFolder(music_));
    std::string waitText;
    bool waitShown = false;
    std::string statusWhileWaiting;
    // The timer fires 300 ms later, inside the wait. It records the wait dialog's text and
    // visibility and the status line, then releases the lock so the sync can continue.
    wxTimer otherSyncEnds;
    otherSyncEnds.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (CWaitDlg* wait = prompts.FolderWait()) {
            waitText = wait->Text().utf8_string();
            waitShown = wait->IsShown();
            SaveScreenshot(*wait, "manager_sync_waits_for_folder");
        }
        statusWhileWaiting = manager->StatusText();
        otherSync.Release();
    });
    otherSyncEnds.StartOnce(300);
    server_->Script(ScoreReply(Piece("RV1000001", "River", "C Major")));
    server_->Script(Body(Reply("<msg>confirm</msg>")));
    // Press returns only after the sync has waited, stored the piece and ended, so the values the
    // timer recorded can be checked next.
    Press(*manager, ids::kSyncButton);

    EXPECT_TRUE(waitShown);
    EXPECT_EQ(waitText, kTextWaitingForFolder);
    EXPECT_EQ(statusWhileWaiting, kTextWaitingForFolder);
    EXPECT_EQ(prompts.FolderWait(), nullptr) << "the wait dialog goes when the wait ends";
    EXPECT_EQ(manager->StatusText(), "Done");
    ASSERT_EQ(manager->Model().Library().Count(), 1);
    const fs::path stored = manager->Model().Library().At(0)->Path;
    EXPECT_EQ(stored.parent_path(), music_);
    EXPECT_TRUE(fs::is_regular_file(stored));
    // The stored path appears in the saved list without any close, so the list was saved when the
    // sync ended.
    EXPECT_NE(Read(ListPath()).find(stored.string()), std::string::npos) << "saved as the sync ended";
    EXPECT_TRUE(CloseAndWait(manager));
}

TEST_F(MusicFileDlgAccountTest, SavedSignInWithAutoLoginListsTheSyncTabWithoutTheDialog)
{
    library_test::WriteScore(music_ / "alpha.mtd", Piece("AA1000001", "Alpha", "C Major"));
    // The saved sign-in, together with autoLoginAtStart returning true, makes the manager sign in
    // at start without showing the dialog.
    StoreSavedSignIn("user@example.com", "C100", server_->HostAndPort());
    ScriptedAccountPrompts prompts;
    MusicManagerLinks links;
    links.prompts = &prompts;
    links.autoLoginAtStart = [] { return true; };
    // The new-music check the first filling starts.
    server_->Script(Body(Reply("<msg>available</msg><TSN>T1</TSN><products></products>")));

    // The reply scripted above answers the check that the first filling starts. It must therefore
    // be queued before the window exists, and UseFakeService must also run before the show.
    auto* manager = new CMusicFileDlg(nullptr, links);
    UseFakeService(*manager);
    ASSERT_TRUE(ShowAndWait(*manager));
    ASSERT_TRUE(PumpUntil([manager] { return manager->IsFilled(); }));
    EXPECT_TRUE(manager->Account().flags.signedIn);
    EXPECT_TRUE(manager->Account().flags.checkStarted);
    // Waiting for the workers lets the start-up check take its reply before the next replies are
    // scripted, so the two exchanges cannot take each other's replies.
    ASSERT_TRUE(manager->Account().WaitForWorkers(std::chrono::seconds(10)));

    // The Sync tab's first showing lists the account with the saved customer id.
    server_->Script(Body(Reply("<msg>available</msg><TSN>T2</TSN><products><prd><ppn>RV1000001</ppn><oid>O1</oid>"
                               "</prd></products>")));
    server_->Script(Body(Reply("<msg>songData</msg><songs><song><ppn>RV1000001</ppn><NAM>River</NAM><ton>C Major</ton>"
                               "<ppt>vl</ppt><code>0</code></song></songs>")));
    server_->Script(Body(Reply("<msg>trans</msg><transpositions><tran/><ppn>RV1000001</ppn><ton>C Major</ton>"
                               "<ud>0</ud><code>0</code></transpositions>")));
    // Showing the Sync tab for the first time starts the listing, and the pump waits for it.
    manager->Tabs()->SetSelection(static_cast<std::size_t>(manager->SyncTab()));
    ASSERT_TRUE(PumpUntil([manager] { return manager->SyncGrid()->RowCount() == 1; }));
    EXPECT_EQ(prompts.dialogsShown, 0);
    // Both available requests, the start-up check and the listing, must carry the saved customer
    // id, so exactly two are counted.
    int availableRequests = 0;
    for (const auto& request : server_->Requests()) {
        if (request.msg == "reqAvailable") {
            ++availableRequests;
            EXPECT_NE(request.body.find("C100"), std::string::npos) << request.body;
        }
    }
    EXPECT_EQ(availableRequests, 2);
    EXPECT_EQ(manager->LoginButton()->GetLabel(), kButtonLogout);

    // News of new music: a balloon at the tabs, but none while the Sync tab shows.
    auto balloons = [manager] {
        // A balloon counts as a shown popup window among the tabs' children.
        int count = 0;
        for (wxWindow* child : manager->Tabs()->GetChildren())
            count += dynamic_cast<wxPopupWindow*>(child) != nullptr && child->IsShown();
        return count;
    };
    // While the Sync tab shows, no balloon appears. On the first tab, an empty text shows none
    // either, while the real text shows one, possibly only after events are pumped.
    manager->Account().OnNewSongsAvailable("New songs available for syncing", 10);
    EXPECT_EQ(balloons(), 0);
    manager->SelectTab(0);
    manager->Account().OnNewSongsAvailable("", 10);
    EXPECT_EQ(balloons(), 0);
    manager->Account().OnNewSongsAvailable("New songs available for syncing", 10);
    EXPECT_TRUE(PumpUntil([&balloons] { return balloons() == 1; }));
    EXPECT_TRUE(CloseAndWait(manager));
}

} // namespace
