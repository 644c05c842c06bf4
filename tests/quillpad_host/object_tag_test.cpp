// The container's reading of a page: the control's OBJECT tag among others,
// its PARAMs with their entities, sizes, titles, and pages that hold no tag.
#include "quillpad_host/object_tag.h"
#include "viewer_control/module/quillpad_interfaces.h"

#include <gtest/gtest.h>

namespace {

using quillpad_host::FindObjectTag;
using Params = std::vector<std::pair<std::string, std::string>>;

// The CLSID in upper case with a plain clsid: prefix. Other cases spell it in lower case or inside
// braces and still expect a match.
constexpr const char* kOurs = "clsid:1239CC52-59EF-4DFA-8C61-90FFA846DF7E";

// Each case gives one page and whether a tag should be found. It also gives the tag's PARAMs in
// page order and the expected size. A missing or non-numeric size such as 50% is expected as 0.
struct TagCase {
    const char* name;
    std::string page;
    bool found;
    Params params;
    int width = 0, height = 0;
};

class ObjectTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(ObjectTagTest, FindsTheControlsTagAndItsParams)
{
    const TagCase& test = GetParam();
    auto tag = FindObjectTag(test.page, quillpad::kClsidQuillpad);
    ASSERT_EQ(tag.has_value(), test.found);
    // Only a found tag has PARAMs and a size to compare.
    if (!tag)
        return;
    EXPECT_EQ(tag->params, test.params);
    EXPECT_EQ(tag->width, test.width);
    EXPECT_EQ(tag->height, test.height);
}

// The cases cover several rules. A tag with another classid is skipped along with its PARAMs, and
// so is the braced form without clsid:, so the third tag wins. Named, decimal and hex entities are
// decoded, numeric ones to UTF-8 bytes, while unknown entities and a bare & stay as written.
// PARAMs after </object> are not counted. A missing value becomes an empty string, and a PARAM
// with no name or an empty name is dropped. An unclosed quote yields no tag.
INSTANTIATE_TEST_SUITE_P(
    Pages, ObjectTagTest,
    ::testing::Values(
        TagCase{"Plain",
                std::string("<html><body><OBJECT classid=\"") + kOurs +
                    "\" width=600 height=\"400\"><PARAM NAME=\"SRC\" VALUE=\"score.mtd\"><param name=FIT "
                    "value=PAGE></OBJECT></body></html>",
                true, {{"SRC", "score.mtd"}, {"FIT", "PAGE"}}, 600, 400},
        TagCase{"AnotherClassFirst",
                std::string("<object classid='clsid:00000000-0000-0000-0000-000000000001'><param name=SRC "
                            "value=wrong.mtd></object><object classid='{") +
                    "1239cc52-59ef-4dfa-8c61-90ffa846df7e}'></object><object classid='clsid:{1239cc52-59ef-4dfa-"
                    "8c61-90ffa846df7e}' width=50%><param name=SRC value='right.mtd'/></object>",
                true, {{"SRC", "right.mtd"}}, 0, 0},
        TagCase{"Entities",
                std::string("<object classid=\"") + kOurs +
                    "\"><param name=\"MAT\" value=\"Bach &amp; Sons &lt;1&gt; &#233;t&#xE9; &bogus; &\"></object>",
                true, {{"MAT", "Bach & Sons <1> \xC3\xA9t\xC3\xA9 &bogus; &"}}, 0, 0},
        TagCase{"ParamsAfterTheTagAreNotItsOwn",
                std::string("<object classid=") + kOurs + "></object><param name=SRC value=outside.mtd>", true, {},
                0, 0},
        TagCase{"ValueMissingAndEmptyNameSkipped",
                std::string("<object classid=") + kOurs + "><param name=BAR><param value=x><param name=\"\" "
                                                          "value=y></object>",
                true, {{"BAR", ""}}, 0, 0},
        TagCase{"NoTag", "<html><body>nothing here</body></html>", false, {}},
        TagCase{"UnclosedQuote", std::string("<object classid=\"") + kOurs, false, {}},
        TagCase{"WrongScheme", "<object classid=\"1239CC52-59EF-4DFA-8C61-90FFA846DF7E\"></object>", false, {}}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

TEST(ObjectTagLimits, ParamsAndValuesAreCapped)
{
    std::string page = std::string("<object classid=") + kOurs + ">";
    // Adds 20 PARAMs beyond the cap, so the over-long LONG PARAM falls among the dropped ones.
    // This is why the value cap is checked separately on a second page.
    for (size_t index = 0; index < quillpad_host::kMaxParams + 20; ++index)
        page += "<param name=P" + std::to_string(index) + " value=v>";
    page += "<param name=LONG value=" + std::string(quillpad_host::kMaxParamValue + 100, 'x') + ">";
    page += "</object>";
    auto tag = FindObjectTag(page, quillpad::kClsidQuillpad);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->params.size(), quillpad_host::kMaxParams);

    // A value 100 characters too long is cut to exactly kMaxParamValue rather than being dropped.
    std::string one = std::string("<object classid=") + kOurs + "><param name=LONG value=" +
                      std::string(quillpad_host::kMaxParamValue + 100, 'x') + "></object>";
    tag = FindObjectTag(one, quillpad::kClsidQuillpad);
    ASSERT_TRUE(tag);
    ASSERT_EQ(tag->params.size(), 1u);
    EXPECT_EQ(tag->params[0].second.size(), quillpad_host::kMaxParamValue);
}

TEST(PageTitle, FoldsBlanksAndDecodes)
{
    // Ends are trimmed, and the inner run of blanks is folded to one space. The entity is decoded
    // too, so "\n  A  &amp; B\t" becomes "A & B".
    EXPECT_EQ(quillpad_host::PageTitle("<head><TITLE>\n  A  &amp; B\t</title>"), "A & B");
    EXPECT_EQ(quillpad_host::PageTitle("<title>unclosed"), "");
    EXPECT_EQ(quillpad_host::PageTitle("no title"), "");
}

TEST(FullPageDocument, ByTheEndOfThePath)
{
    struct Case {
        const char* address;
        bool fullPage;
    } cases[] = {
        {"/home/u/score.mtd", true},       {"score.MTD", true},
        {"http://h/x/score.mtd?a=1", true}, {"http://h/x/page.html?f=a.mtd", false},
        {"page.html", false},              {"mtd", false},
    };
    // Only the path before the query decides, and the check ignores case. So "score.mtd?a=1"
    // counts, but ".mtd" inside a query does not, and neither does a bare "mtd" with no dot.
    for (const Case& test : cases)
        EXPECT_EQ(quillpad_host::IsFullPageDocument(test.address), test.fullPage) << test.address;
}

TEST(PageAddress, LocalPathsBecomeFileAddresses)
{
    EXPECT_EQ(quillpad_host::PageAddressOf("http://127.0.0.1:8000/p.html"), "http://127.0.0.1:8000/p.html");
    // Local paths become file: addresses with a space escaped as %20 and # as %23, and ".." is
    // resolved away.
    EXPECT_EQ(quillpad_host::PageAddressOf("/tmp/a b/p#1.html"), "file:///tmp/a%20b/p%231.html");
    EXPECT_EQ(quillpad_host::PageAddressOf("/tmp/x/../p.html"), "file:///tmp/p.html");
}

} // namespace
