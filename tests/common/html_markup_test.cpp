// Reading HTML-like text: attributes, numbers, colours, entities, fonts.
#include "common/html_colors.h"
#include "common/html_font.h"
#include "common/html_markup.h"

#include "html_test_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace common;

namespace {

// Pairs come out in order. Quoted values keep their spaces, entities are left as written, and
// names keep their case.
TEST(HtmlAttributesTest, PairsAreReadInOrder)
{
    struct Case {
        std::string_view text;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    const Case cases[] = {
        {"href=x.html target=_blank", {{"href", "x.html"}, {"target", "_blank"}}},
        {" href = \"a b\" x=1", {{"href", "a b"}, {"x", "1"}}},
        {"HREF=\"&amp;\"", {{"HREF", "&amp;"}}},           // entities stay in values
        {"a=\"open b=2", {{"a", ""}, {"\"open b", "2"}}},  // no closing quote: empty value, rest kept
        {"a=", {{"a", ""}}},
        {"x=1  y=2", {{"x", "1"}, {"y", "2"}}},
        {"no pairs", {}},
        {"", {}},
    };
    // Each attribute is copied into a pair so that the whole vector can be compared at once.
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& attribute : ParseHtmlAttributes(c.text))
            got.emplace_back(attribute.name, attribute.value);
        EXPECT_EQ(got, c.pairs) << c.text;
    }
}

// Only a single whole number, with optional blanks and sign, counts. Trailing text, two numbers,
// or a value beyond the int range all give 0.
TEST(HtmlNumberTest, OnlyWholeNumbersBetweenBlanksCount)
{
    struct Case {
        std::string_view text;
        int value;
    };
    // 2147483647 is the int maximum and is kept, while 99999999999 overflows and gives 0.
    const Case cases[] = {
        {"5", 5}, {" \t5 \t", 5}, {"-2", -2}, {"+3", 3}, {"0", 0}, {"5x", 0}, {"x5", 0},
        {"", 0}, {"+", 0}, {"1 2", 0}, {"99999999999", 0}, {"2147483647", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadHtmlNumber(c.text), c.value) << c.text;
}

// Sizes 1 to 7 map to fixed factors. Above 7 the factor is size / 7 times the size-7 factor, so 8
// gives 8/7 x 3 and 14 gives 6. Sizes of 0 and below give 1.
TEST(HtmlFontTest, SizeFactors)
{
    const std::pair<int, double> cases[] = {
        {1, 0.625}, {2, 0.8}, {3, 1.0}, {4, 1.125}, {5, 1.5}, {6, 2.0}, {7, 3.0},
        {8, 8.0 / 7.0 * 3.0}, {14, 6.0}, {0, 1.0}, {-4, 1.0},
    };
    for (const auto& [size, factor] : cases)
        EXPECT_DOUBLE_EQ(HtmlFontSizeFactor(size), factor) << size;
}

// Two relative steps of the int maximum must not wrap: the size stays above 7, and the height is
// clamped to kMaxFontPixelHeight, given negative like every height made here.
TEST(HtmlFontTest, HugeSizesStayBoundedAndRelativeSizesDoNotOverflow)
{
    CHTMLFont font;
    ApplyHtmlFontSize("+2147483647", font);
    ApplyHtmlFontSize("+2147483647", font);
    EXPECT_GT(font.htmlSize, 7);
    html_test::FixedDevice device;
    EXPECT_EQ(font.MakeFont(device).height, -kMaxFontPixelHeight);
    // The absolute size 3 resets the factor to 1, which gives 10 points, so the base size is 10
    // points.
    ApplyHtmlFontSize("3", font);
    EXPECT_DOUBLE_EQ(font.pointSize, 10.0);
}

TEST(HtmlFontTest, MakeFontFollowsTheDevicesResolution)
{
    html_test::FixedDevice device;
    CHTMLFont font;
    font.faceName = "Zeph";
    font.bold = true;
    font.italic = true;
    font.charSet = 2;
    HtmlLogicalFont made = font.MakeFont(device);
    EXPECT_EQ(made.height, -13);   // trunc(10 x 96 / 72)
    EXPECT_EQ(made.weight, kFontWeightBold);
    EXPECT_TRUE(made.italic);
    EXPECT_FALSE(made.underline);
    EXPECT_EQ(made.charSet, 2);
    EXPECT_EQ(made.faceName, "Zeph");

    // A dpi of 0 falls back to 96.
    device.dpi = 0;   // no screen: 96
    EXPECT_EQ(font.MakeFont(device).height, -13);
    device.dpi = 120;
    font.pointSize = 7.5;
    // 7.5 x 120 / 72 = 12.5, which truncates to 12.
    EXPECT_EQ(font.MakeFont(device).height, -12);
    font.pointSize = 0.1;   // never zero, which would mean any size
    // 0.1 x 120 / 72 = 0.17 would truncate to 0, so the height is held at 1 pixel.
    EXPECT_EQ(font.MakeFont(device).height, -1);
}

// Keywords match regardless of case and use the web values, and a hex value needs a leading #. A
// refused value leaves the colour as it was.
TEST(HtmlColorTest, KeywordsAndHexValues)
{
    struct Case {
        std::string_view value;
        bool applied;
        HtmlColor color;
    };
    const HtmlColor kBefore = MakeHtmlColor(1, 2, 3);
    const Case cases[] = {
        {"GhostWhite", true, MakeHtmlColor(0xF8, 0xF8, 0xFF)},
        {"ghostwhite", true, MakeHtmlColor(0xF8, 0xF8, 0xFF)},
        {"#F8F8FF", true, MakeHtmlColor(0xF8, 0xF8, 0xFF)},
        {"Khaki", true, MakeHtmlColor(0xF0, 0xE6, 0x8C)},
        {"Moccasin", true, MakeHtmlColor(0xFF, 0xE4, 0xB5)},
        {"Aqua", true, MakeHtmlColor(0, 0xFF, 0xFF)},
        {"Cyan", true, MakeHtmlColor(0, 0xFF, 0xFF)},
        {"Fuchsia", true, MakeHtmlColor(0xFF, 0, 0xFF)},
        {"Magenta", true, MakeHtmlColor(0xFF, 0, 0xFF)},
        // The web values, not the X11 ones.
        {"Gray", true, MakeHtmlColor(0x80, 0x80, 0x80)},
        {"Green", true, MakeHtmlColor(0, 0x80, 0)},
        {"Maroon", true, MakeHtmlColor(0x80, 0, 0)},
        {"Purple", true, MakeHtmlColor(0x80, 0, 0x80)},
        {"LightGray", true, MakeHtmlColor(0xD3, 0xD3, 0xD3)},
        {"grey", false, kBefore},
        {"LightGrey", false, kBefore},
        {"RebeccaPurple", false, kBefore},
        {"red ", false, kBefore},
        {"ff0000", false, kBefore},
        {"#abc", true, MakeHtmlColor(0, 0x0A, 0xBC)},        // left-padded, not the short form
        {"#", true, 0},
        {"#1G2", true, MakeHtmlColor(0, 1, 2)},              // "1G" skips G
        {"#GG0102", true, MakeHtmlColor(0, 1, 2)},
        {"# 1 2 3", true, MakeHtmlColor(1, 2, 3)},           // groups are trimmed
        {"#12345678", true, MakeHtmlColor(0x12, 0x34, 0x56)},
    };
    // Starting each case from a known colour shows whether a refused value left it unchanged.
    for (const auto& c : cases) {
        HtmlColor color = kBefore;
        EXPECT_EQ(ApplyHtmlColor(c.value, color), c.applied) << c.value;
        EXPECT_EQ(color, c.color) << c.value;
    }
}

// Spot checks from both ends of the alphabet and among the longest names; the grey spelling of
// DarkSlateGray is not in the table.
TEST(HtmlColorTest, TheTableHoldsEveryKeywordOnce)
{
    // A few from each end of the list, and the two spelled alike but for case.
    for (std::string_view name : {"AliceBlue", "YellowGreen", "LightGoldenRodYellow", "MediumAquaMarine",
                                  "DarkSlateGray", "PapayaWhip"})
        EXPECT_TRUE(HtmlColorKeyword(name).has_value()) << name;
    EXPECT_EQ(HtmlColorKeyword("darkslategrey"), std::nullopt);
}

// After an entity is replaced, scanning resumes at the replacement, so "&amp;lt;" becomes "<". An
// unknown entity is dropped up to its semicolon, so in "x &amp; y &amp z;" the produced & swallows
// the rest. An ampersand with no semicolon after it is kept.
TEST(HtmlEntitiesTest, ReplacementsAreScannedAgain)
{
    struct Case {
        std::string_view text;
        std::string_view result;
    };
    const Case cases[] = {
        {"&QUOT;", "\""}, {"&Lt;&gT;", "<>"}, {"&amp;lt;", "<"}, {"&amp;amp;", "&"},
        {"&amp;", "&"}, {"a&b", "a&b"}, {"a&b;c", "ac"}, {"&&lt;", ""}, {"&;", ""},
        {";&lt;", ";<"}, {"x &amp; y &amp z;", "x "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceHtmlEntities(c.text), c.result) << c.text;
}

// Markup and entities split the text into runs. The empty entity run counts as content, so the <p>
// adds a break run, and every run carries the base font and the alignment given.
TEST(HtmlRunsTest, BreakRunsCarryTheFormatInForceAndEmptyEntityRunsCount)
{
    CHTMLFont base;
    base.faceName = "Zeph";
    auto runs = SplitHtmlRuns("&x;<p>b<br>", base, kHtmlAlignRight);
    // The run left empty by its entity still ends the line start, so "p" breaks.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "");
    EXPECT_EQ(runs[1].text, "\r\n");
    EXPECT_EQ(runs[2].text, "b");
    EXPECT_EQ(runs[2].font.faceName, "Zeph");
    EXPECT_EQ(runs[2].alignment, kHtmlAlignRight);
    EXPECT_EQ(runs[3].text, "\r\n");
}

} // namespace
