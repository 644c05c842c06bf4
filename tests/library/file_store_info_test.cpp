// Library records from scores: which tag fills which field, joined lines,
// product status and type, transposition steps; the record ordering; and the
// groups of the My Sheet Music grid.
#include "library/file_info_group_list.h"
#include "library/file_store_info.h"

#include "library_scores.h"

#include <gtest/gtest.h>

using library::CFileInfoGroup;
using library::CFileInfoGroupList;
using library::CFileInfoList;
using library::CFileStoreInfo;
using library::CompareFileStoreInfo;
using library::EqualByOrdering;
using library::ProductStatusText;
using library::TranspositionFromProductNumber;
using library::kGroupHadProduct;
using library::kGroupJoined;
using library::kGroupMade;
using library::kPageTableTrialFlag;
using library::kProductStatusFree;
using library::kProductStatusFull;
using library::kProductStatusRemoved;
using library::tagFileStoreInfo;

namespace {

using namespace library_test;

// Builds a score whose info holds only the given tags, because replace=true drops the example's
// own. It applies the page-table flags before Load writes the bytes, then fills a record. The load
// must succeed, but the fill's result is ignored, so callers get a record back even when the fill
// refused.
CFileStoreInfo Filled(const InfoTags& tags, int pages = 2, uint16_t flags = 0)
{
    auto spec = WithInfo(ExampleSpec(pages), tags, true);
    spec.flags = flags;
    auto loaded = Load(spec);
    EXPECT_EQ(loaded->result, 0);
    CFileStoreInfo record;
    record.FillFromScore(&loaded->file, "/m/x.mtd");
    return record;
}

// Purchased tags on the song sample give a full piece: a dealer is present and the two pages are
// not fewer than Ipag "1". The "_U2" suffix of the product number gives a transposition of 2, and
// the sample's single artist fills both performer and composer.
TEST(FileStoreInfoTest, RecordFromTheSongSample)
{
    auto loaded = Load(WithInfo(SampleSpec("song"), Purchased("AB1234567_U2", "C42")));
    ASSERT_EQ(loaded->result, 0);
    CFileStoreInfo record;
    ASSERT_TRUE(record.FillFromScore(&loaded->file, "/home/u/Music/Evening.mtd"));
    EXPECT_EQ(record.Path, "/home/u/Music/Evening.mtd");
    EXPECT_EQ(record.Title, "Evening Lantern");
    EXPECT_EQ(record.Performer, "A. Composer");
    EXPECT_EQ(record.Composer, "A. Composer");
    EXPECT_EQ(record.ins, "voice and piano");
    EXPECT_EQ(record.Dealer, "velmora");
    EXPECT_EQ(record.PPN, "AB1234567_U2");
    EXPECT_EQ(record.ton, 2);
    EXPECT_EQ(record.LicenseeID, "C42");
    EXPECT_EQ(record.Licensee, "Pat Doe");
    EXPECT_EQ(record.Frn, "1.0");
    EXPECT_EQ(record.ProductType, 1);
    EXPECT_EQ(record.ProductStatus, kProductStatusFull);
    EXPECT_EQ(record.Pages, 2);
    EXPECT_FALSE(record.Default);
}

// Each case names the tags, which field each one fills, and how repeated tags are joined.
TEST(FileStoreInfoTest, FieldsAndTheirFallbacks)
{
    struct Case {
        const char* name;
        InfoTags tags;
        const char* title;
        const char* performer;
        const char* composer;
    };
    // Title is taken from INAM first, then Ial0, then Isec. Repeated IART lines are joined with "
    // / " and fill both performer and composer, unless Imgp supplies the performer. Imgn reaches
    // Composer without any joining, newline included.
    const Case cases[] = {
        {"title from INAM", {{"INAM", "Main"}, {"Ial0", "Album"}}, "Main", "", ""},
        {"title from Ial0", {{"Ial0", "Album"}, {"Isec", "Section"}}, "Album", "", ""},
        {"title from Isec", {{"Isec", "Section"}}, "Section", "", ""},
        {"two artist lines", {{"IART", "Ann"}, {"IART", "Bob"}}, "", "Ann / Bob", "Ann / Bob"},
        {"performer wins", {{"Imgp", "Band"}, {"IART", "Writer"}}, "", "Band", "Writer"},
        {"composer from Imgn unchanged", {{"Imgn", "Line1\nLine2"}}, "", "", "Line1\nLine2"},
    };
    for (const Case& c : cases) {
        InfoTags tags = c.tags;
        // A record is only filled when a product number is present, so every case needs one for
        // its fields to mean anything.
        tags.push_back({"Ippn", "AB1234567"});
        CFileStoreInfo r = Filled(tags);
        EXPECT_EQ(r.Title, c.title) << c.name;
        EXPECT_EQ(r.Performer, c.performer) << c.name;
        EXPECT_EQ(r.Composer, c.composer) << c.name;
    }

    // Repeated Iins lines join with "; ", while repeated Iton lines join with a single space.
    CFileStoreInfo r = Filled({{"Ippn", "AB1"},
                               {"Iins", "Piano"},
                               {"Iins", "Voice"},
                               {"Iton", "C"},
                               {"Iton", "Major"},
                               {"Ifor", "Choir\x01"},
                               {"Isty", "Caf\xE9"}});
    EXPECT_EQ(r.ins, "Piano; Voice");
    EXPECT_EQ(r.Key, "C Major");
    EXPECT_EQ(r.for_, "Choir") << "control bytes vanish";
    EXPECT_EQ(r.style, "Caf\xC3\xA9") << "score text is Windows-1252, records are UTF-8";
}

// A null file fails as well. The path stays "/m/x.mtd" rather than "/m/y.mtd", so the null call
// returns before the path is stored, while the call that lacks Ippn stores it before failing.
TEST(FileStoreInfoTest, NoProductNumberNoRecord)
{
    auto loaded = Load(ExampleSpec());
    CFileStoreInfo record;
    EXPECT_FALSE(record.FillFromScore(&loaded->file, "/m/x.mtd"));
    EXPECT_FALSE(record.FillFromScore(nullptr, "/m/y.mtd"));
    EXPECT_EQ(record.Path, "/m/x.mtd");
}

// Status codes here are 0 trial, 1 sample, 2 free and 3 full. The trial page flag decides first,
// and IN00 forces a sample. With a dealer, a sample is a one-page score or one with fewer pages
// than Ipag (3 against 5). Without a dealer, an Icid of two or more characters, or an Ipag, makes
// it full. Otherwise the piece is free.
TEST(FileStoreInfoTest, ProductStatusAndType)
{
    struct Case {
        const char* name;
        InfoTags tags;
        int pages;
        uint16_t flags;
        int32_t status;
        int32_t type;
    };
    // Type follows a case-sensitive Ippt code, and "cl" also makes the piece a sample. A G, M or C
    // prefix on the product number sets the type: C overrides Ippt, G yields to a listed Ippt, and
    // M with this ISRC gives 2 instead of 1.
    const Case cases[] = {
        {"trial", {{"Ippn", "XX1"}, {"Ipag", "2"}, {"Idlr", "d"}}, 2, kPageTableTrialFlag, 0, 0},
        {"sample by IN00", {{"Ippn", "XX1"}, {"IN00", "x"}}, 2, 0, 1, 0},
        {"free", {{"Ippn", "XX1"}}, 2, 0, 2, 0},
        {"free with a customer id", {{"Ippn", "XX1"}, {"Icid", "C1"}}, 2, 0, 3, 0},
        {"free with a 1-character id", {{"Ippn", "XX1"}, {"Icid", "C"}}, 2, 0, 2, 0},
        {"full without dealer", {{"Ippn", "XX1"}, {"Ipag", "9"}}, 2, 0, 3, 0},
        {"sample: one page", {{"Ippn", "XX1"}, {"Ipag", "1"}, {"Idlr", "d"}}, 1, 0, 1, 0},
        {"sample: fewer pages than Ipag", {{"Ippn", "XX1"}, {"Ipag", "5"}, {"Idlr", "d"}}, 3, 0, 1, 0},
        {"full", {{"Ippn", "XX1"}, {"Ipag", "3"}, {"Idlr", "d"}}, 3, 0, 3, 0},
        {"cl is a sample", {{"Ippn", "XX1"}, {"Ippt", "cl"}}, 2, 0, 1, 4},
        {"le", {{"Ippn", "XX1"}, {"Ippt", "le"}}, 2, 0, 2, 7},
        {"type codes are case-sensitive", {{"Ippn", "XX1"}, {"Ippt", "VL"}}, 2, 0, 2, 0},
        {"G product", {{"Ippn", "G123"}}, 2, 0, 2, 3},
        {"M product", {{"Ippn", "M123"}}, 2, 0, 2, 1},
        {"M product of our own", {{"Ippn", "M123"}, {"ISRC", "Velmora Editions"}}, 2, 0, 2, 2},
        {"C product over a type", {{"Ippn", "C123"}, {"Ippt", "vl"}}, 2, 0, 2, 4},
        {"G product keeps its listed type", {{"Ippn", "G123"}, {"Ippt", "me"}}, 2, 0, 2, 2},
    };
    // Each case gets its own page count and flags, so the page-versus-Ipag rule can be exercised.
    for (const Case& c : cases) {
        CFileStoreInfo r = Filled(c.tags, c.pages, c.flags);
        EXPECT_EQ(r.ProductStatus, c.status) << c.name;
        EXPECT_EQ(r.ProductType, c.type) << c.name;
    }
}

// The transposition is read from the text after '_'. U2 gives +2, D3 gives -3, and a non-digit
// such as UX gives 0. X9 reads as +9, so only D counts downward. At least one character is needed
// before '_': "_U2" gives 0 but "A_U2" gives 2. No suffix, or an empty string, gives 0.
TEST(FileStoreInfoTest, TranspositionFromTheProductNumber)
{
    const std::pair<const char*, int> cases[] = {
        {"AB1234567_U2", 2}, {"AB1234567_D3", -3}, {"AB1234567_UX", 0}, {"_U2", 0},
        {"A_U2", 2},         {"AB1234567", 0},     {"AB12345_X9", 9},   {"", 0},
    };
    for (const auto& [ppn, ton] : cases)
        EXPECT_EQ(TranspositionFromProductNumber(ppn), ton) << ppn;
}

// Every '\n' becomes the separator, except that empty lines collapse ("a\n\nb" gives "a; b") and a
// trailing newline adds nothing. A leading newline still emits the separator, giving " / a".
TEST(FileStoreInfoTest, JoinLines)
{
    struct Case {
        const char* text;
        const char* separator;
        const char* joined;
    };
    // Tabs and carriage returns are dropped and a null separator simply concatenates. High bytes
    // pass through unchanged, since JoinLines does no code-page conversion, unlike FillFromScore.
    const Case cases[] = {
        {"a\nb", " / ", "a / b"},     {"a\n\nb", "; ", "a; b"},   {"a\n", " / ", "a"},
        {"\na", " / ", " / a"},       {"a\tb\rc", " ", "abc"},    {"a\nb", nullptr, "ab"},
        {"caf\xE9\n\xFF", "+", "caf\xE9+\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileStoreInfo::JoinLines(c.text, c.separator), c.joined) << c.text;
    EXPECT_EQ(CFileStoreInfo::JoinLines(nullptr, " "), "");
}

// Ordering compares the product number first, then the status, then the licensee ID. "A" sorts
// before "B" even with a higher status and a later licensee.
TEST(FileStoreInfoTest, OrderingComparesProductStatusAndLicensee)
{
    auto record = [](const char* ppn, int status, const char* id) {
        tagFileStoreInfo r;
        r.PPN = ppn;
        r.ProductStatus = status;
        r.LicenseeID = id;
        return r;
    };
    EXPECT_TRUE(CompareFileStoreInfo(record("A", 9, "Z"), record("B", 0, "A")));
    EXPECT_TRUE(CompareFileStoreInfo(record("A", 1, "Z"), record("A", 2, "A")));
    EXPECT_TRUE(CompareFileStoreInfo(record("A", 1, "A"), record("A", 1, "B")));
    // A first byte above 0x7F sorts after 'Z', so bytes are compared as unsigned.
    EXPECT_TRUE(CompareFileStoreInfo(record("Z", 1, ""), record("\xC3\x80", 1, ""))) << "bytes compare unsigned";
    EXPECT_TRUE(EqualByOrdering(record("A", 1, "X"), record("A", 1, "X")));
    // Equality is case-sensitive on the product number, unlike the grouping below.
    EXPECT_FALSE(EqualByOrdering(record("A", 1, "X"), record("a", 1, "X")));
}

// Records are owned by list_; groups_ receives raw pointers to them.
class GroupTest : public ::testing::Test {
protected:
    CFileStoreInfo* Add(const std::string& ppn, const std::string& licenseeId, const std::string& key = "",
                        int32_t status = kProductStatusFull)
    {
        auto r = std::make_unique<CFileStoreInfo>();
        // Numbering each path by the current count keeps every record's path distinct.
        r->Path = "/m/" + std::to_string(list_.Count()) + ".mtd";
        r->PPN = ppn;
        r->LicenseeID = licenseeId;
        r->Key = key;
        r->ProductStatus = status;
        // The raw pointer is read before Add, which takes the unique_ptr and may leave it empty.
        CFileStoreInfo* raw = r.get();
        EXPECT_TRUE(list_.Add(r));
        return raw;
    }

    CFileInfoList list_;
    CFileInfoGroupList groups_;
};

// Groups match the product number case-insensitively with any transposition suffix ignored,
// together with an exact licensee ID. An empty licensee only groups with another empty one. A
// record whose full product number the group already holds is refused, which is why six records
// make three groups.
TEST_F(GroupTest, RecordsGroupByProductAndLicensee)
{
    EXPECT_EQ(groups_.AddRecord(Add("AB1234567", "C1", "C Major")), kGroupMade);
    EXPECT_EQ(groups_.AddRecord(Add("ab1234567_U2", "C1", "D Major")), kGroupJoined) << "same product in any case";
    EXPECT_EQ(groups_.AddRecord(Add("AB1234567_U2", "C2")), kGroupMade) << "another licensee";
    EXPECT_EQ(groups_.AddRecord(Add("AB1234567_D1", "")), kGroupMade) << "no licensee next to one";
    EXPECT_EQ(groups_.AddRecord(Add("AB1234567_D2", "")), kGroupJoined) << "both without licensee";
    // Another record of a PPN the group holds.
    EXPECT_EQ(groups_.AddRecord(Add("ab1234567_U2", "C1", "", kProductStatusFree)), kGroupHadProduct);
    EXPECT_EQ(groups_.Count(), 3);

    // The first group holds records 0 and 1. Key and Select indexes past the end give "" and
    // false, and selecting the current member also returns false.
    CFileInfoGroup& first = *groups_.At(0);
    EXPECT_EQ(first.Count(), 2);
    EXPECT_EQ(first.GetKeyAt(1), "D Major");
    EXPECT_EQ(first.GetKeyAt(2), "");
    EXPECT_FALSE(first.Select(0)) << "already selected";
    EXPECT_TRUE(first.Select(1));
    EXPECT_FALSE(first.Select(2));
    // Row 0's cells follow the selected member, which is index 1: key in column 6, status text in
    // column 8 and product number in column 9. A row past the group count gives empty text.
    EXPECT_EQ(groups_.GetCellText(0, 6), "D Major");
    EXPECT_EQ(groups_.GetCellText(0, 7), "0");
    EXPECT_EQ(groups_.GetCellText(0, 8), "Full");
    EXPECT_EQ(groups_.GetCellText(0, 9), "ab1234567_U2");
    EXPECT_EQ(groups_.GetCellText(0, 11), "");
    EXPECT_EQ(groups_.GetCellText(3, 0), "");

    // The default starts at -1, and setting it also selects that member. An out-of-range index
    // such as 7 clears the default back to -1.
    EXPECT_EQ(first.GetDefault(), -1);
    first.SetDefault(0);
    EXPECT_EQ(first.GetDefault(), 0);
    EXPECT_EQ(first.Selected(), 0);
    first.SetDefault(7);
    EXPECT_EQ(first.GetDefault(), -1);

    // Only the group's own members change status: records 0 and 1, and not record 2 of another
    // group.
    first.MarkRemoved();
    EXPECT_EQ(list_.At(0)->ProductStatus, kProductStatusRemoved);
    EXPECT_EQ(list_.At(1)->ProductStatus, kProductStatusRemoved);
    EXPECT_EQ(list_.At(2)->ProductStatus, kProductStatusFull);
    // Groups never own records: clearing them leaves the library whole.
    groups_.Clear();
    EXPECT_EQ(list_.Count(), 6);
}

// Only statuses 1 to 4 have text, so the trial status 0 shows as unknown.
TEST(ProductStatusTextTest, TypeColumn)
{
    const std::pair<int, const char*> cases[] = {{1, "Sample"}, {2, "Free"}, {3, "Full"},
                                                 {4, "Internal"}, {0, "unknown"}, {5, "unknown"}};
    for (const auto& [status, text] : cases)
        EXPECT_STREQ(ProductStatusText(status), text);
}

} // namespace
