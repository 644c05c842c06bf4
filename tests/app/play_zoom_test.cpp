// The zoom the view plays at and the zoom it returns to when playback ends.
#include "app/play_zoom.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace app;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(PlayZoomTest, ThePlayFactorFollowsTheRatioWithinTheBoundAndTheLimits)
{
    const double off = PlayZoomLowerBound(false);
    const double on = PlayZoomLowerBound(true);
    EXPECT_EQ(off, 1.0);
    EXPECT_EQ(on, 0.0);
    struct Case {
        const char* what;
        double factor;
        double ratio;
        double bound;
        double expected;
    } cases[] = {
        {"option off: a ratio below 1 never enlarges", 14.4, 0.6, off, 14.4},
        {"option off: the page may get smaller", 14.4, 1.5, off, 21.6},
        {"option on: the page is enlarged", 14.4, 0.5, on, 7.2},
        {"option on: the page may get smaller too", 7.2, 2.0, on, 14.4},
        {"ratio 1 changes nothing", 14.4, 1.0, on, 14.4},
        {"a ratio a rounding away from 1 changes nothing", 28.8, 1.0 + 1e-12, on, 28.8},
        {"ratio 1 leaves a factor beyond the limits alone", 2.0, 1.0, on, 2.0},
        {"a zero ratio is ignored", 14.4, 0.0, on, 14.4},
        {"a negative ratio is ignored", 14.4, -0.5, on, 14.4},
        {"NaN is ignored", 14.4, kNaN, on, 14.4},
        {"infinity is ignored", 14.4, kInfinity, on, 14.4},
        {"never larger than four times full size", 14.4, 0.1, on, kSmallestPlayFactor},
        {"never smaller than quarter size", 14.4, 10.0, off, kLargestPlayFactor},
        {"already beyond four times: not enlarged further", 2.0, 0.5, on, 2.0},
        {"already beyond four times: may get smaller", 2.0, 1.2, on, 2.4},
        {"already below quarter size: not made smaller", 80.0, 1.5, off, 80.0},
        {"a bound above 1 is honoured", 14.4, 1.1, 1.25, 18.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PlayFactor(c.factor, c.ratio, c.bound), c.expected, 1e-9) << c.what;
}

TEST(PlayZoomTest, PlaybackReturnsToTheUsersZoomOnce)
{
    PlayZoom zoom;
    EXPECT_FALSE(zoom.End().has_value()) << "nothing played";

    const ViewZoom user{7.2, kFitWidth, 0};
    zoom.Save(user);
    EXPECT_TRUE(zoom.Active());
    EXPECT_NEAR(zoom.Apply(2.0, PlayZoomLowerBound(false)), 14.4, 1e-9);
    EXPECT_EQ(zoom.Saved(), user) << "applying the ratio keeps what to return to";
    std::optional<ViewZoom> back = zoom.End();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, user);
    EXPECT_FALSE(zoom.Active());
    EXPECT_FALSE(zoom.End().has_value()) << "a second end (a late stop) changes nothing";

    // A new document replaces the score that played: nothing to return to.
    zoom.Save(user);
    zoom.Forget();
    EXPECT_FALSE(zoom.End().has_value());
}

// A zoom chosen while playing does not change the playing zoom (its pages
// and scrolls are made for it): it becomes the zoom playback returns to.
TEST(PlayZoomTest, AZoomChosenWhilePlayingIsTheOneToReturnTo)
{
    struct Case {
        const char* what;
        ViewZoom user;
        int request; // 1 zoom level, 2 fit toggle, 3 view mode
        int value;
        ViewZoom expected;
    } cases[] = {
        {"a zoom level", {14.4, kFitNone, 620}, 1, 621, {7.2, kFitNone, 621}},
        {"a zoom level ends a fit mode", {9.0, kFitWidth, 0}, 1, 624, {28.8, kFitNone, 624}},
        {"fit width turned on", {14.4, kFitNone, 620}, 2, kFitWidth, {14.4, kFitWidth, 0}},
        {"fit width turned off returns to full size", {9.0, kFitWidth, 0}, 2, kFitWidth, {14.4, kFitNone, 620}},
        {"fit into window over fit width", {9.0, kFitWidth, 0}, 2, kFitIntoWindow, {9.0, kFitIntoWindow, 0}},
        {"the options' full size", {9.0, kFitIntoWindow, 0}, 3, kFitNone, {14.4, kFitNone, 620}},
        {"the options' fit mode already on", {9.0, kFitIntoWindow, 0}, 3, kFitIntoWindow, {9.0, kFitIntoWindow, 0}},
        {"the options' fit width", {28.8, kFitNone, 624}, 3, kFitWidth, {28.8, kFitWidth, 0}},
    };
    for (const Case& c : cases) {
        PlayZoom zoom;
        zoom.Save(c.user);
        const bool taken = c.request == 1   ? zoom.RequestZoomLevel(c.value)
                           : c.request == 2 ? zoom.RequestFitToggle(c.value)
                                            : zoom.RequestViewMode(c.value);
        EXPECT_TRUE(taken) << c.what;
        EXPECT_EQ(zoom.End(), std::optional<ViewZoom>(c.expected)) << c.what;
    }

    // Not playing, the view zooms itself; requests that are no zoom are refused.
    PlayZoom idle;
    EXPECT_FALSE(idle.RequestZoomLevel(621));
    EXPECT_FALSE(idle.RequestFitToggle(kFitWidth));
    EXPECT_FALSE(idle.RequestViewMode(kFitNone));
    idle.Save({});
    EXPECT_FALSE(idle.RequestZoomLevel(32815));
    EXPECT_FALSE(idle.RequestFitToggle(kFitNone));
    EXPECT_EQ(idle.End(), std::optional<ViewZoom>(ViewZoom{}));
}

} // namespace
