// The score view's geometry: zoom factors and their limit, fit modes, zoom
// to a rectangle and the page keys of each page-key option.
#include "app/view_geometry.h"

#include <gtest/gtest.h>

using score::PageRect;

namespace {

using namespace app;

// A letter page: 8.5 by 11 inches; its area 1/2 inch in from each side.
ViewGeometry LetterView(int clientWidth = 800, int clientHeight = 600)
{
    // Each call returns a new geometry at full size and scroll 0, so no case inherits another
    // case's zoom or scroll.
    ViewGeometry geometry;
    geometry.SetPage(720, 720, 11520, 14400, 12240, 15840);
    geometry.SetClientSize(clientWidth, clientHeight);
    return geometry;
}

TEST(ViewGeometryTest, ZoomLevelsGiveTheirFactors)
{
    struct Case {
        int command;
        double factor;
    } cases[] = {{620, 14.4}, {621, 7.2}, {622, 4.8}, {623, 3.6}, {624, 28.8}, {625, 43.2}, {626, 57.6}};
    for (const Case& c : cases) {
        ViewGeometry geometry = LetterView();
        // SetZoom keeps the page point at the scroll corner as its anchor. Starting from full
        // size, the factor comes out as 14.4 times the ratio, so 624 gives 28.8.
        geometry.SetZoom(geometry.GetPagePointOfScroll(), ZoomLevelRatio(c.command));
        EXPECT_NEAR(geometry.Factor(), c.factor, 1e-9) << c.command;
        // ZoomCommandForFactor maps each factor back to the command it came from, so every row of
        // the table round-trips.
        EXPECT_EQ(ZoomCommandForFactor(geometry.Factor()), c.command);
    }
    // A command past the last zoom level has a ratio of 0 rather than a factor.
    EXPECT_EQ(ZoomLevelRatio(627), 0);
}

TEST(ViewGeometryTest, FullSizeShowsOneInchOfPageAsOneInchOfScreen)
{
    ViewGeometry geometry = LetterView();
    // 8 inches of area: 800 hundredths, one less for the last column.
    EXPECT_EQ(geometry.ScrollWidth(), 799);
    EXPECT_EQ(geometry.ScrollHeight(), 1000);
    EXPECT_EQ(geometry.VirtualHeight(), 960);
    // At 15 twips a pixel, 1440 twips (one inch) past the area corner (720, 720) lands 96 pixels
    // from the window's corner. So at scroll 0 the area's corner is the device origin, and
    // DeviceToPage undoes the mapping exactly.
    EXPECT_EQ(geometry.PageToDevice({720 + 1440, 720 + 1440}), (DevicePoint{96, 96}));
    EXPECT_EQ(geometry.DeviceToPage({96, 96}), (PagePoint{720 + 1440, 720 + 1440}));
}

TEST(ViewGeometryTest, TheFactorKeepsTheScrollExtentBelowTheLimit)
{
    ViewGeometry geometry = LetterView();
    // A ratio of 0.0001 asks for a factor so small that the page would span millions of pixels.
    // The factor is held where 15840 twips of page height over it stays within kMaxScrollExtent.
    geometry.SetZoom({720, 720}, 0.0001);
    EXPECT_LT(15840 / geometry.Factor(), kMaxScrollExtent + 1e-6);
    EXPECT_LT(geometry.ScrollHeight(), kMaxScrollExtent);
}

TEST(ViewGeometryTest, ZoomingOutResetsAnAxisThatNowFits)
{
    ViewGeometry geometry = LetterView(800, 600);
    // Ratio 0.5 gives a factor of 7.2, twice full size. The area is then larger than the window on
    // both axes, so the scroll to (300, 500) can be made.
    geometry.SetZoom({720, 720}, 0.5);
    geometry.ScrollTo(300, 500);
    // The corner's page point becomes the anchor for the next zoom. Once both axes fit, the scroll
    // goes to 0 whatever that anchor was.
    const PagePoint corner = geometry.GetPagePointOfScroll();
    geometry.SetZoom(corner, 2.0);
    // At half size the page is 400 x 480 pixels: both axes fit the window.
    EXPECT_EQ(geometry.ScrollPosition(), (DevicePoint{0, 0}));
}

TEST(ViewGeometryTest, FitWidthKeepsTheVerticalPosition)
{
    ViewGeometry geometry = LetterView(600, 400);
    geometry.ScrollTo(0, 300);
    const int pageY = geometry.GetPagePointOfScroll().y;
    // Fit width picks the factor that makes the area about as wide as the window's 600 pixels. It
    // keeps the page y at the window's top within two pixels' worth of twips (Factor() × 2).
    geometry.SetFitMode(kFitWidth);
    EXPECT_EQ(geometry.FitMode(), kFitWidth);
    EXPECT_NEAR(geometry.VirtualWidth(), 600, 2);
    EXPECT_NEAR(geometry.GetPagePointOfScroll().y, pageY, geometry.Factor() * 2);
}

TEST(ViewGeometryTest, FitIntoWindowShowsTheWholeArea)
{
    ViewGeometry geometry = LetterView(600, 400);
    // Both dimensions end within one pixel of the 600 by 400 window. With nothing left to scroll,
    // the position is the origin.
    geometry.SetFitMode(kFitIntoWindow);
    EXPECT_LE(geometry.VirtualHeight(), 401);
    EXPECT_LE(geometry.VirtualWidth(), 601);
    EXPECT_EQ(geometry.ScrollPosition(), (DevicePoint{0, 0}));
}

TEST(ViewGeometryTest, ZoomToRectShowsTheRectangleCentred)
{
    ViewGeometry geometry = LetterView(800, 600);
    const PageRect box{2000, 3000, 4000, 4000}; // 2000 x 1000 twips
    // The box is 2000 by 1000 twips. The window's 800 by 600 pixels would need 2000/800 = 2.5
    // twips a pixel across but only 1000/600 ≈ 1.67 down, so the width decides. The factor is 14.4
    // × 2000 / (800 × 15) = 2.4.
    geometry.ZoomToRect(box);
    // The width decides: 2000 twips over 800 pixels.
    EXPECT_NEAR(geometry.Factor(), 2000.0 / (800 * 15) * 14.4, 1e-6);
    const PagePoint corner = geometry.GetPagePointOfScroll();
    const PagePoint size = geometry.ClientSizeInPage();
    // The box's left edge (2000) becomes the window's left edge and its vertical middle (3500) the
    // window's middle, each within 20 twips.
    EXPECT_NEAR(corner.x, 2000, 20);
    EXPECT_NEAR(corner.y + size.y / 2, 3500, 20);
}

TEST(ViewGeometryTest, ZoomToRectStaysInsideThePageArea)
{
    ViewGeometry geometry = LetterView(800, 600);
    // This box lies near the area's bottom right corner, so centring it would show space beyond
    // the area. The view is held so the window's far edges stay within the area's right (720 +
    // 11520) and bottom (720 + 14400) edges, give or take 20 twips.
    geometry.ZoomToRect({11000, 14500, 12000, 15000});
    const PagePoint corner = geometry.GetPagePointOfScroll();
    const PagePoint size = geometry.ClientSizeInPage();
    EXPECT_LE(corner.x + size.x, 720 + 11520 + 20);
    EXPECT_LE(corner.y + size.y, 720 + 14400 + 20);
}

TEST(ViewGeometryTest, PageKeysFollowThePageKeyOption)
{
    struct Case {
        const char* name;
        PageKey key;
        int option;
        int scrollY;     // before
        int page;        // expected page (from page 1 of 3)
        int scrollAfter; // expected vertical position, -1: the bottom
    } cases[] = {
        {"page down mid-page scrolls", PageKey::kPageDown, 0, 0, 1, 96},
        {"page down at the bottom turns", PageKey::kPageDown, 0, -1, 2, -1},
        {"page down at the bottom, option 1, stays", PageKey::kPageDown, 1, -1, 1, -1},
        {"page down, option 2, turns", PageKey::kPageDown, 2, 0, 2, 0},
        {"page up at the top turns back", PageKey::kPageUp, 0, 0, 0, 0},
        {"page up at the top, option 1, stays", PageKey::kPageUp, 1, 0, 1, 0},
        {"page up mid-page scrolls", PageKey::kPageUp, 0, 200, 1, 104},
        {"end, option 2, last page", PageKey::kEnd, 2, 0, 2, 0},
        {"home, option 2, first page", PageKey::kHome, 2, 0, 0, 0},
        {"home scrolls to the top", PageKey::kHome, 0, 200, 1, 0},
    };
    for (const Case& c : cases) {
        ViewGeometry geometry = LetterView(800, 600);
        // A scrollY of -1 is read as MaxScrollY, here and again in the expectation, so the table
        // needs no pixel value for the bottom.
        geometry.ScrollTo(0, c.scrollY < 0 ? geometry.MaxScrollY() : c.scrollY);
        // The view starts on page 1 of 3. ApplyPageKey may scroll the geometry in place, and it
        // returns the page to show. Page down from 0 lands at 96 and page up from 200 lands at
        // 104: the same 96-pixel step either way.
        PageKeyResult result = ApplyPageKey(c.key, c.option, false, geometry, 1, 3);
        EXPECT_EQ(result.page, c.page) << c.name;
        EXPECT_EQ(geometry.ScrollPosition().y, c.scrollAfter < 0 ? geometry.MaxScrollY() : c.scrollAfter) << c.name;
    }
    ViewGeometry geometry = LetterView();
    // From page 1 at the top, page up with option 0 turns back and also sets scrollToBottom.
    EXPECT_TRUE(ApplyPageKey(PageKey::kPageUp, 0, false, geometry, 1, 3).scrollToBottom);
    // With the third argument true, option 2 turns from page 0 to page 2, the last of three.
    EXPECT_EQ(ApplyPageKey(PageKey::kPageDown, 2, true, geometry, 0, 3).page, 2);
}

TEST(ViewGeometryTest, PageIndexesAreClamped)
{
    // ClampPage keeps a page within 0 to count − 1. With no pages it gives 0, not −1.
    EXPECT_EQ(ClampPage(-4, 3), 0);
    EXPECT_EQ(ClampPage(1, 3), 1);
    EXPECT_EQ(ClampPage(99, 3), 2);
    EXPECT_EQ(ClampPage(5, 0), 0);
}

} // namespace
