// Placement text, screen fitting and the profile round trip, without a display.
#include "common/window_placement.h"

#include "platform/app_profile.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using common::FitRectToScreen;
using common::FormatWindowPlacement;
using common::ParseWindowPlacement;
using common::ScreenLayout;
using platform::gfx::Rect;

// One 1920x1080 monitor with a 40-pixel panel at the bottom.
ScreenLayout SingleMonitor()
{
    ScreenLayout screen;
    screen.virtualScreen = {0, 0, 1920, 1080};
    screen.fullScreenWidth = 1920;
    screen.fullScreenHeight = 1040;
    // Each monitor has its full rectangle and then its work area; the work area ends at 1040,
    // above the 40-pixel panel.
    screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    return screen;
}

// A second monitor of 1280x1024 to the right, with a panel at its top.
ScreenLayout TwoMonitors()
{
    ScreenLayout screen = SingleMonitor();
    screen.virtualScreen = {0, 0, 3200, 1080};
    // The second monitor spans x 1920..3200, and its work area starts at y 30, below the top
    // panel.
    screen.monitors.push_back({{1920, 0, 3200, 1024}, {1920, 30, 3200, 1024}});
    return screen;
}

TEST(WindowPlacementText, ParsesAsTheCScannerWould)
{
    struct Case {
        const char* text;
        bool parses;
        Rect rect;
        std::optional<int> maximized;
    };
    // The text reads as four comma-joined integers with an optional fifth after blanks; blanks may
    // come before a number, the comma must follow a number at once, trailing text is ignored, and
    // a value beyond int fails.
    const Case cases[] = {
        {"10,20,300,400", true, {10, 20, 300, 400}, std::nullopt},
        {"10,20,300,400 1", true, {10, 20, 300, 400}, 1},
        {"10,20,300,400 0", true, {10, 20, 300, 400}, 0},
        {"-1200,-5,-100,+700", true, {-1200, -5, -100, 700}, std::nullopt},
        {" 1, 2, 3, 4   7", true, {1, 2, 3, 4}, 7},   // blanks before numbers
        {"1,2,3,4x", true, {1, 2, 3, 4}, std::nullopt}, // trailing text ignored
        {"1,2,3,45", true, {1, 2, 3, 45}, std::nullopt},
        {"1,2,3", false, {}, std::nullopt},
        {"1 ,2,3,4", false, {}, std::nullopt},         // the comma must follow at once
        {"1;2;3;4", false, {}, std::nullopt},
        {"", false, {}, std::nullopt},
        {"a,b,c,d", false, {}, std::nullopt},
        {"1,2,3,99999999999", false, {}, std::nullopt}, // beyond int
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = ParseWindowPlacement(c.text);
        ASSERT_EQ(parsed.has_value(), c.parses);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->rect, c.rect);
        EXPECT_EQ(parsed->maximized, c.maximized);
    }
}

TEST(WindowPlacementText, FormatsFourOrFiveNumbers)
{
    // A true or false flag is written as a fifth number, 1 or 0; with no flag only four numbers
    // are written.
    EXPECT_EQ(FormatWindowPlacement({10, -20, 300, 400}, std::nullopt), "10,-20,300,400");
    EXPECT_EQ(FormatWindowPlacement({10, -20, 300, 400}, true), "10,-20,300,400 1");
    EXPECT_EQ(FormatWindowPlacement({10, -20, 300, 400}, false), "10,-20,300,400 0");
    // Even the int extremes survive a format and parse round trip.
    auto back = ParseWindowPlacement(FormatWindowPlacement({INT_MIN, 0, INT_MAX, 1}, true));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rect, (Rect{INT_MIN, 0, INT_MAX, 1}));
}

TEST(FitRectToScreen, MovesRectanglesOntoTheScreenKeepingTheirSize)
{
    struct Case {
        const char* what;
        Rect in;
        bool useWorkArea;
        Rect out;
        bool fits;
    };
    // A rectangle is shifted, keeping its size, back inside the bounds: 1800..2000 wide 200 ends
    // at 1920, so 1720..1920; with the work area the bottom stops at 1040, so the top becomes 840.
    const Case cases[] = {
        {"inside stays", {100, 100, 500, 400}, false, {100, 100, 500, 400}, true},
        {"past the right edge", {1800, 100, 2000, 300}, false, {1720, 100, 1920, 300}, true},
        {"below the virtual screen", {100, 1000, 300, 1200}, false, {100, 880, 300, 1080}, true},
        {"below the work area", {100, 1000, 300, 1200}, true, {100, 840, 300, 1040}, true},
        {"above and left", {-50, -60, 150, 140}, false, {0, 0, 200, 200}, true},
        {"reversed edges are normalised", {500, 400, 100, 100}, false, {100, 100, 500, 400}, true},
        {"too large keeps the top-left", {-100, -100, 2900, 1900}, true, {0, 0, 3000, 2000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rect rect = c.in;
        EXPECT_EQ(FitRectToScreen(rect, c.useWorkArea, SingleMonitor()), c.fits);
        EXPECT_EQ(rect, c.out);
    }
}

TEST(FitRectToScreen, RectangleOfADetachedMonitorGoesToTheNearestWorkArea)
{
    // Left where a third monitor used to be, right of the second one: the
    // second one's work area takes it, whatever the flag says.
    Rect rect = {3400, 10, 3800, 310};
    EXPECT_TRUE(FitRectToScreen(rect, false, TwoMonitors()));
    // The 400-pixel width is set against the second monitor's right edge, 3200 - 400 = 2800, and
    // the top is pulled down to its work-area top, 30.
    EXPECT_EQ(rect, (Rect{2800, 30, 3200, 330}));

    // Far below the first monitor.
    rect = {100, 5000, 500, 5300};
    EXPECT_TRUE(FitRectToScreen(rect, false, TwoMonitors()));
    // A 300-pixel height against the first work area's bottom, 1040, gives a top of 740.
    EXPECT_EQ(rect, (Rect{100, 740, 500, 1040}));
}

TEST(FitRectToScreen, OnTheSecondMonitorTheVirtualScreenBounds)
{
    Rect rect = {2000, 1000, 2400, 1200};   // mostly on the second monitor
    EXPECT_TRUE(FitRectToScreen(rect, false, TwoMonitors()));
    // Without the flag, the virtual screen's bottom (1080) bounds the rectangle, giving 880; with
    // the flag, the second monitor's work area bottom, 1024, gives 824.
    EXPECT_EQ(rect, (Rect{2000, 880, 2400, 1080}));
    rect = {2000, 1000, 2400, 1200};
    EXPECT_TRUE(FitRectToScreen(rect, true, TwoMonitors()));
    EXPECT_EQ(rect, (Rect{2000, 824, 2400, 1024}));
}

TEST(FitRectToScreen, WithoutMonitorsTheFullScreenSizeBounds)
{
    ScreenLayout screen;
    screen.fullScreenWidth = 800;
    screen.fullScreenHeight = 600;
    Rect rect = {700, 500, 900, 700};
    EXPECT_TRUE(FitRectToScreen(rect, true, screen));
    // With no monitors, the rectangle fits into 0..800 by 0..600, so the 200x200 rectangle moves
    // to 600, 400.
    EXPECT_EQ(rect, (Rect{600, 400, 800, 600}));
}

TEST(FitRectToScreen, ExtremeStoredEdgesDoNotOverflow)
{
    Rect rect = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    // The span from INT_MIN to INT_MAX cannot fit; the call returns false and puts the top-left at
    // the origin without overflowing.
    EXPECT_FALSE(FitRectToScreen(rect, false, SingleMonitor()));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_GT(rect.Width(), 1920);
}

class WindowPlacementProfile : public ::testing::Test {
protected:
    testing_support::TempEnvironment environment_;
    platform::AppProfile profile_;
    static constexpr const char* kSection = "1.19.0";
};

TEST_F(WindowPlacementProfile, RoundTripsWithAndWithoutTheMaximizedFlag)
{
    ASSERT_TRUE(common::SaveWindowPlacement(profile_, kSection, "Window", {40, 50, 840, 650}, true));
    // Saving with a flag writes the five-number form.
    EXPECT_EQ(profile_.GetProfileString(kSection, "Window"), "40,50,840,650 1");

    Rect rect;
    bool maximized = false;
    ASSERT_TRUE(common::ReadWindowPlacement(profile_, kSection, "Window", &rect, &maximized, SingleMonitor()));
    EXPECT_EQ(rect, (Rect{40, 50, 840, 650}));
    EXPECT_TRUE(maximized);

    // Four numbers: the flag stays as the caller set it.
    ASSERT_TRUE(common::SaveWindowPlacement(profile_, kSection, "GoTo", {10, 10, 210, 110}, std::nullopt));
    maximized = true;
    ASSERT_TRUE(common::ReadWindowPlacement(profile_, kSection, "GoTo", &rect, &maximized, SingleMonitor()));
    EXPECT_EQ(rect, (Rect{10, 10, 210, 110}));
    EXPECT_TRUE(maximized);
    maximized = false;
    ASSERT_TRUE(common::ReadWindowPlacement(profile_, kSection, "GoTo", &rect, &maximized, SingleMonitor()));
    EXPECT_FALSE(maximized);
}

TEST_F(WindowPlacementProfile, StoredRectangleIsFittedOntoTheScreen)
{
    profile_.WriteProfileString(kSection, "Window", "1800,1000,2200,1300 0");
    Rect rect;
    ASSERT_TRUE(common::ReadWindowPlacement(profile_, kSection, "Window", &rect, nullptr, SingleMonitor()));
    // The 400x300 rectangle is fitted against the virtual screen, not the work area: its bottom
    // lands on 1080, so the top is 780 and the left 1520.
    EXPECT_EQ(rect, (Rect{1520, 780, 1920, 1080}));
}

TEST_F(WindowPlacementProfile, MissingOrUnreadableEntriesLeaveTheCallersValues)
{
    profile_.WriteProfileString(kSection, "Broken", "left,top");
    profile_.WriteProfileString(kSection, "Empty", "");
    // An integer stored under the name does not read as placement text and counts as missing.
    profile_.WriteProfileInt(kSection, "Number", 5);   // another type reads as missing
    for (const char* name : {"Missing", "Broken", "Empty", "Number"}) {
        SCOPED_TRACE(name);
        Rect rect = {1, 2, 3, 4};
        bool maximized = true;
        // Every failing read returns false and leaves the caller's rectangle and flag unchanged.
        EXPECT_FALSE(common::ReadWindowPlacement(profile_, kSection, name, &rect, &maximized, SingleMonitor()));
        EXPECT_EQ(rect, (Rect{1, 2, 3, 4}));
        EXPECT_TRUE(maximized);
    }
    // Null output pointers are accepted on a failing read.
    EXPECT_FALSE(common::ReadWindowPlacement(profile_, kSection, "Broken", nullptr, nullptr, SingleMonitor()));
}

} // namespace
