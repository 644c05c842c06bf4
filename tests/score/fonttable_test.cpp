// Font descriptions from font records, missing-font reports, and face lookups.
#include "score/fonts/fonttable.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

using score::AddFontAndNotify;
using score::AddInstalledFont;
using score::BuildFontDescriptions;
using score::CharsetFromCode;
using score::FindFontFile;
using score::FontAvailability;
using score::FontDescription;
using score::FontRecord;
using score::FontTable;
using score::IsFontUsable;
using score::NextMissingFont;
using score::PitchAndFamilyFromBits;
using score::ReadTrueTypeFamilyName;
using score::SubstitutePostScriptFace;
using score::kAnsiCharset;
using score::kDefaultCharset;
using score::kFontsFolder;
using score::kMacCharset;
using score::kOemCharset;
using score::kProductDataFolder;
using score::kReplacedNotationFont;
using score::kSymbolCharset;

namespace fs = std::filesystem;

namespace {

// Usable faces and faces that can be added, as a test decides.
class FakeFonts : public FontAvailability {
public:
    // Faces IsUsable reports as available; it grows when AddInstalled succeeds, so an added face
    // counts as usable from then on.
    std::set<std::string> usable;
    // Faces AddInstalled accepts; any other face makes it return false and leaves usable
    // unchanged.
    std::set<std::string> addable;
    // Every face passed to IsUsable, in call order with repeats kept, so a test can check which
    // faces the code under test queried.
    std::vector<std::string> asked;
    bool IsUsable(const char* face) override
    {
        asked.push_back(face);
        return usable.count(face) > 0;
    }
    // Succeeds only for faces listed in addable, and then also makes them usable.
    bool AddInstalled(const char* face) override
    {
        if (!addable.count(face))
            return false;
        usable.insert(face);
        return true;
    }
};

// Builds a table whose records and names stay parallel, so records[i] describes names[i]; every
// record gets the same pitch byte, and nameLength is cast to uint8_t, so a name longer than 255
// characters would wrap.
FontTable Table(std::vector<std::pair<std::string, uint8_t>> fonts, uint8_t pitch = 0)
{
    FontTable table;
    for (auto& [name, charset] : fonts) {
        FontRecord record;
        record.nameLength = static_cast<uint8_t>(name.size());
        record.charset = charset;
        record.pitchAndFamily = pitch;
        table.records.push_back(record);
        table.names.push_back(name);
    }
    return table;
}

// Each pair is a charset code and the charset expected from it; 0x40 | 1 and 0xC6 check that the
// high flag bits do not change the result, which matches codes 1 and 6.
TEST(FontDescriptions, CharsetCodes)
{
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0, kAnsiCharset},     {1, kMacCharset},      {37, kMacCharset},     {4, kSymbolCharset},
        {5, kSymbolCharset},   {6, kSymbolCharset},   {16, kSymbolCharset},  {17, kSymbolCharset},
        {18, kSymbolCharset},  {31, kSymbolCharset},  {33, kOemCharset},     {34, kDefaultCharset},
        {2, kAnsiCharset},     {63, kAnsiCharset},    {0x40 | 1, kMacCharset}, {0xC6, kSymbolCharset},
    };
    // Streaming int(code) makes a failing case print the code as a number, not as a raw byte.
    for (auto [code, charset] : cases)
        EXPECT_EQ(CharsetFromCode(code), charset) << int(code);
}

// Each pair is an input byte and the expected pitch-and-family byte; 0x89, the value the next test
// gives its records, must become 0x31.
TEST(FontDescriptions, PitchAndFamilyBits)
{
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x89, 0x31}, {0x03, 0x20}, {0x0C, 0x51}, {0x00, 0x00}, {0x01, 0x10}, {0x02, 0x10},
        {0x04, 0x50}, {0x05, 0x50}, {0x06, 0x40}, {0x07, 0x00}, {0x80, 0x30}, {0x0F, 0x01},
    };
    for (auto [bits, expected] : cases)
        EXPECT_EQ(PitchAndFamilyFromBits(bits), expected) << int(bits);
}

// Matching ignores case, and faces without a substitute come back unchanged; "Times" staying as it
// is shows that only a whole name matches, not a prefix of "Times-Roman".
TEST(FontDescriptions, PostScriptFacesAreSubstitutedWithoutRegardToCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Times-Roman", "Times New Roman"},
        {"times-roman", "Times New Roman"},
        {"HELVETICA-BOLDOBLIQUE", "Arial Bold Italic"},
        {"Palatino-Italic", "Book Antiqua Italic"},
        {"ZapfDingbats", "Monotype Sorts"},
        {"QRbexon", "Qrbexon"},
        {"Zeph", "Zeph"},
        {"Times", "Times"},
    };
    for (auto [face, expected] : cases)
        EXPECT_STREQ(SubstitutePostScriptFace(face), expected) << face;
}

TEST(FontDescriptions, EntryZeroKeepsItsFaceOthersAreSubstituted)
{
    FakeFonts fonts;
    // Entry 0 keeps "Helvetica" even though it is a PostScript face, while entry 1's "times-roman"
    // is substituted; code 34 gives the default charset, and pitch 0x89 becomes 0x31.
    FontTable table = Table({{"Helvetica", 0}, {"times-roman", 0}, {"Zeph", 34}}, 0x89);
    std::vector<FontDescription> out;
    ASSERT_EQ(BuildFontDescriptions(table, out, fonts), 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_STREQ(out[0].lfFaceName, "Helvetica");
    EXPECT_STREQ(out[1].lfFaceName, "Times New Roman");
    EXPECT_STREQ(out[2].lfFaceName, "Zeph");
    EXPECT_EQ(out[2].lfCharSet, kDefaultCharset);
    EXPECT_EQ(out[0].lfPitchAndFamily, 0x31);
    EXPECT_EQ(out[0].lfHeight, 0);
    EXPECT_EQ(out[0].lfWeight, 0);
    EXPECT_TRUE(fonts.asked.empty()); // only notation codes are tested
}

// Only Cantrel is usable, and only Addable can be added. Unusable entries with codes 0x46 and 0x06
// take Cantrel and are marked as replaced; the unusable code-5 entry also takes Cantrel but keeps
// its charset 0x45; the usable and added entries have the 0x40 flag cleared (0x46 becomes 6, 0x45
// becomes 5).
TEST(FontDescriptions, UnusableNotationFontsFallBack)
{
    FakeFonts fonts;
    fonts.usable = {"Cantrel"};
    fonts.addable = {"Addable"};
    FontTable table = Table({{"Lost Notation", 0x46}, {"Other Lost", 0x06}, {"Lost Five", 0x45}, {"Cantrel", 0x46},
                             {"Addable", 0x45}});
    std::vector<FontDescription> out;
    ASSERT_EQ(BuildFontDescriptions(table, out, fonts), 0);
    EXPECT_STREQ(out[0].lfFaceName, "Cantrel");
    EXPECT_EQ(table.records[0].charset, kReplacedNotationFont);
    EXPECT_STREQ(out[1].lfFaceName, "Cantrel"); // entry 0's face
    EXPECT_EQ(table.records[1].charset, kReplacedNotationFont);
    EXPECT_STREQ(out[2].lfFaceName, "Cantrel");
    EXPECT_EQ(table.records[2].charset, 0x45); // code 5 stays as it was
    EXPECT_STREQ(out[3].lfFaceName, "Cantrel");
    EXPECT_EQ(table.records[3].charset, 6); // usable: flags cleared
    EXPECT_STREQ(out[4].lfFaceName, "Addable");
    EXPECT_EQ(table.records[4].charset, 5);
}

// A 40-character name must come out as its first 31 characters.
TEST(FontDescriptions, LongFacesAreCutTo31Characters)
{
    FakeFonts fonts;
    FontTable table = Table({{std::string(40, 'F'), 0}});
    std::vector<FontDescription> out;
    ASSERT_EQ(BuildFontDescriptions(table, out, fonts), 0);
    EXPECT_EQ(std::string(out[0].lfFaceName), std::string(31, 'F'));
}

// Entries 0 and 2 are missing: 0 is an unusable notation font, and 2 is flagged 0x40 with a face
// that is not usable; "Helvetica" with 0x40 is not reported because its substitute "Arial" is
// usable.
TEST(NextMissingFont, ReportsReplacedAndUnusableFaces)
{
    FakeFonts fonts;
    fonts.usable = {"Cantrel", "Arial"};
    FontTable table = Table({{"Lost Notation", 0x46}, {"Helvetica", 0x40}, {"Gone Face", 0x40}, {"Plain", 0}});
    std::vector<FontDescription> descriptions;
    ASSERT_EQ(BuildFontDescriptions(table, descriptions, fonts), 0);

    std::string face;
    // Passing -1 starts the search at entry 0; the result is the index of the next missing entry,
    // or -1 once none is left.
    EXPECT_EQ(NextMissingFont(table, descriptions, &face, -1, fonts), 0);
    EXPECT_EQ(face, "Lost Notation"); // the name from the file, not the replacement
    // Passing the previous result resumes the search after that entry.
    EXPECT_EQ(NextMissingFont(table, descriptions, &face, 0, fonts), 2);
    EXPECT_EQ(face, "Gone Face");
    EXPECT_EQ(table.records[1].charset, 0); // "Arial" was usable: test bit cleared
    // Once entry 2 has been found unusable its 0x40 flag becomes 0xC0. That mark, together with
    // the cleared flag on entry 1, is what lets the second pass below answer without querying
    // fonts again.
    EXPECT_EQ(table.records[2].charset, 0xC0);
    EXPECT_EQ(NextMissingFont(table, descriptions, &face, 2, fonts), -1);

    // A second pass reports the same fonts and does not test "Arial" again.
    fonts.asked.clear();
    // The face output may be null when only the index is wanted.
    EXPECT_EQ(NextMissingFont(table, descriptions, nullptr, -1, fonts), 0);
    EXPECT_EQ(NextMissingFont(table, descriptions, &face, 0, fonts), 2);
    EXPECT_TRUE(fonts.asked.empty());
}

// An unusable face that the font source can add is added while descriptions are built, so it is
// never reported; an empty table reports nothing.
TEST(NextMissingFont, FaceAddedFromTheDataFoldersIsNotReported)
{
    FakeFonts fonts;
    fonts.addable = {"Extra"};
    FontTable table = Table({{"Base", 0}, {"Extra", 0x40}});
    std::vector<FontDescription> descriptions;
    ASSERT_EQ(BuildFontDescriptions(table, descriptions, fonts), 0);
    EXPECT_EQ(NextMissingFont(table, descriptions, nullptr, -1, fonts), -1);
    FontTable empty;
    std::vector<FontDescription> none;
    EXPECT_EQ(NextMissingFont(empty, none, nullptr, -1, fonts), -1);
}

// A TrueType file with only an offset table and a "name" table.
std::vector<uint8_t> NameOnlyFont(uint16_t platform, const std::vector<uint8_t>& family, uint32_t version = 0x00010000)
{
    std::vector<uint8_t> out;
    // Writes big-endian 16-bit values, the byte order TrueType files use; u32 writes the high half
    // first.
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    };
    auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(v >> 16));
        u16(static_cast<uint16_t>(v));
    };
    // Offset table: the sfnt version, then the table count, then three zero search fields, 12
    // bytes in all.
    u32(version);
    u16(2); // two tables
    u16(0);
    u16(0);
    u16(0);
    // A table directory entry of 16 bytes with zero checksum, offset and length, present only so
    // that "name" is not the first entry.
    out.insert(out.end(), {'c', 'm', 'a', 'p'});
    u32(0);
    u32(0);
    u32(0);
    // The "name" entry's offset is 44: the 12-byte offset table plus two 16-byte directory
    // entries.
    out.insert(out.end(), {'n', 'a', 'm', 'e'});
    u32(0);
    u32(44); // name table offset
    u32(0);
    // name table: format, count, string offset; records of 12 bytes
    u16(0);
    u16(2);
    u16(6 + 2 * 12);
    // A first record with the same platform but name ID 4 and length 0, so the reader must pick
    // name ID 1 rather than just the first record.
    u16(platform); // a record for name ID 4 first
    u16(0);
    u16(0);
    u16(4);
    u16(0);
    u16(0);
    // Name ID 1, with encoding 0 for platform 1 and encoding 1 for platform 3; its string starts
    // at offset 0 of the string area and is family.size() bytes long.
    u16(platform);
    u16(platform == 1 ? 0 : 1);
    u16(0);
    u16(1);
    u16(static_cast<uint16_t>(family.size()));
    u16(0);
    // The family bytes go in as given, so the caller supplies the encoding: Utf16 for platform 3,
    // plain bytes for platform 1.
    out.insert(out.end(), family.begin(), family.end());
    return out;
}

// Each UTF-16 code unit is written big-endian, high byte first: u"A" gives 0x00 0x41.
std::vector<uint8_t> Utf16(const std::u16string& text)
{
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

// Creates any missing parent folders; opening the stream truncates an existing file, so a rewrite
// replaces its whole content.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(TrueTypeFamilyName, ReadsNameIdOne)
{
    testing_support::TempEnvironment environment;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string expected;
    };
    // Dropping the last two bytes makes the family string run past the end of the file, which must
    // give an empty name.
    std::vector<uint8_t> truncated = NameOnlyFont(3, Utf16(u"Cut"));
    truncated.resize(truncated.size() - 2);
    std::vector<uint8_t> lyingCount = NameOnlyFont(3, Utf16(u"Many"));
    // Bytes 4 and 5 hold the big-endian table count; the case expects the family to be found
    // anyway.
    lyingCount[4] = 0xFF; // 65280 tables claimed
    lyingCount[5] = 0x00;
    // The accented case expects the result in the Windows-1252 code page, where é is 0xE9 and € is
    // 0x80; a character with no place there becomes '?'. A version other than 0x00010000 gives an
    // empty name.
    const Case cases[] = {
        {"windows", NameOnlyFont(3, Utf16(u"Zeph")), "Zeph"},
        {"mac", NameOnlyFont(1, {'C', 'a', 'n', 't', 'r', 'e', 'l'}), "Cantrel"},
        {"accented", NameOnlyFont(3, Utf16(u"Caf\u00e9 \u20ac")), "Caf\xE9 \x80"},
        {"outside the code page", NameOnlyFont(3, Utf16(u"A\u4e00")), "A?"},
        {"wrong version", NameOnlyFont(3, Utf16(u"Zeph"), 0x4F54544F), ""},
        {"truncated string", truncated, ""},
        {"lying table count", lyingCount, "Many"},
        {"empty file", {}, ""},
    };
    for (const auto& c : cases) {
        // Every case reuses one path; WriteFile truncates, so each read sees only that case's
        // bytes.
        fs::path path = environment.Root() / "font.ttf";
        WriteFile(path, c.file);
        EXPECT_EQ(ReadTrueTypeFamilyName(path), c.expected) << c.name;
    }
    // A file that does not exist gives an empty name.
    EXPECT_EQ(ReadTrueTypeFamilyName(environment.Root() / "missing.ttf"), "");
}

TEST(FindFontFile, FindsTheFileOfAFamily)
{
    testing_support::TempEnvironment environment;
    fs::path folder = environment.Root() / "fonts";
    WriteFile(folder / "a.ttf", NameOnlyFont(3, Utf16(u"Alpha")));
    WriteFile(folder / "B.TTF", NameOnlyFont(3, Utf16(u"Beta")));
    WriteFile(folder / "c.otf", NameOnlyFont(3, Utf16(u"Gamma")));
    fs::path found;
    // The family is matched without regard to case, and the ".TTF" extension is matched without
    // regard to case too; the ".otf" file is not found, and neither an empty family nor a missing
    // folder finds anything.
    EXPECT_TRUE(FindFontFile(folder, "beta", &found));
    EXPECT_EQ(found.filename(), "B.TTF");
    EXPECT_TRUE(FindFontFile(folder, "Alpha", &found));
    EXPECT_EQ(found.filename(), "a.ttf");
    EXPECT_FALSE(FindFontFile(folder, "Gamma", &found));
    EXPECT_FALSE(FindFontFile(folder, "", &found));
    EXPECT_FALSE(FindFontFile(environment.Root() / "nowhere", "Alpha", &found));
}

TEST(IsFontUsable, OnlyTheAskedFamilyCounts)
{
    // These queries run against the host's real fonts: unknown, empty and null names are never
    // usable.
    EXPECT_FALSE(IsFontUsable("No Such Face Anywhere 7"));
    EXPECT_FALSE(IsFontUsable(""));
    EXPECT_FALSE(IsFontUsable(nullptr));
    // The positive checks need DejaVu Sans at this path and are skipped if it is absent.
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_TRUE(IsFontUsable("DejaVu Sans"));
    EXPECT_TRUE(IsFontUsable("dejavu sans"));
}

// A copy of an installed font renamed to a family no system has.
bool MakeRenamedFont(const fs::path& target, const std::string& family)
{
    // Returns false when the source font is missing, so the caller can skip instead of fail.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "DejaVu Sans";
    // Each search resumes after the inserted text, so a replacement is never matched again.
    // Equal-length names keep every offset and length in the font valid.
    auto replaceAll = [&](const std::string& a, const std::string& b) {
        for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size()))
            bytes.replace(at, a.size(), b);
    };
    // Turns ASCII into big-endian UTF-16 by putting a zero byte before each character, the form
    // the name strings take in Windows name records.
    auto wide = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            out += '\0';
            out += c;
        }
        return out;
    };
    // Both the single-byte and the UTF-16 spellings of the family are replaced.
    replaceAll(from, family);
    replaceAll(wide(from), wide(family));
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << bytes;
    // True only if writing the bytes left the stream in a good state.
    return static_cast<bool>(out);
}

TEST(AddInstalledFont, AddsAFontFromTheProgramsFontsFolder)
{
    testing_support::TempEnvironment environment;
    const std::string family = "Velmtest Fn"; // as long as "DejaVu Sans"
    // The length must equal that of "DejaVu Sans", which the byte-for-byte replacement relies on.
    ASSERT_EQ(family.size(), 11u);
    // The renamed copy goes into the program's fonts folder under the data home, the folder
    // AddInstalledFont is expected to search.
    fs::path folder = environment.Env().DataHome() / kProductDataFolder / kFontsFolder;
    if (!MakeRenamedFont(folder / "renamed.ttf", family))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // Before it is added, the renamed family must not be usable; adding it from the folder makes
    // it usable, and a name not in the folder cannot be added.
    EXPECT_FALSE(IsFontUsable(family.c_str()));
    EXPECT_FALSE(AddInstalledFont("Not In The Folder"));
    EXPECT_TRUE(AddInstalledFont(family.c_str()));
    EXPECT_TRUE(IsFontUsable(family.c_str()));
    // An empty path cannot be added.
    EXPECT_FALSE(AddFontAndNotify(fs::path()));
}

} // namespace
