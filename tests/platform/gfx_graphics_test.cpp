// The drawing layer on cairo: exact fills, clips that exclude or follow a
// widened path, dashes in pen widths, arguments that would poison cairo.
#include "platform/gfx/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "support/ink.h"
#include "support/pdf_tools.h"
#include "support/temp_environment.h"

namespace {

using namespace platform::gfx;

// Each test gets a fresh white 120 by 120 image and a Graphics on it; surface is declared before
// graphics, so members are destroyed in reverse order and the Graphics goes first.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface = Surface::CreateImage(120, 120);
        ASSERT_TRUE(surface);
        graphics = std::make_unique<Graphics>(*surface);
    }
    bool InkAt(int x, int y) const { return testing_support::IsInk(surface->Pixel(x, y)); }
    // Counts separate stretches of ink across row y, adding one where ink starts after a gap; ink
    // at x 10 to 14 and 20 to 24 gives 2.
    int RunsOnRow(int y) const
    {
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < 120; ++x) {
            bool ink = InkAt(x, y);
            runs += ink && !inside;
            inside = ink;
        }
        return runs;
    }
    static Path Rect(double x, double y, double w, double h)
    {
        Path p;
        p.AddRectangle(x, y, w, h);
        return p;
    }

    std::unique_ptr<Surface> surface;
    std::unique_ptr<Graphics> graphics;
};

// At scale 0.5 the page rectangle 20 to 60 covers device pixels 10 to 29 exactly; pixels 9 and 30
// must stay pure white, so edges carry no blended border.
TEST_F(GraphicsTest, PageTransformScalesPageUnits)
{
    graphics->SetPageTransform(Matrix::Scaling(0.5, 0.5));
    graphics->FillPath(Rect(20, 20, 40, 40), kOpaqueBlack);
    EXPECT_EQ(surface->Pixel(10, 10), kOpaqueBlack);
    EXPECT_EQ(surface->Pixel(29, 29), kOpaqueBlack);
    EXPECT_EQ(surface->Pixel(30, 30), kOpaqueWhite);
    EXPECT_EQ(surface->Pixel(9, 9), kOpaqueWhite);
}

// The path keeps page coordinates; the translation set after it was built still moves it, because
// transforms apply only when drawing.
TEST_F(GraphicsTest, PathsAreTransformedWhenDrawnNotWhenBuilt)
{
    Path p = Rect(0, 0, 10, 10);
    graphics->PrependWorld(Matrix::Translation(50, 50));
    graphics->FillPath(p, kOpaqueBlack);
    EXPECT_TRUE(InkAt(55, 55));
    EXPECT_FALSE(InkAt(5, 5));
}

TEST_F(GraphicsTest, ExcludeThenIntersectMakeAMask)
{
    // The clip is the intersection minus the hole, so fills land only in the frame between them;
    // ResetClip brings back the whole surface.
    graphics->IntersectClip(Rect(10, 10, 100, 100));
    graphics->ExcludeClip(Rect(40, 40, 20, 20));
    graphics->FillPath(Rect(0, 0, 120, 120), kOpaqueBlack);
    EXPECT_FALSE(InkAt(5, 5)) << "outside the intersection";
    EXPECT_TRUE(InkAt(20, 20));
    EXPECT_FALSE(InkAt(50, 50)) << "inside the excluded hole";
    EXPECT_TRUE(InkAt(65, 50));
    graphics->ResetClip();
    graphics->FillPath(Rect(0, 0, 120, 120), kOpaqueBlack);
    EXPECT_TRUE(InkAt(50, 50));
}

TEST_F(GraphicsTest, WidenedPathClipFollowsThePen)
{
    Path line;
    line.AddLine({10, 60}, {110, 60});
    Pen pen;
    pen.width = 10;
    // A 10-wide pen along y 60 clips to rows 55 to 65: row 56 is inside, row 50 outside, and x 5
    // lies beyond the flat end at x 10.
    graphics->IntersectClipWidened(line, pen);
    graphics->FillPath(Rect(0, 0, 120, 120), kOpaqueBlack);
    EXPECT_TRUE(InkAt(60, 60));
    EXPECT_TRUE(InkAt(60, 56));
    EXPECT_FALSE(InkAt(60, 50));
    EXPECT_FALSE(InkAt(5, 60)) << "flat ends";
}

TEST_F(GraphicsTest, DashesAreSizedInPenWidthsWithFlatEnds)
{
    struct Case {
        double width;
        std::vector<double> pattern;
        int runs;
    };
    // A line of 100 units on rows 20, 50, 80.
    const Case cases[] = {{2, {5, 5}, 5}, {4, {2.5, 2.5}, 5}, {2, {10, 15}, 2}};
    int row = 20;
    for (const Case& c : cases) {
        Pen pen;
        pen.width = c.width;
        pen.cap = LineCap::Round; // dashes still end flat
        pen.dashPattern = c.pattern;
        graphics->DrawLine({10, static_cast<double>(row)}, {110, static_cast<double>(row)}, pen);
        EXPECT_EQ(RunsOnRow(row), c.runs) << "width " << c.width;
        // A round cap would reach x 9 before the line's start at x 10, so blank ink there shows
        // the dash ends flat.
        EXPECT_FALSE(InkAt(9, row)) << "no cap before the first dash";
        row += 30;
    }
}

// Far more dashes than a stroke may have, most of them beyond the surface:
// the stroke is drawn solid instead of dash by dash.
TEST_F(GraphicsTest, StrokeWithTooManyDashesIsSolid)
{
    // Pattern {1, 1} at width 3 repeats every 6 units; the first line has 500 repeats and shows
    // many runs in view, the second has more than kMaxStrokeDashes and must be one solid run.
    Pen pen;
    pen.width = 3;
    pen.dashPattern = {1, 1};
    graphics->DrawLine({10, 30}, {10 + 6.0 * 500, 30}, pen);
    graphics->DrawLine({10, 60}, {10 + 6.0 * (kMaxStrokeDashes + 5000), 60}, pen);
    EXPECT_GT(RunsOnRow(30), 10);
    EXPECT_EQ(RunsOnRow(60), 1);
}

TEST_F(GraphicsTest, ClipThatKeepsNarrowingEndsEmpty)
{
    Path whole = Rect(0, 0, 120, 120);
    // Exactly kMaxClipSteps narrowing steps still draw; the exclude afterwards is one step too
    // many and makes the clip empty until ResetClip.
    for (size_t i = 0; i < kMaxClipSteps; ++i)
        graphics->IntersectClip(whole);
    graphics->FillPath(Rect(10, 10, 20, 20), kOpaqueBlack);
    EXPECT_TRUE(InkAt(15, 15)) << "as many steps as a clip may have";
    graphics->ExcludeClip(Rect(100, 100, 5, 5));
    graphics->FillPath(Rect(40, 40, 20, 20), kOpaqueBlack);
    EXPECT_FALSE(InkAt(45, 45)) << "one step more leaves nothing visible";
    graphics->ResetClip();
    graphics->FillPath(Rect(40, 40, 20, 20), kOpaqueBlack);
    EXPECT_TRUE(InkAt(45, 45));

    // A few steps holding too many path elements between them do the same.
    Path big;
    big.StartFigure({0, 0});
    // The zigzag has kMaxClipElements / 2 line elements, so three intersections hold more than
    // kMaxClipElements between them and the clip becomes empty although each path covers the
    // surface.
    for (size_t i = 0; i < kMaxClipElements / 2; ++i)
        big.LineTo({static_cast<double>(i % 2 ? 120 : 0), static_cast<double>(i % 120)});
    big.LineTo({120, 120});
    big.LineTo({0, 120});
    graphics->IntersectClip(big);
    graphics->IntersectClip(big);
    graphics->IntersectClip(big);
    graphics->FillPath(Rect(70, 70, 20, 20), kOpaqueBlack);
    EXPECT_FALSE(InkAt(75, 75));
}

TEST_F(GraphicsTest, ZeroWidthPenDrawsOneDevicePixel)
{
    // At scale 0.1 the line at page y 505 falls at device y 50.5; a width of 0 is a hairline one
    // device pixel wide, inking row 50 but neither 48 nor 52.
    graphics->SetPageTransform(Matrix::Scaling(0.1, 0.1));
    Pen hairline;
    hairline.width = 0;
    graphics->DrawLine({100, 505}, {1000, 505}, hairline);
    EXPECT_TRUE(InkAt(50, 50));
    EXPECT_FALSE(InkAt(50, 48));
    EXPECT_FALSE(InkAt(50, 52));
}

TEST_F(GraphicsTest, ArgumentsThatWouldPoisonCairoAreRefused)
{
    // Negative, zero and NaN widths and dashes, NaN and infinite points, singular and NaN
    // transforms, a huge rectangle, NaN and huge arc sweeps and a null face are all passed;
    // afterwards the fill must still land exactly and (80, 20) must stay white.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Pen pen;
    pen.width = -3;
    pen.dashPattern = {-1, 2};
    graphics->DrawLine({0, 0}, {100, 100}, pen);
    pen.dashPattern = {0, 0};
    graphics->DrawLine({0, 0}, {100, 100}, pen);
    pen.width = nan;
    pen.dashPattern = {nan, 1};
    graphics->DrawLine({nan, 0}, {inf, 100}, pen);
    graphics->SetWorldTransform(Matrix::Scaling(0, 1));
    graphics->FillPath(Rect(0, 0, 10, 10), kOpaqueBlack);
    graphics->IntersectClip(Rect(0, 0, 10, 10));
    graphics->SetWorldTransform(Matrix::Scaling(nan, 1));
    graphics->FillPath(Rect(0, 0, 10, 10), kOpaqueBlack);
    // The identity is restored so the final checks use plain page coordinates.
    graphics->SetWorldTransform(Matrix::Identity());
    graphics->FillPath(Rect(1e30, -1e30, 1e31, 1e31), kOpaqueBlack);
    Path arc;
    arc.AddArc(0, 0, 10, 10, nan, 90);
    arc.AddArc(0, 0, 10, 10, 0, 1e300);
    graphics->DrawPath(arc, Pen{});
    Font noFont{nullptr, 10};
    uint32_t glyph = 1;
    graphics->DrawGlyphs(noFont, &glyph, 1, {10, 10}, kOpaqueBlack);

    graphics->FillPath(Rect(100, 100, 10, 10), kOpaqueBlack);
    EXPECT_EQ(surface->Pixel(105, 105), kOpaqueBlack);
    EXPECT_EQ(surface->Pixel(80, 20), kOpaqueWhite);
}

TEST(Surfaces, RefusedSizesAndPixelsOutside)
{
    // Zero or negative sides, a side above kMaxImageSide and a 20000 by 20000 area are all
    // refused; reading a pixel outside the image gives 0.
    EXPECT_FALSE(Surface::CreateImage(0, 10));
    EXPECT_FALSE(Surface::CreateImage(10, -1));
    EXPECT_FALSE(Surface::CreateImage(Surface::kMaxImageSide + 1, 10));
    EXPECT_FALSE(Surface::CreateImage(20000, 20000));
    auto image = Surface::CreateImage(4, 4, MakeArgb(255, 10, 20, 30));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Pixel(0, 0), MakeArgb(255, 10, 20, 30));
    EXPECT_EQ(image->Pixel(4, 0), 0u);
    EXPECT_EQ(image->Pixel(-1, 0), 0u);
}

// A document's title reaches a PDF's metadata, whichever code made the
// surface (the print engine's file or the print service's); other surfaces
// have none and are left alone.
TEST(Surfaces, DocumentTitleGoesToAPdfsMetadataOnly)
{
    testing_support::TempEnvironment environment;
    const auto pdfPath = environment.Root() / "titled.pdf";
    {
        auto pdf = Surface::CreatePdf(pdfPath, 612, 792);
        ASSERT_TRUE(pdf);
        // The title is UTF-8 with a non-ASCII letter; a null surface must be ignored.
        SetDocumentTitle(pdf->Native(), "Caf\xC3\xA9 Waltz");
        SetDocumentTitle(nullptr, "nothing");
        Graphics g(*pdf);
        Path p;
        p.AddRectangle(72, 72, 100, 100);
        g.FillPath(p, kOpaqueBlack);
        EXPECT_TRUE(pdf->Finish());
    }
    const std::string info = testing_support::RunPdfTool({"pdfinfo", pdfPath.string()}, pdfPath.string() + ".info");
    const size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    // Takes the text from "Title:" to the end of its line; with no newline after it the length
    // wraps and substr runs to the end of the output.
    const std::string line = info.substr(title, info.find('\n', title) - title);
    EXPECT_NE(line.find("Caf\xC3\xA9 Waltz"), std::string::npos) << info;

    auto image = Surface::CreateImage(4, 4);
    ASSERT_TRUE(image);
    SetDocumentTitle(image->Native(), "ignored");
    // Setting a title on an image surface must leave its status at success.
    EXPECT_EQ(cairo_surface_status(image->Native()), CAIRO_STATUS_SUCCESS);
}

TEST(Surfaces, PdfPagesAndPng)
{
    testing_support::TempEnvironment environment;
    auto pdfPath = environment.Root() / "out.pdf";
    {
        auto pdf = Surface::CreatePdf(pdfPath, 612, 792);
        ASSERT_TRUE(pdf);
        Graphics g(*pdf);
        Path p;
        p.AddRectangle(72, 72, 100, 100);
        g.FillPath(p, kOpaqueBlack);
        g.ShowPage();
        // The second page only fills the excluded rectangle, so it stays blank but is still
        // counted in /Count 2.
        g.ExcludeClip(p);
        g.FillPath(p, kOpaqueBlack);
        g.ShowPage();
        EXPECT_TRUE(pdf->Finish());
    }
    std::ifstream in(pdfPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    EXPECT_NE(text.find("/Count 2"), std::string::npos);

    auto image = Surface::CreateImage(8, 8);
    EXPECT_TRUE(image->WritePng(environment.Root() / "out.png"));
    // Writing into a folder that does not exist must fail.
    EXPECT_FALSE(image->WritePng(environment.Root() / "missing" / "out.png"));
}

TEST(Threads, TwoThreadsDrawIdenticalPixels)
{
    // Each thread draws the same clipped, dashed and lettered scene on its own surface; the pixels
    // must match exactly and over 500 must be ink, so an empty drawing cannot pass.
    auto draw = [](Surface* s) {
        Graphics g(*s);
        g.SetPageTransform(Matrix::Scaling(0.7, 0.7));
        FontFaceRef face = FindFontFamily("DejaVu Sans");
        for (int i = 0; i < 40; ++i) {
            Path p;
            p.AddEllipse(i * 3, i * 2, 40, 30);
            g.ExcludeClip(p);
            Pen pen;
            pen.width = 1 + i % 3;
            pen.dashPattern = {2, 1};
            g.DrawPath(p, pen);
            g.ResetClip();
            // Without DejaVu Sans the glyphs are skipped and only paths are drawn.
            if (face) {
                uint32_t glyphs[3] = {face->GlyphForCode('a'), face->GlyphForCode('b'), face->GlyphForCode('c')};
                g.DrawGlyphs(Font{face, 12.0 + i}, glyphs, 3, {i * 4.0, 150.0 - i}, kOpaqueBlack);
            }
        }
    };
    auto a = Surface::CreateImage(160, 160), b = Surface::CreateImage(160, 160);
    std::thread t1(draw, a.get()), t2(draw, b.get());
    t1.join();
    t2.join();
    int differences = 0, ink = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
            differences += a->Pixel(x, y) != b->Pixel(x, y);
            ink += testing_support::IsInk(a->Pixel(x, y));
        }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(ink, 500);
}

} // namespace
