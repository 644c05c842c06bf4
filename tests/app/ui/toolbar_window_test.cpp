// The main window's toolbar as a user meets it: the tempo slider popup
// dismissed without changing the speed, the two rows of a narrow window, and
// the controls that have nothing to act on without a document.
#include "app/commands/frame_ids.h"
#include "app/ui/frame_playback.h"
#include "app/ui/frame_start_delay.h"
#include "app/ui/main_frame.h"
#include "app/ui/no_music_screen.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/pellum_view.h"
#include "app/ui/tool_bar_combo.h"
#include "../app_test_scores.h"
#include "main_frame_test.h"
#include "support/gui_test.h"

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <fstream>
#include <vector>

namespace {

using namespace app;

class ToolbarWindowTest : public app_test::MainFrameTest {
protected:
    void OpenScore(int width, int height)
    {
        CreateFrame(width, height);
        ASSERT_TRUE(OpenAndShow(app_test::WriteScore(env_.Root() / "piece.mtd", 24, "Toolbar Piece")));
        ASSERT_TRUE(testing_support::PumpUntil([&] { return View().HasPaintedPage(); }));
        // The window the user works in has the keyboard (the test display has
        // no window manager to give it).
        frame_->Raise();
        View().SetFocus();
        testing_support::PumpEvents();
    }
    CNumericEdit& Tempo() { return *frame_->TempoControl(); }
    wxWindow* DropButton() { return Tempo().FindWindow(1); }
    // A real click of the pointer on the "v" beside the tempo box, and the popup up.
    wxWindow* OpenPopup()
    {
        wxWindow* button = DropButton();
        if (!button)
            return nullptr;
        wxUIActionSimulator pointer;
        pointer.MouseMove(button->GetScreenRect().GetLeft() + button->GetSize().x / 2,
                          button->GetScreenRect().GetTop() + button->GetSize().y / 2);
        testing_support::PumpEvents();
        pointer.MouseClick();
        if (!testing_support::PumpUntil([&] { return Tempo().Popup() && Tempo().Popup()->IsShownOnScreen(); }))
            return nullptr;
        return Tempo().Popup();
    }
    // Moves the pointer over the popup's right part until the speed follows it.
    bool HoverRightPart(wxWindow& popup)
    {
        const wxRect rect = popup.GetScreenRect();
        const int before = Tempo().GetPos();
        wxUIActionSimulator pointer;
        pointer.MouseMove(rect.GetLeft() + rect.width * 9 / 10, rect.GetTop() + rect.height * 3 / 4);
        return testing_support::PumpUntil([&] { return Tempo().GetPos() > before; });
    }
    bool Enabled(int command)
    {
        wxUpdateUIEvent update(ToWindowId(command));
        update.SetEventObject(frame_);
        frame_->ProcessWindowEvent(update);
        return update.GetEnabled();
    }
};

TEST_F(ToolbarWindowTest, TempoPopupEscapeAndAClickOutsideLeaveTheTempo)
{
    OpenScore(1000, 760);
    const int start = Tempo().GetPos();
    const wxString shown = Tempo().EditBox()->GetValue();

    // Escape after the thumb followed the pointer: the popup goes, the speed is back.
    wxWindow* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(HoverRightPart(*popup)) << "the thumb follows the pointer over the popup";
    EXPECT_NE(Tempo().EditBox()->GetValue(), shown) << "the speed is heard while choosing";
    testing_support::SaveScreenshot(*frame_, "toolbar_tempo_popup");
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return Tempo().Popup() == nullptr; })) << "Escape closes the popup";
    EXPECT_EQ(Tempo().GetPos(), start);
    EXPECT_EQ(Tempo().EditBox()->GetValue(), shown);

    // A click in the score, far to the right of the popup: the same.
    popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(HoverRightPart(*popup));
    wxUIActionSimulator pointer;
    const wxRect view = View().GetScreenRect();
    pointer.MouseMove(view.GetRight() - 10, view.GetBottom() - 40);
    testing_support::PumpEvents();
    EXPECT_GT(Tempo().GetPos(), start) << "moving off the popup does not move the thumb to an end";
    EXPECT_LT(Tempo().GetPos(), 6144);
    pointer.MouseClick();
    EXPECT_TRUE(testing_support::PumpUntil([&] { return Tempo().Popup() == nullptr; })) << "a click outside closes it";
    EXPECT_EQ(Tempo().GetPos(), start);
    EXPECT_EQ(Tempo().EditBox()->GetValue(), shown);
    EXPECT_TRUE(Enabled(kCmdFaster));
    EXPECT_TRUE(Enabled(kCmdSlower));

    // A click on the popup keeps the speed it shows.
    popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(HoverRightPart(*popup));
    const int chosen = Tempo().GetPos();
    pointer.MouseClick();
    EXPECT_TRUE(testing_support::PumpUntil([&] { return Tempo().Popup() == nullptr; }));
    EXPECT_EQ(Tempo().GetPos(), chosen);
}

// Every button and control lies wholly inside the window and no row is
// squeezed below its own width (which would hide buttons behind an arrow).
void ExpectAllControlsVisible(CMainFrame& frame)
{
    CToolBarCombo& bar = *frame.ToolBarCombo();
    const wxRect window = frame.GetScreenRect();
    for (wxToolBar* row : bar.Rows()) {
        EXPECT_GE(row->GetSize().x, row->GetBestSize().x);
        EXPECT_TRUE(window.Contains(row->GetScreenRect())) << "row at " << row->GetScreenPosition().x;
    }
    for (int id : {kIdTempoControl, kIdPageNumberBox, kIdInstrumentBox}) {
        wxWindow* control = bar.FindWindow(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_TRUE(control->IsShownOnScreen()) << id;
        EXPECT_TRUE(window.Contains(control->GetScreenRect())) << id;
    }
    for (int command : {kCmdManageMusic, kCmdPlay, kCmdStop, kCmdAdjustVolume, kCmdPreviousPage, kCmdNextPage,
                        kCmdCancelSelections, kCmdZoomOnBox, kCmdFitIntoWindow, kCmdFitWidth, kCmdGoOnline})
        EXPECT_NE(bar.FindById(ToWindowId(command)), nullptr) << command;
}

TEST_F(ToolbarWindowTest, ANarrowWindowShowsEveryControlOnTwoRows)
{
    OpenScore(1000, 700);
    CToolBarCombo& bar = *frame_->ToolBarCombo();
    EXPECT_FALSE(bar.HasSeveralRows());
    ExpectAllControlsVisible(*frame_);
    const int oneRow = bar.GetSize().y;

    frame_->SetSize(520, 700);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return bar.HasSeveralRows() && bar.GetSize().y > oneRow; }));
    ASSERT_TRUE(testing_support::PaintNow(*frame_));
    EXPECT_EQ(frame_->GetSize().x, 520);
    ExpectAllControlsVisible(*frame_);
    EXPECT_GE(bar.Rows().back()->GetPosition().y, bar.FirstRow()->GetRect().GetBottom())
        << "the rows lie one under the other";
    EXPECT_GE(View().GetPosition().y, bar.GetRect().GetBottom()) << "the score starts under both rows";
    testing_support::SaveScreenshot(*frame_, "toolbar_two_rows_520");

    // Narrower still, down to the window's least width: as many lines as
    // it takes, and nothing is lost.
    for (int width : {480, 400, 300}) {
        SCOPED_TRACE(width);
        frame_->SetSize(width, 700);
        const int shown = std::max(width, frame_->GetMinSize().x);
        ASSERT_TRUE(testing_support::PumpUntil([&] {
            return frame_->GetSize().x == shown && bar.GetSize().x == frame_->GetClientSize().x &&
                   View().GetPosition().y >= bar.GetRect().GetBottom();
        }));
        ASSERT_TRUE(testing_support::PaintNow(*frame_));
        ExpectAllControlsVisible(*frame_);
        EXPECT_TRUE(bar.HasSeveralRows());
    }
    testing_support::SaveScreenshot(*frame_, "toolbar_narrowest");

    frame_->SetSize(1000, 700);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !bar.HasSeveralRows() && bar.GetSize().y == oneRow; }));
    ExpectAllControlsVisible(*frame_);
}

// A window manager's first decoration lays the window out once at a pixel or
// two: the toolbar's rows wait for a size that holds them instead of being
// squeezed below what the toolkit can draw, which it reports on the terminal.
TEST_F(ToolbarWindowTest, ASizeTooSmallForTheRowsLeavesThemAndTheTerminalAlone)
{
    OpenScore(1000, 700);
    CToolBarCombo& bar = *frame_->ToolBarCombo();
    std::vector<wxRect> before;
    for (const wxToolBar* row : bar.Rows())
        before.push_back(row->GetRect());
    const wxSize full = bar.GetSize();

    const std::string log = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/toolbar_rows_" +
                            std::to_string(getpid()) + ".txt";
    std::fflush(stderr);
    const int saved = dup(2);
    const int into = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(into, 2);
    close(into);
    bar.SetSize(2, 1);
    testing_support::PumpEvents();
    std::vector<wxRect> squeezed;
    for (const wxToolBar* row : bar.Rows())
        squeezed.push_back(row->GetRect());
    bar.SetSize(full);
    testing_support::PumpEvents();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(log);
    const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(log.c_str());

    EXPECT_EQ(said.find("Negative content"), std::string::npos) << said;
    EXPECT_EQ(squeezed, before) << "the rows kept their sizes";
    ASSERT_TRUE(testing_support::PaintNow(*frame_));
    ExpectAllControlsVisible(*frame_);
}

TEST_F(ToolbarWindowTest, WithoutADocumentTheControlsRestAndTheScreenShowsItsPicture)
{
    OpenScore(1000, 760);
    // A damaged file after a good one: nothing is open any more.
    const std::filesystem::path damaged = env_.Root() / "damaged.mtd";
    std::ofstream(damaged, std::ios::binary) << "not a score at all";
    EXPECT_FALSE(frame_->OpenDocument(damaged));
    ASSERT_TRUE(testing_support::PaintNow(*frame_));
    CToolBarCombo& bar = *frame_->ToolBarCombo();
    ASSERT_TRUE(testing_support::PumpUntil([&] {
        return !bar.FindById(ToWindowId(kCmdFitWidth))->IsEnabled() && !frame_->TempoControl()->IsEnabled();
    }));
    for (int command : {kCmdStop, kCmdNextPage, kCmdPreviousPage, kCmdZoomOnBox, kCmdFitIntoWindow, kCmdFitWidth,
                        kCmdCancelSelections}) {
        EXPECT_FALSE(bar.FindById(ToWindowId(command))->IsEnabled()) << "toolbar button " << command;
        EXPECT_FALSE(Enabled(command)) << command;
    }
    for (int command : {kCmdFaster, kCmdSlower, kCmdATempo, 620, 621, 624})
        EXPECT_FALSE(Enabled(command)) << command;
    EXPECT_FALSE(frame_->TempoControl()->IsEnabled());
    auto* box = dynamic_cast<wxChoice*>(bar.FindWindow(kIdInstrumentBox));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(box->GetStringSelection().StartsWith("No playable")) << box->GetStringSelection();

    // The grey screen with the program's picture and the text on it.
    const wxImage shot = testing_support::CaptureWindow(View());
    ASSERT_TRUE(shot.IsOk());
    wxSize picture;
    const wxPoint at = NoMusicPictureOrigin(View().GetClientSize(), &picture);
    ASSERT_GT(picture.x, kNoMusicTextX);
    EXPECT_EQ(wxColour(shot.GetRed(2, 2), shot.GetGreen(2, 2), shot.GetBlue(2, 2)), wxColour(128, 128, 128));
    const wxPoint inside(at.x + picture.x / 2, at.y + picture.y / 2);
    EXPECT_NE(wxColour(shot.GetRed(inside.x, inside.y), shot.GetGreen(inside.x, inside.y), shot.GetBlue(inside.x, inside.y)),
              wxColour(128, 128, 128))
        << "the picture is drawn";
    // Some pixel of the text, grey, at its place on the picture.
    bool textFound = false;
    for (int y = at.y + kNoMusicTextY; y < at.y + kNoMusicTextY + 18 && !textFound; ++y) {
        for (int x = at.x + kNoMusicTextX; x < at.x + kNoMusicTextX + 120 && !textFound; ++x)
            textFound = wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)) == wxColour(128, 128, 128);
    }
    EXPECT_TRUE(textFound) << "No music loaded, in grey on the picture";
    testing_support::SaveScreenshot(*frame_, "toolbar_no_document");
}

// Tab stops on every enabled button and control of both rows in their order,
// and Space or Enter on a button does what a click does.
TEST_F(ToolbarWindowTest, TabStopsOnEachButtonAndSpaceOrEnterPressesIt)
{
    OpenScore(1000, 760);
    if (!testing_support::PumpUntil([&] { return wxWindow::FindFocus() == &View(); }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    CToolBarCombo& bar = *frame_->ToolBarCombo();
    auto pressTab = [&](bool backward) {
        wxKeyEvent tab(wxEVT_CHAR_HOOK);
        tab.m_keyCode = WXK_TAB;
        tab.SetShiftDown(backward);
        tab.SetEventObject(wxWindow::FindFocus() ? wxWindow::FindFocus() : frame_);
        frame_->GetEventHandler()->ProcessEvent(tab);
        testing_support::PumpEvents();
    };
    // The buttons in the bar's order, each seen once on the way round.
    std::vector<int> buttons;
    for (int step = 0; step < 40; ++step) {
        pressTab(false);
        if (wxWindow::FindFocus() == &View() && bar.FocusedToolId() == wxID_NONE)
            break;
        const int id = bar.FocusedToolId();
        if (bar.FindById(id) && bar.FindById(id)->IsButton() && (buttons.empty() || buttons.back() != id))
            buttons.push_back(id);
    }
    EXPECT_EQ(wxWindow::FindFocus(), &View()) << "round the bar and back to the score";
    std::vector<int> expected;
    for (int command : {kCmdManageMusic, kCmdPlay, kCmdStop, kCmdAdjustVolume, kCmdPreviousPage, kCmdNextPage,
                        kCmdCancelSelections, kCmdZoomOnBox, kCmdFitIntoWindow, kCmdFitWidth, kCmdGoOnline}) {
        if (bar.FindById(ToWindowId(command))->IsEnabled())
            expected.push_back(ToWindowId(command));
    }
    ASSERT_GE(expected.size(), 6u) << "most buttons act on an open score";
    EXPECT_EQ(buttons, expected);

    // Shift+Tab from the score: the last button of the second row.
    pressTab(true);
    EXPECT_EQ(bar.FocusedToolId(), ToWindowId(kCmdGoOnline));
    testing_support::SaveScreenshot(*frame_, "toolbar_tab_on_button");

    // Back to Fit Into Window; Enter presses it, Space on Fit Width presses
    // that (and does not play, as Space does elsewhere).
    const struct {
        int command;
        int key;
    } presses[] = {{kCmdFitIntoWindow, WXK_RETURN}, {kCmdFitWidth, WXK_SPACE}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.command);
        const int id = ToWindowId(press.command);
        for (int step = 0; step < 20 && bar.FocusedToolId() != id; ++step)
            pressTab(true);
        ASSERT_EQ(bar.FocusedToolId(), id);
        const bool before = bar.FindById(id)->IsToggled();
        wxUIActionSimulator().Char(press.key);
        EXPECT_TRUE(testing_support::PumpUntil([&] {
            frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
            return bar.FindById(id)->IsToggled() != before;
        })) << "the key pressed the button";
        EXPECT_EQ(bar.FocusedToolId(), id) << "the focus stays on the button";
        EXPECT_TRUE(frame_->GetPlayState() == 0 && !frame_->Playback().StartDelay().Waiting()) << "the key went to the button alone";
    }
}

} // namespace

namespace {

// Counts the modal dialogs asked for and shows none of them.
class RefusingDialogs : public wxModalDialogHook {
public:
    RefusingDialogs() { Register(); }
    ~RefusingDialogs() override { Unregister(); }
    int asked = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++asked;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

} // namespace

TEST_F(ToolbarWindowTest, AKeyDoesNothingWhileItsMenuItemIsGreyed)
{
    OpenScore(1000, 760);
    // The piece has no recording: "Digital Audio File..." is greyed.
    ASSERT_FALSE(frame_->CommandEnabled(kCmdDigitalAudioFile));
    struct Press {
        const char* name;
        int key;
        bool control;
        int dialogs;
    };
    for (const Press& press : {Press{"D, its item greyed", 'D', false, 0}, Press{"Ctrl+O, File Open", 'O', true, 1}}) {
        SCOPED_TRACE(press.name);
        RefusingDialogs dialogs;
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = press.key;
        key.SetControlDown(press.control);
        key.SetEventObject(&View());
        frame_->GetEventHandler()->ProcessEvent(key);
        testing_support::PumpEvents();
        EXPECT_EQ(dialogs.asked, press.dialogs);
    }
}

TEST_F(ToolbarWindowTest, WithoutAScorePlayAndNextPageAreGreyedBeforeAnythingRuns)
{
    // Before the first idle time: a message box at the start keeps idle away.
    CreateFrame(1000, 760);
    CToolBarCombo& bar = *frame_->ToolBarCombo();
    for (int command : {kCmdPlay, kCmdNextPage, kCmdPreviousPage, kCmdStop})
        EXPECT_FALSE(bar.FindById(ToWindowId(command))->IsEnabled()) << command;
    ASSERT_TRUE(testing_support::ShowAndWait(*frame_));
    for (int command : {kCmdPlay, kCmdNextPage})
        EXPECT_FALSE(bar.FindById(ToWindowId(command))->IsEnabled()) << command;
    EXPECT_TRUE(bar.FindById(ToWindowId(kCmdManageMusic))->IsEnabled());
}
