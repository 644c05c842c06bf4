// The library list: duplicate rules and lookups, the list file's exact form,
// round trips, the load rules and the save rotation.
#include "library/file_info_list.h"

#include "library/delivery_records.h"

#include "store_records.h"
#include "support/temp_environment.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using library::CFileInfoList;
using library::CFileStoreInfo;
using library::SongEntry;
using library::kListDamaged;
using library::kListLockSuffix;
using library::kListNoPath;
using library::kListReadPiece;
using library::kListTemporarySuffix;
using library::kListWrongVersion;
using library::kProductStatusRemoved;
using library::kProductStatusSample;
using library::tagFileStoreInfo;

namespace {

using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace fs = std::filesystem;

using library_test::Record;

void AddAll(CFileInfoList& list, std::vector<std::unique_ptr<CFileStoreInfo>> records)
{
    for (auto& r : records)
        ASSERT_TRUE(list.Add(r));
}

std::string Entry(const std::string& inner)
{
    return "<FileEntry>" + inner + "</FileEntry>\r\n";
}

std::string Document(const std::string& entries, const std::string& root = "<FileInfo Version=\"1\">")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + root + "\r\n" + entries + "</FileInfo>\r\n";
}

class FileInfoListTest : public ::testing::Test {
protected:
    testing_support::TempEnvironment environment_;
    fs::path file_ = environment_.Root() / "sheetmusic.xml";
    fs::path backup_ = environment_.Root() / "sheetmusic.xml.old";
};

TEST_F(FileInfoListTest, AddRefusesTheSamePathAndRecordsEqualByOrdering)
{
    CFileInfoList list;
    auto first = Record("/m/a.mtd", "AB1234567", 3, "C1");
    first->Licensee = "Ann";
    ASSERT_TRUE(list.Add(first));
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(list.IsModified());

    auto samePath = Record("/m/a.mtd", "ZZ0000000");
    EXPECT_FALSE(list.Add(samePath));
    EXPECT_NE(samePath, nullptr) << "a refused record stays with the caller";
    auto sameOrder = Record("/m/b.mtd", "AB1234567", 3, "C1");
    EXPECT_FALSE(list.Add(sameOrder));
    // Paths differ by case only: two files on this system.
    auto otherCase = Record("/m/A.mtd", "AB1234567", 3, "C2");
    EXPECT_TRUE(list.Add(otherCase));
    auto sample = Record("/m/s.mtd", "AB1234567", kProductStatusSample);
    EXPECT_FALSE(list.HasSamples());
    EXPECT_TRUE(list.Add(sample));
    EXPECT_TRUE(list.HasSamples());

    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.FindByPath("/m/A.mtd"), 1);
    EXPECT_EQ(list.FindByPath("/M/a.mtd"), -1);
    EXPECT_EQ(list.Licensees(), std::set<std::string>{"Ann"});

    auto noProduct = Record("/m/n.mtd", "");
    EXPECT_EQ(list.AddLoaded(noProduct), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.IsModified());
    EXPECT_FALSE(list.HasSamples());
    EXPECT_EQ(list.Version(), 1);
}

TEST_F(FileInfoListTest, UpdateCopiesOverAMatchOrAdds)
{
    CFileInfoList list;
    AddAll(list, [] {
        std::vector<std::unique_ptr<CFileStoreInfo>> v;
        v.push_back(Record("/m/a.mtd", "AB1234567", 3, "C1"));
        return v;
    }());
    list.At(0)->Default = true;
    list.SetModified(false);

    auto newer = Record("/m/renamed.mtd", "AB1234567", 3, "C1");
    newer->Frn = "2.0";
    EXPECT_EQ(list.Update(newer), -1);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(list.At(0)->Path, "/m/renamed.mtd");
    EXPECT_EQ(list.At(0)->Frn, "2.0");
    EXPECT_TRUE(list.At(0)->Default) << "Default is the user's choice, not the file's";
    EXPECT_TRUE(list.IsModified());

    auto other = Record("/m/b.mtd", "CD7654321");
    EXPECT_EQ(list.Update(other), 2);
    EXPECT_EQ(other, nullptr);
}

TEST_F(FileInfoListTest, FindForProductPrefersTheCustomersOwnRecord)
{
    CFileInfoList list;
    std::vector<std::unique_ptr<CFileStoreInfo>> v;
    v.push_back(Record("/m/sample.mtd", "AB1234567", kProductStatusSample, "ME"));
    v.push_back(Record("/m/other.mtd", "AB1234567", 3, "SOMEONE"));
    v.push_back(Record("/m/mine.mtd", "AB1234567", 2, "ME"));
    v.push_back(Record("/m/mine2.mtd", "AB1234567", 4, "ME"));
    v.push_back(Record("/m/gone.mtd", "XY1234567", kProductStatusRemoved));
    AddAll(list, std::move(v));

    EXPECT_EQ(list.FindForProduct("AB1234567", "ME"), 3);
    EXPECT_EQ(list.FindForProduct("AB1234567", ""), 1);
    EXPECT_EQ(list.FindForProduct("AB1234567", "NOBODY"), 1);
    EXPECT_EQ(list.FindForProduct("ab1234567", "ME"), -1) << "product numbers compare exactly";
    EXPECT_EQ(list.FindForProduct("XY1234567", ""), -1) << "removed records are not found";
    SongEntry song;
    song.productNumber = "AB1234567";
    EXPECT_EQ(list.FindForSong(song, "ME"), 3);
}

TEST_F(FileInfoListTest, SavedFileHasExactlyTheListForm)
{
    CFileInfoList list;
    auto r = Record("/home/u/Music/Song.mtd", "AB1234567_D3", 3, "C77");
    r->Dealer = "velmora";
    r->Title = "Rock & Roll <Live>";
    r->Performer = "\"Q\" 'A'";
    r->ton = -3;
    r->Pages = 12;
    r->ProductType = 1;
    r->Frn = "1.2";
    r->Default = true;
    ASSERT_TRUE(list.Add(r));
    auto removed = Record("/home/u/Music/Gone.mtd", "ZZ0000000", kProductStatusRemoved);
    ASSERT_TRUE(list.Add(removed));

    ASSERT_EQ(list.Save(file_), 0);
    EXPECT_FALSE(list.IsModified());
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<!-- Sheet Music Data File. Do Not Edit -->\r\n"
                                 "<FileInfo Version=\"1\">\r\n"
                                 "<FileEntry>\r\n"
                                 "<Path>/home/u/Music/Song.mtd</Path>\r\n"
                                 "<Dealer>velmora</Dealer>\r\n"
                                 "<Title>Rock &amp; Roll &lt;Live&gt;</Title>\r\n"
                                 "<Performer>&quot;Q&quot; &apos;A&apos;</Performer>\r\n"
                                 "<Composer></Composer>\r\n"
                                 "<for></for>\r\n"
                                 "<style></style>\r\n"
                                 "<ins></ins>\r\n"
                                 "<Key></Key>\r\n"
                                 "<PPN>AB1234567_D3</PPN>\r\n"
                                 "<Licensee></Licensee>\r\n"
                                 "<LicenseeID>C77</LicenseeID>\r\n"
                                 "<Pages>12</Pages>\r\n"
                                 "<ton>-3</ton>\r\n"
                                 "<ProductType>1</ProductType>\r\n"
                                 "<ProductStatus>3</ProductStatus>\r\n"
                                 "<Frn>1.2</Frn>\r\n"
                                 "<Default>1</Default>\r\n"
                                 "</FileEntry>\r\n"
                                 "</FileInfo>\r\n";
    EXPECT_EQ(ReadFileText(file_), expected);
}

TEST_F(FileInfoListTest, RoundTripKeepsEveryFieldWithSpecialAndNonAsciiText)
{
    CFileInfoList list;
    auto r = Record("/home/u/Noten/Für Elise & <Co>.mtd", "ab1234567x", 3, "C\xC3\xA9");
    r->Dealer = "d\"q'";
    r->Title = "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE6\x97\xA5\xE6\x9C\xAC";
    r->Performer = "A / B";
    r->Composer = "\xC3\x81lvaro";
    r->for_ = "Piano; Voice";
    r->style = "Pop";
    r->ins = "Piano";
    r->Key = "F# Minor";
    r->Licensee = "Zo\xC3\xAB";
    r->Frn = "3.0";
    r->Pages = 7;
    r->ton = 2;
    r->ProductType = 7;
    r->Default = false;
    tagFileStoreInfo original = *r;
    ASSERT_TRUE(list.Add(r));
    ASSERT_EQ(list.Save(file_), 0);

    CFileInfoList loaded;
    ASSERT_EQ(loaded.Load(file_), 0);
    ASSERT_EQ(loaded.Count(), 1);
    const CFileStoreInfo& back = *loaded.At(0);
    original.PPN = "AB1234567X"; // product numbers read back upper-cased
    EXPECT_EQ(back.Path, original.Path);
    EXPECT_EQ(back.Dealer, original.Dealer);
    EXPECT_EQ(back.Title, original.Title);
    EXPECT_EQ(back.Performer, original.Performer);
    EXPECT_EQ(back.Composer, original.Composer);
    EXPECT_EQ(back.for_, original.for_);
    EXPECT_EQ(back.style, original.style);
    EXPECT_EQ(back.ins, original.ins);
    EXPECT_EQ(back.Key, original.Key);
    EXPECT_EQ(back.PPN, original.PPN);
    EXPECT_EQ(back.Licensee, original.Licensee);
    EXPECT_EQ(back.LicenseeID, original.LicenseeID);
    EXPECT_EQ(back.Frn, original.Frn);
    EXPECT_EQ(back.Pages, 7);
    EXPECT_EQ(back.ton, 2);
    EXPECT_EQ(back.ProductType, 7);
    EXPECT_EQ(back.ProductStatus, 3);
    EXPECT_FALSE(back.Default);
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(loaded.Version(), 1);
}

TEST_F(FileInfoListTest, ControlBytesCannotBreakTheFileForLaterRecords)
{
    CFileInfoList list;
    auto bad = Record("/m/a.mtd", "AB1234567");
    bad->Title = std::string("Bell\x07 Song\x01");
    ASSERT_TRUE(list.Add(bad));
    auto next = Record("/m/b.mtd", "CD1234567");
    ASSERT_TRUE(list.Add(next));
    ASSERT_EQ(list.Save(file_), 0);

    CFileInfoList loaded;
    ASSERT_EQ(loaded.Load(file_), 0);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.At(0)->Title, "Bell Song");
}

TEST_F(FileInfoListTest, LoadRules)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
        std::vector<std::string> paths;
    };
    const std::string a = Entry("<Path>/a</Path><PPN>AA1111111</PPN>");
    const std::string b = Entry("<Path>/b</Path><PPN>BB1111111</PPN>");
    const Case cases[] = {
        {"plain", Document(a + b), 0, {"/a", "/b"}},
        {"version 2", Document(a + b, "<FileInfo Version=\"2\">"), kListWrongVersion, {"/a", "/b"}},
        {"no attribute", Document(a, "<FileInfo>"), kListWrongVersion, {"/a"}},
        {"version not first", Document(a, "<FileInfo Other=\"x\" Version=\"1\">"), kListWrongVersion, {"/a"}},
        {"no product number", Document(Entry("<Path>/n</Path>") + a), 0, {"/a"}},
        {"same path twice", Document(a + Entry("<Path>/a</Path><PPN>CC1111111</PPN>")), 0, {"/a"}},
        {"same ordering twice", Document(a + Entry("<Path>/c</Path><PPN>AA1111111</PPN>")), 0, {"/a"}},
        {"removed record", Document(a + Entry("<Path>/r</Path><PPN>RR1</PPN><ProductStatus>5</ProductStatus>")), 0,
         {"/a", "/r"}},
        {"damaged after one record", Document(a + "<FileEntry><Path>/b</Path><PPN>BB</FileEntry>"), kListDamaged,
         {"/a"}},
        {"cut off inside a record", Document(a).substr(0, Document(a).size() - 13) + b.substr(0, 40), kListDamaged,
         {"/a"}},
        {"unknown elements", Document(Entry("<Path>/a</Path><Extra>x</Extra><PPN>AA1</PPN>")), 0, {"/a"}},
        // Damage wins over the version, and the whole entries after it are read.
        {"first byte changed", "X" + Document(a + b).substr(1), kListDamaged, {"/a", "/b"}},
        {"root cut before its version", "<?xml version=\"1.0\"?>\r\n<FileInfo Vers", kListDamaged, {}},
        {"version 2 and damaged", Document(a + "<FileEntry><Path>/x</Path></PPN>" + b, "<FileInfo Version=\"2\">"),
         kListDamaged, {"/a", "/b"}},
        {"one damaged record among others",
         Document(a + Entry("<Path>/x</Path><PPN>XX1</PPN><Title>a < b</Title>") + b), kListDamaged, {"/a", "/b"}},
        {"junk after the list", Document(a) + "<junk", kListDamaged, {"/a"}},
        {"a tag that only starts like an entry",
         "X" + Document("<FileEntryX><Path>/e</Path><PPN>EE1</PPN></FileEntryX>\r\n" + a).substr(1), kListDamaged,
         {"/a"}},
    };
    for (const Case& c : cases) {
        WriteFileText(file_, c.text);
        CFileInfoList list;
        EXPECT_EQ(list.Load(file_), c.result) << c.name;
        std::vector<std::string> paths;
        for (const CFileStoreInfo* r : list)
            paths.push_back(r->Path);
        EXPECT_EQ(paths, c.paths) << c.name;
        EXPECT_FALSE(list.IsModified()) << c.name;
        EXPECT_EQ(list.UnreadList().empty(), c.result != kListDamaged) << c.name;
        EXPECT_EQ(list.LoadErrorText().empty(), c.result != kListDamaged) << c.name;
    }
}

TEST_F(FileInfoListTest, LoadReadsTextsAndNumbersAsStored)
{
    WriteFileText(file_, Document(Entry("\r\n  <Path>\r\n\t\r\n/x y.mtd </Path>\r\n<PPN>ab12_u2</PPN>"
                                    "<Title>  </Title><Key></Key><Pages> 12 pages</Pages><ton>-4</ton>"
                                    "<ProductType>seven</ProductType><ProductStatus>65539</ProductStatus>"
                                    "<Default>2</Default><Version>9</Version><Frn>1.5</Frn>")));
    CFileInfoList list;
    ASSERT_EQ(list.Load(file_), 0);
    ASSERT_EQ(list.Count(), 1);
    const CFileStoreInfo& r = *list.At(0);
    EXPECT_EQ(r.Path, "\n\t\n/x y.mtd ") << "the blanks inside a value are the value's own (XML reads CR LF as LF)";
    EXPECT_EQ(r.PPN, "AB12_U2");
    EXPECT_EQ(r.Title, "  ");
    EXPECT_EQ(r.Pages, 12);
    EXPECT_EQ(r.ton, -4);
    EXPECT_EQ(r.ProductType, 0) << "not a number";
    EXPECT_EQ(r.ProductStatus, 0) << "out of the 16-bit range";
    EXPECT_TRUE(r.Default);
    EXPECT_EQ(r.Frn, "1.5");
}

TEST_F(FileInfoListTest, ValuesKeepTheirBlanksWhileTheLayoutBetweenElementsIsDropped)
{
    WriteFileText(file_, Document("  <FileEntry>\r\n\t<Path>/p</Path>\r\n\t<PPN> aa1</PPN>\r\n"
                              "\t<Title>   &amp; Friends</Title>\r\n\t<Performer>  </Performer>\r\n"
                              "\t<Composer>\tTabbed\t</Composer>\r\n  </FileEntry>\r\n"));
    CFileInfoList list;
    ASSERT_EQ(list.Load(file_), 0);
    ASSERT_EQ(list.Count(), 1);
    const CFileStoreInfo& r = *list.At(0);
    EXPECT_EQ(r.Path, "/p");
    EXPECT_EQ(r.PPN, " AA1");
    EXPECT_EQ(r.Title, "   & Friends");
    EXPECT_EQ(r.Performer, "  ");
    EXPECT_EQ(r.Composer, "\tTabbed\t");
}

TEST_F(FileInfoListTest, AValueWhoseBlanksMeetAReadBoundaryRoundTrips)
{
    // The Path is as long as it takes for the Title's eight leading blanks to
    // be cut in half by the end of the first piece read.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<FileInfo Version=\"1\">\r\n";
    const std::string start = "<FileEntry><Path>/";
    const std::string between = "</Path><PPN>AA1</PPN><Title>";
    const std::size_t pathLength = kListReadPiece - 4 - head.size() - start.size() - between.size();
    const std::string path = "/" + std::string(pathLength, 'p');
    const std::string text = head + start + std::string(pathLength, 'p') + between +
                             "        Boundary</Title></FileEntry>\r\n</FileInfo>\r\n";
    ASSERT_EQ(text.find("        Boundary") + 4, static_cast<std::size_t>(kListReadPiece));
    WriteFileText(file_, text);

    CFileInfoList list;
    ASSERT_EQ(list.Load(file_), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0)->Path, path);
    EXPECT_EQ(list.At(0)->Title, "        Boundary");

    list.SetModified(true);
    ASSERT_EQ(list.Save(file_), 0);
    CFileInfoList again;
    ASSERT_EQ(again.Load(file_), 0);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.At(0)->Title, "        Boundary");
    EXPECT_EQ(again.Serialize(), list.Serialize());
}

TEST_F(FileInfoListTest, LineBreaksAndTabsInValuesRoundTrip)
{
    CFileInfoList list;
    auto r = Record("/m/a.mtd", "AB1234567");
    r->Title = "one\r\ntwo\rthree\tfour\n";
    r->Performer = " \r ";
    ASSERT_TRUE(list.Add(r));
    ASSERT_EQ(list.Save(file_), 0);
    CFileInfoList loaded;
    ASSERT_EQ(loaded.Load(file_), 0);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.At(0)->Title, "one\r\ntwo\rthree\tfour\n");
    EXPECT_EQ(loaded.At(0)->Performer, " \r ");
}

TEST_F(FileInfoListTest, LoadOfAMissingFileGivesTheSystemError)
{
    CFileInfoList list;
    EXPECT_EQ(list.Load(environment_.Root() / "none.xml"), ENOENT);
}

TEST_F(FileInfoListTest, LoadPumpsBetweenPieces)
{
    CFileInfoList big;
    for (int i = 0; i < 200; ++i) {
        auto r = Record("/music/piece" + std::to_string(i) + ".mtd", "PP" + std::to_string(1000000 + i));
        ASSERT_TRUE(big.Add(r));
    }
    ASSERT_EQ(big.Save(file_), 0);
    const auto size = fs::file_size(file_);
    CFileInfoList list;
    int pumps = 0;
    ASSERT_EQ(list.Load(file_, [&pumps] { ++pumps; }), 0);
    EXPECT_EQ(list.Count(), 200);
    EXPECT_EQ(pumps, static_cast<int>((size + kListReadPiece - 1) / kListReadPiece));
}

TEST_F(FileInfoListTest, SaveRotatesThePreviousFileToTheBackup)
{
    CFileInfoList list;
    auto first = Record("/m/1.mtd", "AA1111111");
    ASSERT_TRUE(list.Add(first));
    ASSERT_EQ(list.Save(file_), 0);
    const std::string firstText = ReadFileText(file_);
    EXPECT_FALSE(fs::exists(backup_));

    auto second = Record("/m/2.mtd", "BB2222222");
    ASSERT_TRUE(list.Add(second));
    ASSERT_EQ(list.Save(file_), 0);
    EXPECT_EQ(ReadFileText(backup_), firstText);
    const std::string secondText = ReadFileText(file_);
    EXPECT_NE(secondText, firstText);

    ASSERT_EQ(list.Save(file_), 0);
    EXPECT_EQ(ReadFileText(backup_), secondText) << "the backup is the file before the last save";
    EXPECT_FALSE(fs::exists(file_.string() + kListTemporarySuffix));
}

TEST_F(FileInfoListTest, SavingAnEmptyListLeavesOnlyTheBackup)
{
    CFileInfoList list;
    auto r = Record("/m/1.mtd", "AA1111111");
    ASSERT_TRUE(list.Add(r));
    ASSERT_EQ(list.Save(file_), 0);
    const std::string text = ReadFileText(file_);

    list.Clear();
    list.SetModified(true);
    EXPECT_EQ(list.Save(file_), 0);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(ReadFileText(backup_), text);
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(list.Save(fs::path()), kListNoPath);
}

TEST_F(FileInfoListTest, AFailedSaveKeepsThePreviousFileAndTheModifiedMark)
{
    CFileInfoList list;
    auto r = Record("/m/1.mtd", "AA1111111");
    ASSERT_TRUE(list.Add(r));
    ASSERT_EQ(list.Save(file_), 0);
    const std::string text = ReadFileText(file_);

    auto more = Record("/m/2.mtd", "BB2222222");
    ASSERT_TRUE(list.Add(more));
    // The lock file's name is taken by a folder: the list cannot be locked.
    fs::remove(file_.string() + kListLockSuffix);
    fs::create_directory(file_.string() + kListLockSuffix);
    EXPECT_EQ(list.Save(file_), EISDIR);
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(ReadFileText(file_), text);
    CFileInfoList back;
    EXPECT_EQ(back.Load(file_), 0);
    EXPECT_EQ(back.Count(), 1);
}

} // namespace
