// Back as a user meets it, against a real window of another program on the
// test's X server: the toolbar's Back button appears for the start mode, Back
// raises that window above the player, a window that closed is forgotten and
// the command disabled, ending the music goes back when the options say so,
// and the after-install question plays or ends the program.
#include "app/desktop/execute_command.h"
#include "app/commands/frame_ids.h"
#include "app/pellum_doc.h"
#include "app/ui/frame_back.h"
#include "app/ui/frame_screen.h"
#include "app/ui/licence_dialog.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "platform/environment.h"
#include "platform/x11/x11_windows.h"
#include "../app_test_scores.h"
#include "main_frame_test.h"
#include "support/gui_test.h"
#include "support/program_fonts_setup.h"
#include "support/stub_document_host.h"
#include "support/temp_environment.h"

#include <wx/app.h>
#include <wx/button.h>

#include <X11/Xlib.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using namespace app;

// A top-level window of "another program": our own X connection's window,
// with a child inside it.
class OtherProgramWindow {
public:
    OtherProgramWindow()
    {
        const char* name = std::getenv("DISPLAY");
        display_ = name ? XOpenDisplay(name) : nullptr;
        if (!display_)
            return;
        const Window root = DefaultRootWindow(display_);
        top_ = XCreateSimpleWindow(display_, root, 40, 40, 200, 150, 0, 0, 0xFFFFFF);
        child_ = XCreateSimpleWindow(display_, top_, 10, 10, 50, 50, 0, 0, 0x00FF00);
        XMapWindow(display_, child_);
        XMapWindow(display_, top_);
        XSync(display_, False);
    }
    ~OtherProgramWindow()
    {
        if (!display_)
            return;
        Close();
        XCloseDisplay(display_);
    }
    bool Ok() const { return display_ != nullptr; }
    uint32_t Top() const { return static_cast<uint32_t>(top_); }
    uint32_t Child() const { return static_cast<uint32_t>(child_); }
    void Close()
    {
        if (top_) {
            XDestroyWindow(display_, top_);
            XSync(display_, False);
            top_ = 0;
        }
    }
    // Whether this window is above every other mapped top-level window.
    bool OnTop() const
    {
        XSync(display_, False);
        // The player's windows may go while we look.
        auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count)) {
            XSetErrorHandler(previous);
            return false;
        }
        Window highest = 0;
        for (unsigned i = 0; i < count; ++i) { // bottom to top
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
                highest = children[i];
        }
        if (children)
            XFree(children);
        XSync(display_, False);
        XSetErrorHandler(previous);
        return highest == top_;
    }

private:
    Display* display_ = nullptr;
    Window top_ = 0;
    Window child_ = 0;
};

class BackWindowUiTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (IsSkipped())
            return;
        // No window manager here to show a minimised frame; minimising is the rules' test.
        options_.minimizeOnBack = 0;
        CreateFrame(900, 600);
        ASSERT_TRUE(OpenAndShow(app_test::WriteScore(env_.Root() / "back.mtd", 8, "Back Piece")));
        ASSERT_TRUE(other_.Ok());
    }
    // The player's window comes to the front, over the other program's.
    void BringPlayerToFront()
    {
        frame_->Raise();
        ASSERT_TRUE(testing_support::PumpUntil([&] { return !other_.OnTop(); }));
    }
    bool BackEnabled(int startMode = kStartModeBackToWeb)
    {
        wxUpdateUIEvent update(ToWindowId(startMode));
        frame_->ProcessWindowEvent(update);
        return update.GetEnabled();
    }
    // Answers the after-install question once it shows (bounded).
    static void AnswerAfterInstall(int answer, wxString* question, int triesLeft = 500)
    {
        wxTheApp->CallAfter([answer, question, triesLeft] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<CSuccess*>(window);
                if (dialog && dialog->IsModal()) {
                    *question = dialog->QuestionText();
                    dialog->EndModal(answer);
                    return;
                }
            }
            if (triesLeft > 0)
                AnswerAfterInstall(answer, question, triesLeft - 1);
        });
    }

    OtherProgramWindow other_;
};

TEST_F(BackWindowUiTest, TheX11LayerFindsRaisesAndLosesWindows)
{
    platform::X11Windows windows;
    EXPECT_TRUE(windows.Exists(other_.Top()));
    EXPECT_EQ(windows.TopLevelOf(other_.Child()), other_.Top());
    EXPECT_EQ(windows.TopLevelOf(other_.Top()), other_.Top());
    for (uint32_t nonsense : {0u, 0xFFFFFFFFu, 0x1FFFFFFFu}) {
        EXPECT_FALSE(windows.Exists(nonsense)) << nonsense;
        EXPECT_EQ(windows.TopLevelOf(nonsense), 0u) << nonsense;
        EXPECT_FALSE(windows.Raise(nonsense)) << nonsense;
    }
    BringPlayerToFront();
    EXPECT_TRUE(windows.Raise(other_.Top()));
    EXPECT_TRUE(other_.OnTop());
    const uint32_t gone = other_.Top();
    other_.Close();
    EXPECT_FALSE(windows.Exists(gone));
    EXPECT_FALSE(windows.Raise(gone));
}

TEST_F(BackWindowUiTest, BackRaisesTheWindowThatStartedThePlayerUntilItCloses)
{
    EXPECT_EQ(frame_->Back().Button(), nullptr) << "no Back button before a start mode asks for it";
    EXPECT_FALSE(BackEnabled());

    // Started with a window inside the other program: its top-level window is remembered.
    frame_->Back().SetBackWindowFromLaunch(other_.Child(), false, false, false);
    EXPECT_EQ(frame_->Back().Window().Window(), other_.Top());
    wxButton* button = frame_->Back().Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), "Back to Web");
    EXPECT_EQ(FromWindowId(button->GetId()), kStartModeBackToWeb);
    EXPECT_TRUE(BackEnabled());
    testing_support::PumpEvents();
    testing_support::SaveScreenshot(*frame_, "back_to_web_button");

    BringPlayerToFront();
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(other_.OnTop()) << "Back raised the other program's window";

    // The guitar-lesson program's start mode relabels the same button.
    frame_->Back().SetBackWindow(other_.Top(), kStartModeBackToGuitarLesson);
    EXPECT_EQ(frame_->Back().Button(), button);
    EXPECT_EQ(button->GetLabel(), "Back to Fretor");
    EXPECT_TRUE(BackEnabled(kStartModeBackToGuitarLesson));

    other_.Close();
    EXPECT_FALSE(frame_->Back().Window().Check()) << "idle processing forgets the closed window";
    EXPECT_FALSE(BackEnabled(kStartModeBackToGuitarLesson));
    frame_->RunCommand(kStartModeBackToGuitarLesson);
    EXPECT_TRUE(frame_->IsShown()) << "Back with nowhere to go does nothing";
}

TEST_F(BackWindowUiTest, TheEndOfTheMusicGoesBackWhenTheOptionsSaySo)
{
    frame_->Back().SetBackWindowFromLaunch(other_.Top(), false, false, false);
    BringPlayerToFront();
    ASSERT_TRUE(frame_->StartPlayback());
    frame_->RunCommand(kCmdStop);
    EXPECT_FALSE(other_.OnTop()) << "\"AutoBackStop\" is off";

    options_.autoBackStop = 1;
    ASSERT_TRUE(frame_->StartPlayback());
    frame_->RunCommand(kCmdStop);
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
    EXPECT_TRUE(other_.OnTop()) << "stopping went back";

    // Back itself stops the music first ("AutoStopBack"), without going back twice.
    BringPlayerToFront();
    ASSERT_TRUE(frame_->StartPlayback());
    frame_->RunCommand(kStartModeBackToWeb);
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
    EXPECT_TRUE(other_.OnTop());
}

TEST_F(BackWindowUiTest, AfterInstallNoPlaysThePiece)
{
    wxString question;
    AnswerAfterInstall(wxID_CANCEL, &question);
    frame_->Back().SetupBackMode("");
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !question.empty(); }));
    EXPECT_EQ(question, "Would you like to go back for your sample music?");
    ASSERT_NE(frame_->Back().Button(), nullptr);
    EXPECT_EQ(frame_->Back().Button()->GetLabel(), "Back to Web");
    EXPECT_EQ(frame_->GetPlayState(), kShowPlaying) << "No plays the piece first";
    frame_->RunCommand(kCmdStop);
}

TEST_F(BackWindowUiTest, AfterInstallYesGoesOnToTheTargetAndEndsThePlayer)
{
    bool closed = false;
    frame_->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        closed = true;
        event.Skip();
    });
    wxString question;
    AnswerAfterInstall(wxID_OK, &question);
    frame_->Back().SetupBackMode("Fret Sage");
    EXPECT_EQ(frame_->Back().Button()->GetLabel(), "Go on to view CD");
    EXPECT_TRUE(BackEnabled(kStartModeGoOnToCd)) << "a target is somewhere to go";
    ASSERT_TRUE(testing_support::PumpUntil([&] { return closed; }));
    EXPECT_EQ(question, "Would you like to go on to Fret Sage now?");
    frame_ = nullptr;
}

// Maximised for the program that started it, the window leaves the user's own
// maximised flag as it was when it closes.
TEST_F(BackWindowUiTest, AWindowStartedByAnotherProgramKeepsTheUsersMaximisedFlag)
{
    options_.Profile().WriteString("Window", "10,20,810,620 1");
    frame_->Screen().SetLaunchedFromBrowser();
    EXPECT_TRUE(frame_->Screen().LaunchedFromBrowser());
    frame_->Close(true);
    frame_ = nullptr;
    testing_support::PumpEvents();
    const std::string stored = options_.Profile().GetString("Window");
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored.substr(stored.size() - 2), " 1") << stored;
}

} // namespace
