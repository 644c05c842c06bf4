// The zoom the view plays at and the zoom it ends at when playback ends.
#include "app/play_zoom.h"

#include <cmath>
#include <limits>
#include <vector>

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

// Playback ends at the playing factor with no fit mode, the zoom level
// marked only when the factor is one; it ends once.
TEST(PlayZoomTest, PlaybackEndsAtThePlayingZoomOnce)
{
    PlayZoom zoom;
    EXPECT_FALSE(zoom.End(14.4).has_value()) << "nothing played";

    zoom.Start(7.2);
    EXPECT_TRUE(zoom.Active());
    EXPECT_NEAR(zoom.Apply(2.0, PlayZoomLowerBound(false)), 14.4, 1e-9) << "the ratio is of the starting factor";
    EXPECT_NEAR(zoom.Apply(2.0, PlayZoomLowerBound(false)), 14.4, 1e-9) << "a second fit starts from it too";
    EXPECT_EQ(zoom.Target(14.4), (ViewZoom{14.4, kFitNone, 620}));
    EXPECT_EQ(zoom.End(14.4), std::optional<ViewZoom>(ViewZoom{14.4, kFitNone, 620})) << "a zoom level stays marked";
    EXPECT_FALSE(zoom.Active());
    EXPECT_FALSE(zoom.End(14.4).has_value()) << "a second end (a late stop) changes nothing";

    // Between the zoom levels none is marked.
    zoom.Start(14.4);
    EXPECT_EQ(zoom.End(9.5), std::optional<ViewZoom>(ViewZoom{9.5, kFitNone, 0}));

    // A new document replaces the score that played: its reset sets the zoom.
    zoom.Start(14.4);
    zoom.RequestZoomLevel(621);
    zoom.Forget();
    EXPECT_FALSE(zoom.End(9.5).has_value());

    // A request from an earlier playback does not carry over.
    zoom.Start(14.4);
    EXPECT_EQ(zoom.End(9.5), std::optional<ViewZoom>(ViewZoom{9.5, kFitNone, 0}));
}

// A zoom chosen while playing does not change the playing zoom (its pages
// and scrolls are made for it): it applies when playback ends. A fit command
// toggles against the fit mode playback would end at.
TEST(PlayZoomTest, AZoomChosenWhilePlayingAppliesWhenPlaybackEnds)
{
    constexpr double kPlaying = 9.0;
    struct Request {
        int kind; // 1 zoom level, 2 fit toggle, 3 view mode
        int value;
    };
    struct Case {
        const char* what;
        std::vector<Request> requests;
        ViewZoom expected;
    } cases[] = {
        {"a zoom level", {{1, 621}}, {7.2, kFitNone, 621}},
        {"the last zoom level wins", {{1, 621}, {1, 624}}, {28.8, kFitNone, 624}},
        {"fit width turned on", {{2, kFitWidth}}, {0, kFitWidth, 0}},
        {"fit width turned on and off returns to full size", {{2, kFitWidth}, {2, kFitWidth}}, {14.4, kFitNone, 620}},
        {"fit into window over fit width", {{2, kFitWidth}, {2, kFitIntoWindow}}, {0, kFitIntoWindow, 0}},
        {"a zoom level ends a chosen fit mode", {{2, kFitWidth}, {1, 624}}, {28.8, kFitNone, 624}},
        {"the options' full size", {{3, kFitNone}}, {14.4, kFitNone, 620}},
        {"the options' fit width", {{3, kFitWidth}}, {0, kFitWidth, 0}},
        {"the options' fit mode already chosen", {{2, kFitIntoWindow}, {3, kFitIntoWindow}}, {0, kFitIntoWindow, 0}},
    };
    for (const Case& c : cases) {
        PlayZoom zoom;
        zoom.Start(14.4);
        for (const Request& r : c.requests) {
            const bool taken = r.kind == 1   ? zoom.RequestZoomLevel(r.value)
                               : r.kind == 2 ? zoom.RequestFitToggle(r.value)
                                             : zoom.RequestViewMode(r.value);
            EXPECT_TRUE(taken) << c.what;
        }
        EXPECT_EQ(zoom.Target(kPlaying), c.expected) << c.what;
        EXPECT_EQ(zoom.End(kPlaying), std::optional<ViewZoom>(c.expected)) << c.what;
    }

    // Not playing, the view zooms itself; requests that are no zoom are refused.
    PlayZoom idle;
    EXPECT_FALSE(idle.RequestZoomLevel(621));
    EXPECT_FALSE(idle.RequestFitToggle(kFitWidth));
    EXPECT_FALSE(idle.RequestViewMode(kFitNone));
    idle.Start(14.4);
    EXPECT_FALSE(idle.RequestZoomLevel(32815));
    EXPECT_FALSE(idle.RequestFitToggle(kFitNone));
    EXPECT_EQ(idle.End(14.4), std::optional<ViewZoom>(ViewZoom{14.4, kFitNone, 620}));
}

} // namespace
