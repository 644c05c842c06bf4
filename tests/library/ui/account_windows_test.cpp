// The account's windows as a user meets them: the sign-in dialog (balloons
// on empty fields, the cleaned e-mail, the dealer list, the first sign-in's
// caption and box), the sign-in wait with its Cancel, the HTML reply whose
// links open only when they are https, and the poster and pump that keep
// the workflows' news on the user-interface thread.
#include "library/ui/account_windows.h"
#include "platform/app_profile.h"

#include "common/file_routines.h"
#include "common/ui/html_dialog.h"
#include "library/ui/login_dialog.h"
#include "library/ui/wait_dialog.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/gui_test.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <thread>

using library::CLoginDialog;
using library::CWaitDlg;
using library::CurrentAccountPoster;
using library::MainLoopAccountPoster;
using library::RunPostedAccountTasks;
using library::SignInOptionLinks;
using library::SignInValues;
using library::WindowAccountPrompts;
using library::WindowAccountPump;
using library::kLoginCaption;
using library::kLoginCaptionFirstTime;
using library::kLoginEmailField;
using library::kLoginEnterName;
using library::kLoginPasswordField;
using library::kProbeDealerKey;
using library::kWaitCanceling;
using library::kWaitCaption;
using library::kWaitValidating;
using common::SetFolderChooser;

namespace {

using testing_support::GuiTest;
using testing_support::PumpEvents;
using testing_support::PumpUntil;
using testing_support::ScriptedPrompt;
using testing_support::ShowAndWait;

// The options the dialog reads and writes, held by the test.
struct Options {
    // The dialog reads this through Links(): 1 gives the first-time caption and a ticked box,
    // while 0 and 2 give the plain caption, as the first-sign-in cases check.
    int firstLogin = 0;
    bool autoLogin = false;
    // This counts calls of the AutoLogin setter, so a test can show that a refused sign-in stores
    // nothing.
    int autoLoginWrites = 0;

    // The three lambdas capture this, so they read and write this Options object for as long as it
    // lives; assigning a new value to options_ keeps the same object, so dialogs built afterwards
    // see the new values.
    SignInOptionLinks Links()
    {
        return {[this] { return firstLogin; }, [this] { return autoLogin; },
                [this](bool on) {
                    autoLogin = on;
                    ++autoLoginWrites;
                }};
    }
};

// Each test gets a temporary environment, its own Options and a shown owner frame that the dialogs
// and prompts are parented to.
class AccountWindows : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // When the base class has marked the test skipped, no frame is made and owner_ stays null.
        if (IsSkipped())
            return;
        owner_ = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(500, 400));
        // The assertion ends the test at once if the owner frame never appears, since every dialog
        // and prompt in these tests is parented to it and the wait dialog is centred on it.
        ASSERT_TRUE(ShowAndWait(*owner_));
    }

    // A dialog set up as it is when it shows, and shown modelessly so that
    // its controls lay out and paint.
    CLoginDialog* MakeDialog(const std::string& email, const std::string& dealer, bool dealerChoice = false)
    {
        // Each test destroys the dialogs it makes itself, and pumps events where a later step
        // needs the deletion done.
        auto* dialog = new CLoginDialog(owner_, options_.Links());
        dialog->Model().email = email;
        dialog->Model().dealer = dealer;
        dialog->Model().dealerChoice = dealerChoice;
        // The model is filled before InitFromModel, so the controls start from these values and
        // not from empty ones.
        dialog->InitFromModel(false);
        EXPECT_TRUE(ShowAndWait(*dialog));
        return dialog;
    }

    // The values are set on the controls directly, with no key events, and are converted from
    // UTF-8.
    void Type(CLoginDialog& dialog, const std::string& email, const std::string& password)
    {
        dialog.EmailField()->SetValue(wxString::FromUTF8(email));
        dialog.PasswordField()->SetValue(wxString::FromUTF8(password));
    }

    testing_support::TempEnvironment environment_;
    Options options_;
    wxFrame* owner_ = nullptr;
};

TEST_F(AccountWindows, LoginKeepsTheDialogOpenWithABalloonOnTheFirstEmptyField)
{
    struct Case {
        const char* email;
        const char* password;
        int balloonAt;
    };
    // An empty e-mail gives the balloon on the e-mail field even when the password is empty too,
    // so only the first empty field is flagged.
    const Case cases[] = {
        {"", "secret", kLoginEmailField},
        {"", "", kLoginEmailField},
        {"ann@example.com", "", kLoginPasswordField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + "/" + c.password);
        ScriptedPrompt prompt; // no message box may come
        CLoginDialog* dialog = MakeDialog("", "");
        Type(*dialog, c.email, c.password);
        // PressLogin answers false while the dialog stays open, and AutoLogin is not written on
        // that path.
        EXPECT_FALSE(dialog->PressLogin());
        EXPECT_EQ(dialog->BalloonsShown(), 1);
        EXPECT_EQ(dialog->LastBalloonField(), c.balloonAt);
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(options_.autoLoginWrites, 0);
        // Destroy only queues the deletion, so events are pumped before the next case builds its
        // own dialog.
        dialog->Destroy();
        PumpEvents();
    }
}

TEST_F(AccountWindows, LoginCleansTheEmailAndRefusesOneLeftEmpty)
{
    {
        ScriptedPrompt prompt;
        CLoginDialog* dialog = MakeDialog("", "");
        // The angle brackets are stripped from the e-mail ("a<b>c" becomes "abc"), and an empty
        // saved dealer becomes the dialog's fallback dealer.
        Type(*dialog, "a<b>c", "pw");
        EXPECT_TRUE(dialog->PressLogin());
        EXPECT_EQ(dialog->Model().email, "abc");
        EXPECT_EQ(dialog->Model().password, "pw");
        EXPECT_EQ(dialog->Model().dealer, "Velmora");
        EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
        dialog->Destroy();
    }
    {
        // Only "<" and ">" pass the empty-field check, then stop with 11012.
        ScriptedPrompt prompt;
        // The scripted prompt answers OK to the one box that asks for a name.
        prompt.Expect(kLoginEnterName, common::kIdOk);
        CLoginDialog* dialog = MakeDialog("", "");
        Type(*dialog, "<>", "pw");
        EXPECT_FALSE(dialog->PressLogin());
        EXPECT_EQ(dialog->BalloonsShown(), 0);
        // After the box, the e-mail field has been cleared and the focus is handed back to it.
        EXPECT_TRUE(dialog->EmailField()->GetValue().empty());
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == dialog->EmailField(); }));
        EXPECT_TRUE(dialog->IsShown());
        dialog->Destroy();
    }
}

TEST_F(AccountWindows, TheDealerListShowsForAnotherDealerAndGivesTheChosenOne)
{
    struct Case {
        const char* savedDealer;
        bool dealerChoice;
        bool listShown;
        const char* selected;
    };
    // In these cases the fallback dealer in other letter case hides the list, and so does an empty
    // dealer unless dealerChoice is set. A probed or unknown dealer shows the list, selecting that
    // dealer if it is known and the fallback otherwise.
    const Case cases[] = {
        {"probedealer", false, true, "probedealer"},
        {"VELMORA", false, false, ""},
        {"", false, false, ""},
        {"", true, true, "Velmora"},
        {"somebody", false, true, "Velmora"},
    };
    // The height is taken from the cases without a list. The first case has a list but no height
    // to compare yet, so its comparison is skipped; the fourth and fifth cases compare against the
    // third.
    int plainHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedDealer);
        ScriptedPrompt prompt;
        CLoginDialog* dialog = MakeDialog("ann@example.com", c.savedDealer, c.dealerChoice);
        EXPECT_EQ(dialog->DealerList()->IsShown(), c.listShown);
        const int height = dialog->GetSize().y;
        if (!c.listShown) {
            plainHeight = height;
        } else {
            EXPECT_EQ(dialog->DealerList()->GetStringSelection().utf8_string(), c.selected);
            EXPECT_TRUE(dialog->DealerList()->IsEnabled());
            // The dialog grew by the list, and the box still sits below it.
            if (plainHeight > 0) {
                EXPECT_GT(height, plainHeight);
            }
            EXPECT_GT(dialog->SaveCheckBox()->GetPosition().y, dialog->DealerList()->GetPosition().y);
        }
        // The password field takes the focus when the e-mail is known.
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == dialog->PasswordField(); }));
        Type(*dialog, "ann@example.com", "pw");
        if (c.listShown)
            dialog->DealerList()->SetSelection(1);
        EXPECT_TRUE(dialog->PressLogin());
        // Without the list, the stored dealer is the fallback in its own spelling, even where the
        // saved value was empty or in other letter case.
        EXPECT_EQ(dialog->Model().dealer, c.listShown ? "probedealer" : "Velmora");
        dialog->Destroy();
        PumpEvents();
    }
}

TEST_F(AccountWindows, TheProbeKeyShowsTheDealerList)
{
    ScriptedPrompt prompt;
    platform::RegKey key;
    // Creating this key in the current user's hive is enough to show the list, even with no saved
    // dealer and no dealerChoice.
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::CurrentUser, kProbeDealerKey, key), platform::kRegSuccess);
    CLoginDialog* dialog = MakeDialog("", "");
    EXPECT_TRUE(dialog->DealerList()->IsShown());
    EXPECT_EQ(dialog->DealerList()->GetStringSelection(), "Velmora");
    dialog->Destroy();
}

TEST_F(AccountWindows, TheFirstSignInAsksToSyncAndTicksTheBoxWhateverAutoLoginSays)
{
    struct Case {
        int firstLogin;
        bool autoLogin;
        const char* caption;
        bool ticked;
    };
    // firstLogin 1 ticks the box even when autoLogin is false; a value of 2 behaves like 0.
    const Case cases[] = {
        {1, false, kLoginCaptionFirstTime, true},
        {0, false, kLoginCaption, false},
        {0, true, kLoginCaption, true},
        {2, false, kLoginCaption, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLogin);
        ScriptedPrompt prompt;
        // Each case starts with a fresh write count, so the check after OK sees only this case's
        // write.
        options_ = Options{c.firstLogin, c.autoLogin, 0};
        CLoginDialog* dialog = MakeDialog("", "");
        EXPECT_EQ(dialog->GetTitle().utf8_string(), c.caption);
        EXPECT_EQ(dialog->SaveCheckBox()->GetValue(), c.ticked);
        // OK stores the box as AutoLogin.
        dialog->SaveCheckBox()->SetValue(!c.ticked);
        Type(*dialog, "ann@example.com", "pw");
        EXPECT_TRUE(dialog->PressLogin());
        EXPECT_EQ(options_.autoLogin, !c.ticked);
        dialog->Destroy();
        PumpEvents();
    }
}

TEST_F(AccountWindows, TheWindowPromptsRunTheDialogOverTheValues)
{
    ScriptedPrompt prompt;
    WindowAccountPrompts prompts(owner_, options_.Links());
    // The runner stands in for the modal run, drives the dialog itself and returns the code that
    // RunSignInDialog acts on.
    prompts.SetSignInDialogRunner([](CLoginDialog& dialog) {
        EXPECT_EQ(dialog.EmailField()->GetValue(), "old@example.com");
        EXPECT_TRUE(dialog.DealerList()->IsShown());
        // The trailing tab is gone from values.user afterwards, so the e-mail cleaning also strips
        // it.
        dialog.EmailField()->SetValue("new@example.com\t");
        dialog.PasswordField()->SetValue("pw");
        dialog.DealerList()->SetSelection(1);
        return dialog.PressLogin() ? dialog.GetReturnCode() : wxID_CANCEL;
    });
    SignInValues values;
    values.user = "old@example.com";
    values.dealer = "Velmora";
    values.dealerChoice = true;
    EXPECT_TRUE(prompts.RunSignInDialog(values));
    EXPECT_EQ(values.user, "new@example.com");
    EXPECT_EQ(values.password, "pw");
    EXPECT_EQ(values.dealer, "probedealer");

    // A runner answering Cancel makes RunSignInDialog return false and leaves the values as they
    // came in.
    prompts.SetSignInDialogRunner([](CLoginDialog&) { return wxID_CANCEL; });
    SignInValues cancelled;
    cancelled.user = "keep@example.com";
    EXPECT_FALSE(prompts.RunSignInDialog(cancelled));
    EXPECT_EQ(cancelled.user, "keep@example.com");
}

TEST_F(AccountWindows, MessageBoxesAndTheFolderChooserGoThroughTheProgramsPrompts)
{
    ScriptedPrompt prompt;
    prompt.Expect("Cannot connect", common::kIdRetry);
    WindowAccountPrompts prompts(owner_);
    // The box goes through the scripted prompt, so the Retry answer comes back unchanged and the
    // style passes through as given.
    EXPECT_EQ(prompts.MessageBox("Cannot connect", common::kMbRetryCancel | common::kMbIconError), common::kIdRetry);
    ASSERT_EQ(prompt.ShownBoxes().size(), 1u);
    EXPECT_EQ(prompt.ShownBoxes()[0].style, common::kMbRetryCancel | common::kMbIconError);
    // Captioned with the program's name, as a sign-in's failure is.
    EXPECT_EQ(prompt.ShownBoxes()[0].caption, platform::AppProfile::Current().ApplicationName());
    EXPECT_FALSE(prompt.ShownBoxes()[0].caption.empty());

    std::string askedTitle;
    // The chooser is set for the whole process, so it is reset to nullptr at the end and later
    // tests get the usual one.
    SetFolderChooser([&](wxWindow* owner, std::filesystem::path& folder, const std::string& title) {
        EXPECT_EQ(owner, owner_);
        askedTitle = title;
        folder = environment_.Root();
        return true;
    });
    std::filesystem::path folder = "/start";
    EXPECT_TRUE(prompts.ChooseFolder(folder, "Set folder for saved sheet music"));
    EXPECT_EQ(folder, environment_.Root());
    EXPECT_EQ(askedTitle, "Set folder for saved sheet music");
    // A chooser that refuses leaves the folder as the last accepted choice left it.
    SetFolderChooser([](wxWindow*, std::filesystem::path&, const std::string&) { return false; });
    EXPECT_FALSE(prompts.ChooseFolder(folder, "again"));
    EXPECT_EQ(folder, environment_.Root());
    SetFolderChooser(nullptr);
}

TEST_F(AccountWindows, CancelInTheSignInWaitAsksOnceAndLeavesClosingToTheOwner)
{
    WindowAccountPrompts prompts(owner_);
    std::atomic<int> cancels{0};
    // The callback only counts calls; closing the wait stays with whoever opened it.
    prompts.ShowSignInWait([&] { ++cancels; });
    CWaitDlg* wait = prompts.SignInWait();
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return wait->IsShownOnScreen(); }));
    EXPECT_EQ(wait->GetTitle(), kWaitCaption);
    EXPECT_EQ(wait->Text(), kWaitValidating);
    // Centred on its owner.
    const wxPoint ownerCentre = owner_->GetScreenRect().GetPosition() + owner_->GetSize() / 2;
    const wxPoint waitCentre = wait->GetScreenRect().GetPosition() + wait->GetSize() / 2;
    EXPECT_LE(std::abs(ownerCentre.x - waitCentre.x), 2);
    // The picture turns while the dialog waits.
    const int frame = wait->Frame();
    EXPECT_TRUE(PumpUntil([&] { return wait->Frame() != frame; }, 400));
    testing_support::SaveScreenshot(*wait, "sign_in_wait");

    auto* cancel = dynamic_cast<wxButton*>(wait->FindWindow(wxID_CANCEL));
    ASSERT_NE(cancel, nullptr);
    // The simulator moves the real pointer and then clicks. The pump between the two calls lets
    // the move land before the press, so the button gets a genuine click.
    wxUIActionSimulator input;
    input.MouseMove(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
    PumpEvents();
    input.MouseClick();
    // After Cancel the callback has run once, the text has changed and the button is disabled, but
    // the dialog is still shown.
    ASSERT_TRUE(PumpUntil([&] { return cancels.load() == 1; }));
    EXPECT_EQ(wait->Text(), kWaitCanceling);
    EXPECT_FALSE(cancel->IsEnabled());
    EXPECT_TRUE(wait->IsShown());

    // Asked again (Escape, the title bar): the event is set once more, nothing else changes.
    EXPECT_FALSE(wait->Close());
    EXPECT_EQ(cancels.load(), 2);
    EXPECT_EQ(wait->Text(), kWaitCanceling);
    EXPECT_TRUE(wait->IsShown());

    // SignInWait reads null once the close has gone through the pump.
    prompts.CloseSignInWait();
    PumpEvents();
    EXPECT_EQ(prompts.SignInWait(), nullptr);
}

class RecordingOpener : public platform::UrlOpener {
public:
    // Addresses are recorded instead of opened, so the test can count what would have gone out.
    int OpenUrl(const std::string& address) override
    {
        opened.push_back(address);
        return 42;
    }
    std::vector<std::string> opened;
};

TEST_F(AccountWindows, TheHtmlReplyShowsTextAndOpensOnlyHttpsLinks)
{
    WindowAccountPrompts prompts(owner_);
    RecordingOpener opener;
    prompts.SetUrlOpener(&opener);
    // The page carries an https image as well as a link, so the later check can show that
    // displaying the page fetched nothing.
    prompts.ShowHtmlReply("<html><body><b>Service closed</b> for repairs. <img src=\"https://example.com/x.png\">"
                          "<a href=\"https://example.com/news\">News</a></body></html>");
    common::CHtmlDlg* window = prompts.HtmlReplyWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    EXPECT_NE(window->HtmlControl().GetHtmlText().find("Service closed"), std::string::npos);
    testing_support::SaveScreenshot(*window, "html_reply");

    struct Case {
        const char* link;
        bool opens;
    };
    // The scheme matches in any letter case. An https address with no host, with an empty host or
    // with a space is refused, and so is any other scheme.
    const Case cases[] = {
        {"https://example.com/news", true},
        {"HTTPS://example.com/a?b=c", true},
        {"http://example.com/news", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://example.com/a b", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    // The beep is replaced with a no-op so the refused links make no sound during the run.
    window->HtmlControl().SetBeep([] {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        opener.opened.clear();
        window->HtmlControl().OpenLink(c.link);
        EXPECT_EQ(opener.opened.size(), c.opens ? 1u : 0u);
    }
    // Nothing was fetched for the page: only links the test opened went out.
    opener.opened.clear();
    PumpEvents();
    EXPECT_TRUE(opener.opened.empty());

    // A second reply replaces the first; OK ends it.
    prompts.ShowHtmlReply("Second");
    PumpEvents();
    common::CHtmlDlg* second = prompts.HtmlReplyWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->HtmlControl().GetHtmlText(), "Second");
    // The OK click is delivered straight to the button's handler, with no pointer involved, and
    // the window is gone once the events have been pumped.
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(second->FindWindow(wxID_OK));
    second->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    EXPECT_TRUE(PumpUntil([&] { return prompts.HtmlReplyWindow() == nullptr; }));
}

TEST_F(AccountWindows, ARepliedPageInTheOldCodePageIsShownReadable)
{
    WindowAccountPrompts prompts(owner_);
    // The single byte above 127 is shown as its two-byte UTF-8 form, not dropped or passed on raw.
    prompts.ShowHtmlReply("Caf\xE9 closed");
    ASSERT_NE(prompts.HtmlReplyWindow(), nullptr);
    EXPECT_EQ(prompts.HtmlReplyWindow()->HtmlControl().GetHtmlText(), "Caf\xC3\xA9 closed");
}

TEST_F(AccountWindows, WorkersNewsRunsOnTheUserInterfaceThreadThroughTheMainLoop)
{
    // The tasks compare their own thread with this one, so a task run on the worker clears
    // onUiThread.
    const std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<int> ran{0};
    std::atomic<bool> onUiThread{true};
    {
        // While the poster lives, CurrentAccountPoster answers with it. Leaving the block hands
        // posting back to the process queue.
        MainLoopAccountPoster poster;
        EXPECT_EQ(&CurrentAccountPoster(), &poster);
        // The worker is joined before pumping, so all three tasks are already queued and can only
        // run when the main loop handles them.
        std::thread worker([&] {
            for (int i = 0; i < 3; ++i)
                CurrentAccountPoster().Post([&] {
                    if (std::this_thread::get_id() != uiThread)
                        onUiThread = false;
                    ++ran;
                });
        });
        worker.join();
        EXPECT_TRUE(PumpUntil([&] { return ran.load() == 3; }));
        EXPECT_TRUE(onUiThread.load());
    }
    // Gone: the process queue takes posts again, for RunPostedAccountTasks.
    EXPECT_EQ(dynamic_cast<MainLoopAccountPoster*>(&CurrentAccountPoster()), nullptr);
    int queued = 0;
    CurrentAccountPoster().Post([&] { ++queued; });
    EXPECT_EQ(RunPostedAccountTasks(), 1);
    EXPECT_EQ(queued, 1);
}

TEST_F(AccountWindows, ThePumpKeepsAClosedWindowUntilTheWaitIsOver)
{
    // A window closed while the user-interface thread waits is deleted after
    // the wait, not inside the pump under the waiting code.
    auto* closing = new wxFrame(owner_, wxID_ANY, "closing");
    ASSERT_TRUE(ShowAndWait(*closing));
    bool destroyed = false;
    // Skip lets the usual handling continue, and the object check makes only this frame's own
    // destruction count.
    closing->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == closing)
            destroyed = true;
    });
    // Destroy only queues the frame; it is deleted later during idle processing.
    closing->Destroy();
    WindowAccountPump pump;
    // Five pump calls in a row still leave the frame alive, so the pump does not carry out pending
    // deletions.
    for (int i = 0; i < 5; ++i)
        pump.PumpMessages();
    EXPECT_FALSE(destroyed);
    // The test helper's own loop does carry out the deletion.
    EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
}

TEST_F(AccountWindows, ThePumpNeverNestsItself)
{
    WindowAccountPump pump;
    int depth = 0;
    int deepest = 0;
    int runs = 0;
    // Each task queues the next and pumps, as a workflow waiting inside a
    // posted task would; a nested pump would run the next one inside it.
    std::function<void()> task = [&] {
        ++depth;
        ++runs;
        deepest = std::max(deepest, depth);
        if (runs < 3)
            wxTheApp->CallAfter(task);
        pump.PumpMessages();
        --depth;
    };
    // Only the first task is queued by hand; the other two come from the tasks themselves until
    // runs reaches 3.
    wxTheApp->CallAfter(task);
    pump.PumpMessages();
    EXPECT_TRUE(PumpUntil([&] { return runs == 3; }));
    EXPECT_EQ(deepest, 1);
}

TEST_F(AccountWindows, ScreenshotOfTheSignInDialogWithTheDealerList)
{
    ScriptedPrompt prompt;
    // With firstLogin at 1, the screenshot shows the first-time caption and the ticked box next to
    // the dealer list.
    options_.firstLogin = 1;
    CLoginDialog* dialog = MakeDialog("ann@example.com", "probedealer");
    testing_support::SaveScreenshot(*dialog, "login_dialog");
    dialog->Destroy();
}

} // namespace
