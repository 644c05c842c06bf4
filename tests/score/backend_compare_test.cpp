// The demo song drawn by both back ends: the same shapes in the same places
// and text of the same height, though one draws aliased and one smooth.
#include "score/draw/drawcode.h"
#include "score/draw/plain_drawops.h"
#include "score/draw/antialiased_drawops.h"

#include "platform/gfx/fontsystem.h"
#include "platform/gfx/graphics.h"
#include "score/document/mtdfile.h"
#include "tools/writer/demo_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

using score::DrawPageWithGdi;
using score::DrawPageWithGdiPlus;
using score::MapTwipsToDevice;
using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::kMtdOk;
using score::kPageCodeOk;

namespace {

namespace gfx = platform::gfx;

// Page sizes are in twips, 1440 per inch, so every twip length is scaled by 100/1440; a page 12240
// twips wide becomes 850 pixels.
constexpr int kDpi = 100;

// One byte per pixel, row by row. At answers false outside the bitmap, so neighbour and box
// searches can step past the edges without checking.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && ink[y * width + x]; }
};

// Luminance weights red, green and blue 3:6:1 over 10, and only pixels darker than 128 count as
// ink. Mid grey 0x808080 gives (384 + 768 + 128) / 10 = 128, which is not ink, so the pale edge
// pixels of smooth drawing drop out.
Bitmap Binarise(const gfx::Surface& surface)
{
    Bitmap b{static_cast<int>(surface.Width()), static_cast<int>(surface.Height()), {}};
    b.ink.resize(static_cast<size_t>(b.width) * b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            gfx::Argb p = surface.Pixel(x, y);
            int luminance = (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
            b.ink[y * b.width + x] = luminance < 128;
        }
    return b;
}

// Share of a's ink that has ink of b within one pixel.
double Overlap(const Bitmap& a, const Bitmap& b)
{
    long long inked = 0, matched = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!a.At(x, y))
                continue;
            ++inked;
            bool near = false;
            // The loops stop at the first inked neighbour. The one-pixel reach absorbs the small
            // shifts between aliased and smoothed edges.
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = b.At(x + dx, y + dy);
            matched += near;
        }
    // A bitmap with no ink scores 0, so a blank page fails the 0.9 checks instead of dividing by
    // zero.
    return inked ? static_cast<double>(matched) / inked : 0;
}

gfx::Rect InkBox(const Bitmap& b, gfx::Rect area)
{
    // The box starts inside out, with left at the area's right edge and top at its bottom, so the
    // first ink pixel sets all four sides. An area with no ink keeps a negative height, which the
    // height assertion catches.
    gfx::Rect box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (b.At(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

class BothBackEnds : public ::testing::Test {
protected:
    // Fonts are cleared before and after each test so no test sees another's fonts. They load from
    // the fonts folder under the directory in the environment variable, or under the current
    // directory. Any font that fails to load stops the test.
    void SetUp() override
    {
        gfx::ClearApplicationFonts();
        const char* dir = std::getenv("VELMORA_TEST_BINARY_DIR");
        std::filesystem::path fonts = std::filesystem::path(dir ? dir : ".") / "fonts";
        for (const char* name : {"Cantrel.ttf", "ZEPH____.ttf", "ZEPHLORE.ttf"})
            ASSERT_TRUE(gfx::AddApplicationFont(fonts / name)) << fonts / name;
        // The tests draw pages 0 and 1 of this score. It is written to bytes and read back through
        // a memory source.
        bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeDemoScore(2, true));
        MemorySource source{bytes.data(), bytes.size()};
        ASSERT_EQ(file.Read(ReadFromMemorySource, &source), kMtdOk);
    }
    void TearDown() override { gfx::ClearApplicationFonts(); }

    // Scales the page's twip size to 100 dpi and rounds to the nearest pixel.
    std::unique_ptr<gfx::Surface> Blank() const
    {
        double scale = kDpi / 1440.0;
        return gfx::Surface::CreateImage(static_cast<int>(file.GetPageWidth() * scale + 0.5),
                                         static_cast<int>(file.GetPageHeight() * scale + 0.5));
    }
    // The page transform lets the drawing code work in twips. The draw result uses EXPECT rather
    // than ASSERT because gtest's fatal assertions only compile in functions returning void.
    Bitmap Smooth(int page)
    {
        auto surface = Blank();
        gfx::Graphics graphics(*surface);
        graphics.SetPageTransform(gfx::Matrix::Scaling(kDpi / 1440.0, kDpi / 1440.0));
        EXPECT_EQ(DrawPageWithGdiPlus(file, page, graphics), kPageCodeOk);
        return Binarise(*surface);
    }
    // The plain back end gets its scale from the device's 100 dpi together with the twip mapping,
    // not from a transform.
    Bitmap Plain(int page)
    {
        auto surface = Blank();
        gfx::DeviceInfo info;
        info.dpiX = info.dpiY = kDpi;
        auto dc = gfx::DeviceContext::ForSurface(*surface, info);
        MapTwipsToDevice(*dc);
        EXPECT_EQ(DrawPageWithGdi(file, page, *dc), kPageCodeOk);
        return Binarise(*surface);
    }

    std::vector<uint8_t> bytes;
    MtdFile file;
};

// Overlap is checked both ways. Ink that only one back end draws lowers one of the two shares
// below 0.9.
TEST_F(BothBackEnds, PagesMatchInShape)
{
    for (int page = 0; page < 2; ++page) {
        Bitmap smooth = Smooth(page), plain = Plain(page);
        EXPECT_GT(Overlap(plain, smooth), 0.9) << "page " << page;
        EXPECT_GT(Overlap(smooth, plain), 0.9) << "page " << page;
    }
}

TEST_F(BothBackEnds, TextHasTheSameHeight)
{
    // Each area is boxed in both bitmaps and the boxes are compared.
    Bitmap smooth = Smooth(0), plain = Plain(0);
    // The title, the tempo mark and a line of lyrics, in pixels at 100 dpi.
    const gfx::Rect areas[] = {{200, 30, 650, 95}, {60, 115, 215, 140}, {170, 222, 700, 245}};
    for (const gfx::Rect& area : areas) {
        gfx::Rect a = InkBox(smooth, area), b = InkBox(plain, area);
        // Makes sure the smooth drawing put ink in the area before the plain one is measured
        // against it.
        ASSERT_GT(a.Height(), 5) << area.left << "," << area.top;
        EXPECT_NEAR(b.Height(), a.Height(), 2) << area.left << "," << area.top;
        // The width tolerance grows with the text: a title 450 pixels wide may differ by 450 ×
        // 0.06 + 2 = 29 pixels.
        EXPECT_NEAR(b.Width(), a.Width(), a.Width() * 0.06 + 2) << area.left << "," << area.top;
        EXPECT_NEAR(b.top, a.top, 2);
    }
}

TEST_F(BothBackEnds, PlainBackEndDrawsOnlyThePagesColours)
{
    // Draws straight onto the surface, without binarising, so every exact pixel colour stays
    // visible.
    auto surface = Blank();
    gfx::DeviceInfo info;
    info.dpiX = info.dpiY = kDpi;
    auto dc = gfx::DeviceContext::ForSurface(*surface, info);
    MapTwipsToDevice(*dc);
    ASSERT_EQ(DrawPageWithGdi(file, 0, *dc), kPageCodeOk);
    // Only the page's own colours: smoothing would add ramps of greys.
    std::set<gfx::Argb> colours;
    for (int y = 0; y < surface->Height(); ++y)
        for (int x = 0; x < surface->Width(); ++x)
            colours.insert(surface->Pixel(x, y));
    // A count of at most four colours leaves no room for the grey ramps that smoothing produces.
    EXPECT_LE(colours.size(), 4u);
}

} // namespace
