// Download file names: the readable name's shape, the word splitter, and
// hostile names that must never become a path or an overlong name.
#include "library/download_file_name.h"

#include "library_scores.h"

#include <gtest/gtest.h>

using library::AppendFileNameSeparator;
using library::AppendFileNameWord;
using library::IsSafeProductFileName;
using library::MakeDistinctFileName;
using library::MakeDownloadFileName;
using library::kFileNameKeyLimit;
using library::kNoWord;

namespace {

using namespace library_test;

// Loads the first example spec with the given info tags and returns the download name made from
// its file. A failed load is only reported by EXPECT, so the name is still made and the failure
// carries the case's label.
std::string NameFor(const InfoTags& tags)
{
    auto loaded = Load(WithInfo(ExampleSpec(1), tags, true));
    EXPECT_EQ(loaded->result, 0);
    return MakeDownloadFileName(&loaded->file);
}

TEST(DownloadFileNameTest, NamesFromPieceInformation)
{
    // Every tag of a full piece except the artist. Cases pass their artist tag through `with`, so
    // only that part changes between their expected names.
    const InfoTags rest = {{"INAM", "The Long Road"}, {"Iins", "Piano Vocal"}, {"Iton", "C Major"},
                           {"Ippn", "AB1234567_U2"}, {"Ippt", "vl"}};
    // Takes the tags by value and appends `rest` after them, so the artist tag comes first and
    // each case gets its own list.
    auto with = [&rest](InfoTags tags) {
        tags.insert(tags.end(), rest.begin(), rest.end());
        return tags;
    };
    struct Case {
        const char* name;
        InfoTags tags;
        const char* expected;
    };
    // "The" is kept after an artist but dropped when the title starts the name. Two IART lines
    // give only the first word of the first line. An "Ippt" of "gt" gives ".fsx", "vl" gives
    // ".mtd", and with no type there is no extension at all.
    const Case cases[] = {
        {"performer", with({{"Imgp", "Smith, John"}}), "Smith-TheLongRoad-PianoVocal-Cm_u2.mtd"},
        {"no artist drops the article", rest, "LongRoad-PianoVocal-Cm_u2.mtd"},
        {"performer with and", with({{"Imgp", "Simon, Paul and Art"}}), "SimonPaulAndArt-TheLongRoad-PianoVocal-Cm_u2.mtd"},
        {"artist tag up to the comma", with({{"IART", "Smith, John"}}), "Smith-TheLongRoad-PianoVocal-Cm_u2.mtd"},
        {"artist lines: first word", with({{"IART", "Ann Lee"}, {"IART", "Bob"}}), "Ann-TheLongRoad-PianoVocal-Cm_u2.mtd"},
        {"guitar lesson", {{"INAM", "Riffs"}, {"Ippt", "gt"}}, "Riffs.fsx"},
        {"no product type, no extension", {{"INAM", "riffs and licks"}}, "RiffsAndLicks"},
        {"title ending in .mtd", {{"INAM", "Song one.mtd"}, {"Ippt", "vl"}}, "SongOne.mtd"},
        {"minor key without suffix", {{"INAM", "X"}, {"Iton", "F# minor"}}, "X-F#m"},
        {"two-line instruments are left out", {{"INAM", "X"}, {"Iins", "Piano"}, {"Iins", "Voice"}}, "X"},
        {"apostrophes", {{"INAM", "Don't Stop Rock'n'roll"}}, "DontStopRock'n'roll"},
        {"curly quotes separate", {{"INAM", "\x93Quoted\x94words"}}, "QuotedWords"},
        {"non-ASCII letters keep their case", {{"INAM", "\xE9t\xE9 \xC9t\xC9"}}, "\xC3\xA9t\xC3\xA9\xC3\x89t\xC3\x89"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFor(c.tags), c.expected) << c.name;
    // A null file gives an empty name rather than a crash.
    EXPECT_EQ(MakeDownloadFileName(nullptr), "");
}

TEST(DownloadFileNameTest, HostileNamesNeverCarryPathParts)
{
    struct Case {
        const char* name;
        InfoTags tags;
        const char* expected;
    };
    // Too long to fit the name limit checked below, so the title is dropped and the product number
    // is used.
    const std::string longWord(300, 'x');
    // Dots and slashes are dropped rather than kept as path parts. Control bytes go and the
    // letters and digits around them stay, as in "Abc31m". When the title leaves nothing, the
    // product number stands in. When that number is itself refused, the name is empty.
    const Case cases[] = {
        {"parent folders", {{"INAM", "../../x"}, {"Ippt", "vl"}}, "X.mtd"},
        {"slashes", {{"INAM", "x/y"}, {"Ippt", "vl"}}, "XY.mtd"},
        {"control bytes", {{"INAM", "a\x01" "b\x7F" "c\x1B[31m"}, {"Ippt", "vl"}}, "Abc31m.mtd"},
        {"only separators: the product number", {{"INAM", "../..//"}, {"Ippn", "AB1234567"}, {"Ippt", "vl"}},
         "AB1234567.mtd"},
        {"300 bytes: the product number", {{"INAM", longWord}, {"Ippn", "AB1234567"}, {"Ippt", "vl"}},
         "AB1234567.mtd"},
        {"unsafe product number: no name", {{"INAM", "..."}, {"Ippn", "../etc"}, {"Ippt", "vl"}}, ""},
    };
    for (const Case& c : cases) {
        const std::string name = NameFor(c.tags);
        EXPECT_EQ(name, c.expected) << c.name;
        // These checks hold whatever the expected value is, so a changed expectation cannot let a
        // slash or an overlong name through.
        EXPECT_EQ(name.find('/'), std::string::npos) << c.name;
        EXPECT_LE(name.size(), kFileNameKeyLimit + 4) << c.name;
    }
}

TEST(DownloadFileNameTest, AppendFileNameWord)
{
    std::string name;
    const std::string text = "  hello, world";
    // The result is the offset where the word ended in `text`, here the comma. Leading spaces are
    // skipped and the first letter is capitalised.
    EXPECT_EQ(AppendFileNameWord(name, text, 48), text.find(','));
    EXPECT_EQ(name, "Hello");
    EXPECT_EQ(AppendFileNameWord(name, "   ", 48), kNoWord);
    EXPECT_EQ(AppendFileNameWord(name, "", 48), kNoWord);

    // The word must fit with its terminator: "Hello" + 5 bytes would fill 10.
    EXPECT_EQ(AppendFileNameWord(name, "abcde", 10), kNoWord);
    EXPECT_EQ(name, "Hello");
    // 5 + 3 = 8 bytes plus the terminator fits in 10. The result is the number of bytes taken from
    // the text.
    EXPECT_EQ(AppendFileNameWord(name, "abc", 10), 3u);
    EXPECT_EQ(name, "HelloAbc");
    // Dropped apostrophes count towards the fit.
    name = "12345";
    // "12345" plus the five bytes of "don't" makes 10, which is refused, even though "Dont" alone
    // would fit.
    EXPECT_EQ(AppendFileNameWord(name, "don't", 10), kNoWord);
    name = "1234";
    // 4 + 5 = 9 fits, and the apostrophe is then dropped from the name.
    EXPECT_EQ(AppendFileNameWord(name, "don't", 10), 5u);
    EXPECT_EQ(name, "1234Dont");

    name = "123456";
    AppendFileNameSeparator(name, 10);
    EXPECT_EQ(name, "123456-");
    // A second separator is never added after one that already ends the name.
    AppendFileNameSeparator(name, 10);
    EXPECT_EQ(name, "123456-");
}

TEST(DownloadFileNameTest, ProductNumbersInFileNames)
{
    // 64 letters pass and 65 fail. Dashes, underscores and lower case pass. An empty number, a
    // slash, a space, a control byte, non-ASCII bytes and a leading tilde are refused.
    const std::pair<std::string, bool> cases[] = {
        {"AB1234567_U2", true}, {"g-12", true},    {"", false},          {std::string(64, 'A'), true},
        {std::string(65, 'A'), false}, {"../x", false}, {"a b", false}, {"a\x01", false},
        {"\xC3\xA9", false},    {"~AB", false},
    };
    for (const auto& [number, safe] : cases)
        EXPECT_EQ(IsSafeProductFileName(number), safe) << number;
}

TEST(DownloadFileNameTest, DistinctNamesFailRatherThanBeingCut)
{
    // The number is joined with an underscore before the extension.
    EXPECT_EQ(MakeDistinctFileName("/m/Song.mtd", "AB1"), std::filesystem::path("/m/Song_AB1.mtd"));
    EXPECT_EQ(MakeDistinctFileName("/m/Song.mtd", "../x"), std::filesystem::path());
    const std::string stem(250, 's');
    // A 250-byte stem plus the suffix is too long, so an empty path comes back instead of a
    // shortened name.
    EXPECT_EQ(MakeDistinctFileName("/m/" + stem + ".mtd", "AB1"), std::filesystem::path());
}

} // namespace
