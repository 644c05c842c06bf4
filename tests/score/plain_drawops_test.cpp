// The plain drawing back end's operations on a small image: exact thick
// lines, dash patterns, colours, clipping, arcs, fonts and the text position.
#include "score/draw/plain_drawops.h"

#include "score/draw/drawcode.h"
#include "score/fonts/fonttable.h"
#include "support/ink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using score::DrawDevice;
using score::DrawElevenPointShape;
using score::DrawOps;
using score::DrawPoint;
using score::FontDescription;
using score::GdiDeviceState;
using score::GdiDrawOps;
using score::NewDrawDevice;
using score::ResetDrawDevice;
using score::RunPageCode;
using score::kDeviceOwnPen;
using score::kDeviceSymbolFont;
using score::kPageCodeDamaged;
using score::kPageCodeOk;
using score::kPageCodeShort;

namespace {

namespace gfx = platform::gfx;

// Draws on a 200 by 120 image through the plain drawing back end and checks the pixels, the device
// context and the DrawDevice fields. Each test gets a fresh canvas from SetUp, and a test can call
// MakeCanvas again to change the scale. The canvas is made in a fixed order: first the surface,
// then a device context on it, then a GdiDeviceState wrapping the context, then a DrawDevice using
// GdiDrawOps. Ink, InkBounds, InkCount and Runs read the image back, and SelectTextFont selects a
// font through the ops table.
class GdiOps : public ::testing::Test {
protected:
    void SetUp() override { MakeCanvas(1); }

    // `unitsPerPixel` logical units to a device pixel, y downward.
    void MakeCanvas(int unitsPerPixel)
    {
        surface = gfx::Surface::CreateImage(200, 120);
        dc = gfx::DeviceContext::ForSurface(*surface, gfx::DeviceInfo{});
        dc->SetMapMode(gfx::MM_ANISOTROPIC);
        dc->SetWindowExt(unitsPerPixel, unitsPerPixel);
        dc->SetViewportExt(1, 1);
        dc->SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
        dc->SelectPen(gfx::GetStockPen(gfx::BLACK_PEN));
        // TA_UPDATECP makes text output move the current position, which the text tests read back.
        dc->SetTextAlign(gfx::TA_BASELINE | gfx::TA_UPDATECP);
        dc->SetBkMode(gfx::TRANSPARENT);
        // The state wraps the device context, and the device keeps a pointer to it. The members
        // are destroyed in reverse order of declaration, so the device goes before the state and
        // the state before the context.
        state = std::make_unique<GdiDeviceState>(dc.get());
        device = NewDrawDevice(state.get(), &GdiDrawOps);
        device->penEndCap = gfx::PS_ENDCAP_FLAT;
        device->penJoin = gfx::PS_JOIN_MITER;
        // The device is given the state's threshold. Lines at least this wide can take the
        // rectangle path tested below.
        device->thickLineThreshold = state->ThickLineThreshold();
        ops = device->ops;
    }

    bool Ink(int x, int y) const { return testing_support::IsInk(surface->Pixel(x, y)); }
    gfx::Rect InkBounds() const
    {
        // Starts inverted, so an image without ink gives left greater than right. right and bottom
        // are exclusive.
        gfx::Rect box{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                if (Ink(x, y)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
    int InkCount() const
    {
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                n += Ink(x, y);
        return n;
    }
    // Runs of ink along one row: (start, length).
    std::vector<std::pair<int, int>> Runs(int y) const
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < 200;) {
            if (!Ink(x, y)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < 200 && Ink(x, y))
                ++x;
            runs.emplace_back(start, x - start);
        }
        return runs;
    }
    void SelectTextFont(int32_t height, uint8_t charSet = gfx::ANSI_CHARSET)
    {
        FontDescription font;
        std::strcpy(font.lfFaceName, "DejaVu Sans");
        font.lfCharSet = charSet;
        // The same value is given as both size arguments.
        ops->SelectFont(device.get(), &font, height, height, 0);
    }

    std::unique_ptr<gfx::Surface> surface;
    std::unique_ptr<gfx::DeviceContext> dc;
    std::unique_ptr<GdiDeviceState> state;
    std::unique_ptr<DrawDevice> device;
    const DrawOps* ops = nullptr;
};

TEST_F(GdiOps, ThresholdIsTwoDevicePixels)
{
    MakeCanvas(10);
    // Two device pixels at 10 units per pixel make 20 units.
    EXPECT_EQ(state->ThickLineThreshold(), 20);
    // The interpreter sets it at every page.
    device->thickLineThreshold = 0;
    // A page with no code still runs the interpreter's per-page setup, which overwrites the
    // threshold.
    EXPECT_EQ(RunPageCode(device.get(), nullptr, nullptr, 0), kPageCodeOk);
    EXPECT_EQ(device->thickLineThreshold, 14) << "reset after the page";
}

TEST_F(GdiOps, ThickFlatLineIsAnExactRectangle)
{
    MakeCanvas(10); // threshold 20
    ops->SetLineWidth(device.get(), 40);
    ops->DrawLine(device.get(), 100, 500, 600, 0);
    // (x, y - 20) to (x + dx, y + 20) in tenths of a pixel.
    gfx::Rect box = InkBounds();
    // Traced: x runs from 100 to 700 units, which is pixels 10 to 70. y runs from 480 to 520,
    // which is pixels 48 to 52. That makes 60 columns by 4 rows, or 240 pixels.
    EXPECT_EQ(box, (gfx::Rect{10, 48, 70, 52}));
    EXPECT_EQ(InkCount(), 60 * 4);

    // Vertical: (x - half, y) to (x + width - half, y + dy).
    ops->DrawLine(device.get(), 1500, 100, 0, 300);
    EXPECT_TRUE(Ink(148, 10));
    EXPECT_TRUE(Ink(151, 39));
    EXPECT_FALSE(Ink(147, 20));
    EXPECT_FALSE(Ink(152, 20));
    EXPECT_FALSE(Ink(150, 40));
}

TEST_F(GdiOps, RoundCapsAndThinLinesUseThePen)
{
    MakeCanvas(10);
    // A round cap sends the line through the pen, and its ends reach past the exact rectangle.
    ops->SetLineCap(device.get(), 1);
    ops->SetLineWidth(device.get(), 40);
    ops->DrawLine(device.get(), 100, 500, 600, 0);
    gfx::Rect box = InkBounds();
    EXPECT_LT(box.left, 10) << "the round cap reaches past the end";
    EXPECT_GT(box.right, 70);

    // Slanted thick lines never take the rectangle.
    MakeCanvas(10);
    ops->SetLineWidth(device.get(), 40);
    ops->DrawLine(device.get(), 100, 100, 600, 600);
    // Point (40, 40) lies on the diagonal from (10, 10) to (70, 70). Point (60, 20) lies well off
    // it, so no square box was filled.
    EXPECT_TRUE(Ink(40, 40));
    EXPECT_FALSE(Ink(60, 20));
}

TEST_F(GdiOps, DashPatternsOnAScanLine)
{
    struct Case {
        int32_t n, flag;
        size_t dashes;
    };
    // Length 100, gap and dash factors 10 and 10.
    const Case cases[] = {{100, 0, 5}, {100, 1, 6}, {1, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        MakeCanvas(1);
        ops->SetLineWidth(device.get(), 1);
        ops->DrawDashedLine(device.get(), 110, 50, 100, 0, c.n, 10, 10, c.flag);
        auto runs = Runs(50);
        ASSERT_EQ(runs.size(), c.dashes) << "n " << c.n << " flag " << c.flag;
        if (c.n == 100) {
            int first = c.flag ? 10 : 20; // without the flag the first gap comes first
            for (size_t i = 0; i < runs.size(); ++i) {
                // Dashes repeat every 20 units, or 20 pixels at this scale. Only the first offset
                // depends on the flag.
                EXPECT_NEAR(runs[i].first, first + 20 * static_cast<int>(i), 1);
                EXPECT_NEAR(runs[i].second, 10, 1);
            }
        }
    }
}

TEST_F(GdiOps, DamagedDashedLineIsBounded)
{
    ops->SetLineWidth(device.get(), 1);
    // A billion dashes asked for: the count is capped, the call returns.
    ops->DrawDashedLine(device.get(), 2000000000, 100000, 2000000000, 0, INT32_MAX, 1, 1, 0);
    ops->DrawDashedLine(device.get(), 10, 50, 0, 0, 1, 10, 10, 1); // no length
    ops->DrawDashedLine(device.get(), 110, 50, 100, 0, 1, 0, 0, 1); // no pattern
    EXPECT_EQ(Runs(50).size(), 0u);
}

TEST_F(GdiOps, ColoursFollowTheCmykConversionOfBothBackEnds)
{
    struct Case {
        uint8_t c, m, y, k;
        gfx::ColorRef expected;
    };
    const Case cases[] = {
        {100, 100, 100, 100, gfx::Rgb(0, 0, 0)},
        {0, 0, 0, 100, gfx::Rgb(0, 0, 0)},
        {100, 0, 0, 0, gfx::Rgb(0, 255, 255)},   // pure cyan, not white
        {0, 0, 0, 0, gfx::Rgb(255, 255, 255)},
        {100, 0, 0, 100, gfx::Rgb(0, 0, 0)},
        {0, 50, 0, 0, gfx::Rgb(255, 127, 255)},
    };
    for (const Case& c : cases) {
        ops->SetCmykColor(device.get(), c.c, c.m, c.y, c.k);
        EXPECT_EQ(device->color, c.expected) << int(c.c) << " " << int(c.m) << " " << int(c.y) << " " << int(c.k);
        // The colour is also set as the text colour.
        EXPECT_EQ(dc->GetTextColor(), c.expected);
    }
    ops->SetCmykColor(device.get(), 100, 0, 0, 0);
    ops->FillCircle(device.get(), 100, 60, 20);
    gfx::Argb p = surface->Pixel(100, 60);
    // A filled shape drawn in pure cyan reads back as fully opaque cyan.
    EXPECT_EQ(p, gfx::MakeArgb(255, 0, 255, 255));
    ops->SetGray(device.get(), 1.0);
    EXPECT_EQ(device->color, gfx::kWhite);
    ops->SetGray(device.get(), 0.0);
    EXPECT_EQ(device->color, gfx::kBlack);
}

TEST_F(GdiOps, ClipWithPathReplacesTheClipUntilRestore)
{
    ops->SaveState(device.get());
    ops->RectPath(device.get(), 20, 20, 40, 40);
    ops->ClipWithPath(device.get());
    // Clipping takes the open path and closes it.
    EXPECT_EQ(device->inPath, 0);
    dc->FillRect({0, 0, 200, 120}, gfx::GetStockBrush(gfx::BLACK_BRUSH));
    EXPECT_TRUE(Ink(30, 30)) << "the path is where drawing goes";
    EXPECT_FALSE(Ink(10, 10));
    ops->RestoreState(device.get());
    // Restoring the saved state removes the clip completely, so filling then reaches the corner
    // again.
    EXPECT_FALSE(dc->HasClip());
    dc->FillRect({0, 0, 200, 120}, gfx::GetStockBrush(gfx::BLACK_BRUSH));
    EXPECT_TRUE(Ink(10, 10));
}

TEST_F(GdiOps, TranslateMovesTheWindowOriginAndRestoreBringsItBack)
{
    ops->SaveState(device.get());
    ops->Translate(device.get(), 30, 40);
    // A translation of (30, 40) becomes a window origin of (-30, -40), and restoring brings it
    // back to zero.
    EXPECT_EQ(dc->GetWindowOrg(), (gfx::Point{-30, -40}));
    ops->RestoreState(device.get());
    EXPECT_EQ(dc->GetWindowOrg(), (gfx::Point{0, 0}));
}

TEST_F(GdiOps, ReverseArcSweepsTheOtherWay)
{
    ops->MoveTo(device.get(), 100, 60);
    ops->ArcPath(device.get(), 100, 60, 30, 0, 90);
    // Radius 30 about (100, 60) from 0 to 90 degrees ends at (100, 30). With y pointing down, the
    // reverse sweep ends at (100, 90).
    EXPECT_EQ(dc->GetCurrentPosition(), (gfx::Point{100, 30})) << "counter-clockwise: up the page";
    ops->MoveTo(device.get(), 100, 60);
    ops->ArcPathReverse(device.get(), 100, 60, 30, 0, 90);
    EXPECT_EQ(dc->GetCurrentPosition(), (gfx::Point{100, 90}));
}

TEST_F(GdiOps, FilledPathsAndStrokes)
{
    DrawPoint quad[4] = {{10, 10}, {50, 10}, {50, 30}, {10, 30}};
    ops->FillQuad(device.get(), quad);
    EXPECT_EQ(device->inPath, 0);
    EXPECT_TRUE(Ink(30, 20));
    // The quad spans 40 by 20 pixels, with its right and bottom edges left out, which gives
    // exactly 800 pixels.
    EXPECT_EQ(InkCount(), 40 * 20);

    ops->SetLineWidth(device.get(), 3);
    ops->MoveTo(device.get(), 100, 100);
    ops->LineTo(device.get(), 180, 100);
    // LineTo only builds the path, and ink appears only when StrokePath runs.
    EXPECT_FALSE(Ink(140, 100)) << "nothing until the stroke";
    ops->StrokePath(device.get());
    EXPECT_TRUE(Ink(140, 100));
}

TEST_F(GdiOps, CurrentPositionAfterText)
{
    SelectTextFont(20);
    ops->ShowText(device.get(), "Ab", 20, 60);
    gfx::Size ab = dc->GetTextExtent("Ab");
    // The current position moves by the text's extent and keeps the baseline y, which is also
    // stored in lastTextY.
    EXPECT_EQ(dc->GetCurrentPosition(), (gfx::Point{20 + ab.cx, 60}));
    EXPECT_EQ(device->lastTextY, 60);
    // The relative form adds its offset to the current position before it draws.
    ops->ShowTextRelative(device.get(), "c", 5, 0);
    EXPECT_EQ(dc->GetCurrentPosition().x, 20 + ab.cx + 5 + dc->GetTextExtent("c").cx);
    gfx::Rect box = InkBounds();
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.bottom, 62);
}

TEST_F(GdiOps, TextAngleRotatesByEscapement)
{
    SelectTextFont(20);
    ops->RotateAbout(device.get(), 0, 0, 30);
    // Rotating by 30 stores -30 as the text angle, and the rotated font's escapement is -300 in
    // tenths of a degree.
    EXPECT_EQ(device->textAngle, -30);
    ops->ShowText(device.get(), "Rotated", 20, 30);
    ASSERT_NE(state->rotatedFont, nullptr);
    EXPECT_EQ(state->rotatedFont->Description().escapement, -300);
    EXPECT_EQ(device->rotatedFontAngle, -30);
    EXPECT_GT(dc->GetCurrentPosition().y, 50) << "the baseline runs down the page";
    // After the text is drawn, the unrotated font is selected again, and the rotated one is kept
    // in the state.
    EXPECT_EQ(dc->CurrentFont(), state->font) << "the unrotated font is selected again";
}

TEST_F(GdiOps, FontSelectionAndResetRestoreTheSurface)
{
    gfx::FontHandle surfaceFont = dc->CurrentFont();
    SelectTextFont(20, gfx::SYMBOL_CHARSET);
    EXPECT_TRUE(device->flags & kDeviceSymbolFont);
    // The size is selected as a negative height.
    EXPECT_EQ(dc->CurrentFont()->Description().height, -20);
    SelectTextFont(24);
    EXPECT_FALSE(device->flags & kDeviceSymbolFont);
    ops->SetLineWidth(device.get(), 5);
    // Setting a line width puts a pen of the device's own in place. ResetDrawDevice must remove it
    // and select the stock black pen again.
    EXPECT_TRUE(device->flags & kDeviceOwnPen);
    ResetDrawDevice(device.get());
    EXPECT_EQ(dc->CurrentFont(), surfaceFont);
    EXPECT_EQ(dc->CurrentPen(), gfx::GetStockPen(gfx::BLACK_PEN));
    EXPECT_FALSE(device->flags & kDeviceOwnPen);
    // A second page remembers the surface's font again, never drops it.
    SelectTextFont(20);
    ResetDrawDevice(device.get());
    EXPECT_EQ(dc->CurrentFont(), surfaceFont);
}

TEST_F(GdiOps, LowCodesBecomeTypographicCharacters)
{
    SelectTextFont(20);
    // Code 30 is mapped to U+FB01 before drawing, so the advance equals that character's width.
    ops->ShowText(device.get(), "\x1E", 20, 60); // code 30: the fi ligature
    int32_t width = dc->GetCurrentPosition().x - 20;
    EXPECT_EQ(width, dc->GetTextExtentW(U"\uFB01").cx);
}

TEST_F(GdiOps, SymbolCodesOnAFaceThatStandsInKeepTheirLetters)
{
    SelectTextFont(20, gfx::SYMBOL_CHARSET); // an ordinary face asked for as a symbol font
    ops->ShowText(device.get(), "AB", 20, 60);
    // The letters are drawn as ordinary ANSI text with the ordinary width, and they leave ink.
    EXPECT_EQ(dc->GetCurrentPosition().x - 20, dc->GetTextExtent("AB").cx);
    EXPECT_GT(InkCount(), 20);
}

TEST_F(GdiOps, DamagedCoordinatesAreHarmless)
{
    MakeCanvas(10);
    // Every call below gets the extreme 32-bit values. The test passes as long as none of them
    // crashes or hangs.
    constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
    ops->SetLineWidth(device.get(), hi);
    ops->DrawLine(device.get(), lo, lo, hi, 0);
    ops->DrawLine(device.get(), hi, lo, 0, hi);
    ops->SetLineWidth(device.get(), 3);
    ops->RectPath(device.get(), lo, lo, hi, hi);
    ops->FillPath(device.get());
    ops->RoundRectPath(device.get(), lo, lo, lo, hi, hi);
    ops->ArcPath(device.get(), hi, hi, lo, lo, hi);
    ops->StrokePath(device.get());
    ops->FillCircle(device.get(), lo, hi, lo);
    ops->Translate(device.get(), lo, lo);
    ops->Translate(device.get(), lo, lo);
    ops->StrokeBracket(device.get(), hi, hi, hi, lo, lo, hi);
    ops->SaveState(device.get());
    ops->RectPath(device.get(), lo, 0, hi, 10);
    ops->ClipWithPath(device.get());
    ops->RestoreState(device.get());
    DrawPoint quad[4] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    ops->FillQuad(device.get(), quad);
    SelectTextFont(hi);
    ops->ShowText(device.get(), "x", lo, hi);
    SelectTextFont(lo);
    ops->ShowRepeatedChar(device.get(), 0, 0, 'x', hi);
    ResetDrawDevice(device.get());
    SUCCEED();
}

TEST_F(GdiOps, RandomDrawingCodeNeverFaults)
{
    // A fixed seed keeps the 300 random pages the same from run to run.
    std::mt19937 random(20261214);
    std::vector<uint8_t> code(400);
    for (int page = 0; page < 300; ++page) {
        for (uint8_t& byte : code)
            byte = static_cast<uint8_t>(random());
        int result = RunPageCode(device.get(), nullptr, code.data(), static_cast<int32_t>(code.size()));
        EXPECT_TRUE(result == kPageCodeOk || result == kPageCodeShort || result == kPageCodeDamaged);
    }
    // No page may leave a path bracket open, whatever result it ended with.
    EXPECT_FALSE(dc->InPathBracket()) << "no page leaves a bracket open for the next";
}

TEST_F(GdiOps, ShapesOffSuppressesLinesShapesAndBars)
{
    // With shapesOff set, lines, slanted bars and eleven-point shapes draw nothing.
    device->shapesOff = 1;
    ops->DrawLine(device.get(), 10, 10, 100, 0);
    ops->FillSlantedBar(device.get(), 10, 50, 100, 40, 10);
    int32_t shape[22] = {10, 80, 0, -10, 30, -10, 40, 0, 40, 10, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    DrawElevenPointShape(device.get(), shape, 0, 0, 0, 0, 0);
    EXPECT_EQ(InkCount(), 0);
    EXPECT_EQ(ops->Reserved[4](device.get()), -1);
}

} // namespace
