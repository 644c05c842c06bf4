// Fonts: families found exactly, application fonts added and removed, symbol
// maps of the notation font, glyph advances and placement.
#include "platform/gfx/fontsystem.h"
#include "platform/gfx/graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace platform::gfx;

// Builds the path of a font file made by the build, under the folder named by
// VELMORA_TEST_BINARY_DIR or under the working folder when that variable is unset; for example
// "Cantrel.ttf" with the variable unset gives ./fonts/Cantrel.ttf.
std::filesystem::path BuiltFont(const char* name)
{
    const char* dir = std::getenv("VELMORA_TEST_BINARY_DIR");
    return std::filesystem::path(dir ? dir : ".") / "fonts" / name;
}

// Application fonts are cleared before and after each test, so a face added by one test (Cantrel
// or Zeph) cannot make another test's exact lookups succeed or fail.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override { ClearApplicationFonts(); }
    void TearDown() override { ClearApplicationFonts(); }
};

// FindFontFamily matches a family name without regard to case but gives nothing for an unknown
// name, unlike FindFontSubstitute below; a generic name such as "monospace" resolves as well.
TEST_F(FontTest, FamiliesAreFoundExactlyNotSubstituted)
{
    EXPECT_TRUE(FindFontFamily("DejaVu Sans"));
    EXPECT_TRUE(FindFontFamily("dejavu sans")) << "without regard to case";
    EXPECT_FALSE(FindFontFamily("Surely Not Installed Face"));
    EXPECT_FALSE(FontFamilyExists("Surely Not Installed Face"));
    EXPECT_TRUE(FindGenericFont("monospace"));
}

TEST_F(FontTest, MissingFamiliesTakeFontconfigsSubstitute)
{
    // Page text names faces of other systems; fontconfig maps those to faces
    // with the same metrics (installed with the program's dependencies).
    struct Case {
        const char* asked;
        const char* expected;
    };
    // Each case pairs the name asked for with the family expected back; a family that is installed
    // maps to itself.
    for (const Case& c : {Case{"Times New Roman", "Liberation Serif"}, Case{"Arial", "Liberation Sans"},
                          Case{"DejaVu Sans", "DejaVu Sans"}}) {
        FontFaceRef face = FindFontSubstitute(c.asked);
        ASSERT_TRUE(face) << c.asked;
        EXPECT_EQ(face->Family(), c.expected) << c.asked;
    }
    FontFaceRef bold = FindFontSubstitute("Arial", kFontBold);
    ASSERT_TRUE(bold);
    // The bold match must come from another file than the regular match, so it is the family's own
    // bold face and not the regular file.
    EXPECT_NE(bold->File(), FindFontSubstitute("Arial")->File()) << "the family's own bold face";
    // Any non-empty name gets some face, while the empty name gets none.
    EXPECT_TRUE(FindFontSubstitute("Surely Not Installed Face")) << "some face always stands in";
    EXPECT_FALSE(FindFontSubstitute(""));
}

TEST_F(FontTest, ApplicationFontsComeAndGo)
{
    auto file = BuiltFont("Cantrel.ttf");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // Before it is added the exact lookup fails, so the later success can only come from
    // AddApplicationFont.
    EXPECT_FALSE(FindFontFamily("Cantrel"));
    ASSERT_TRUE(AddApplicationFont(file));
    EXPECT_TRUE(FontFamilyExists("Cantrel"));
    FontFaceRef face = FindFontFamily("Cantrel");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->Family(), "Cantrel");
    EXPECT_TRUE(RemoveApplicationFont(file));
    EXPECT_FALSE(FindFontFamily("Cantrel"));
    // Removing the same file twice reports failure the second time, and adding a file that does
    // not exist fails.
    EXPECT_FALSE(RemoveApplicationFont(file));
    EXPECT_FALSE(AddApplicationFont(BuiltFont("no-such-file.ttf")));
}

// Cantrel reports itself as a symbol font whose glyphs are reached through 8-bit codes, where 'A'
// has none; Zeph is an ordinary font reached through Windows-1252 codes and Unicode.
TEST_F(FontTest, SymbolFontMapsEightBitCodes)
{
    FontFaceRef cantrel = LoadFontFile(BuiltFont("Cantrel.ttf"));
    ASSERT_TRUE(cantrel);
    EXPECT_TRUE(cantrel->IsSymbol());
    EXPECT_EQ(ReadFontFamily(BuiltFont("Cantrel.ttf")), "Cantrel");
    // Glyph index 0 is the missing glyph, so each listed code must map to a nonzero index.
    for (uint8_t code : {0x26, 0x3F, 0xCF, 0xFA, 0x77, 0x23, 0x62, 0x6E, 0x30, 0x39, 0x70, 0x66})
        EXPECT_NE(cantrel->GlyphForCode(code), 0u) << "code " << int(code);
    EXPECT_EQ(cantrel->GlyphForCode('A'), 0u);

    FontFaceRef zeph = LoadFontFile(BuiltFont("ZEPH____.ttf"));
    ASSERT_TRUE(zeph);
    EXPECT_FALSE(zeph->IsSymbol());
    EXPECT_EQ(zeph->Family(), "Zeph");
    EXPECT_NE(zeph->GlyphForCode(0x80), 0u) << "the euro sign of Windows-1252";
    EXPECT_NE(zeph->GlyphForCode(0xE9), 0u);
    for (char32_t c : kLowCodeCharacters)
        EXPECT_NE(zeph->GlyphForUnicode(c), 0u) << std::hex << static_cast<uint32_t>(c);
    // The ascent ratio must fall strictly between 0.5 and 1.2.
    EXPECT_GT(zeph->AscentRatio(), 0.5);
    EXPECT_LT(zeph->AscentRatio(), 1.2);
}

TEST_F(FontTest, GlyphsAdvanceBySizeAndSitOnTheBaseline)
{
    FontFaceRef zeph = LoadFontFile(BuiltFont("ZEPH____.ttf"));
    ASSERT_TRUE(zeph);
    uint32_t h = zeph->GlyphForCode('H');
    uint32_t run[4] = {h, h, h, h};
    // The same run of four 'H' glyphs is measured at 10 and at 40; without hinting width grows
    // linearly, so the 40 run is exactly four times the 10 run.
    double small = Graphics::MeasureGlyphs(Font{zeph, 10}, run, 4);
    double large = Graphics::MeasureGlyphs(Font{zeph, 40}, run, 4);
    EXPECT_NEAR(large, 4 * small, 1e-6) << "advances scale without hinting";

    auto surface = Surface::CreateImage(200, 100);
    Graphics g(*surface);
    // One glyph is drawn with its origin at (20, 60); its returned advance must be a quarter of
    // the four-glyph width at the same size.
    double advance = g.DrawGlyphs(Font{zeph, 40}, run, 1, {20, 60}, kOpaqueBlack);
    EXPECT_NEAR(advance, large / 4, 1e-6);
    // The bounds start beyond the surface so the first ink replaces them; a pixel is ink when its
    // red channel, bits 16 to 23 of the ARGB value, is below 128.
    int top = 100, bottom = -1, left = 200;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (((surface->Pixel(x, y) >> 16) & 0xFF) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    // The lowest ink on row 59 means the letter ends at the baseline y 60 without crossing it; its
    // top must lie within 2 pixels of 60 - 0.73 × 40 = 30.8.
    EXPECT_EQ(bottom, 59);
    EXPECT_NEAR(top, 60 - 0.73 * 40, 2);
    // The ink must begin at the origin's x or at most 4 pixels to its right.
    EXPECT_GE(left, 20);
    EXPECT_LE(left, 24);
}

// A missing path and an empty path both give no face, and the family read from a missing file is
// empty.
TEST_F(FontTest, UnreadableFilesGiveNoFace)
{
    EXPECT_FALSE(LoadFontFile("/nonexistent/font.ttf"));
    EXPECT_FALSE(LoadFontFile(""));
    EXPECT_EQ(ReadFontFamily("/nonexistent/font.ttf"), "");
}

// Zeph has no bold or italic face of its own: asking for one must still give
// heavier or leaning letters, whether or not fontconfig's own rules already
// marked the match for synthesis.
TEST_F(FontTest, MissingBoldAndItalicFacesAreSynthesized)
{
    // Zeph must be an application font so that FindFontFamily can look it up by name with a style.
    ASSERT_TRUE(AddApplicationFont(BuiltFont("ZEPH____.ttf")));
    struct Ink {
        int pixels = 0;
        double topX = 0, bottomX = 0; // mean x of the ink's top and bottom rows
    };
    // Draws a lowercase 'l' at size 80 from the face found for the style; a missing face is
    // recorded as a failure and gives empty ink, so the comparisons below fail instead of
    // dereferencing null.
    auto inkOf = [](int style) {
        FontFaceRef face = FindFontFamily("Zeph", style);
        EXPECT_TRUE(face);
        Ink ink;
        if (!face)
            return ink;
        auto surface = Surface::CreateImage(120, 120);
        Graphics g(*surface);
        uint32_t stem = face->GlyphForCode('l');
        g.DrawGlyphs(Font{face, 80}, &stem, 1, {30, 100}, kOpaqueBlack);
        int top = -1, bottom = -1;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (((surface->Pixel(x, y) >> 16) & 0xFF) < 128) {
                    ++ink.pixels;
                    // Rows are scanned top to bottom, so top keeps the first inked row and bottom
                    // ends on the last.
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        auto meanX = [&](int row) {
            double sum = 0;
            int n = 0;
            for (int x = 0; x < 120; ++x)
                if (((surface->Pixel(x, row) >> 16) & 0xFF) < 128) {
                    sum += x;
                    ++n;
                }
            return n ? sum / n : 0.0;
        };
        if (top >= 0) {
            // Rows 4 pixels inside the ends skip the stem's shaped tips; a row with no ink gives a
            // mean of 0.
            ink.topX = meanX(top + 4);
            ink.bottomX = meanX(bottom - 4);
        }
        return ink;
    };
    Ink regular = inkOf(kFontRegular), bold = inkOf(kFontBold), italic = inkOf(kFontItalic);
    ASSERT_GT(regular.pixels, 0);
    // Bold must add more than 10% ink, the regular stem must stand upright within 2 pixels, and
    // the italic stem's top must lie more than 5 pixels right of its bottom.
    EXPECT_GT(bold.pixels, regular.pixels * 1.1);
    EXPECT_NEAR(regular.topX, regular.bottomX, 2.0);
    EXPECT_GT(italic.topX - italic.bottomX, 5.0) << "an italic stem leans to the right";
}

} // namespace
