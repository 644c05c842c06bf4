// The start-up windows as a user meets them: the splash goes at a key press
// and asks the main window for its start-up work once; the licence's two
// forms; the after-install question; the Welcome dialog's rows.
#include "app/ui/licence_dialog.h"
#include "app/ui/splash_window.h"
#include "app/ui/welcome_dialog.h"
#include "support/gui_test.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

namespace {

using namespace app;

class StartupWindowsTest : public testing_support::GuiTest {};

TEST_F(StartupWindowsTest, SplashGoesAtAKeyAndAsksForStartUpOnce)
{
    auto* main = new wxFrame(nullptr, wxID_ANY, "main");
    int requests = 0;
    main->Bind(kStartupRequestEvent, [&](wxCommandEvent& event) {
        EXPECT_EQ(event.GetInt(), kStartupRequestMessage);
        ++requests;
    });
    wxTheApp->SetTopWindow(main);
    ASSERT_TRUE(testing_support::ShowAndWait(*main));

    CSplashWnd* splash = ShowStartupSplash("1.19.0");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(CSplashWnd::Current(), splash);
    testing_support::PumpEvents();
    testing_support::SaveScreenshot(*splash, "splash");
    const wxImage picture = testing_support::CaptureWindow(*splash);
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetWidth(), 600);

    wxKeyEvent key(wxEVT_KEY_DOWN);
    EXPECT_TRUE(CSplashWnd::SplashPreTranslate(key)) << "the key press is consumed";
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(CSplashWnd::SplashPreTranslate(key)) << "with the splash gone, keys go on as usual";
    testing_support::PumpEvents();
    EXPECT_EQ(requests, 1);
    main->Destroy();
}

TEST_F(StartupWindowsTest, LicenceForms)
{
    {
        CLicense firstRun(true, nullptr);
        EXPECT_NE(firstRun.FindWindow(kIdAgree), nullptr);
        EXPECT_NE(firstRun.FindWindow(kIdDontAgree), nullptr);
        EXPECT_EQ(firstRun.FindWindow(wxID_OK), nullptr);
        ASSERT_TRUE(testing_support::ShowAndWait(firstRun));
        testing_support::SaveScreenshot(firstRun, "licence_first_run");
    }
    CLicense plain(false, nullptr);
    EXPECT_EQ(plain.FindWindow(kIdAgree), nullptr);
    EXPECT_NE(plain.FindWindow(wxID_OK), nullptr);
}

TEST_F(StartupWindowsTest, AfterInstallQuestion)
{
    CSuccess onward("Fret Sage", nullptr);
    EXPECT_EQ(onward.GetTitle(), "Fret Sage");
    EXPECT_EQ(onward.QuestionText(), "Would you like to go on to Fret Sage now?");
    CSuccess back("", nullptr);
    EXPECT_EQ(back.GetTitle(), "Congratulations!");
    EXPECT_EQ(back.QuestionText(), "Would you like to go back for your sample music?");
}

TEST_F(StartupWindowsTest, WelcomeRows)
{
    WelcomeChoices choices;
    choices.desktopShortcut = false;
    {
        Welcome none(choices, nullptr);
        EXPECT_EQ(none.FindWindow(Welcome::kFonts), nullptr) << "no fonts to install: no row";
        EXPECT_FALSE(none.Choices().desktopShortcut);
        EXPECT_FALSE(none.Choices().installFonts);
    }
    choices.fontCount = 2;
    choices.installFonts = true;
    Welcome two(choices, nullptr);
    auto* fonts = dynamic_cast<wxCheckBox*>(two.FindWindow(Welcome::kFonts));
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->GetLabel(), "install 2 additional &Fonts");
    EXPECT_TRUE(two.Choices().installFonts);

    auto* startMenu = dynamic_cast<wxCheckBox*>(two.FindWindow(Welcome::kStartMenu));
    wxWindow* chooser = two.FindWindow(Welcome::kChooseFolder);
    ASSERT_TRUE(startMenu && chooser);
    startMenu->SetValue(false);
    wxCommandEvent cleared(wxEVT_CHECKBOX, Welcome::kStartMenu);
    cleared.SetInt(0);
    cleared.SetEventObject(startMenu);
    startMenu->GetEventHandler()->ProcessEvent(cleared);
    EXPECT_FALSE(chooser->IsEnabled());
    EXPECT_FALSE(two.Choices().startMenuShortcut);

    // The title line is bold, and making it bold again changes nothing.
    wxWindow* title = two.FindWindow(Welcome::kTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    MakeControlBold(&two, Welcome::kTitle);
    EXPECT_EQ(title->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

} // namespace
