// Whole pages through the anti-aliased back end: the demo song renders as
// music at every resolution, damaged code ends a page cleanly, and two
// threads drawing one page get the same pixels.
#include "score/draw/drawcode.h"
#include "score/draw/antialiased_drawops.h"

#include "platform/gfx/fontsystem.h"
#include "platform/gfx/graphics.h"
#include "score/document/mtdfile.h"
#include "support/ink.h"
#include "support/temp_environment.h"
#include "tools/writer/demo_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

using score::DrawPageWithGdiPlus;
using score::GdiPlusDrawOps;
using score::GdiState;
using score::MemorySource;
using score::MtdFile;
using score::NewDrawDevice;
using score::ReadFromMemorySource;
using score::RunPageCode;
using score::kMtdOk;
using score::kPageCodeDamaged;
using score::kPageCodeOk;

namespace {

namespace gfx = platform::gfx;
using testing_support::IsInk;

// The demo's page sizes and coordinates are in twips, 1440 to the inch; a 12240-twip width at 96
// dpi becomes 816 pixels.
constexpr double kTwipsPerInch = 1440;

class DemoPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared first so only the three fonts added here are available, and cleared again in
        // TearDown so none carry into other tests.
        gfx::ClearApplicationFonts();
        // The fonts folder comes from VELMORA_TEST_BINARY_DIR, or from the current folder when it
        // is unset.
        const char* dir = std::getenv("VELMORA_TEST_BINARY_DIR");
        std::filesystem::path fonts = std::filesystem::path(dir ? dir : ".") / "fonts";
        for (const char* name : {"Cantrel.ttf", "ZEPH____.ttf", "ZEPHLORE.ttf"})
            ASSERT_TRUE(gfx::AddApplicationFont(fonts / name)) << fonts / name;
        bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeDemoScore(2, true));
        MemorySource source{bytes.data(), bytes.size()};
        // The demo score is written to bytes and read back; the tests need exactly two pages, and
        // a fatal failure here stops each test before its body.
        ASSERT_EQ(file.Read(ReadFromMemorySource, &source), kMtdOk);
        ASSERT_EQ(file.PageCount(), 2);
    }
    void TearDown() override { gfx::ClearApplicationFonts(); }

    std::unique_ptr<gfx::Surface> Render(int page, double dpi, int* result)
    {
        // Twips to pixels: at 300 dpi each twip is 300/1440, about 0.208 pixels, and the image
        // size is rounded to the nearest pixel.
        double scale = dpi / kTwipsPerInch;
        auto surface = gfx::Surface::CreateImage(static_cast<int>(file.GetPageWidth() * scale + 0.5),
                                                 static_cast<int>(file.GetPageHeight() * scale + 0.5));
        gfx::Graphics graphics(*surface);
        graphics.SetPageTransform(gfx::Matrix::Scaling(scale, scale));
        *result = DrawPageWithGdiPlus(file, page, graphics);
        return surface;
    }

    static double InkShare(const gfx::Surface& s, double x0, double y0, double x1, double y1)
    {
        // Bounds are truncated to whole pixels; an empty or inverted rectangle gives 0 instead of
        // dividing by zero, and the area is multiplied in long.
        const int left = static_cast<int>(x0), top = static_cast<int>(y0);
        const int right = static_cast<int>(x1), bottom = static_cast<int>(y1);
        const long all = right > left && bottom > top ? static_cast<long>(right - left) * (bottom - top) : 0;
        return all ? static_cast<double>(testing_support::InkPixels(s, left, top, right, bottom)) / all : 0;
    }

    testing_support::TempEnvironment environment;
    std::vector<uint8_t> bytes;
    MtdFile file;
};

TEST_F(DemoPage, RendersAsMusicAtEveryResolution)
{
    double shares[3];
    int i = 0;
    for (double dpi : {96.0, 150.0, 300.0}) {
        int result = -1;
        auto surface = Render(0, dpi, &result);
        ASSERT_EQ(result, kPageCodeOk) << dpi;
        double s = dpi / kTwipsPerInch;
        // The first voice staff's top line (y 2400 twips) runs across the page.
        int row = static_cast<int>(2400 * s);
        // Three rows are checked so a staff line that lands a pixel off after scaling still
        // counts.
        int inked = 0;
        for (int x = static_cast<int>(2000 * s); x < static_cast<int>(11000 * s); ++x)
            inked += IsInk(surface->Pixel(x, row)) || IsInk(surface->Pixel(x, row + 1))
                     || IsInk(surface->Pixel(x, row - 1));
        // 8900 of the 9000 twips between x 2000 and 11000 must be inked; at 96 dpi the row is 160
        // and more than 593 of its 600 pixels need ink.
        EXPECT_GT(inked, static_cast<int>(8900 * s)) << "staff line at " << dpi << " dpi";
        // The title's band holds ink; the margin beside it none.
        EXPECT_GT(InkShare(*surface, 4100 * s, 800 * s, 7800 * s, 1200 * s), 0.05);
        // The left 600 twips, over the full page height, hold no ink.
        EXPECT_EQ(InkShare(*surface, 0, 0, 600 * s, 15840 * s), 0);
        // The whole page's ink share, compared across the three resolutions below.
        shares[i++] = InkShare(*surface, 0, 0, 12240 * s, 15840 * s);
    }
    // The 150 dpi share may differ from the 300 dpi share by 25% of it, the 96 dpi share by 35%.
    EXPECT_NEAR(shares[1], shares[2], shares[2] * 0.25) << "the same page at any zoom";
    EXPECT_NEAR(shares[0], shares[2], shares[2] * 0.35);
    EXPECT_GT(shares[2], 0.02);
}

TEST_F(DemoPage, TwoThreadsDrawingThePageGetIdenticalPixels)
{
    std::unique_ptr<gfx::Surface> a, b;
    int ra = -1, rb = -1;
    // Both threads render page 1 from the same file at once, each into its own surface.
    std::thread t1([&] { a = Render(1, 120, &ra); });
    std::thread t2([&] { b = Render(1, 120, &rb); });
    t1.join();
    t2.join();
    ASSERT_EQ(ra, kPageCodeOk);
    ASSERT_EQ(rb, kPageCodeOk);
    int differences = 0;
    // Both images come from the same page at the same resolution, so they are the same size.
    for (int y = 0; y < a->Height(); ++y)
        for (int x = 0; x < a->Width(); ++x)
            differences += a->Pixel(x, y) != b->Pixel(x, y);
    EXPECT_EQ(differences, 0);
}

TEST_F(DemoPage, DamagedCodeEndsThePageAndKeepsWhatWasDrawn)
{
    int32_t size = 0;
    const uint8_t* page = file.GetPage(0, &size);
    std::vector<uint8_t> code(page, page + size);
    auto surface = gfx::Surface::CreateImage(300, 400);
    gfx::Graphics graphics(*surface);
    // 300/12240 fits the page's 12240-twip width into the 300-pixel image.
    graphics.SetPageTransform(gfx::Matrix::Scaling(300.0 / 12240, 300.0 / 12240));
    GdiState state(&graphics);
    // One device serves both runs below.
    auto device = NewDrawDevice(&state, &GdiPlusDrawOps);
    // A line whose last number is cut off by the page's end: the page ends as damaged.
    std::vector<uint8_t> cut = code;
    cut.push_back(0x16);
    cut.push_back(0x85);
    EXPECT_EQ(RunPageCode(device.get(), &file, cut.data(), static_cast<int32_t>(cut.size())), kPageCodeDamaged);
    // What was drawn before the cut stays on the surface: at least 0.5% of its pixels are ink.
    EXPECT_GT(InkShare(*surface, 0, 0, 300, 400), 0.005);
    // An operation byte above 58 between two copies of the page.
    cut = code;
    cut.push_back(0x3F);
    // Even with a whole valid page after it, the single bad byte makes the run report damage.
    cut.insert(cut.end(), code.begin(), code.end());
    EXPECT_EQ(RunPageCode(device.get(), &file, cut.data(), static_cast<int32_t>(cut.size())), kPageCodeDamaged);
}

TEST_F(DemoPage, RandomAndMutatedCodeNeverCrashes)
{
    int32_t size = 0;
    const uint8_t* page = file.GetPage(1, &size);
    auto surface = gfx::Surface::CreateImage(60, 80);
    gfx::Graphics graphics(*surface);
    graphics.SetPageTransform(gfx::Matrix::Scaling(60.0 / 12240, 60.0 / 12240));
    // A fixed seed makes the 300 rounds identical on every run.
    std::mt19937 random(2026);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> code;
        // Odd rounds change 20 random bytes of page 1's code, which must not be empty; even rounds
        // use up to 399 random bytes.
        if (round % 2) {
            code.assign(page, page + size);
            for (int k = 0; k < 20; ++k)
                code[random() % code.size()] = static_cast<uint8_t>(random());
        } else {
            code.resize(random() % 400);
            for (uint8_t& b : code)
                b = static_cast<uint8_t>(random());
        }
        // Each round gets a new state and device on the shared Graphics.
        GdiState state(&graphics);
        auto device = NewDrawDevice(&state, &GdiPlusDrawOps);
        int result = RunPageCode(device.get(), &file, code.data(), static_cast<int32_t>(code.size()));
        EXPECT_TRUE(result == kPageCodeOk || result == kPageCodeDamaged);
        // Restores the world transform and clip that a round may leave on the shared Graphics, so
        // the next round starts without them.
        graphics.SetWorldTransform(gfx::Matrix::Identity());
        graphics.ResetClip();
    }
    // The surface still takes drawing.
    graphics.Clear(gfx::kOpaqueWhite);
    gfx::Path p;
    p.AddRectangle(0, 0, 12240, 15840);
    graphics.FillPath(p, gfx::kOpaqueBlack);
    // Filling the whole page in black must reach the image's middle pixel at (30, 40).
    EXPECT_EQ(surface->Pixel(30, 40), gfx::kOpaqueBlack);
}

TEST_F(DemoPage, AllPagesAsVectorPdf)
{
    auto path = environment.Root() / "demo.pdf";
    {
        // Twips divided by 20 give points, so the PDF pages match the file's page size and the
        // 1/20 scale maps twips onto them.
        auto pdf = gfx::Surface::CreatePdf(path, file.GetPageWidth() / 20.0, file.GetPageHeight() / 20.0);
        ASSERT_TRUE(pdf);
        gfx::Graphics graphics(*pdf);
        graphics.SetPageTransform(gfx::Matrix::Scaling(1 / 20.0, 1 / 20.0));
        for (int i = 0; i < file.PageCount(); ++i) {
            EXPECT_EQ(DrawPageWithGdiPlus(file, i, graphics), kPageCodeOk);
            graphics.ShowPage();
        }
        // Finish must succeed before the file is read back; the block then ends the Graphics and
        // surface.
        ASSERT_TRUE(pdf->Finish());
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The page tree must count two pages, one per page drawn.
    EXPECT_NE(text.find("/Count 2"), std::string::npos);
    EXPECT_NE(text.find("Cantrel"), std::string::npos) << "the notation font is embedded";
    EXPECT_EQ(text.find("/Subtype /Image"), std::string::npos) << "vectors, no raster images";
}

TEST_F(DemoPage, MissingPageIsDamaged)
{
    auto surface = gfx::Surface::CreateImage(10, 10);
    gfx::Graphics graphics(*surface);
    // The file has pages 0 and 1, so index 2 is out of range and reported as damaged.
    EXPECT_EQ(DrawPageWithGdiPlus(file, 2, graphics), kPageCodeDamaged);
}

} // namespace
