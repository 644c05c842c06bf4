// A window's placement round-trips through the options profile.
#include "common/ui/window_placement_ui.h"

#include "platform/app_profile.h"
#include "support/gui_test.h"
#include "support/temp_environment.h"

#include <wx/display.h>
#include <wx/frame.h>

namespace {

using testing_support::GuiTest;
using testing_support::PumpUntil;

// The profile section the placements are written to and read from.
constexpr const char* kSection = "1.19.0";

// environment_ is constructed before profile_ because members are initialised in declaration
// order.
class WindowPlacementOnScreen : public GuiTest {
protected:
    testing_support::TempEnvironment environment_;
    platform::AppProfile profile_;
};

TEST_F(WindowPlacementOnScreen, ScreenLayoutIsTheDisplay)
{
    common::ScreenLayout screen = common::CurrentScreenLayout();
    // There is one monitor entry per wx display, while the virtual screen's size is compared with
    // display 0 only.
    ASSERT_EQ(screen.monitors.size(), wxDisplay::GetCount());
    wxRect display = wxDisplay(0u).GetGeometry();
    EXPECT_EQ(screen.virtualScreen.Width(), display.width);
    EXPECT_EQ(screen.virtualScreen.Height(), display.height);
    EXPECT_GT(screen.fullScreenWidth, 0);
}

TEST_F(WindowPlacementOnScreen, SavedPlacementRestoresTheWindow)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "placed", wxPoint(120, 90), wxSize(400, 300));
    ASSERT_TRUE(testing_support::ShowAndWait(*frame));
    // Waits until the window system has settled on the requested rectangle before anything is
    // saved.
    ASSERT_TRUE(PumpUntil([&] { return frame->GetRect() == wxRect(120, 90, 400, 300); }));

    common::SaveWindowPlacement(profile_, kSection, "Window", frame, true);
    // The rectangle is stored as left,top,right,bottom, so 120+400 gives 520 and 90+300 gives 390;
    // passing true adds the trailing field, here 0.
    EXPECT_EQ(profile_.GetProfileString(kSection, "Window"), "120,90,520,390 0");
    common::SaveWindowPlacement(profile_, kSection, "Dialog", frame, false);
    EXPECT_EQ(profile_.GetProfileString(kSection, "Dialog"), "120,90,520,390");

    auto* again = new wxFrame(nullptr, wxID_ANY, "again", wxPoint(0, 0), wxSize(200, 100));
    // Restoring onto a frame of a different size must move and resize it to the saved rectangle,
    // and a restored window must not come back maximized.
    ASSERT_TRUE(common::RestoreWindowPlacement(profile_, kSection, "Window", again, true));
    ASSERT_TRUE(testing_support::ShowAndWait(*again));
    EXPECT_TRUE(PumpUntil([&] { return again->GetRect() == wxRect(120, 90, 400, 300); }));
    EXPECT_FALSE(again->IsMaximized());
}

TEST_F(WindowPlacementOnScreen, PlacementOffTheScreenComesBackOntoIt)
{
    // The stored rectangle lies far beyond display 0.
    profile_.WriteProfileString(kSection, "Window", "5000,4000,5400,4300");
    platform::gfx::Rect rect;
    // Reading keeps the 400x300 size but shifts the rectangle so its right and bottom edges sit on
    // display 0's client-area edge; the +1 is there because wxRect's GetRight is inclusive while
    // the stored right edge is exclusive.
    ASSERT_TRUE(common::ReadWindowPlacement(profile_, kSection, "Window", &rect));
    wxRect display = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(rect.Width(), 400);
    EXPECT_EQ(rect.Height(), 300);
    EXPECT_EQ(rect.right, display.GetRight() + 1);
    EXPECT_EQ(rect.bottom, display.GetBottom() + 1);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "untouched", wxPoint(10, 10), wxSize(200, 100));
    // A missing key returns false and leaves the frame's size as it was.
    EXPECT_FALSE(common::RestoreWindowPlacement(profile_, kSection, "Missing", frame, true));
    EXPECT_EQ(frame->GetSize(), wxSize(200, 100));
}

} // namespace
