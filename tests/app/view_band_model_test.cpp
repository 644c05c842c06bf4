// The band dragged over the music: when a press becomes a band, how the band
// keeps to the page while the view scrolls under it, what the release marks
// and where dragging past an edge scrolls.
#include "app/view_band_model.h"

#include <gtest/gtest.h>

#include <optional>

using score::PageRect;

namespace {

using namespace app;

// A letter page at full size (15 twips a pixel) in an 800 by 600 window:
// 767 by 960 pixels of page area, scrolling only down.
ViewGeometry LetterView()
{
    ViewGeometry geometry;
    geometry.SetPage(720, 720, 11520, 14400, 12240, 15840);
    geometry.SetClientSize(800, 600);
    return geometry;
}

TEST(ViewBandTest, APressBecomesABandOnlyPastTheDragThresholdWithTheButtonDown)
{
    struct Case {
        DevicePoint pointer;
        bool buttonDown;
        bool starts;
    } cases[] = {
        {{104, 104}, true, false}, // within 4 pixels on both axes
        {{105, 100}, true, true}, // past it across
        {{100, 95}, true, true}, // past it upwards
        {{140, 140}, false, false}, // the button came up on the way
    };
    for (const Case& c : cases) {
        BandTracker band;
        band.MarkBox(0, {720, 720, 2000, 2000});
        band.Press({100, 100}, {0, 0});
        EXPECT_EQ(band.StartDrag(c.pointer, c.buttonDown, 4, 4), c.starts) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(band.Tracking(), c.starts);
        EXPECT_EQ(band.State(), c.starts ? BandState::kDragging : BandState::kPressed);
        EXPECT_EQ(band.Mark(), c.starts ? BandMark::kNone : BandMark::kSelection) << "a drag drops the old mark";
    }
    BandTracker unpressed;
    EXPECT_FALSE(unpressed.StartDrag({300, 300}, true, 4, 4)) << "no band without a press";
}

TEST(ViewBandTest, TheBandStaysOnThePageAndItsPressStaysPutWhileTheViewScrolls)
{
    struct Step {
        int scrollY;
        DevicePoint pointer;
        DeviceRect band; // at the scroll position it was drawn at
        DeviceRect atScroll0; // the same band seen before any scroll
    } steps[] = {
        {0, {200, 150}, {100, 100, 201, 151}, {100, 100, 201, 151}},
        {0, {40, 60}, {40, 60, 101, 101}, {40, 60, 101, 101}},
        // Beyond the page's extent the band ends at it: 767 wide, 960 high.
        {0, {-50, 2000}, {0, 100, 101, 961}, {0, 100, 101, 961}},
        // The view scrolled 100 down: the press is 100 higher in the window.
        {100, {200, 150}, {100, 0, 201, 151}, {100, 100, 201, 251}},
        {100, {200, -300}, {100, -100, 201, 1}, {100, 0, 201, 101}},
    };
    ViewGeometry geometry = LetterView();
    BandTracker band;
    band.Press({100, 100}, geometry.ScrollPosition());
    ASSERT_TRUE(band.StartDrag({200, 200}, true, 4, 4));
    for (const Step& s : steps) {
        geometry.ScrollTo(0, s.scrollY);
        band.Track(s.pointer, geometry);
        EXPECT_EQ(band.State(), BandState::kDrawn);
        EXPECT_EQ(band.DrawnRect(geometry.ScrollPosition()), s.band) << s.pointer.x << "," << s.pointer.y;
        EXPECT_EQ(band.DrawnRect({0, 0}), s.atScroll0) << s.pointer.x << "," << s.pointer.y;
        EXPECT_EQ(band.Frame(7, geometry), std::optional<DeviceRect>(s.band)) << "a band is framed on any page";
    }
}

TEST(ViewBandTest, OnlyADrawnBandStillHoldingTheMouseBecomesTheMarkedBox)
{
    struct Case {
        const char* what;
        bool drawn;
        bool captured;
        bool marks;
    } cases[] = {
        {"a drawn band let go", true, true, true},
        {"a drawn band whose capture went", true, false, false},
        {"a press without a drag (a click)", false, true, false},
    };
    const ViewGeometry geometry = LetterView();
    for (const Case& c : cases) {
        BandTracker band;
        band.Press({20, 30}, {0, 0});
        if (c.drawn) {
            ASSERT_TRUE(band.StartDrag({120, 90}, true, 4, 4));
            band.Track({119, 89}, geometry);
        }
        EXPECT_EQ(band.Release(3, c.captured, geometry), c.marks) << c.what;
        EXPECT_FALSE(band.Tracking()) << c.what;
        EXPECT_EQ(band.Page(), 3) << c.what;
        EXPECT_EQ(band.State(), c.marks ? BandState::kMarked : BandState::kNone) << c.what;
        if (!c.marks)
            continue;
        // 15 twips a pixel from the page area's corner (720, 720).
        EXPECT_EQ(band.MarkedBox(), (PageRect{720 + 300, 720 + 450, 720 + 1800, 720 + 1350})) << c.what;
        EXPECT_EQ(band.Frame(3, geometry), (DeviceRect{20, 30, 120, 90})) << "framed on its page";
        EXPECT_EQ(band.Frame(4, geometry), std::nullopt) << "and on no other";
        EXPECT_FALSE(band.LoseCapture()) << "a marked box outlives the capture";
    }
}

TEST(ViewBandTest, ALostCaptureTakesAwayADrawnBand)
{
    const ViewGeometry geometry = LetterView();
    BandTracker band;
    band.Press({20, 30}, {0, 0});
    ASSERT_TRUE(band.StartDrag({120, 90}, true, 4, 4));
    band.Track({120, 90}, geometry);
    EXPECT_TRUE(band.LoseCapture());
    EXPECT_EQ(band.State(), BandState::kNone);
    EXPECT_FALSE(band.Tracking());
    EXPECT_FALSE(band.Shown());
    EXPECT_EQ(band.Frame(0, geometry), std::nullopt);
}

TEST(ViewBandTest, DraggingPastAnEdgeScrollsHalfALineTowardsIt)
{
    const ViewGeometry geometry = LetterView();
    const int x = geometry.LineStepX() / 2, y = geometry.LineStepY() / 2;
    ASSERT_GT(x, 0);
    ASSERT_GT(y, 0);
    struct Case {
        DevicePoint pointer;
        DevicePoint scroll;
    } cases[] = {
        {{400, 300}, {0, 0}},
        {{0, 600}, {0, 0}},
        {{800, 0}, {0, 0}}, // the edges themselves are inside
        {{-1, 300}, {-x, 0}},
        {{801, 300}, {x, 0}},
        {{400, -1}, {0, -y}},
        {{400, 601}, {0, y}},
        {{-5, 700}, {-x, y}},
        {{900, -40}, {x, -y}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BandEdgeScroll(c.pointer, 800, 600, geometry), c.scroll) << c.pointer.x << "," << c.pointer.y;
}

} // namespace
