// The start-up windows as a user meets them: the splash goes at a key press
// and asks the main window for its start-up work once; the licence's two
// forms; the after-install question; the Welcome dialog's rows.
#include "app/ui/licence_dialog.h"
#include "app/ui/splash_window.h"
#include "app/ui/welcome_dialog.h"
#include "support/gui_test.h"
#include "support/mapped_library.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testing_support::Mapped;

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

// The picture's corners outside its rounded frame are the key colour, which
// the splash window's shape and the About box's mask leave out.
TEST_F(StartupWindowsTest, SplashPictureHasRoundCorners)
{
    for (int depth : {8, 24}) {
        wxColour key;
        const wxImage picture = MakeSplashBitmap(depth, &key).ConvertToImage();
        ASSERT_TRUE(picture.IsOk());
        const int right = picture.GetWidth() - 1, bottom = picture.GetHeight() - 1;
        auto isKey = [&](int x, int y) {
            return picture.GetRed(x, y) == key.Red() && picture.GetGreen(x, y) == key.Green() &&
                   picture.GetBlue(x, y) == key.Blue();
        };
        for (const wxPoint& corner : {wxPoint(4, 4), wxPoint(right - 4, 4), wxPoint(4, bottom - 4),
                                      wxPoint(right - 4, bottom - 4)})
            EXPECT_TRUE(isKey(corner.x, corner.y)) << "depth " << depth << " at " << corner.x << "," << corner.y;
        EXPECT_FALSE(isKey(picture.GetWidth() / 2, 10)) << "depth " << depth << ": the top edge's middle is inside";
        EXPECT_FALSE(isKey(10, picture.GetHeight() / 2)) << "depth " << depth;
    }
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
        // The whole agreement shows at the dialog's first size: no last line cut.
        wxWindow* text = firstRun.TextControl();
        ASSERT_NE(text, nullptr);
        EXPECT_LE(text->GetVirtualSize().y, text->GetClientSize().y);
    }
    CLicense plain(false, nullptr);
    EXPECT_EQ(plain.FindWindow(kIdAgree), nullptr);
    EXPECT_NE(plain.FindWindow(wxID_OK), nullptr);
}

// Run in a process of its own, so that no earlier test has loaded the module.
void ShowTheLicenceFromAFreshProcess()
{
    if (Mapped("vlhtmlwin.so"))
        std::_Exit(2);
    CLicense licence(false, nullptr);
    if (!Mapped("vlhtmlwin.so"))
        std::_Exit(3);
    // The agreement laid out as HTML (its tag handlers started with the
    // module), every line of it in sight.
    wxWindow* text = licence.TextControl();
    if (!text || text->GetClassInfo()->GetClassName() != wxString("wxHtmlWindow"))
        std::_Exit(4);
    if (!testing_support::ShowAndWait(licence))
        std::_Exit(5);
    const int lines = text->GetVirtualSize().y / text->GetCharHeight();
    if (lines < 8 || text->GetVirtualSize().y > text->GetClientSize().y)
        std::_Exit(6);
    // No toolkit assertion on the way (a tag without its handler makes one).
    if (::testing::Test::HasFailure())
        std::_Exit(7);
    std::_Exit(0);
}

// The windows that show HTML come from our module beside the program, loaded
// at the first one shown.
TEST_F(StartupWindowsTest, TheHtmlWindowsModuleLoadsAtTheFirstOneShown)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(ShowTheLicenceFromAFreshProcess(), ::testing::ExitedWithCode(0), "");
}

// Escape answers the first-run licence with Cancel, which ends the program
// (only "I Agree" goes on); in the About box's form it closes the text.
TEST_F(StartupWindowsTest, EscapeCancelsTheLicence)
{
    const struct {
        bool firstRun;
        int answer;
    } cases[] = {{true, wxID_CANCEL}, {false, wxID_OK}};
    for (const auto& c : cases) {
        CLicense licence(c.firstRun, nullptr);
        bool shown = false;
        licence.CallAfter([&] {
            shown = testing_support::PumpUntil([&] { return licence.IsShownOnScreen(); });
            // The key reaches the dialog while its text has the focus.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(licence.TextControl());
            licence.ProcessWindowEvent(escape);
            // A key that did nothing fails the test instead of hanging it.
            testing_support::PumpEvents();
            if (licence.IsModal())
                licence.EndModal(kIdAgree);
        });
        EXPECT_EQ(licence.ShowModal(), c.answer) << (c.firstRun ? "first run" : "about box");
        EXPECT_TRUE(shown);
    }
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

// A box ticked or cleared as a click does.
void Click(wxCheckBox& box, bool ticked)
{
    box.SetValue(ticked);
    wxCommandEvent clicked(wxEVT_CHECKBOX, box.GetId());
    clicked.SetInt(ticked ? 1 : 0);
    clicked.SetEventObject(&box);
    box.GetEventHandler()->ProcessEvent(clicked);
}

// The Favourites and Links rows start from the choices and give back what the
// user left ticked; the Viewer row and its Log row come only when the viewer
// can be set up, and the Log row goes grey, and counts for nothing, without it.
TEST_F(StartupWindowsTest, WelcomeFavouritesLinksViewerAndLogRows)
{
    WelcomeChoices choices;
    choices.favorites = true;
    choices.links = false;
    {
        Welcome without(choices, nullptr);
        EXPECT_EQ(without.FindWindow(Welcome::kViewer), nullptr);
        EXPECT_EQ(without.FindWindow(Welcome::kViewerLog), nullptr);
        EXPECT_FALSE(without.Choices().viewerSetup);
    }
    choices.viewerSetup = true;
    choices.showLog = true;
    Welcome welcome(choices, nullptr);
    auto box = [&welcome](int id) { return dynamic_cast<wxCheckBox*>(welcome.FindWindow(id)); };
    wxCheckBox* favourites = box(Welcome::kFavorites);
    wxCheckBox* links = box(Welcome::kLinks);
    wxCheckBox* viewer = box(Welcome::kViewer);
    wxCheckBox* log = box(Welcome::kViewerLog);
    ASSERT_TRUE(favourites && links && viewer && log);
    EXPECT_EQ(favourites->GetLabel(), "Add Velmora to my &Favorites List");
    EXPECT_EQ(links->GetLabel(), "Add Velmora to my &Links");
    EXPECT_EQ(viewer->GetLabel(), "Install Velmora &Viewer plugin for web browsers");
    EXPECT_EQ(log->GetLabel(), "Sho&w a Log of the Viewer installation");

    const struct {
        wxCheckBox* clicked;
        bool ticked;
        bool favorites, links, viewerSetup, showLog, logEnabled;
    } steps[] = {
        {nullptr, false, true, false, true, true, true},
        {favourites, false, false, false, true, true, true},
        {links, true, false, true, true, true, true},
        {viewer, false, false, true, false, false, false},
        {viewer, true, false, true, true, true, true},
        {log, false, false, true, true, false, true},
    };
    for (std::size_t step = 0; step < std::size(steps); ++step) {
        SCOPED_TRACE(step);
        if (steps[step].clicked)
            Click(*steps[step].clicked, steps[step].ticked);
        const WelcomeChoices chosen = welcome.Choices();
        EXPECT_EQ(chosen.favorites, steps[step].favorites);
        EXPECT_EQ(chosen.links, steps[step].links);
        EXPECT_EQ(chosen.viewerSetup, steps[step].viewerSetup);
        EXPECT_EQ(chosen.showLog, steps[step].showLog);
        EXPECT_EQ(log->IsEnabled(), steps[step].logEnabled);
    }
}

} // namespace
