// Progress bar fill, repaint strips and the status bar's bar decisions.
#include "common/progress_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace common;

// The edge is left + width * percent / 100, held within [left, left + width]: 10 + 200 * 25 / 100
// = 60, while 150 caps at 210 and -1 stays at 10.
TEST(ProgressGeometry, FillEdgeStaysWithinTheBar)
{
    EXPECT_EQ(ProgressFillEdge(10, 200, 0), 10);
    EXPECT_EQ(ProgressFillEdge(10, 200, 25), 60);
    EXPECT_EQ(ProgressFillEdge(10, 200, 100), 210);
    EXPECT_EQ(ProgressFillEdge(10, 200, 150), 210);
    EXPECT_EQ(ProgressFillEdge(10, 200, -1), 10);
    // Width and percentage at INT_MAX must still give the right edge and not overflow.
    EXPECT_EQ(ProgressFillEdge(0, INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(ProgressFillEdge(0, 333, 50), 166);   // truncated
}

TEST(ProgressGeometry, GrowingRepaintsOnlyTheNewStrip)
{
    // Going from 20% to 30% of 200 pixels repaints only the strip from 40 to 60.
    ProgressRepaint grow = ProgressRepaintFor(20, 30, 200);
    EXPECT_FALSE(grow.whole);
    EXPECT_EQ(grow.from, 40);
    EXPECT_EQ(grow.to, 60);

    // Shrinking, or growing from zero or a negative value, repaints the whole bar.
    EXPECT_TRUE(ProgressRepaintFor(30, 20, 200).whole);   // shrinking
    EXPECT_TRUE(ProgressRepaintFor(0, 30, 200).whole);    // nothing filled yet
    EXPECT_TRUE(ProgressRepaintFor(-1, 30, 200).whole);
}

TEST(ProgressGeometry, StatusBarShowsTheBarFromTheFirstPercentageUntilANegativeOne)
{
    struct Step {
        int percentage;
        bool windowExists;
        ProgressWindowAction action;
        int current;
    };
    // One run of a caller: start, progress, end twice, start again.
    const Step steps[] = {
        {-1, false, ProgressWindowAction::Keep, -1},
        {0, false, ProgressWindowAction::Create, 0},
        {40, true, ProgressWindowAction::Keep, 40},
        {40, true, ProgressWindowAction::Keep, 40},
        {100, true, ProgressWindowAction::Keep, 100},
        {-1, true, ProgressWindowAction::Destroy, -1},
        {-5, false, ProgressWindowAction::Keep, -5},    // a second negative changes nothing else
        {10, false, ProgressWindowAction::Create, 10},
    };
    // Each decision's `current` is fed into the next call, as a caller keeping it between updates
    // would.
    int current = -1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.percentage);
        // With no window, the first non-negative percentage creates one; a negative one with a
        // window destroys it; anything else keeps it, and `current` always takes the new
        // percentage.
        ProgressDecision decision = DecideProgressWindow(current, step.percentage, step.windowExists);
        EXPECT_EQ(decision.action, step.action);
        EXPECT_EQ(decision.current, step.current);
        current = decision.current;
    }
    // A bar whose window failed or went away is made again.
    EXPECT_EQ(DecideProgressWindow(40, 50, false).action, ProgressWindowAction::Create);
}

TEST(ProgressGeometry, BarLiesInsideTheFirstPane)
{
    // Without the flag the bar is inset by one pixel on each side of the pane; with it, the right
    // edge reaches 316, past the pane's 300.
    EXPECT_EQ(ProgressBarRect({0, 2, 300, 22}, false, 15, 1, 0), (platform::gfx::Rect{1, 3, 299, 21}));
    EXPECT_EQ(ProgressBarRect({0, 2, 300, 22}, true, 15, 1, 2), (platform::gfx::Rect{1, 3, 316, 21}));
}

} // namespace
