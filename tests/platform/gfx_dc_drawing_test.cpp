// The device context's mapping, shapes, paths, clipping, raster operations
// and bitmaps, checked pixel by pixel on small images.
#include "platform/gfx/dc.h"

#include <gtest/gtest.h>

namespace {

namespace gfx = platform::gfx;
using gfx::ColorRef;
using gfx::kBlack;
using gfx::kWhite;

// Pairs an image surface with a device context that draws onto it at the given resolution. surface
// is declared before dc, so dc is destroyed first.
struct Canvas {
    explicit Canvas(int width = 100, int height = 100, int dpi = 96)
        : surface(gfx::Surface::CreateImage(width, height))
    {
        gfx::DeviceInfo info;
        info.dpiX = info.dpiY = dpi;
        dc = gfx::DeviceContext::ForSurface(*surface, info);
    }
    ColorRef At(int x, int y) const
    {
        // The pixel is taken as packed 32-bit ARGB: shifting by 16 and by 8 and truncating to a
        // byte gives red and green, the low byte gives blue, and alpha is dropped.
        gfx::Argb p = surface->Pixel(x, y);
        return gfx::Rgb(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
    }
    // Ink means exactly black. A grey edge pixel does not count, and the pixel counts below depend
    // on that.
    bool Ink(int x, int y) const { return At(x, y) == kBlack; }
    // Bounds of the black pixels; false when there are none.
    bool InkBounds(gfx::Rect* box) const
    {
        bool any = false;
        for (int y = 0; y < surface->Height(); ++y)
            for (int x = 0; x < surface->Width(); ++x)
                if (Ink(x, y)) {
                    // The first black pixel seeds the box with its own one-pixel rectangle, so the
                    // min and max below never compare against what the caller's box held.
                    if (!any)
                        *box = {x, y, x + 1, y + 1};
                    box->left = std::min(box->left, x);
                    box->top = std::min(box->top, y);
                    // Right and bottom are one past the last black pixel, so ink in columns 10 to
                    // 29 gives left 10 and right 30.
                    box->right = std::max(box->right, x + 1);
                    box->bottom = std::max(box->bottom, y + 1);
                    any = true;
                }
        return any;
    }
    int InkCount() const
    {
        int n = 0;
        for (int y = 0; y < surface->Height(); ++y)
            for (int x = 0; x < surface->Width(); ++x)
                n += Ink(x, y);
        return n;
    }
    std::unique_ptr<gfx::Surface> surface;
    std::unique_ptr<gfx::DeviceContext> dc;
};

TEST(DeviceContextMapping, FixedModesMapOneInchToTheResolution)
{
    struct Case {
        int mode;
        int32_t unitsPerInch;
    };
    // Units per inch of each fixed mode: 1440 twips, hundredths and thousandths of an inch for the
    // English modes, and tenths and hundredths of a millimetre for the metric ones (25.4 mm an
    // inch, so 254 and 2540).
    const Case cases[] = {{gfx::MM_TWIPS, 1440}, {gfx::MM_LOENGLISH, 100}, {gfx::MM_HIENGLISH, 1000},
                          {gfx::MM_LOMETRIC, 254}, {gfx::MM_HIMETRIC, 2540}};
    for (const Case& c : cases) {
        // At 120 dpi, one inch of logical units must land on device pixel 120 on both axes.
        Canvas canvas(200, 200, 120);
        canvas.dc->SetMapMode(c.mode);
        // y grows upward in these modes.
        EXPECT_EQ(canvas.dc->LPtoDP({c.unitsPerInch, -c.unitsPerInch}), (gfx::Point{120, 120})) << c.mode;
        // DPtoLP gives back the exact logical point for these whole-inch values.
        EXPECT_EQ(canvas.dc->DPtoLP({120, 120}), (gfx::Point{c.unitsPerInch, -c.unitsPerInch})) << c.mode;
    }
}

TEST(DeviceContextMapping, AnisotropicKeepsExtentsAndFollowsOrigins)
{
    Canvas canvas(200, 200, 96);
    gfx::DeviceContext& dc = *canvas.dc;
    // Switching from twips to anisotropic keeps the twips extents: 1440 units to 96 pixels, with a
    // negative y viewport extent because y grew upward.
    dc.SetMapMode(gfx::MM_TWIPS);
    dc.SetMapMode(gfx::MM_ANISOTROPIC);
    EXPECT_EQ(dc.GetWindowExt(), (gfx::Size{1440, 1440}));
    EXPECT_EQ(dc.GetViewportExt(), (gfx::Size{96, -96}));
    dc.SetViewportExt(96, 96); // y downward
    // Window origin (720,1440) maps to viewport origin (10,20). At 1440 units per 96 pixels, an
    // offset of (1440,720) units becomes (96,48) pixels.
    dc.SetWindowOrg(720, 1440);
    dc.SetViewportOrg(10, 20);
    EXPECT_EQ(dc.LPtoDP({720 + 1440, 1440 + 720}), (gfx::Point{10 + 96, 20 + 48}));
    // Doubling the window extents to 2880 makes 1440 units span 48 pixels, so the same drawing
    // comes out at half size.
    dc.ScaleWindowExt(2, 1, 2, 1); // half size
    EXPECT_EQ(dc.LPtoDP({720 + 1440, 1440}), (gfx::Point{10 + 48, 20}));
    // Extents are ignored outside the scalable modes.
    dc.SetMapMode(gfx::MM_TEXT);
    dc.SetWindowExt(5, 5);
    // In MM_TEXT the mapping is fixed at one to one, so SetWindowExt changes nothing and the
    // extent still reads 1 by 1.
    EXPECT_EQ(dc.GetWindowExt(), (gfx::Size{1, 1}));
}

TEST(DeviceContextMapping, IsotropicMakesUnitsSquare)
{
    Canvas canvas;
    canvas.dc->SetMapMode(gfx::MM_ISOTROPIC);
    canvas.dc->SetWindowExt(100, 100);
    canvas.dc->SetViewportExt(200, 50);
    // Isotropic mode shrinks the larger viewport extent so that a unit spans the same pixels on
    // both axes: 100 units over 200 and 50 pixels becomes 50 by 50.
    EXPECT_EQ(canvas.dc->GetViewportExt(), (gfx::Size{50, 50}));
}

TEST(DeviceContextMapping, DeviceCapsOfAPrinter)
{
    auto surface = gfx::Surface::CreateImage(850, 1100);
    gfx::DeviceInfo info;
    info.dpiX = info.dpiY = 100;
    info.printer = true;
    info.physicalOffsetX = 25;
    info.physicalOffsetY = 30;
    auto dc = gfx::DeviceContext::ForSurface(*surface, info);
    EXPECT_EQ(dc->GetDeviceCaps(gfx::HORZRES), 850);
    // 1100 pixels at 100 dpi is 279.4 mm, which comes back truncated.
    EXPECT_EQ(dc->GetDeviceCaps(gfx::VERTSIZE), 279); // 11 inches in millimetres
    EXPECT_EQ(dc->GetDeviceCaps(gfx::LOGPIXELSX), 100);
    EXPECT_EQ(dc->GetDeviceCaps(gfx::PHYSICALOFFSETX), 25);
    // The physical width is expected to be the printable width plus the single offset, 850 + 25.
    EXPECT_EQ(dc->GetDeviceCaps(gfx::PHYSICALWIDTH), 875);
    EXPECT_EQ(dc->GetDeviceCaps(gfx::TECHNOLOGY), gfx::DT_RASPRINTER);
}

TEST(DeviceContextShapes, RectangleCoversExactlyItsPixels)
{
    Canvas canvas;
    canvas.dc->SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
    canvas.dc->SelectPen(gfx::GetStockPen(gfx::NULL_PEN));
    // Right and bottom edges are excluded, so 10..30 by 20..25 is 20 by 5 pixels. The null pen
    // keeps an outline from widening the box.
    canvas.dc->Rectangle(10, 20, 30, 25);
    gfx::Rect box;
    ASSERT_TRUE(canvas.InkBounds(&box));
    EXPECT_EQ(box, (gfx::Rect{10, 20, 30, 25}));
    EXPECT_EQ(canvas.InkCount(), 20 * 5);
}

TEST(DeviceContextShapes, DrawsWithoutAntiAliasing)
{
    Canvas canvas;
    canvas.dc->SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
    canvas.dc->Ellipse(5, 5, 60, 40);
    gfx::Point tri[3] = {{70, 10}, {95, 90}, {60, 80}};
    canvas.dc->Polygon(tri, 3);
    // The ellipse and triangle have curved and slanted edges, where smoothing would leave grey
    // pixels.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            ColorRef c = canvas.At(x, y);
            ASSERT_TRUE(c == kBlack || c == kWhite) << x << "," << y;
        }
}

TEST(DeviceContextShapes, LineToMovesTheCurrentPositionAndGeometricPenWidthIsLogical)
{
    Canvas canvas;
    gfx::DeviceContext& dc = *canvas.dc;
    dc.SetMapMode(gfx::MM_ANISOTROPIC);
    dc.SetWindowExt(2, 2);
    // At two units a pixel, the line from x 20 to 180 covers pixels 10 to 90, and the 12-unit
    // geometric pen is 6 pixels thick. The flat end cap adds nothing past the ends, so left and
    // right are exact.
    dc.SetViewportExt(1, 1); // two logical units a pixel
    dc.SelectPen(gfx::ExtCreatePen(gfx::PS_GEOMETRIC | gfx::PS_ENDCAP_FLAT, 12, kBlack));
    dc.MoveTo(20, 100);
    dc.LineTo(180, 100);
    // The current position is kept in logical units, so it reads 180 and not pixel 90.
    EXPECT_EQ(dc.GetCurrentPosition(), (gfx::Point{180, 100}));
    gfx::Rect box;
    ASSERT_TRUE(canvas.InkBounds(&box));
    EXPECT_EQ(box.Height(), 6);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 90);
}

TEST(DeviceContextShapes, AngleArcRunsCounterClockwiseOnAScreen)
{
    Canvas canvas;
    gfx::DeviceContext& dc = *canvas.dc;
    dc.BeginPath();
    dc.MoveTo(50, 50);
    // A 90-degree sweep starting at angle 0, which is to the right of the centre. With y growing
    // downward, counter-clockwise ends above the centre.
    dc.AngleArc(50, 50, 30, 0, 90);
    dc.EndPath();
    // From the centre out to (80, 50), then up to (50, 20).
    EXPECT_EQ(dc.GetCurrentPosition(), (gfx::Point{50, 20}));
    dc.SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
    // The path is the line from the centre to (80,50) and the arc. Filling closes it back to the
    // centre, which gives the upper right quarter disc.
    dc.FillPath();
    EXPECT_TRUE(canvas.Ink(65, 40));  // upper right quarter
    EXPECT_FALSE(canvas.Ink(65, 60)); // lower right quarter
    EXPECT_FALSE(canvas.Ink(35, 40));
}

TEST(DeviceContextPaths, BracketCollectsFiguresUntilFilled)
{
    Canvas canvas;
    gfx::DeviceContext& dc = *canvas.dc;
    dc.SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
    dc.BeginPath();
    dc.MoveTo(10, 10);
    gfx::Point corners[3] = {{50, 10}, {50, 50}, {10, 50}};
    // Continues from the current position (10,10) through the three corners; CloseFigure then
    // returns to the start, making a 40 by 40 square.
    dc.PolylineTo(corners, 3);
    dc.CloseFigure();
    EXPECT_EQ(canvas.InkCount(), 0) << "nothing is drawn inside a bracket";
    EXPECT_FALSE(dc.FillPath()) << "the bracket is still open";
    dc.EndPath();
    EXPECT_TRUE(dc.FillPath());
    // The square spans 10 to 50 on each axis and fills exactly 40 × 40 pixels, so the fill leaves
    // out its right and bottom edges.
    EXPECT_EQ(canvas.InkCount(), 40 * 40);
    EXPECT_FALSE(dc.FillPath()) << "filling uses the path up";
}

TEST(DeviceContextClipping, RegionsUniteAndSubtract)
{
    gfx::GdiRegion a(gfx::Rect{0, 0, 10, 10});
    gfx::GdiRegion b(gfx::Rect{5, 0, 20, 10});
    gfx::GdiRegion both = a;
    // Combine stores a OR b in the region it is called on. The two overlapping rectangles join
    // into one rectangle, hence SIMPLEREGION.
    EXPECT_EQ(both.Combine(a, &b, gfx::RGN_OR), gfx::SIMPLEREGION);
    EXPECT_EQ(both.Bounds(), (gfx::Rect{0, 0, 20, 10}));
    gfx::GdiRegion hole(gfx::Rect{0, 0, 20, 10});
    gfx::GdiRegion middle(gfx::Rect{8, 2, 12, 8});
    // The hole spans x 8..12 and y 2..8, so what remains is no longer one rectangle; (10,5) is
    // inside the hole and (10,1) is above it.
    EXPECT_EQ(hole.Combine(hole, &middle, gfx::RGN_DIFF), gfx::COMPLEXREGION);
    EXPECT_FALSE(hole.Contains(10, 5));
    EXPECT_TRUE(hole.Contains(10, 1));
    // An AND with no second region fails and reports RGN_ERROR.
    EXPECT_EQ(hole.Combine(hole, nullptr, gfx::RGN_AND), gfx::RGN_ERROR);
}

TEST(DeviceContextClipping, ClipRegionLimitsDrawingAndSaveRestoreBringsItBack)
{
    Canvas canvas;
    gfx::DeviceContext& dc = *canvas.dc;
    // SaveDC returns the level that RestoreDC takes to bring back the state from before the
    // clipping calls.
    int level = dc.SaveDC();
    dc.IntersectClipRect(10, 10, 50, 50);
    dc.ExcludeClipRect(20, 20, 30, 30);
    gfx::Rect box;
    dc.GetClipBox(&box);
    // The clip box is the bounding box of the clip, so the excluded square inside it does not
    // shrink it.
    EXPECT_EQ(box, (gfx::Rect{10, 10, 50, 50}));
    dc.FillRect({0, 0, 100, 100}, gfx::GetStockBrush(gfx::BLACK_BRUSH));
    // The 40 × 40 square is 1600 pixels; less the 10 × 10 hole, that leaves 1500.
    EXPECT_EQ(canvas.InkCount(), 40 * 40 - 10 * 10);
    EXPECT_FALSE(canvas.Ink(25, 25));
    ASSERT_TRUE(dc.RestoreDC(level));
    EXPECT_FALSE(dc.HasClip());
    EXPECT_FALSE(dc.RestoreDC(level)) << "that save is used up";
}

TEST(DeviceContextClipping, ClipToPathFollowsTheShape)
{
    Canvas canvas;
    gfx::DeviceContext& dc = *canvas.dc;
    dc.BeginPath();
    gfx::Point triangle[3] = {{0, 0}, {100, 0}, {0, 100}};
    dc.Polygon(triangle, 3);
    dc.EndPath();
    // RGN_COPY makes the triangle the whole clip instead of combining it with any earlier clip.
    ASSERT_TRUE(dc.SelectClipPath(gfx::RGN_COPY));
    dc.FillRect({0, 0, 100, 100}, gfx::GetStockBrush(gfx::BLACK_BRUSH));
    EXPECT_TRUE(canvas.Ink(10, 10));
    EXPECT_FALSE(canvas.Ink(90, 90));
    // The triangle with legs of 100 covers half of 100 × 100, about 5000 pixels. The margin allows
    // for how the diagonal edge rounds.
    EXPECT_NEAR(canvas.InkCount(), 5000, 150);
}

TEST(DeviceContextRaster, MaskPenAndsTheBrushColourIntoThePage)
{
    Canvas canvas;
    gfx::DeviceContext& dc = *canvas.dc;
    // The left half is grey beforehand so the mask can be seen acting on a page that is not white.
    dc.FillRect({0, 0, 50, 100}, gfx::CreateSolidBrush(gfx::Rgb(128, 128, 128)));
    // SetROP2 returns the previous mix mode, which shows that copying is the default.
    int previous = dc.SetROP2(gfx::R2_MASKPEN);
    EXPECT_EQ(previous, gfx::R2_COPYPEN);
    gfx::GdiRegion everything(gfx::Rect{0, 0, 100, 100});
    gfx::GdiRegion selected(gfx::Rect{0, 0, 100, 20});
    gfx::GdiRegion outside = everything;
    // Everything outside the top 20-pixel band, which stands for a selection that must keep its
    // colour.
    outside.Combine(everything, &selected, gfx::RGN_DIFF);
    // Under R2_MASKPEN each channel becomes page AND brush, so white (255) takes on the brush's
    // value and darker pixels can only get darker.
    dc.FillRgn(outside, gfx::CreateSolidBrush(gfx::Rgb(232, 232, 224)));
    EXPECT_EQ(canvas.At(80, 50), gfx::Rgb(232, 232, 224)); // white AND tint
    EXPECT_EQ(canvas.At(10, 50), gfx::Rgb(128, 128, 128)); // 128 AND 232 = 128, 128 AND 224 = 128
    EXPECT_EQ(canvas.At(80, 10), kWhite);                  // the selection stays
}

TEST(DeviceContextBitmaps, MonochromeBlitTakesTextAndBackgroundColours)
{
    Canvas canvas;
    // A memory context paired with the canvas. The bitmap it creates next is expected to be
    // monochrome.
    auto memory = gfx::DeviceContext::CreateCompatibleDC(canvas.dc.get());
    ASSERT_TRUE(memory);
    gfx::BitmapHandle mono = memory->CreateCompatibleBitmap(20, 10);
    ASSERT_TRUE(mono && mono->IsMonochrome());
    memory->SelectBitmap(mono);
    // With a monochrome bitmap selected, colours snap to black or white: dark grey goes to black
    // and near-white to white. The colour canvas keeps the colour exactly.
    EXPECT_EQ(memory->GetNearestColor(gfx::Rgb(30, 30, 30)), kBlack);
    EXPECT_EQ(memory->GetNearestColor(gfx::Rgb(232, 232, 224)), kWhite);
    EXPECT_EQ(canvas.dc->GetNearestColor(gfx::Rgb(232, 232, 224)), gfx::Rgb(232, 232, 224));
    // WHITENESS makes the whole bitmap white first, so only the left 10 columns turn black from
    // the rectangle.
    memory->PatBlt(0, 0, 20, 10, gfx::WHITENESS);
    memory->SelectBrush(gfx::CreateSolidBrush(gfx::Rgb(30, 30, 30))); // nearest: black
    memory->SelectPen(gfx::GetStockPen(gfx::NULL_PEN));
    memory->Rectangle(0, 0, 10, 10);
    EXPECT_EQ(mono->GetPixel(5, 5), kBlack);
    EXPECT_EQ(mono->GetPixel(15, 5), kWhite);

    // In a monochrome-to-colour blit, black source pixels take the text colour and white ones the
    // background colour. So x 40..49 turns red and x 50..59 blue.
    canvas.dc->SetTextColor(gfx::Rgb(255, 0, 0));
    canvas.dc->SetBkColor(gfx::Rgb(0, 0, 255));
    ASSERT_TRUE(canvas.dc->BitBlt(40, 40, 20, 10, memory.get(), 0, 0, gfx::SRCCOPY));
    EXPECT_EQ(canvas.At(45, 45), gfx::Rgb(255, 0, 0));
    EXPECT_EQ(canvas.At(55, 45), gfx::Rgb(0, 0, 255));
    EXPECT_EQ(canvas.At(30, 45), kWhite);

    // SRCAND keeps the destination where the source is white.
    canvas.dc->SetTextColor(kBlack);
    canvas.dc->SetBkColor(kWhite);
    // With black text and a white background, the source arrives as black and white. Its black
    // half darkens the white canvas, while its white half leaves the canvas as it was.
    canvas.dc->BitBlt(0, 0, 20, 10, memory.get(), 0, 0, gfx::SRCAND);
    EXPECT_EQ(canvas.At(5, 5), kBlack);
    EXPECT_EQ(canvas.At(15, 5), kWhite);
}

TEST(DeviceContextBitmaps, ColourToMonochromeMatchesTheSourceBackground)
{
    Canvas canvas;
    canvas.dc->FillRect({0, 0, 10, 10}, gfx::CreateSolidBrush(gfx::Rgb(0, 200, 0)));
    auto memory = gfx::DeviceContext::CreateCompatibleDC(canvas.dc.get());
    gfx::BitmapHandle mono = gfx::GdiBitmap::Create(20, 10, true);
    memory->SelectBitmap(mono);
    // For colour to monochrome, pixels equal to the source context's background colour become
    // white and all others black. The green square at 0..10 matches; the white beyond it does not.
    canvas.dc->SetBkColor(gfx::Rgb(0, 200, 0));
    memory->BitBlt(0, 0, 20, 10, canvas.dc.get(), 0, 0, gfx::SRCCOPY);
    EXPECT_EQ(mono->GetPixel(5, 5), kWhite); // the background colour
    EXPECT_EQ(mono->GetPixel(15, 5), kBlack); // everything else
}

TEST(DeviceContextBitmaps, WrapsACairoSurfaceOfTheCaller)
{
    // The cairo surface stays the caller's. The context lives only inside the block, so it is gone
    // before the surface is destroyed, and a null surface yields no context.
    cairo_surface_t* native = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 30, 20);
    {
        auto dc = gfx::DeviceContext::ForCairoSurface(native, gfx::DeviceInfo{});
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc->GetDeviceCaps(gfx::HORZRES), 30);
        dc->PatBlt(0, 0, 30, 20, gfx::WHITENESS);
        dc->SetPixel(3, 4, gfx::Rgb(1, 2, 3));
        EXPECT_EQ(dc->GetPixel(3, 4), gfx::Rgb(1, 2, 3));
        EXPECT_EQ(dc->GetPixel(5, 5), kWhite);
    }
    cairo_surface_destroy(native);
    EXPECT_EQ(gfx::DeviceContext::ForCairoSurface(nullptr, gfx::DeviceInfo{}), nullptr);
}

TEST(DeviceContextBitmaps, DamagedSizesAreRefused)
{
    EXPECT_EQ(gfx::GdiBitmap::Create(0, 10, true), nullptr);
    // A zero width is refused, and so is 100000 × 100000, which would be ten billion pixels.
    EXPECT_EQ(gfx::GdiBitmap::Create(100000, 100000, false), nullptr);
    Canvas canvas;
    EXPECT_FALSE(canvas.dc->PolyBezierTo(nullptr, 3));
    gfx::Point two[2] = {{0, 0}, {1, 1}};
    // A Bézier run needs three points for each segment, so a null array or only two points fail.
    EXPECT_FALSE(canvas.dc->PolyBezierTo(two, 2));
    EXPECT_TRUE(canvas.dc->AngleArc(0, 0, 10, 0, 1e12)) << "a huge sweep is bounded";
}

} // namespace
