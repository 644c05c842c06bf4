// Text on the device context: alignment, the current position after text,
// escapement and word-wrapped formatted text.
#include "platform/gfx/dc.h"
#include "support/ink.h"

#include <gtest/gtest.h>

namespace {

namespace gfx = platform::gfx;

// Each test starts with a new 400 × 300 image and a font of height -20. The transparent background
// mode means only glyph pixels change, so anything not white counts as ink through IsInk.
class DeviceContextText : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface = gfx::Surface::CreateImage(400, 300);
        gfx::DeviceInfo info;
        dc = gfx::DeviceContext::ForSurface(*surface, info);
        gfx::LogFont font;
        font.faceName = "DejaVu Sans";
        font.height = -20;
        dc->SelectFont(gfx::CreateFontIndirect(font));
        dc->SetBkMode(gfx::TRANSPARENT);
    }
    bool Ink(int x, int y) const { return testing_support::IsInk(surface->Pixel(x, y)); }
    gfx::Rect InkBounds() const
    {
        // The box starts inverted, with left and top huge and right and bottom at -1. With no ink,
        // right stays -1, and the tests check that to show nothing was drawn.
        gfx::Rect box{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if (Ink(x, y)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
    std::unique_ptr<gfx::Surface> surface;
    std::unique_ptr<gfx::DeviceContext> dc;
};

TEST_F(DeviceContextText, UpdateCpMovesThePositionByTheTextsWidth)
{
    // With TA_UPDATECP, TextOut starts at the current position, ignores its x and y, and then
    // moves the position on by the text's width.
    dc->SetTextAlign(gfx::TA_BASELINE | gfx::TA_UPDATECP);
    dc->MoveTo(50, 100);
    ASSERT_TRUE(dc->TextOut(0, 0, "Hello")); // the point is not used
    gfx::Size extent = dc->GetTextExtent("Hello");
    EXPECT_GT(extent.cx, 30);
    EXPECT_EQ(dc->GetCurrentPosition(), (gfx::Point{50 + extent.cx, 100}));
    dc->TextOut(0, 0, " world");
    EXPECT_EQ(dc->GetCurrentPosition().x, 50 + extent.cx + dc->GetTextExtent(" world").cx);
    gfx::Rect box = InkBounds();
    EXPECT_GE(box.left, 50);
    EXPECT_LE(box.bottom, 100 + 6) << "baseline alignment: only descenders below y";
    EXPECT_LT(box.top, 100 - 10);
}

TEST_F(DeviceContextText, WithoutUpdateCpThePositionStays)
{
    dc->SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
    dc->MoveTo(7, 8);
    // Without TA_UPDATECP the text goes at (20,30), and the position MoveTo set is left alone.
    dc->TextOut(20, 30, "Text");
    EXPECT_EQ(dc->GetCurrentPosition(), (gfx::Point{7, 8}));
    gfx::Rect box = InkBounds();
    EXPECT_GE(box.top, 30) << "top alignment: the cell starts at y";
}

TEST_F(DeviceContextText, RightBottomAlignmentEndsAtThePoint)
{
    dc->SetTextAlign(gfx::TA_RIGHT | gfx::TA_BOTTOM);
    // Right-bottom alignment puts the end of the text cell at (300,100), so ink lies left of and
    // above it. The 5-pixel band allows for the glyph's side bearing.
    dc->TextOut(300, 100, "End");
    gfx::Rect box = InkBounds();
    EXPECT_LE(box.right, 300);
    EXPECT_GE(box.right, 295);
    EXPECT_LE(box.bottom, 100);
}

TEST_F(DeviceContextText, EscapementTurnsTheBaseline)
{
    gfx::LogFont font;
    font.faceName = "DejaVu Sans";
    font.height = -20;
    // Escapement is in tenths of a degree. -900 turns the baseline a quarter turn clockwise, so
    // with y downward the text and the current position move down in y only.
    font.escapement = -900; // reading downward
    dc->SelectFont(gfx::CreateFontIndirect(font));
    dc->SetTextAlign(gfx::TA_BASELINE | gfx::TA_UPDATECP);
    dc->MoveTo(200, 50);
    dc->TextOut(0, 0, "Downward");
    gfx::Rect box = InkBounds();
    EXPECT_GT(box.Height(), 3 * box.Width());
    EXPECT_GT(dc->GetCurrentPosition().y, 120);
    EXPECT_EQ(dc->GetCurrentPosition().x, 200);
}

TEST_F(DeviceContextText, DrawTextWrapsAtWordsAndMeasures)
{
    std::string text = "one two three four five six seven eight nine ten";
    // A box of zero height: with DT_CALCRECT, DrawText only measures, moves the bottom down to fit
    // the text and returns the height.
    gfx::Rect measure{10, 10, 110, 10};
    int height = dc->DrawText(text, &measure, gfx::DT_WORDBREAK | gfx::DT_CALCRECT);
    gfx::TextMetrics metrics;
    ASSERT_TRUE(dc->GetTextMetrics(&metrics));
    EXPECT_GE(height, 3 * metrics.height) << "a 100-pixel box holds few words a line";
    EXPECT_EQ(measure.bottom - measure.top, height);
    EXPECT_LE(measure.right - measure.left, 100);
    EXPECT_EQ(InkBounds().right, -1) << "measuring draws nothing";

    gfx::Rect box{10, 10, 110, 200};
    // Drawing into a tall box of the same width must take the height the measurement gave.
    EXPECT_EQ(dc->DrawText(text, &box, gfx::DT_WORDBREAK), height);
    gfx::Rect ink = InkBounds();
    EXPECT_GE(ink.left, 10);
    // The 2 pixels past 110 allow for glyphs overhanging the box's right edge.
    EXPECT_LE(ink.right, 112);
    EXPECT_GT(ink.Height(), 2 * metrics.height);

    // Without word breaks the line runs on, clipped to the box.
    surface = gfx::Surface::CreateImage(400, 300);
    gfx::DeviceInfo info;
    dc = gfx::DeviceContext::ForSurface(*surface, info);
    gfx::LogFont font;
    font.faceName = "DejaVu Sans";
    font.height = -20;
    dc->SelectFont(gfx::CreateFontIndirect(font));
    gfx::Rect single{10, 10, 110, 200};
    dc->DrawText(text, &single, gfx::DT_SINGLELINE);
    EXPECT_LE(InkBounds().right, 110);
    // One line only: the ink is less than a line's height plus 2 pixels tall.
    EXPECT_LT(InkBounds().Height(), metrics.height + 2);
}

TEST_F(DeviceContextText, TextInsideABracketBecomesItsOutline)
{
    dc->SetTextAlign(gfx::TA_BASELINE);
    dc->BeginPath();
    dc->TextOut(20, 100, "O");
    dc->EndPath();
    // Text inside a path bracket adds its glyph outlines to the path and draws nothing.
    EXPECT_EQ(InkBounds().right, -1);
    dc->SelectPen(gfx::GetStockPen(gfx::BLACK_PEN));
    EXPECT_TRUE(dc->StrokePath());
    gfx::Rect box = InkBounds();
    EXPECT_GT(box.Width(), 8);
    // The centre of the O's box lies in its empty middle, which stays blank when only the outline
    // is stroked.
    EXPECT_FALSE(Ink((box.left + box.right) / 2, (box.top + box.bottom) / 2)) << "only the outline is drawn";
}

} // namespace
