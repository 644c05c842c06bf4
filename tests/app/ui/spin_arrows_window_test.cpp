// The tempo box's spin arrows as a user meets them: the real pointer on the
// upper and lower halves, a held button, the arrow keys through the main
// window's key handling, and the range the value is held in.
#include "app/play_controls.h"
#include "app/ui/main_frame.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/pellum_view.h"
#include "app/ui/spin_arrows.h"
#include "../app_test_scores.h"
#include "main_frame_test.h"
#include "support/gui_test.h"

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace app;

class SpinArrowsWindowTest : public app_test::MainFrameTest {
protected:
    void OpenScore()
    {
        CreateFrame(1000, 760);
        ASSERT_TRUE(OpenAndShow(app_test::WriteScore(env_.Root() / "piece.mtd", 8, "Spin Piece")));
        ASSERT_TRUE(testing_support::PumpUntil([&] { return View().HasPaintedPage(); }));
        frame_->Raise();
        View().SetFocus();
        testing_support::PumpEvents();
        spin_ = dynamic_cast<CSpinArrows*>(Tempo().FindWindow(3));
        ASSERT_NE(spin_, nullptr);
        ASSERT_TRUE(spin_->IsShownOnScreen());
    }
    CNumericEdit& Tempo() { return *frame_->TempoControl(); }
    // The middle of the upper (`upper`) or lower half of the arrows, on screen.
    wxPoint HalfCentre(bool upper)
    {
        const wxRect rect = spin_->GetScreenRect();
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height * (upper ? 1 : 3) / 4);
    }
    void PointerTo(bool upper)
    {
        const wxPoint at = HalfCentre(upper);
        pointer_.MouseMove(at.x, at.y);
        testing_support::PumpEvents();
    }

    wxUIActionSimulator pointer_;
    CSpinArrows* spin_ = nullptr;
};

// Each click is one step of the tempo, heard by the players and shown in the
// box; the click leaves the keyboard with the arrows.
TEST_F(SpinArrowsWindowTest, ClicksOnTheUpperAndLowerHalvesStepTheTempo)
{
    OpenScore();
    ASSERT_EQ(Tempo().GetValue(), 100) << "the test score's tempo";
    const struct {
        bool upper;
        int tempo;
    } clicks[] = {{true, 101}, {true, 102}, {false, 101}, {false, 100}, {false, 99}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.tempo);
        PointerTo(click.upper);
        pointer_.MouseClick();
        ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() == click.tempo && !spin_->HasCapture(); }));
        EXPECT_EQ(spin_->GetValue(), click.tempo);
        EXPECT_EQ(Tempo().EditBox()->GetValue(), wxString::Format("%d", click.tempo));
        EXPECT_EQ(TempoChanger::LastPosition(), Tempo().GetPos()) << "the players took the speed";
        EXPECT_FALSE(spin_->IsRepeating()) << "released";
    }
    // A quick second click is a step of its own.
    PointerTo(true);
    pointer_.MouseDblClick();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() == 101 && !spin_->HasCapture(); }));
    if (testing_support::PumpUntil([&] { return wxWindow::FindFocus() == spin_; }))
        testing_support::SaveScreenshot(*frame_, "spin_arrows_focused");
}

// Holding the upper arrow repeats the step until the button comes up.
TEST_F(SpinArrowsWindowTest, AHeldArrowRepeatsUntilReleased)
{
    OpenScore();
    const int start = Tempo().GetValue();
    PointerTo(true);
    pointer_.MouseDown();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() == start + 1; })) << "the press steps once";
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() >= start + 4; })) << "holding repeats";
    EXPECT_TRUE(spin_->IsRepeating());
    pointer_.MouseUp();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !spin_->IsRepeating() && !spin_->HasCapture(); }));
    const int released = Tempo().GetValue();
    EXPECT_FALSE(testing_support::PumpUntil([&] { return Tempo().GetValue() != released; }, 10))
        << "no step after the release";
    EXPECT_EQ(TempoChanger::LastPosition(), Tempo().GetPos());

    // Held on the lower arrow it repeats down, and stops at the range's end.
    TempoScale scale = Tempo().Scale();
    Tempo().SetPos(scale.ValueToPos(spin_->GetMin() + 3));
    PointerTo(false);
    pointer_.MouseDown();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() == spin_->GetMin(); }));
    pointer_.MouseUp();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !spin_->IsRepeating(); }));
    EXPECT_EQ(Tempo().GetValue(), spin_->GetMin());
    EXPECT_EQ(Tempo().GetPos(), Tempo().Scale().Minimum());
}

// Up and Down step the tempo while the arrows have the keyboard: the main
// window leaves those keys to them.
TEST_F(SpinArrowsWindowTest, UpAndDownKeysStepTheTempoWhenTheArrowsHaveTheFocus)
{
    OpenScore();
    PointerTo(true);
    pointer_.MouseClick();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() == 101; }));
    if (!testing_support::PumpUntil([&] { return wxWindow::FindFocus() == spin_; }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    pointer_.Char(WXK_DOWN);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() == 100; }));
    pointer_.Char(WXK_DOWN);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() == 99; }));
    pointer_.Char(WXK_UP);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tempo().GetValue() == 100; }));
    EXPECT_EQ(Tempo().EditBox()->GetValue(), "100");
    EXPECT_EQ(TempoChanger::LastPosition(), Tempo().GetPos());
    EXPECT_EQ(wxWindow::FindFocus(), spin_) << "the keys stay with the arrows";
}

// The darkest ink in the upper or lower half of a captured image, as the
// sum of its channels: the arrow's colour.
int DarkestInk(const wxImage& image, bool upper)
{
    int darkest = 3 * 255;
    const int top = upper ? 0 : image.GetHeight() / 2 + 1;
    const int bottom = upper ? image.GetHeight() / 2 - 1 : image.GetHeight();
    // Inside the frame: its edge colour is not an arrow's.
    for (int y = std::max(top, 2); y < std::min(bottom, image.GetHeight() - 2); ++y)
        for (int x = 2; x < image.GetWidth() - 2; ++x)
            darkest = std::min(darkest, image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y));
    return darkest;
}

// An arrow that cannot step, and both arrows of a disabled control, are drawn
// lighter than a usable one.
TEST_F(SpinArrowsWindowTest, AnArrowThatCannotStepLooksDisabled)
{
    OpenScore();
    const wxImage middle = testing_support::CaptureWindow(*spin_);
    ASSERT_TRUE(middle.IsOk());
    ASSERT_GE(middle.GetHeight(), 12);
    const int usable = DarkestInk(middle, true);
    EXPECT_EQ(DarkestInk(middle, false), usable) << "both arrows usable in the middle of the range";

    Tempo().SetPos(Tempo().Scale().Maximum());
    ASSERT_EQ(spin_->GetValue(), spin_->GetMax());
    const wxImage top = testing_support::CaptureWindow(*spin_);
    EXPECT_GT(DarkestInk(top, true), usable) << "the up arrow at the top of the range";
    EXPECT_EQ(DarkestInk(top, false), usable);

    // The frame keeps the tempo control itself enabled while a score is open.
    Tempo().SetNormal();
    spin_->Disable();
    const wxImage disabled = testing_support::CaptureWindow(*spin_);
    EXPECT_GT(DarkestInk(disabled, true), usable);
    EXPECT_GT(DarkestInk(disabled, false), usable);
    spin_->Enable();

    // Nothing open: the frame disables the whole tempo control, and the
    // arrows show it.
    const std::filesystem::path damaged = env_.Root() / "damaged.mtd";
    std::ofstream(damaged, std::ios::binary) << "not a score at all";
    EXPECT_FALSE(frame_->OpenDocument(damaged));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Tempo().IsEnabled(); }));
    const wxImage nothingOpen = testing_support::CaptureWindow(*spin_);
    EXPECT_GT(DarkestInk(nothingOpen, true), usable);
    EXPECT_GT(DarkestInk(nothingOpen, false), usable);
    testing_support::SaveScreenshot(*frame_, "spin_arrows_disabled");
}

// The arrows on their own: the range and the value clamp, a step at an end
// sends nothing, a veto keeps the value, and each step sends the direction's
// event before wxEVT_SPIN, both with the new position.
TEST_F(SpinArrowsWindowTest, TheRangeHoldsTheValueAndEachStepSendsTheSpinEvents)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Spin");
    auto* spin = new CSpinArrows(frame, 7);
    EXPECT_EQ(spin->GetBestSize().x, spin->FromDIP(17));

    const struct {
        int minimum, maximum, value;
        int shownMinimum, shownMaximum, shownValue;
    } ranges[] = {
        {0, 10, 5, 0, 10, 5},
        {0, 10, 15, 0, 10, 10},
        {0, 10, -3, 0, 10, 0},
        {20, 5, 0, 5, 20, 5},       // upside down
        {INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX},
        {7, 7, 100, 7, 7, 7},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.value);
        spin->SetRange(r.minimum, r.maximum);
        spin->SetValue(r.value);
        EXPECT_EQ(spin->GetMin(), r.shownMinimum);
        EXPECT_EQ(spin->GetMax(), r.shownMaximum);
        EXPECT_EQ(spin->GetValue(), r.shownValue);
    }
    spin->SetRange(0, 100);
    spin->SetValue(50);
    spin->SetRange(60, 80);
    EXPECT_EQ(spin->GetValue(), 60) << "a narrower range takes the value with it";

    std::vector<std::pair<wxEventType, int>> events;
    bool veto = false;
    const auto heard = [&](wxSpinEvent& event) {
        events.emplace_back(event.GetEventType(), event.GetPosition());
        if (veto && event.GetEventType() != wxEVT_SPIN)
            event.Veto();
    };
    frame->Bind(wxEVT_SPIN_UP, heard);
    frame->Bind(wxEVT_SPIN_DOWN, heard);
    frame->Bind(wxEVT_SPIN, heard);
    const auto key = [&](int code) {
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = code;
        press.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(press);
    };
    const std::vector<std::pair<wxEventType, int>> up = {{wxEVT_SPIN_UP, 61}, {wxEVT_SPIN, 61}};
    const std::vector<std::pair<wxEventType, int>> down = {{wxEVT_SPIN_DOWN, 60}, {wxEVT_SPIN, 60}};
    key(WXK_UP);
    EXPECT_EQ(events, up);
    EXPECT_EQ(spin->GetValue(), 61);
    events.clear();
    key(WXK_DOWN);
    EXPECT_EQ(events, down);
    events.clear();
    key(WXK_DOWN);
    EXPECT_TRUE(events.empty()) << "no step below the range";
    EXPECT_EQ(spin->GetValue(), 60);
    veto = true;
    key(WXK_UP);
    EXPECT_EQ(events.size(), 1u) << "a vetoed step sends no wxEVT_SPIN";
    EXPECT_EQ(spin->GetValue(), 60);
    veto = false;
    events.clear();
    spin->Disable();
    key(WXK_UP);
    EXPECT_TRUE(events.empty()) << "a disabled control does not step";
    frame->Destroy();
    testing_support::PumpEvents();
}

} // namespace
