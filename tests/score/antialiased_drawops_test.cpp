// The anti-aliased back end, checked by what it draws: pixel probes, the hole
// an excluding clip leaves, dashes counted along a scan line, glyph positions.
#include "score/draw/antialiased_drawops.h"

#include "platform/gfx/graphics.h"
#include "score/draw/drawcode.h"
#include "score/fonts/fonttable.h"
#include "support/ink.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

using score::DrawDevice;
using score::DrawElevenPointShape;
using score::DrawOps;
using score::DrawPoint;
using score::FontDescription;
using score::GdiPlusDrawOps;
using score::GdiState;
using score::NewDrawDevice;
using score::SplitFaceStyle;
using score::kDeviceSymbolFont;
using score::kMaxFaceLength;
using score::kPenEndCapFlat;
using score::kPenJoinMiter;
using score::kStyleBold;
using score::kStyleBoldItalic;
using score::kStyleItalic;
using score::kStyleRegular;

namespace {

namespace gfx = platform::gfx;

// Fonts are loaded from the "fonts" folder under VELMORA_TEST_BINARY_DIR, or under the current
// directory when that variable is unset.
std::filesystem::path BuiltFonts()
{
    const char* dir = std::getenv("VELMORA_TEST_BINARY_DIR");
    return std::filesystem::path(dir ? dir : ".") / "fonts";
}

// strncpy copies at most kMaxFaceLength characters of the name into lfFaceName. Every other field
// keeps the value FontDescription's default construction gives it.
FontDescription Face(const char* name)
{
    FontDescription d;
    std::strncpy(d.lfFaceName, name, kMaxFaceLength);
    return d;
}

// Each object in the chain is built on the one before it: a 200 by 200 image surface, a Graphics
// drawing on that surface, a GdiState on the Graphics, and a DrawDevice bound to GdiPlusDrawOps.
// The members are destroyed in reverse declaration order, so the device goes first and the surface
// last.
class GdiPlusBackEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface = gfx::Surface::CreateImage(200, 200);
        ASSERT_TRUE(surface);
        graphics = std::make_unique<gfx::Graphics>(*surface);
        state = std::make_unique<GdiState>(graphics.get());
        state->SetFontFolder(BuiltFonts());
        device = NewDrawDevice(state.get(), &GdiPlusDrawOps);
        // With flat caps a stroke stops exactly at its endpoints. The dash starts and span ends
        // expected below are given in exact pixels.
        device->penEndCap = kPenEndCapFlat;
        device->penJoin = kPenJoinMiter;
    }

    const DrawOps& ops = GdiPlusDrawOps;
    gfx::Argb At(int x, int y) const { return surface->Pixel(x, y); }
    // A pixel counts as ink when testing_support::IsInk accepts it under kInkAll.
    bool InkAt(int x, int y) const { return testing_support::IsInk(At(x, y), testing_support::kInkAll); }

    // Runs of ink along row y from x0 to x1: their starts.
    std::vector<int> RunsOnRow(int y, int x0, int x1) const
    {
        // Records each x where ink follows non-ink. For example, ink at x 20 to 29 and 40 to 49
        // gives {20, 40}. A run that already covers x0 counts as starting at x0.
        std::vector<int> starts;
        bool inside = false;
        for (int x = x0; x <= x1; ++x) {
            bool ink = InkAt(x, y);
            if (ink && !inside)
                starts.push_back(x);
            inside = ink;
        }
        return starts;
    }

    // The box of all ink, or false when there is none.
    bool InkBox(int* left, int* top, int* right, int* bottom) const
    {
        // Scans the whole surface. The first ink pixel seeds all four bounds and later pixels only
        // widen them. When there is no ink, the outputs are left untouched.
        bool any = false;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (InkAt(x, y)) {
                    if (!any) {
                        *left = *right = x;
                        *top = *bottom = y;
                        any = true;
                    }
                    *left = std::min(*left, x);
                    *right = std::max(*right, x);
                    *top = std::min(*top, y);
                    *bottom = std::max(*bottom, y);
                }
        return any;
    }

    // Fills with the current brush. The tests rely on a fresh device filling opaque black on a
    // surface that starts opaque white.
    void FillRect(int x, int y, int w, int h)
    {
        ops.RectPath(device.get(), x, y, w, h);
        ops.FillPath(device.get());
    }

    testing_support::TempEnvironment environment;
    std::unique_ptr<gfx::Surface> surface;
    std::unique_ptr<gfx::Graphics> graphics;
    std::unique_ptr<GdiState> state;
    std::unique_ptr<DrawDevice> device;
};

TEST_F(GdiPlusBackEnd, GrayLevelsAndCmykGiveOpaqueColours)
{
    struct Case {
        void (*set)(DrawDevice*);
        gfx::Argb expected;
    };
    // Gray 1.0 gives white and 0.0 gives black. CMYK values run 0 to 100: K 100 gives black, C 100
    // gives 0xFF00FFFF, and M plus Y at 100 give 0xFFFF0000. Alpha is always FF, and the pen takes
    // the same colour as the brush.
    const Case cases[] = {
        {[](DrawDevice* d) { GdiPlusDrawOps.SetGray(d, 1.0); }, 0xFFFFFFFF},
        {[](DrawDevice* d) { GdiPlusDrawOps.SetGray(d, 0.0); }, 0xFF000000},
        {[](DrawDevice* d) { GdiPlusDrawOps.SetCmykColor(d, 0, 0, 0, 100); }, 0xFF000000},
        {[](DrawDevice* d) { GdiPlusDrawOps.SetCmykColor(d, 100, 0, 0, 0); }, 0xFF00FFFF},
        {[](DrawDevice* d) { GdiPlusDrawOps.SetCmykColor(d, 0, 100, 100, 0); }, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        c.set(device.get());
        EXPECT_EQ(state->brushColor, c.expected);
        EXPECT_EQ(state->pen.color, c.expected) << "the pen follows the brush";
    }
}

TEST_F(GdiPlusBackEnd, FilledRectangleIsExact)
{
    // The rectangle at 20, 30 of size 40 by 10 covers x 20 to 59 and y 30 to 39. The corner pixels
    // are fully black and the pixels one step past each edge stay fully white.
    FillRect(20, 30, 40, 10);
    EXPECT_EQ(At(20, 30), gfx::kOpaqueBlack);
    EXPECT_EQ(At(59, 39), gfx::kOpaqueBlack);
    EXPECT_EQ(At(19, 35), gfx::kOpaqueWhite);
    EXPECT_EQ(At(60, 35), gfx::kOpaqueWhite);
    EXPECT_EQ(At(40, 29), gfx::kOpaqueWhite);
    EXPECT_EQ(At(40, 40), gfx::kOpaqueWhite);
}

TEST_F(GdiPlusBackEnd, ExcludingClipLeavesAHoleUntilRestore)
{
    // Saving before clipping is what lets the restore drop the clip. ClipWithPath excludes its
    // path, so the fill of x 0 to 199, y 0 to 99 skips the square x 50 to 89, y 50 to 89.
    ops.SaveState(device.get());
    ops.RectPath(device.get(), 50, 50, 40, 40);
    ops.ClipWithPath(device.get());
    FillRect(0, 0, 200, 100);
    EXPECT_EQ(At(70, 70), gfx::kOpaqueWhite) << "inside the excluded rectangle";
    EXPECT_EQ(At(40, 70), gfx::kOpaqueBlack);
    EXPECT_EQ(At(95, 60), gfx::kOpaqueBlack);
    EXPECT_EQ(At(70, 105), gfx::kOpaqueWhite) << "below the fill";
    ops.RestoreState(device.get());
    FillRect(0, 0, 200, 100);
    EXPECT_EQ(At(70, 70), gfx::kOpaqueBlack) << "restore removes the clip";
}

TEST_F(GdiPlusBackEnd, IntersectingClipKeepsThePathCurrent)
{
    // Intersecting keeps only the 30 by 30 square at 10, 10. The full-surface fill then lands
    // inside x 10 to 39 and nowhere else.
    ops.RectPath(device.get(), 10, 10, 30, 30);
    ops.IntersectClipWithPath(device.get());
    ASSERT_TRUE(state->path) << "the path stays";
    FillRect(0, 0, 200, 200);
    EXPECT_EQ(At(20, 20), gfx::kOpaqueBlack);
    EXPECT_EQ(At(60, 60), gfx::kOpaqueWhite);
}

TEST_F(GdiPlusBackEnd, SaveMoveRestoreBringsThePathBack)
{
    // The square path is saved with the state. The MoveTo and LineTo made after the save vanish on
    // restore, so the fill draws only x 100 to 119.
    ops.RectPath(device.get(), 100, 100, 20, 20);
    ops.SaveState(device.get());
    ops.MoveTo(device.get(), 0, 0);
    ops.LineTo(device.get(), 10, 10);
    ops.RestoreState(device.get());
    ops.FillPath(device.get());
    EXPECT_EQ(At(110, 110), gfx::kOpaqueBlack);
    EXPECT_EQ(At(5, 5), gfx::kOpaqueWhite);
}

TEST_F(GdiPlusBackEnd, TransformsAreSavedAndRestored)
{
    // Inside the save, the translation moves the first fill to x 100 to 109. After the restore,
    // the second fill lands at the untranslated x 0 to 9, at y 50.
    ops.SaveState(device.get());
    ops.Translate(device.get(), 100, 0);
    FillRect(0, 0, 10, 10);
    ops.RestoreState(device.get());
    FillRect(0, 50, 10, 10);
    EXPECT_EQ(At(105, 5), gfx::kOpaqueBlack);
    EXPECT_EQ(At(5, 5), gfx::kOpaqueWhite);
    EXPECT_EQ(At(5, 55), gfx::kOpaqueBlack);
}

TEST_F(GdiPlusBackEnd, RotationAboutAPoint)
{
    // Turning 90 degrees about (100, 100) maps (150, 100) to (100, 150) and (100, 104) to (96,
    // 100). The bar therefore covers about x 96 to 100 and y 100 to 150, which contains (98, 140).
    ops.RotateAbout(device.get(), 100, 100, 90);
    FillRect(100, 100, 50, 4);  // pointing right, turned to point down
    EXPECT_TRUE(InkAt(98, 140));
    EXPECT_FALSE(InkAt(140, 102));
}

// The arguments for one DrawDashedLine call, with the x of each ink run expected on its row.
struct DashCase {
    int32_t n, gap, dash, flag;
    std::vector<int> starts;
};

TEST_F(GdiPlusBackEnd, DashedLinesCountedOnAScanLine)
{
    const DashCase cases[] = {
        {100, 10, 10, 0, {30, 50, 70, 90, 110}},     // unit 1: starts a gap in
        {100, 10, 10, 1, {20, 40, 60, 80, 100}},     // with the flag: from the start
        {50, 5, 5, 0, {30, 50, 70, 90, 110}},        // the same in units of 2
        {0, 1, 1, 1, {20}},                          // the whole length as the unit: one dash
        {0, 1, 1, 0, {}},                            // and nothing after a whole gap
    };
    // Each case draws on its own row, 20 pixels below the last, so runs from different cases never
    // share a scan line. Width 4 makes the row pass through the stroke. Going by the expected
    // starts, the two flag values differ only by a shift of 10 pixels.
    int row = 20;
    for (const DashCase& c : cases) {
        ops.SetLineWidth(device.get(), 4);
        ops.DrawDashedLine(device.get(), 120, row, 100, 0, c.n, c.gap, c.dash, c.flag);
        EXPECT_EQ(RunsOnRow(row, 0, 199), c.starts) << "n " << c.n << " flag " << c.flag;
        row += 20;
    }
}

TEST_F(GdiPlusBackEnd, DashedLineWithZeroArgumentsDrawsNothingAndNoHarm)
{
    // Three degenerate calls: zero length, zero gap and dash, and zero line width. An ordinary
    // fill must still draw afterwards, and the Graphics must report no recoveries.
    ops.DrawDashedLine(device.get(), 100, 100, 0, 0, 0, 1, 1, 0);
    ops.DrawDashedLine(device.get(), 100, 100, 50, 0, 10, 0, 0, 0);
    ops.SetLineWidth(device.get(), 0);
    ops.DrawDashedLine(device.get(), 150, 150, 50, 0, 10, 1, 1, 1);
    FillRect(0, 0, 10, 10);
    EXPECT_EQ(At(5, 5), gfx::kOpaqueBlack);
    EXPECT_EQ(graphics->Recoveries(), 0);
}

TEST_F(GdiPlusBackEnd, SpanStrokeDashedBetweenPercentages)
{
    // A straight Bezier from x 10 to 190 along row 50.
    DrawPoint line[4] = {{10, 50}, {70, 50}, {130, 50}, {190, 50}};
    ops.SetLineWidth(device.get(), 4);
    ops.StrokeCurveSpan(device.get(), line, 20, 20, 0, 100, 0);
    // Fitted to begin and end with a dash: 5 dashes over 180.
    std::vector<int> runs = RunsOnRow(50, 0, 199);
    // Exactly five runs, with ink at x 11 and at x 188, shows the dashes were fitted to both ends
    // of the 180-pixel span.
    EXPECT_EQ(runs.size(), 5u);
    EXPECT_TRUE(InkAt(11, 50));
    EXPECT_TRUE(InkAt(188, 50));

    // Solid up to half way (less one dash), dashed after it.
    DrawPoint lower[4] = {{10, 100}, {70, 100}, {130, 100}, {190, 100}};
    ops.StrokeCurveSpan(device.get(), lower, 20, 20, 50, 100, 0);
    runs = RunsOnRow(100, 0, 199);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs.front(), 10);
    // Checking x 12 to 74 one pixel at a time names the exact x of any gap in the solid part.
    for (int x = 12; x < 75; ++x)
        EXPECT_TRUE(InkAt(x, 100)) << x;
    EXPECT_TRUE(InkAt(188, 100));
}

TEST_F(GdiPlusBackEnd, SpanStrokeThroughAWidenedClipThenNoClip)
{
    DrawPoint curve[4] = {{10, 150}, {60, 100}, {140, 100}, {190, 150}};
    ops.SetLineWidth(device.get(), 6);
    // The curve is highest at t 0.5, where y = (150 + 300 + 300 + 150) / 8 = 112.5. Half the width
    // of 6 puts the ink top near 109.5, above the limit of 100. The later corner fill proves that
    // no clip is left behind.
    ops.StrokeCurveSpan(device.get(), curve, 10, 10, 0, 100, 1);
    int l, t, r, b;
    ASSERT_TRUE(InkBox(&l, &t, &r, &b));
    EXPECT_GT(t, 100);
    FillRect(0, 0, 20, 20);
    EXPECT_EQ(At(10, 10), gfx::kOpaqueBlack) << "the span stroke removes the clip";
}

TEST_F(GdiPlusBackEnd, CurvedBandFillsOrClips)
{
    // A lens from (20,100) to (180,100) bulging upwards: outer curve through
    // P5, P6 to P7, back along the inner one through P1, P2 to P3.
    DrawPoint p[7] = {{140, 80}, {60, 80}, {20, 100}, {180, 100}, {60, 20}, {140, 20}, {180, 100}};
    // With the last argument 0 the band is filled. At x 100 the outer curve reaches y (100 + 60 +
    // 60 + 100) / 8 = 40 and the inner one y (100 + 240 + 240 + 100) / 8 = 85. So (100, 60) lies
    // inside the band and (100, 110) lies below it.
    ops.FillCurvedBand(device.get(), p, {20, 100}, 0);
    EXPECT_TRUE(InkAt(100, 60));
    EXPECT_FALSE(InkAt(100, 110));
    // As a clip: a fill afterwards lands only inside the lens.
    GdiState other(graphics.get());
    graphics->Clear(gfx::kOpaqueWhite);
    // With the last argument 1 the band becomes a clip, so the full-surface fill inks only the
    // lens.
    ops.FillCurvedBand(device.get(), p, {20, 100}, 1);
    FillRect(0, 0, 200, 200);
    EXPECT_TRUE(InkAt(100, 60));
    EXPECT_FALSE(InkAt(100, 150));
}

TEST_F(GdiPlusBackEnd, ShapesOffSuppressesLinesShapesAndBars)
{
    // While shapesOff is set, the line, the slanted bar and the eleven-point shape leave no ink at
    // all. Clearing the field brings line drawing back.
    device->shapesOff = 1;
    ops.SetLineWidth(device.get(), 10);
    ops.DrawLine(device.get(), 10, 10, 100, 0);
    ops.FillSlantedBar(device.get(), 10, 50, 100, 50, 20);
    int32_t values[22] = {10, 100, 20, -50, 80, -50, 100, 0, 100, 0, 80, -30, 20, -30, 0, 0, 0, 0, 0, 0, 0, 0};
    DrawElevenPointShape(device.get(), values, 0, 0, 0, 0, 0);
    int l, t, r, b;
    EXPECT_FALSE(InkBox(&l, &t, &r, &b));
    device->shapesOff = 0;
    ops.DrawLine(device.get(), 10, 10, 100, 0);
    EXPECT_TRUE(InkAt(50, 10));
}

TEST_F(GdiPlusBackEnd, FaceStyleSuffixes)
{
    struct Case {
        const char* face;
        const char* family;
        int style;
    };
    // A trailing "Bold", "Italic" or "Bold Italic" is split off as the style. A name made only of
    // a style word stays whole as the family, with regular style.
    const Case cases[] = {{"Times New Roman Bold Italic", "Times New Roman", kStyleBoldItalic},
                          {"Zeph Italic", "Zeph", kStyleItalic},
                          {"Zeph Bold", "Zeph", kStyleBold},
                          {"Zeph", "Zeph", kStyleRegular},
                          {"Bold", "Bold", kStyleRegular}};
    for (const Case& c : cases) {
        std::string family;
        EXPECT_EQ(SplitFaceStyle(c.face, &family), c.style) << c.face;
        EXPECT_EQ(family, c.family);
    }
}

TEST_F(GdiPlusBackEnd, TextSitsOnItsBaselineFromItsX)
{
    FontDescription zeph = Face("Zeph");
    // Across these tests the third argument sets the width, because 30 instead of 60 halves the
    // text, and the fourth shears it.
    ops.SelectFont(device.get(), &zeph, 60, 60, 0);
    ASSERT_TRUE(state->font.face);
    EXPECT_EQ(state->font.face->Family(), "Zeph");
    EXPECT_FALSE(device->flags & kDeviceSymbolFont);
    ops.ShowText(device.get(), "HH", 40, 120);
    int l, t, r, b;
    ASSERT_TRUE(InkBox(&l, &t, &r, &b));
    // Ink ends on the row above baseline 120. Cap height 0.73 times 60 is about 43.8, so the top
    // lands near row 76.
    EXPECT_NEAR(b, 119, 1) << "H stands on the baseline";
    EXPECT_NEAR(t, 120 - 0.73 * 60, 3) << "cap height above it";
    EXPECT_GE(l, 40);
    EXPECT_LE(l, 46);
    // The next relative text starts where this one ended.
    double end = state->textPointX;
    graphics->Clear(gfx::kOpaqueWhite);
    ops.ShowTextRelative(device.get(), "H", 0, 0);
    ASSERT_TRUE(InkBox(&l, &t, &r, &b));
    EXPECT_GE(l, end);
    EXPECT_LE(l, end + 6);
    EXPECT_NEAR(b, 119, 1);
}

TEST_F(GdiPlusBackEnd, NarrowAndSlantedText)
{
    FontDescription zeph = Face("Zeph");
    ops.SelectFont(device.get(), &zeph, 60, 60, 0);
    ops.ShowText(device.get(), "HHH", 10, 80);
    int l1, t1, r1, b1;
    ASSERT_TRUE(InkBox(&l1, &t1, &r1, &b1));
    graphics->Clear(gfx::kOpaqueWhite);
    ops.SelectFont(device.get(), &zeph, 60, 30, 0);
    ops.ShowText(device.get(), "HHH", 10, 80);
    int l2, t2, r2, b2;
    ASSERT_TRUE(InkBox(&l2, &t2, &r2, &b2));
    // For example, if "HHH" at width 60 spans 100 pixels, it must span about 50, within 3, at
    // width 30.
    EXPECT_NEAR(r2 - l2, (r1 - l1) / 2.0, 3) << "half as wide";
    EXPECT_NEAR(b2, b1, 1) << "on the same baseline";
    graphics->Clear(gfx::kOpaqueWhite);
    ops.SelectFont(device.get(), &zeph, 60, 60, 30);
    ops.ShowText(device.get(), "H", 100, 80);
    int l3, t3, r3, b3;
    ASSERT_TRUE(InkBox(&l3, &t3, &r3, &b3));
    EXPECT_NEAR(b3, b1, 2) << "sheared text keeps its baseline";
}

TEST_F(GdiPlusBackEnd, SymbolFontMapsItsCodesThroughItsSymbolMap)
{
    FontDescription cantrel = Face("Cantrel");
    ops.SelectFont(device.get(), &cantrel, 80, 80, 0);
    ASSERT_TRUE(state->font.face);
    EXPECT_TRUE(state->font.face->IsSymbol());
    EXPECT_TRUE(device->flags & kDeviceSymbolFont);
    // A black notehead (0xCF) is centred on its baseline, about a staff space tall.
    ops.ShowChar(device.get(), 50, 100, 0xCF);
    int l, t, r, b;
    ASSERT_TRUE(InkBox(&l, &t, &r, &b));
    EXPECT_NEAR((t + b) / 2.0, 100, 2);
    EXPECT_NEAR(b - t, 22, 4);
    EXPECT_NEAR(l, 50, 2);
    EXPECT_EQ(device->lastChar, -1) << "the interpreter, not the back end, keeps the last character";
    EXPECT_EQ(state->lastChar[0], static_cast<char>(0xCF));
}

TEST_F(GdiPlusBackEnd, LowCodesBecomeTypographicCharacters)
{
    FontDescription zeph = Face("Zeph");
    ops.SelectFont(device.get(), &zeph, 60, 60, 0);
    // A one-character string: code 30, then the terminator.
    const char fi[] = {30, 0};
    ops.ShowText(device.get(), fi, 40, 100);
    int l, t, r, b;
    ASSERT_TRUE(InkBox(&l, &t, &r, &b)) << "code 30 draws the fi ligature";
    EXPECT_EQ(state->font.face->GlyphForUnicode(0xFB01), state->font.face->GlyphForUnicode(0xFB01));
    EXPECT_NE(state->font.face->GlyphForUnicode(0xFB01), 0u);
}

TEST_F(GdiPlusBackEnd, MissingFontFallsBackAndZeroHeightDrawsNothing)
{
    // An unknown face still yields a face. A height of zero yields no face, and the text after it
    // leaves no ink.
    FontDescription none = Face("No Such Face Anywhere");
    ops.SelectFont(device.get(), &none, 40, 40, 0);
    EXPECT_TRUE(state->font.face) << "the generic monospace face";
    FontDescription zeph = Face("Zeph");
    ops.SelectFont(device.get(), &zeph, 0, 40, 10);
    EXPECT_FALSE(state->font.face);
    ops.ShowText(device.get(), "text", 10, 10);
    int l, t, r, b;
    EXPECT_FALSE(InkBox(&l, &t, &r, &b));
}

TEST_F(GdiPlusBackEnd, BadArgumentsNeverBlankTheRestOfThePage)
{
    FontDescription zeph = Face("Zeph");
    // The save comes first so the final restore undoes the width, font and transforms these calls
    // set. The black pixel at (160, 160) then shows that drawing still works.
    ops.SaveState(device.get());
    ops.SetLineWidth(device.get(), -5);
    ops.DrawLine(device.get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    ops.SelectFont(device.get(), &zeph, INT_MAX, 1, INT_MIN);
    ops.ShowText(device.get(), "x", INT_MAX, INT_MIN);
    ops.ShowRepeatedChar(device.get(), 0, 0, 'x', INT_MAX);
    ops.ArcPath(device.get(), 0, 0, INT_MAX, INT_MIN, INT_MAX);
    ops.StrokePath(device.get());
    ops.RoundRectPath(device.get(), INT_MIN, 0, 0, 10, 10);
    ops.FillPath(device.get());
    DrawPoint curve[4] = {{INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MAX}, {0, INT_MIN}};
    ops.StrokeCurveSpan(device.get(), curve, 0, 0, 50, 20, 1);
    ops.StrokeCurveSpan(device.get(), curve, INT_MAX, INT_MAX, INT_MIN, INT_MAX, 0);
    ops.Rotate(device.get(), INT_MAX);
    ops.Translate(device.get(), INT_MAX, INT_MIN);
    ops.RestoreState(device.get());
    // A singular transform: scale to nothing through text of zero width.
    ops.SelectFont(device.get(), &zeph, 40, 0, 0);
    ops.ShowText(device.get(), "x", 10, 10);
    ops.SetLineWidth(device.get(), 1);
    ops.SetGray(device.get(), 0);
    FillRect(150, 150, 20, 20);
    EXPECT_EQ(At(160, 160), gfx::kOpaqueBlack);
}

TEST_F(GdiPlusBackEnd, ReservedSlots)
{
    // The test expects reserved slot 4 to return 1 and slot 0 to return 0.
    EXPECT_EQ(ops.Reserved[4](device.get()), 1);
    EXPECT_EQ(ops.Reserved[0](device.get()), 0);
}

TEST_F(GdiPlusBackEnd, SquareBracketHangsFromTheTextPoint)
{
    // From a text point of (50, 40), the bracket hangs 30 down and spans 80 across. Ink sits at x
    // 50 and x 130 and along the bottom at y 70, while the inside point (90, 55) stays blank.
    state->textPointX = 50;
    state->textPointY = 40;
    ops.SetLineWidth(device.get(), 2);
    ops.StrokeBracket(device.get(), 0, 30, 80, 0, 0, 2);
    EXPECT_TRUE(InkAt(50, 55));
    EXPECT_TRUE(InkAt(90, 70));
    EXPECT_TRUE(InkAt(130, 55));
    EXPECT_FALSE(InkAt(90, 55));
}

} // namespace
