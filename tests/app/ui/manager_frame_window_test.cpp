// The Sheet Music Manager as the main window runs it: Ctrl+S opens it over
// the library of the demo scores, hides it and shows it again on the
// screen; a double-click opens a piece in the main window; the first start
// signs in through the sign-in dialog against the fake delivery service and
// fills the account's tabs, and a Print tab row prints to a PDF file through
// the print dialog; the start-up options decide what opens; news of new
// music without a manager window is the balloon at the Manage Music Files
// button.
#include "main_frame_test.h"

#include "app/commands/frame_ids.h"
#include "app/printing/print_engine.h"
#include "app/ui/frame_music_manager.h"
#include "app/ui/frame_balloons.h"
#include "app/ui/frame_playback.h"
#include "app/printing/ui/print_options_dialog.h"
#include "app/ui/tool_bar_combo.h"
#include "library/account_manager.h"
#include "library/library_scores.h"
#include "library/saved_sign_in.h"
#include "library/ui/library_grids.h"
#include "library/ui/login_dialog.h"
#include "library/ui/music_manager_window.h"
#include "support/delivery_replies.h"
#include "support/fake_https_fixture.h"
#include "support/fake_service_transport.h"
#include "support/pdf_tools.h"
#include "support/scripted_prompt.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using library::AccountNotices;
using library::CFileGroupGridCtrl;
using library::CFileInfoGroup;
using library::CLoginDialog;
using library::CMusicFileDlg;
using library::GetLibraryListPath;
using library::MainWindowAccountNotices;
using library::StoreSavedSignIn;
using library::WriteDealerTsf;
using library::kLoginCaptionFirstTime;
using library::kNewSongsBalloonSeconds;

using playback::OptionsProfile;

namespace {

namespace fs = std::filesystem;
namespace ids = library::music_manager_ids;
using app::FrameMusicManager;
using testing_support::FakeHttpsServer;
using testing_support::FakeReply;
using testing_support::PumpEvents;
using testing_support::PumpUntil;
using testing_support::SaveScreenshot;
using testing_support::ShowAndWait;
using testing_support::TestCertificateAuthority;
using testing_support::Reply;
using testing_support::Body;

// Writes the spec as a score file and hands its bytes to the fake service as a reply body, so a
// delivery returns a real score.
FakeReply ScoreReply(const mtdwriter::ScoreSpec& spec)
{
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(spec);
    return Body(std::string(bytes.begin(), bytes.end()));
}

// Answers the print dialog once it is up: the PDF file as the printer, OK.
class PrintDialogAnswer : public wxModalDialogHook {
public:
    // Registered while the object lives and unregistered when it dies, so the answer covers only
    // the scope that holds it.
    explicit PrintDialogAnswer(fs::path pdf) : pdf_(std::move(pdf)) { Register(); }
    ~PrintDialogAnswer() override { Unregister(); }
    // The number of print dialogs this hook has answered.
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        // Every modal dialog passes through here; only the print options dialog is answered.
        // CallAfter sets the printer and presses OK once the dialog's own loop is running.
        if (auto* print = dynamic_cast<app::CPrintOptionsDlg*>(dialog)) {
            ++shown;
            const wxString printer = wxString::FromUTF8(pdf_.string());
            print->CallAfter([print, printer] {
                print->PrinterList()->SetValue(printer);
                print->EndModal(wxID_OK);
            });
        }
        // wxID_NONE lets each dialog be shown as usual.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    fs::path pdf_;
};

class ManagerFrameTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (IsSkipped())
            return;
        // The music folder and its four demo scores exist before any frame is made, so the manager
        // finds them when it first fills its library.
        music_ = env_.Env().Documents() / "Velmora";
        fs::create_directories(music_);
        for (const char* name : {"welcome", "piano_etude", "song", "trio"})
            library_test::WriteScore(music_ / (std::string(name) + ".mtd"), library_test::SampleSpec(name));
    }

    // The frame, shown and painted, with the options as the test set them.
    void ShowFrame()
    {
        CreateFrame(900, 700);
        ASSERT_TRUE(ShowAndWait(*frame_));
    }

    // The manager is reached through the frame's playback and balloon objects; it holds the
    // window, which can be null before the first open.
    FrameMusicManager& Manager() { return frame_->Playback().Balloons().Manager(); }
    CMusicFileDlg* Window() { return Manager().Window(); }

    // The Manage Music Files button is pressed while the manager shows.
    bool ManageMusicButtonPressed()
    {
        wxToolBar* bar = frame_->ToolBarCombo()->FirstRow();
        // Refreshes the toolbar's update-UI handlers before reading, so the toggle reflects the
        // manager's current visibility.
        bar->UpdateWindowUI();
        return bar->GetToolState(app::ToWindowId(app::kCmdManageMusic));
    }

    // Ctrl+S as the user presses it, on the frame's score view.
    void PressCtrlS()
    {
        // The frame is raised and the view focused, with events pumped in between, so the
        // simulated keystroke reaches the frame's accelerators.
        frame_->Raise();
        frame_->View()->SetFocus();
        PumpEvents();
        wxUIActionSimulator keys;
        keys.Char('S', wxMOD_CONTROL);
        PumpEvents();
    }

    fs::path music_;
};

TEST_F(ManagerFrameTest, CtrlSOpensTheManagerOverTheDemoLibraryThenHidesItAndShowsItAgainOnTheScreen)
{
    ShowFrame();
    // Nothing is created before the first request.
    EXPECT_FALSE(Manager().Exists());
    EXPECT_FALSE(ManageMusicButtonPressed());

    PressCtrlS();
    // Waits until the window is shown and its library filled, since filling can finish after the
    // window appears.
    ASSERT_TRUE(PumpUntil([&] { return Window() && Window()->IsShown() && Window()->IsFilled(); }));
    CMusicFileDlg& window = *Window();
    EXPECT_TRUE(ManageMusicButtonPressed());

    // The demo scores, grouped by piece; the sample on its own tab.
    EXPECT_EQ(window.Model().Library().Count(), 4);
    // Four scores make three Sheet Music rows and one Samples row, so the four files are grouped
    // into fewer rows.
    EXPECT_EQ(window.SheetMusicGrid()->RowCount(), 3);
    ASSERT_GE(window.SamplesTab(), 0);
    EXPECT_EQ(window.SamplesGrid()->RowCount(), 1);
    // Tab indexes and screenshot names are paired by position; a missing tab is negative and stops
    // the loop at its ASSERT.
    const int tabs[] = {0, window.SamplesTab(), window.SyncTab(), window.PrintTab()};
    const char* names[] = {"frame_manager_my_sheet_music", "frame_manager_my_samples", "frame_manager_sync",
                           "frame_manager_print"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_GE(tabs[i], 0) << names[i];
        window.Tabs()->SetSelection(static_cast<std::size_t>(tabs[i]));
        PumpEvents();
        testing_support::PaintNow(window);
        EXPECT_FALSE(SaveScreenshot(window, names[i]).empty());
    }

    // A second Ctrl+S hides the window without destroying it.
    PressCtrlS();
    ASSERT_TRUE(PumpUntil([&] { return !window.IsShown(); }));
    EXPECT_TRUE(Manager().Exists()) << "hiding keeps the manager";
    EXPECT_FALSE(ManageMusicButtonPressed());

    // Shown again: brought back onto the screen from wherever it was.
    window.Move(5000, 5000);
    PressCtrlS();
    ASSERT_TRUE(PumpUntil([&] { return window.IsShown(); }));
    EXPECT_EQ(Window(), &window) << "the same manager comes back";
    // The window's top-left corner must lie inside display 0.
    const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
    EXPECT_TRUE(screen.Contains(window.GetPosition())) << window.GetPosition().x << "," << window.GetPosition().y;

    // Closing the main window closes the manager, which saves the list.
    fs::path list;
    // The list path is fetched before the frame goes, and the file's existence is checked after.
    ASSERT_TRUE(GetLibraryListPath(list));
    frame_->Destroy();
    // Nulled so TearDown does not destroy the frame a second time.
    frame_ = nullptr;
    PumpEvents();
    EXPECT_TRUE(fs::exists(list));
}

TEST_F(ManagerFrameTest, ADoubleClickOnALibraryRowOpensThePieceInTheMainWindow)
{
    ShowFrame();
    frame_->RunCommand(app::kCmdManageMusic);
    ASSERT_TRUE(PumpUntil([&] { return Window() && Window()->IsFilled(); }));
    CMusicFileDlg& window = *Window();
    ASSERT_TRUE(ShowAndWait(window));

    // The row of the etude, double-clicked in its first shown column.
    CFileGroupGridCtrl& grid = *window.SheetMusicGrid();
    const fs::path etude = music_ / "piano_etude.mtd";
    int row = -1;
    // Maps each grid row to its file group through itemData and compares the group's selected
    // record with the etude's path; the last matching row wins.
    for (int i = 0; i < grid.RowCount(); ++i) {
        const CFileInfoGroup* group = window.Model().Groups().At(window.Model().SheetMusicRows()[i].itemData);
        if (group && group->SelectedRecord() && group->SelectedRecord()->Path == etude.string())
            row = i;
    }
    ASSERT_GE(row, 0);
    // The grid's own double-click event (the pointer's screen position is
    // not reliable on a display without a window manager).
    // The grid may show its rows sorted: the click lands where the row shows.
    wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, &grid, grid.DisplayOfRow(row), 1);
    grid.GetEventHandler()->ProcessEvent(click);
    // Opening is done once the document's path becomes the etude's.
    ASSERT_TRUE(PumpUntil([&] { return frame_->Document().PathName() == etude; }));
    EXPECT_TRUE(frame_->Document().HasPages());
    // "Hide Music Manager after loading music" is on at first.
    EXPECT_TRUE(PumpUntil([&] { return !window.IsShown(); }));
}

TEST_F(ManagerFrameTest, ClosingTheMainWindowWhileTheManagerWorksAsksTheWorkToStopFirst)
{
    ShowFrame();
    frame_->RunCommand(app::kCmdManageMusic);
    ASSERT_TRUE(PumpUntil([&] { return Window() && Window()->IsFilled(); }));
    CMusicFileDlg& window = *Window();
    // While the manager is busy, Close is refused and the account's abort flag is set instead.
    window.SetBusy(true);
    EXPECT_FALSE(frame_->Close());
    PumpEvents();
    EXPECT_TRUE(frame_->IsShown()) << "the frame stays while the work waits in the loop";
    EXPECT_TRUE(window.Account().IsAbortSet()) << "and the work is asked to stop";

    // The work has stopped: closing goes ahead, and the manager goes with the frame.
    window.SetBusy(false);
    bool destroyed = false;
    // Skip lets the frame's own destroy handling still run. The event object is compared with the
    // frame so that destroy events from child windows are ignored.
    frame_->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == frame_)
            destroyed = true;
    });
    EXPECT_TRUE(frame_->Close());
    EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
    // The frame is already destroyed, so the fixture must not touch it.
    frame_ = nullptr;
}

TEST_F(ManagerFrameTest, TheManagersLaunchAtStartupItemIsTheMainWindowsOption)
{
    // Starting at 0, each menu event flips the option, to 1 and then back to 0. Each time the
    // value is checked in the options, in the stored profile and in the item's tick.
    options_.autoOpenManager = 0;
    ShowFrame();
    frame_->RunCommand(app::kCmdManageMusic);
    ASSERT_TRUE(PumpUntil([&] { return Window() && Window()->IsFilled(); }));
    CMusicFileDlg& window = *Window();
    wxMenuItem* item = window.GetMenuBar()->FindItem(ids::kLaunchAtStartup);
    ASSERT_NE(item, nullptr);
    for (int expected : {1, 0}) {
        wxCommandEvent choose(wxEVT_MENU, ids::kLaunchAtStartup);
        choose.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(choose);
        EXPECT_EQ(options_.autoOpenManager, expected);
        EXPECT_EQ(OptionsProfile().GetInt("AutoOpenManager", -1), expected) << "written at once";
        // The menu's tick follows the option only after an update-UI pass.
        window.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_EQ(item->IsChecked(), expected == 1);
    }
}

class ManagerFrameAccountTest : public ManagerFrameTest, protected testing_support::FakeHttpsService {
protected:
    // The fake service is set up once for the suite and started per test in the test's environment
    // root.
    static void SetUpTestSuite() { SetUpServiceSuite(); }
    static void TearDownTestSuite() { TearDownServiceSuite(); }
    void SetUp() override
    {
        ManagerFrameTest::SetUp();
        if (IsSkipped())
            return;
        StartService(env_.Root());
    }

    // Every manager the frame makes talks to the fake service.
    void UseFakeService()
    {
        // The handler runs when the manager creates its window, so it must be set before anything
        // creates it. Every such window then uses the fake transport, with the test's certificate
        // file, and saves into the music folder.
        Manager().SetCreatedHandler([this](CMusicFileDlg& window) {
            window.Account().SetTransport(testing_support::FakeServiceTransport(caFile_));
            window.Account().SetSaveFolder(music_);
        });
    }
};

TEST_F(ManagerFrameAccountTest, TheFirstStartSignsInThroughTheDialogFillsTheAccountTabsAndPrintsARowToPdf)
{
    // A first start with auto-login off: the sign-in dialog must appear, and its save box decides
    // auto-login.
    options_.SetFirstLogin(1);
    options_.SetAutoLogin(0);
    ShowFrame();
    UseFakeService();
    int dialogs = 0;
    std::string caption;
    bool boxTicked = false;
    // Stands in for showing the dialog. It records the dialog's caption and box state and fills in
    // the credentials. If pressing Login fails it cancels; otherwise it points the dialog's dealer
    // at the fake server.
    Manager().Prompts().SetSignInDialogRunner([&](CLoginDialog& dialog) {
        ++dialogs;
        caption = dialog.GetTitle().utf8_string();
        boxTicked = dialog.SaveCheckBox()->GetValue();
        dialog.EmailField()->SetValue("user@example.com");
        dialog.PasswordField()->SetValue("s3cret");
        if (!dialog.PressLogin())
            return static_cast<int>(wxID_CANCEL);
        // The fake service stands where the dealer's service would.
        dialog.Model().dealer = server_->HostAndPort();
        return dialog.GetReturnCode();
    });
    // Four replies, scripted in order, for the sign-in and for the available, song and
    // transposition lists.
    server_->Script(Body(Reply("<msg>id</msg><cid>C100</cid>")));
    server_->Script(Body(Reply("<msg>available</msg><TSN>T1</TSN><products><prd><ppn>RV1000001</ppn><oid>O1</oid>"
                               "</prd></products>")));
    server_->Script(Body(Reply("<msg>songData</msg><songs><song><ppn>RV1000001</ppn><NAM>River</NAM><ART>Band</ART>"
                               "<ton>C Major</ton><ppt>vl</ppt><oid>O1</oid><srn>S1</srn><siz>4000</siz><code>0</code>"
                               "</song></songs>")));
    server_->Script(Body(Reply("<msg>trans</msg><transpositions><tran/><ppn>RV1000001</ppn><ton>C Major</ton><ud>0</ud>"
                               "<code>0</code><tran/><ppn>RV1000001_U2</ppn><ton>D Major</ton><ud>2</ud><code>0</code>"
                               "</transpositions>")));

    // 8026 at the first start: the dialog, the sign-in, the shown manager, the lists.
    EXPECT_TRUE(frame_->Playback().Balloons().OnOpenManagerRequest());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(caption, kLoginCaptionFirstTime);
    EXPECT_TRUE(boxTicked);
    EXPECT_EQ(options_.firstLogin, 2);
    EXPECT_EQ(options_.autoLogin, 1) << "the ticked box switched AutoLogin on";
    ASSERT_NE(Window(), nullptr);
    CMusicFileDlg& window = *Window();
    EXPECT_TRUE(window.IsShown());
    // The lists fill after sign-in; the Sync and Print grids each end with the one scripted song.
    ASSERT_TRUE(PumpUntil([&] { return window.SyncGrid()->RowCount() == 1 && window.PrintGrid()->RowCount() == 1; }));
    EXPECT_TRUE(window.Account().flags.signedIn);
    for (const auto& [tab, name] : {std::pair{window.SyncTab(), "frame_manager_sync_signed_in"},
                                    std::pair{window.PrintTab(), "frame_manager_print_signed_in"}}) {
        window.SelectTab(tab);
        PumpEvents();
        testing_support::PaintNow(window);
        SaveScreenshot(window, name);
    }

    // The Print tab's row: delivered, then through the print dialog to a PDF file.
    const fs::path pdf = env_.Root() / "river.pdf";
    // The hook stays registered until the end of the test and answers the print dialog that the
    // Print button opens.
    PrintDialogAnswer answer(pdf);
    // The score that the download of the row's product returns.
    server_->Script(ScoreReply(library_test::WithInfo(library_test::ExampleSpec(2),
                                                      library_test::Purchased("RV1000001"), true)));
    window.SelectTab(window.PrintTab());
    window.PrintGrid()->SelectRow(0);
    // The button's click is sent as a command event from the button itself, with the Print tab's
    // only row selected.
    wxCommandEvent print(wxEVT_BUTTON, ids::kPrintButton);
    print.SetEventObject(window.FindWindow(ids::kPrintButton));
    window.GetEventHandler()->ProcessEvent(print);
    EXPECT_EQ(answer.shown, 1);
    ASSERT_TRUE(fs::exists(pdf));
    // A printed score is expected to produce at least two pages.
    EXPECT_GE(testing_support::PdfPageCount(pdf), 2);
}

TEST_F(ManagerFrameAccountTest, TheStartUpOptionsDecideWhatOpens)
{
    struct Case {
        const char* name;
        int autoLogin;
        int autoOpenManager;
        bool firstInstance;
        bool made;
        bool shown;
    };
    // Each case gives the options, whether this is the first instance, and whether the manager
    // should then exist and be shown.
    const Case cases[] = {
        {"launch at start-up", 0, 1, true, true, true},
        {"auto-login only: made hidden, checking", 1, 0, true, true, false},
        {"neither", 0, 0, true, false, false},
        {"second instance", 1, 1, false, false, false},
    };
    // Each case builds its own frame with the case's options and destroys it at the end, so no
    // manager carries over to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options_.SetFirstLogin(0);
        options_.SetAutoLogin(c.autoLogin);
        options_.autoOpenManager = c.autoOpenManager;
        ShowFrame();
        UseFakeService();
        // As a second instance, nothing is made even with both options on.
        Manager().SetFirstInstance(c.firstInstance);
        frame_->Playback().Balloons().OnStartupRequest();
        EXPECT_EQ(Manager().Exists(), c.made);
        EXPECT_EQ(Manager().IsVisible(), c.shown);
        // No start-up case shows a balloon.
        EXPECT_EQ(frame_->Playback().Balloons().BalloonsShown(), 0);
        frame_->Destroy();
        frame_ = nullptr;
        PumpEvents();
    }
}

TEST_F(ManagerFrameAccountTest, ACancelledFirstSignInAtStartUpShowsTheDownloadBalloonOnce)
{
    options_.SetFirstLogin(1);
    ShowFrame();
    UseFakeService();
    int dialogs = 0;
    Manager().Prompts().SetSignInDialogRunner([&](CLoginDialog&) {
        ++dialogs;
        return static_cast<int>(wxID_CANCEL);
    });
    // Cancelling the first sign-in shows one balloon, writes firstLogin back as 0 to the options
    // and to the profile, leaves the manager hidden and sends nothing.
    frame_->Playback().Balloons().OnStartupRequest();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(frame_->Playback().Balloons().BalloonsShown(), 1);
    EXPECT_EQ(options_.firstLogin, 0);
    EXPECT_EQ(OptionsProfile().GetInt("FirstLogin", -1), 0);
    EXPECT_FALSE(Manager().IsVisible()) << "the manager stays hidden";
    EXPECT_TRUE(server_->Requests().empty()) << "nothing was sent";
}

TEST_F(ManagerFrameTest, AfterTheFirstSignInTheNextScoreShownPointsAtTheLibraryOnce)
{
    struct Case {
        int firstLogin;
        int balloons;
        int firstLoginAfter;
    };
    // firstLogin 2 gives one balloon and resets it to 0; firstLogin 1 gives none and stays 1;
    // firstLogin 0 gives none.
    const Case cases[] = {{2, 1, 0}, {1, 0, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLogin);
        options_.SetFirstLogin(c.firstLogin);
        ShowFrame();
        ASSERT_TRUE(frame_->OpenDocument(music_ / "song.mtd"));
        EXPECT_EQ(frame_->Playback().Balloons().BalloonsShown(), c.balloons);
        EXPECT_EQ(options_.firstLogin, c.firstLoginAfter);
        // A second score adds no balloon.
        ASSERT_TRUE(frame_->OpenDocument(music_ / "welcome.mtd"));
        EXPECT_EQ(frame_->Playback().Balloons().BalloonsShown(), c.balloons) << "at most once";
        frame_->Destroy();
        frame_ = nullptr;
        PumpEvents();
    }
}

TEST_F(ManagerFrameAccountTest, AutoLoginAtStartUpChecksInTheBackgroundAndItsNewsIsTheBalloon)
{
    const std::string dealer = server_->HostAndPort();
    // A stored sign-in and a stored timestamp let auto-login check without a dialog; only the
    // available list is scripted.
    StoreSavedSignIn("user@example.com", "C5", dealer);
    ASSERT_TRUE(WriteDealerTsf("C5", dealer, "2024-05-06T07:08:09Z"));
    server_->Script(Body(Reply("<msg>available</msg><TSN>T2</TSN><products><prd><ppn>RV1000001</ppn><oid>O1</oid>"
                               "</prd></products>")));
    options_.SetFirstLogin(0);
    options_.SetAutoLogin(1);
    options_.autoOpenManager = 0;
    ShowFrame();
    UseFakeService();
    frame_->Playback().Balloons().OnStartupRequest();
    EXPECT_TRUE(Manager().Exists());
    EXPECT_FALSE(Manager().IsVisible());
    // The check runs in the background, so the test waits for its balloon.
    ASSERT_TRUE(PumpUntil([&] { return frame_->Playback().Balloons().BalloonsShown() == 1; }, 2000));
    EXPECT_EQ(frame_->Playback().Balloons().LastBalloonTimeout(), kNewSongsBalloonSeconds);
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Exactly one request, the available check, carrying the stored timestamp in its tsf element.
    EXPECT_EQ(requests[0].msg, "reqAvailable");
    EXPECT_NE(requests[0].body.find("<tsf>2024-05-06T07:08:09Z</tsf>"), std::string::npos);
}

TEST_F(ManagerFrameAccountTest, NewMusicWithoutAManagerWindowIsTheBalloonAtTheManageButton)
{
    ShowFrame();
    AccountNotices* notices = MainWindowAccountNotices();
    ASSERT_NE(notices, nullptr);
    // A message with text shows one balloon with the given timeout; an empty message shows none.
    notices->NewSongsAvailable("You have 2 new songs", kNewSongsBalloonSeconds);
    EXPECT_EQ(frame_->Playback().Balloons().BalloonsShown(), 1);
    EXPECT_EQ(frame_->Playback().Balloons().LastBalloonTimeout(), kNewSongsBalloonSeconds);
    notices->NewSongsAvailable("", kNewSongsBalloonSeconds);
    EXPECT_EQ(frame_->Playback().Balloons().BalloonsShown(), 1) << "no text, no balloon";

    // The frame gone, nobody takes the news.
    frame_->Destroy();
    frame_ = nullptr;
    PumpEvents();
    // Once the frame is gone, the notices lookup returns null.
    EXPECT_EQ(MainWindowAccountNotices(), nullptr);
}

} // namespace
