// Layout of HTML-like text: tags, breaks, wrapping, alignment, links.
#include "common/html_text.h"

#include "html_test_device.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace common;
using html_test::FixedDevice;
using html_test::kAscent;
using html_test::kCharWidth;
using html_test::kLineHeight;
using platform::gfx::Rect;

namespace {

class HtmlLayoutTest : public ::testing::Test {
protected:
    // The layout box spans from left to right across and from 0 to 1000 down, starting from a
    // default CHTMLFont. The value Layout returns is passed back; ContentHeightIsTheLowestBottom
    // compares it with the content height.
    int Lay(std::string_view text, int right = 600, std::uint16_t alignment = kHtmlAlignLeft, int left = 0)
    {
        return drawer.Layout(device, text, CHTMLFont(), Rect{left, 0, right, 1000}, alignment);
    }
    const std::vector<CHTMLAtom>& Runs() const { return drawer.PlacedRuns(); }
    // The text of each output line, runs joined.
    std::vector<std::string> Lines() const
    {
        // A std::map keeps the lines sorted by number, so they come out top to bottom whatever
        // order the runs are in. The runs of one line are joined in the order they were placed.
        std::map<int, std::string> lines;
        for (const auto& run : Runs())
            lines[run.lineNumber] += run.text;
        std::vector<std::string> result;
        for (const auto& [number, text] : lines)
            result.push_back(text);
        return result;
    }

    FixedDevice device;
    CHTMLDrawer drawer;
};

// Bold opens as "b" or "strong" in any letter case and may close in a different case from its
// opening. Every spelling must split the text at the tags into three runs.
TEST_F(HtmlLayoutTest, BoldTagsMakeThreeRunsOnOneLineInAnyLetterCase)
{
    for (std::string_view text : {"one <b>two</b> three", "one <B>two</B> three", "one <strong>two</STRONG> three"}) {
        Lay(text);
        ASSERT_EQ(Runs().size(), 3u) << text;
        EXPECT_EQ(Runs()[0].text, "one ");
        EXPECT_EQ(Runs()[1].text, "two");
        EXPECT_EQ(Runs()[2].text, " three");
        EXPECT_FALSE(Runs()[0].font.bold);
        EXPECT_TRUE(Runs()[1].font.bold);
        EXPECT_FALSE(Runs()[2].font.bold);
        for (const auto& run : Runs())
            EXPECT_EQ(run.lineNumber, 0);
        // Runs follow one another without a gap.
        EXPECT_EQ(Runs()[1].rect.left, Runs()[0].rect.right);
        EXPECT_EQ(Runs()[2].rect.left, Runs()[1].rect.right);
    }
}

// The runs are "a", "b", "c" and "d". The second <b> sets a flag that is already set, so the first
// </b> clears it and "c" is not bold. Italic, underline and strike-out stay on until their own
// closing tags.
TEST_F(HtmlLayoutTest, FormatFlagsAreSwitchedNotStacked)
{
    Lay("<i><u><s>a<b><b>b</b>c</s></u></i>d");
    ASSERT_EQ(Runs().size(), 4u);
    EXPECT_TRUE(Runs()[0].font.italic && Runs()[0].font.underline && Runs()[0].font.strikeOut);
    EXPECT_TRUE(Runs()[1].font.bold);
    EXPECT_FALSE(Runs()[2].font.bold);   // one closing tag ends both openings
    EXPECT_TRUE(Runs()[2].font.strikeOut);
    EXPECT_FALSE(Runs()[3].font.italic || Runs()[3].font.underline || Runs()[3].font.strikeOut);
}

TEST_F(HtmlLayoutTest, BreaksAndParagraphs)
{
    struct Case {
        std::string_view text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a<br/>b", {"ab"}},                    // not a known tag
        {"a<br>b", {"a", "b"}},
        {"a< BR >b", {"a", "b"}},              // trimmed, any case
        {"<p>x", {"x"}},                        // no break at the very start
        {"a<p>b", {"a", "b"}},
        {"a<pre>b</pre>c", {"a", "bc"}},        // acts as p; its closing form is ignored
        {"a</p>b", {"a", "b"}},
        {"a<center>b</center>c", {"a", "b", "c"}},
        {"a<p><p>b", {"a", "b"}},               // a paragraph right after a break adds none
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a\nb"}},                     // a lone LF does not break
        {"a<unknown>b<>c", {"abc"}},
        {"a<b", {"a<b"}},                       // "<" without ">" stays
    };
    // Every case is laid out by the same drawer, so the comparison also relies on each Layout call
    // replacing the runs of the case before.
    for (const auto& c : cases) {
        Lay(c.text);
        EXPECT_EQ(Lines(), c.lines) << c.text;
    }
}

// An empty first line still gets a run: a single blank, one character wide and one line high, so
// the line is as high as plain text.
TEST_F(HtmlLayoutTest, LeadingBreakGivesEmptyLineAsHighAsABlank)
{
    Lay("<br>x");
    ASSERT_EQ(Runs().size(), 2u);
    EXPECT_EQ(Runs()[0].text, " ");
    EXPECT_EQ(Runs()[0].rect, (Rect{0, 0, kCharWidth, kLineHeight}));
    EXPECT_EQ(Runs()[0].lineNumber, 0);
    // The second line therefore starts at 16 + 1 = 17, and with the 3 pixels between line height
    // and ascent the expected top of "x" is 20.
    EXPECT_EQ(Runs()[1].lineNumber, 1);
    // One device unit between lines; the run then sits on its baseline.
    EXPECT_EQ(Runs()[1].rect.top, kLineHeight + 1 + (kLineHeight - kAscent));
}

TEST_F(HtmlLayoutTest, EmptyLineInTheMiddleOfIndentedText)
{
    // The last argument moves the left edge of the layout box to 5 while the right edge stays at
    // 600.
    Lay("a<br><br>b", 600, kHtmlAlignLeft, 5);
    ASSERT_EQ(Runs().size(), 3u);
    EXPECT_EQ(Runs()[0].rect.left, 5);
    EXPECT_EQ(Runs()[1].text, " ");
    EXPECT_EQ(Runs()[1].rect.left, 0);   // an empty line's blank starts at 0
    EXPECT_EQ(Runs()[2].lineNumber, 2);
    EXPECT_EQ(Runs()[2].rect.left, 5);
}

// The runs are "x", "y", "z", "w" and "v". Three of them carry the same non-empty target, and
// GetLinkCount must report 3, so it counts runs rather than distinct targets.
TEST_F(HtmlLayoutTest, LinksTakeTheirTargetUntilAnyClosingA)
{
    Lay("<a href=\"http://one\">x<a>y<a title=t>z</abbr>w<a href=>v</a>");
    ASSERT_EQ(Runs().size(), 5u);
    EXPECT_EQ(Runs()[0].linkTarget, "http://one");
    EXPECT_EQ(Runs()[1].linkTarget, "http://one");   // "a" without attributes keeps it
    EXPECT_EQ(Runs()[2].linkTarget, "http://one");   // without href too
    EXPECT_EQ(Runs()[3].linkTarget, "");             // "/abbr" begins with "/a"
    EXPECT_EQ(Runs()[4].linkTarget, "");             // an empty href is a target too: none
    EXPECT_EQ(drawer.GetLinkCount(), 3);
}

TEST_F(HtmlLayoutTest, LinksAreDrawnBlueAndUnderlinedHoveredOnesInTheHoverColour)
{
    // The runs are "plain", the blank between the tags and "link", so index 2 is the link and its
    // top-left corner is a hit.
    Lay("<font color=green>plain</font> <a href='http://x'>link</a>");
    const CHTMLAtom* link = drawer.HitTestLink({Runs()[2].rect.left, Runs()[2].rect.top});
    ASSERT_NE(link, nullptr);

    // With nothing hovered, none of the checked runs takes the colour passed to Draw: the link is
    // drawn in (0, 0, 192) and underlined, and "plain" keeps its green without an underline.
    drawer.Draw(device, MakeHtmlColor(255, 0, 0), false);
    ASSERT_EQ(device.drawn.size(), 3u);
    EXPECT_EQ(device.drawn[0].color, MakeHtmlColor(0, 128, 0));
    EXPECT_FALSE(device.drawn[0].font.underline);
    EXPECT_EQ(device.drawn[2].text, "link");
    EXPECT_EQ(device.drawn[2].color, MakeHtmlColor(0, 0, 192));
    EXPECT_TRUE(device.drawn[2].font.underline);
    EXPECT_EQ(device.drawn[2].rect, Runs()[2].rect);

    Rect invalid;
    // Once SetHoverLink has marked the run, the same Draw call paints it in that colour and
    // without an underline.
    EXPECT_TRUE(drawer.SetHoverLink(link, invalid));
    device.drawn.clear();
    drawer.Draw(device, MakeHtmlColor(255, 0, 0), false);
    EXPECT_EQ(device.drawn[2].color, MakeHtmlColor(255, 0, 0));
    EXPECT_FALSE(device.drawn[2].font.underline);
}

TEST_F(HtmlLayoutTest, NestedFontSizesRestoreTheirPointSize)
{
    // Sizes start at 3, which is 10 points. The first "+2" makes 5 and 15 points, and the nested
    // one makes 7 and 30 points. Each "</font>" brings back the point size in force before its
    // opening tag.
    Lay("<font size=+2>a<font size=+2>b</font>c</font>d</font>e");
    ASSERT_EQ(Runs().size(), 5u);
    EXPECT_DOUBLE_EQ(Runs()[0].font.pointSize, 15.0);   // size 5
    EXPECT_EQ(Runs()[0].font.htmlSize, 5);
    EXPECT_DOUBLE_EQ(Runs()[1].font.pointSize, 30.0);   // size 7
    EXPECT_DOUBLE_EQ(Runs()[2].font.pointSize, 15.0);
    EXPECT_DOUBLE_EQ(Runs()[3].font.pointSize, 10.0);
    EXPECT_DOUBLE_EQ(Runs()[4].font.pointSize, 10.0);   // "/font" on an empty stack
    EXPECT_EQ(Runs()[4].font.htmlSize, 3);
}

TEST_F(HtmlLayoutTest, FontSizeValues)
{
    struct Case {
        std::string_view tag;
        int htmlSize;
        double points;
    };
    // htmlSize is the size the tag leaves behind and points is the point size that follows from
    // it. A value that cannot be read sets size 0 yet keeps 10 points, while an empty value
    // changes neither.
    const Case cases[] = {
        {"<font size=5>", 5, 15.0},
        {"<font size=\"+1\">", 4, 11.25},
        {"<font size=-2>", 1, 6.25},
        {"<font size=x>", 0, 10.0},
        {"<font size=>", 3, 10.0},       // an empty value is not applied
        {"<font SIZE=14>", 14, 60.0},    // above 7: size / 7 x 3
    };
    for (const auto& c : cases) {
        Lay(std::string(c.tag) + "x");
        ASSERT_EQ(Runs().size(), 1u) << c.tag;
        EXPECT_EQ(Runs()[0].font.htmlSize, c.htmlSize) << c.tag;
        EXPECT_DOUBLE_EQ(Runs()[0].font.pointSize, c.points) << c.tag;
    }
    // A relative size counts from the size already in force, not from 3. "+1" gives 4, then "-1"
    // gives 3 again, which is 10 points; counting from 3 would give 2.
    Lay("<font size=+1><font size=-1>x");
    EXPECT_DOUBLE_EQ(Runs()[0].font.pointSize, 10.0);
}

TEST_F(HtmlLayoutTest, FontFaceAndColourAttributes)
{
    // The first three runs get the same colour whether it is given by name, by "#" hex digits or
    // by quoted hex digits. "grey" is expected to give 0, and the empty face value leaves the last
    // run without a face name.
    Lay("<font face=\"Zeph Serif\" color=GhostWhite>a</font><font color=#F8F8FF>b</font>"
        "<font color=\"#F8F8FF\">c</font><font color=grey>d</font><font color=\"\" face=>e</font>");
    ASSERT_EQ(Runs().size(), 5u);
    EXPECT_EQ(Runs()[0].font.faceName, "Zeph Serif");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Runs()[k].font.color, MakeHtmlColor(0xF8, 0xF8, 0xFF)) << k;
    EXPECT_EQ(Runs()[3].font.color, 0u);
    EXPECT_EQ(Runs()[4].font.faceName, "");
}

TEST_F(HtmlLayoutTest, EntitiesInText)
{
    struct Case {
        std::string_view text;
        std::string_view shown;
    };
    // Entities match in any letter case and are decoded again until none is left, so
    // "&amp;amp;amp;" ends as one "&". When a ";" follows a "&", the text from the "&" through
    // that ";" is dropped. A "&" with no ";" after it stays as typed, and "&nbsp;" shows nothing.
    const Case cases[] = {
        {"&QUOT;x&quot;", "\"x\""},
        {"&amp;lt;", "<"},
        {"&amp;amp;amp;", "&"},
        {"a&nbsp;b", "ab"},
        {"a & b;c", "a c"},
        {"a & b", "a & b"},
        {"&lt;b&gt;", "<b>"},     // entities never make tags
    };
    for (const auto& c : cases) {
        Lay(c.text);
        ASSERT_EQ(Lines().size(), 1u) << c.text;
        EXPECT_EQ(Lines()[0], c.shown) << c.text;
    }
}

TEST_F(HtmlLayoutTest, WordWrapKeepsTheBlankThenDropsIt)
{
    // "aaaaa bbbb" is exactly 60 wide: reaching the right edge wraps.
    Lay("aaaaa bbbb", 60);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"aaaaa ", "bbbb"}));
    Lay("aaaaa bbbb", 61);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"aaaaa bbbb"}));
    // Leading blanks of a wrapped line are dropped.
    Lay("aaaa   bbbb", 31);
    // "aaaa " is 30 wide and ends the first line with one blank kept. The two further blanks would
    // begin the second line, so they are dropped.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"aaaa ", "bbbb"}));
}

TEST_F(HtmlLayoutTest, LongWordIsCutByCharactersWithoutLosingAny)
{
    // Marking positions 7 and 24 makes a dropped, doubled or reordered character show up in the
    // joined text.
    std::string word(25, 'x');
    word[7] = 'A';
    word[24] = 'Z';
    // "ab " is 18 wide and the 25-character word is 150, so the word moves to a new line and is
    // cut there. Ten characters, exactly 60 pixels, fill that second line.
    Lay("ab " + word + " cd", 60);
    std::string joined;
    for (const auto& run : Runs())
        joined += run.text;
    EXPECT_EQ(joined, "ab " + word + " cd");
    for (const auto& run : Runs())
        EXPECT_LE(run.rect.right, 60) << run.text;
    // A cut may end exactly at the right edge.
    EXPECT_EQ(Lines()[1], std::string(word, 0, 10));
}

TEST_F(HtmlLayoutTest, CharacterCutKeepsMultiByteCharactersWhole)
{
    // With the right edge at 13, two 6-wide characters fit in 12 pixels and a third would end at
    // 18. The cut therefore falls after every second character and never inside a multi-byte
    // sequence.
    Lay("\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC", 13);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"\xC3\xA9\xC3\xA9", "\xC3\xA9\xE2\x82\xAC", "\xE2\x82\xAC"}));
}

TEST_F(HtmlLayoutTest, FirstCharacterIsPlacedEvenWhenTooWide)
{
    // Each character is 6 wide and the box only 4, yet every line still takes one character, so
    // the layout always moves forward.
    Lay("abc", 4);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HtmlLayoutTest, AlignmentShiftsWholeLines)
{
    // "ab" is 12 wide, so centring it in 100 puts it at 44. Right alignment ends runs at 99, one
    // short of the box's right edge.
    Lay("<p align=center>ab</p>cd<P ALIGN=RIGHT>ef<p align=middle>gh", 100);
    ASSERT_EQ(Runs().size(), 4u);
    EXPECT_EQ(Runs()[0].rect.left, (100 - 12) / 2);
    EXPECT_EQ(Runs()[1].rect.left, 0);             // "/p" restores the default
    EXPECT_EQ(Runs()[2].rect.right, 100 - 1);
    EXPECT_EQ(Runs()[3].rect.right, 100 - 1);      // an unknown value keeps the alignment

    // Right alignment is the default passed to Layout here. "center" switches to centring for the
    // text that follows, while "ab" stays right-aligned on its own line.
    Lay("ab<center>cd", 100, kHtmlAlignRight);
    EXPECT_EQ(Runs()[0].rect.right, 99);
    EXPECT_EQ(Runs()[1].rect.left, 44);
}

TEST_F(HtmlLayoutTest, RunsOfOneLineShareTheirBaseline)
{
    // The three runs are placed so that top plus ascent is the same for each. The larger "BIG" run
    // reaches lowest, so its bottom is the content height.
    Lay("small<font size=5>BIG</font>small");
    ASSERT_EQ(Runs().size(), 3u);
    int baseline = Runs()[0].rect.top + Runs()[0].ascent;
    for (const auto& run : Runs())
        EXPECT_EQ(run.rect.top + run.ascent, baseline) << run.text;
    EXPECT_EQ(drawer.GetContentHeight(), Runs()[1].rect.bottom);
}

TEST_F(HtmlLayoutTest, ContentHeightIsTheLowestBottom)
{
    // Text with nothing to show, whether empty or made only of tags, places no run and gives
    // height 0.
    EXPECT_EQ(Lay(""), 0);
    EXPECT_EQ(drawer.GetContentHeight(), 0);
    EXPECT_EQ(Lay("<b></b>"), 0);
    int height = Lay("a<br>b");
    EXPECT_EQ(height, Runs().back().rect.bottom);
    EXPECT_EQ(drawer.GetContentHeight(), height);
}

TEST_F(HtmlLayoutTest, HitTestExcludesRightAndBottomEdges)
{
    // Run 0 is the plain "xx " and run 1 is the link. A point is inside when left <= x < right and
    // top <= y < bottom.
    Lay("xx <a href=http://a>link</a>");
    const Rect r = Runs()[1].rect;
    EXPECT_NE(drawer.HitTestLink({r.left, r.top}), nullptr);
    EXPECT_NE(drawer.HitTestLink({r.right - 1, r.bottom - 1}), nullptr);
    EXPECT_EQ(drawer.HitTestLink({r.right, r.top}), nullptr);
    EXPECT_EQ(drawer.HitTestLink({r.left, r.bottom}), nullptr);
    EXPECT_EQ(drawer.HitTestLink({Runs()[0].rect.left, Runs()[0].rect.top}), nullptr);
}

TEST_F(HtmlLayoutTest, HoveringOneRunOfAWrappedLinkLightsOnlyThatRun)
{
    // "first " and "second" are 36 wide each, 72 together, so at 70 the link wraps into two runs.
    // Each run is counted by GetLinkCount and is a separate hit target.
    Lay("<a href=http://a>first second</a>", 70);
    ASSERT_EQ(drawer.GetLinkCount(), 2);
    const Rect lower = Runs()[1].rect;
    const CHTMLAtom* hit = drawer.HitTestLink({lower.left + 1, lower.top + 1});
    ASSERT_EQ(hit, &Runs()[1]);

    Rect invalid;
    // SetHoverLink returns true when the hover mark moves and fills invalid with the rectangles to
    // repaint. Setting the same run again returns false and adds nothing.
    EXPECT_TRUE(drawer.SetHoverLink(hit, invalid));
    EXPECT_EQ(invalid, lower);
    EXPECT_FALSE(Runs()[0].hovered);
    EXPECT_TRUE(Runs()[1].hovered);

    invalid = {};
    EXPECT_FALSE(drawer.SetHoverLink(hit, invalid));
    EXPECT_TRUE(invalid.IsEmpty());

    // Moving onto the other run changes both.
    invalid = {};
    EXPECT_TRUE(drawer.SetHoverLink(&Runs()[0], invalid));
    Rect both = Runs()[0].rect;
    both.Unite(lower);
    EXPECT_EQ(invalid, both);

    invalid = {};
    // Passing nullptr clears the mark from every run.
    EXPECT_TRUE(drawer.SetHoverLink(nullptr, invalid));
    EXPECT_FALSE(Runs()[0].hovered || Runs()[1].hovered);

    // A new layout forgets the hover marks.
    drawer.SetHoverLink(&Runs()[0], invalid);
    // The new layout builds fresh runs, none of them hovered, even though run 0 was marked just
    // before.
    Lay("<a href=http://a>first second</a>", 70);
    EXPECT_FALSE(Runs()[0].hovered);
}

TEST_F(HtmlLayoutTest, LongTextCostsFewMeasurementsPerLine)
{
    // The 20000 short words and one 50000-character word fill well over 500 lines of 400 pixels,
    // about 66 characters each.
    std::string text;
    for (int k = 0; k < 20000; ++k)
        text += k % 7 == 0 ? "longerword " : "word ";
    text += std::string(50000, 'q');
    Lay(text, 400);
    std::size_t lines = Lines().size();
    ASSERT_GT(lines, 500u);
    // The limits are fewer than 40 TextExtent calls and under 8000 measured bytes per line.
    // Measuring each growing prefix of a 66-character line would already take more calls than
    // that.
    EXPECT_LT(device.measurements, static_cast<long>(lines) * 40);
    EXPECT_LT(device.measuredBytes, static_cast<long>(lines) * 40 * 200);
}

} // namespace
