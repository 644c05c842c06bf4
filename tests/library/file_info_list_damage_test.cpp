// A list file that cannot be read: the damage is reported, the records read
// are kept, and the file is never rotated or written over before a copy of
// it is safe; a FIFO in the list's place is refused at once.
#include "library/file_info_list.h"

#include "fifo_watchdog.h"
#include "support/temp_environment.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using library::CFileInfoList;
using library::CFileStoreInfo;
using library::kListDamaged;
using library::kListDamagedCopies;
using library::kListDamagedSuffix;
using library::kListValueLimit;

namespace {

using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace fs = std::filesystem;

// Record paths in list order, so whole lists can be compared at once.
std::vector<std::string> Paths(const CFileInfoList& list)
{
    std::vector<std::string> paths;
    for (const CFileStoreInfo* r : list)
        paths.push_back(r->Path);
    return paths;
}

// The title is derived from the path so tests can see whose fields were read. The ASSERT inside
// this void helper returns only from the helper, not from the test.
void AddRecord(CFileInfoList& list, const std::string& path, const std::string& ppn)
{
    auto r = std::make_unique<CFileStoreInfo>();
    r->Path = path;
    r->PPN = ppn;
    r->Title = "Title of " + path;
    ASSERT_TRUE(list.Add(r));
}

class FileInfoListDamageTest : public ::testing::Test {
protected:
    // After the second save, `good_` holds the three-record list text.
    void SetUp() override
    {
        // A good list saved twice: the backup holds the first.
        CFileInfoList list;
        AddRecord(list, "/m/1.mtd", "AA1111111");
        ASSERT_EQ(list.Save(file_), 0);
        AddRecord(list, "/m/2.mtd", "BB2222222");
        AddRecord(list, "/m/3.mtd", "CC3333333");
        ASSERT_EQ(list.Save(file_), 0);
        good_ = ReadFileText(file_);
        backupText_ = ReadFileText(backup_);
        ASSERT_FALSE(backupText_.empty());
    }

    // Kept(1) is the list name plus kListDamagedSuffix, and Kept(2) onwards add "-n" after that.
    fs::path Kept(int n = 1) const
    {
        fs::path kept = file_;
        kept += kListDamagedSuffix;
        if (n > 1)
            kept += "-" + std::to_string(n);
        return kept;
    }

    testing_support::TempEnvironment environment_;
    fs::path file_ = environment_.Root() / "sheetmusic.xml";
    fs::path backup_ = environment_.Root() / "sheetmusic.xml.old";
    std::string good_;
    std::string backupText_;
};

TEST_F(FileInfoListDamageTest, DamageIsReportedTheRecordsReadKeptAndTheFileKeptAside)
{
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
        std::vector<std::string> paths;
    };
    const std::vector<std::string> all = {"/m/1.mtd", "/m/2.mtd", "/m/3.mtd"};
    // A changed first byte is damage, yet all three records are still read. A cut inside the
    // second record keeps only the first. A "<" in the second title costs just that record. A
    // broken Version attribute is still reported as damage with all records read.
    const Case cases[] = {
        {"one changed byte at offset 0", [](std::string t) { return t.replace(0, 1, "?"); }, all},
        {"cut off in the second record", [](std::string t) { return t.substr(0, t.find("/m/2.mtd") + 4); },
         {"/m/1.mtd"}},
        {"a bad byte in the second record",
         [](std::string t) { return t.replace(t.find("Title of /m/2"), 1, "<"); }, {"/m/1.mtd", "/m/3.mtd"}},
        {"the root's version damaged", [](std::string t) { return t.replace(t.find("Version=\"1\""), 8, "Ver\"ion="); },
         all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = c.damage(good_);
        WriteFileText(file_, damaged);
        // The kept copy from the previous case is removed and the backup restored, so each case
        // starts from the same files.
        fs::remove(Kept());
        WriteFileText(backup_, backupText_);

        CFileInfoList list;
        ASSERT_EQ(list.Load(file_), kListDamaged) << "not taken for another version";
        EXPECT_NE(list.LoadErrorText(), "");
        EXPECT_EQ(list.UnreadList(), file_);
        EXPECT_EQ(Paths(list), c.paths);
        EXPECT_EQ(list.At(0)->Title, "Title of " + c.paths[0]);
        // Loading a damaged list does not mark it modified, and the file on disk is left byte for
        // byte.
        EXPECT_FALSE(list.IsModified());
        EXPECT_EQ(ReadFileText(file_), damaged) << "loading changes nothing";

        // The first save keeps the damaged file aside and leaves the backup alone.
        AddRecord(list, "/m/new.mtd", "NN1111111");
        // This first save sets the damaged file aside under Kept() and clears UnreadList, while
        // the backup keeps its last good list. Reloading the saved file gives the same paths as
        // the list in memory.
        ASSERT_EQ(list.Save(file_), 0);
        EXPECT_EQ(list.KeptDamagedList(), Kept());
        EXPECT_EQ(ReadFileText(Kept()), damaged);
        EXPECT_EQ(ReadFileText(backup_), backupText_) << "the backup still holds the last good list";
        EXPECT_EQ(list.UnreadList(), fs::path());
        CFileInfoList saved;
        ASSERT_EQ(saved.Load(file_), 0);
        EXPECT_EQ(Paths(saved), Paths(list));

        // Later saves rotate as usual and never touch the kept copy.
        const std::string first = ReadFileText(file_);
        AddRecord(list, "/m/later.mtd", "LL1111111");
        // This save rotates as usual: the backup now holds the first save's text, KeptDamagedList
        // is empty again, and the kept copy is untouched.
        ASSERT_EQ(list.Save(file_), 0);
        EXPECT_EQ(list.KeptDamagedList(), fs::path());
        EXPECT_EQ(ReadFileText(backup_), first);
        EXPECT_EQ(ReadFileText(Kept()), damaged);
    }
}

TEST_F(FileInfoListDamageTest, KeptCopiesAreNeverReplaced)
{
    WriteFileText(Kept(), "an older damaged list");
    WriteFileText(file_, good_.substr(0, 100));
    CFileInfoList list;
    ASSERT_EQ(list.Load(file_), kListDamaged);
    AddRecord(list, "/m/new.mtd", "NN1111111");
    ASSERT_EQ(list.Save(file_), 0);
    // Kept() already holds an older copy, so the next numbered name is used and the older copy is
    // left alone.
    EXPECT_EQ(list.KeptDamagedList(), Kept(2));
    EXPECT_EQ(ReadFileText(Kept()), "an older damaged list");
    EXPECT_EQ(ReadFileText(Kept(2)), good_.substr(0, 100));

    // All kListDamagedCopies names are filled, so there is no free name left for a kept copy.
    for (int n = 1; n <= kListDamagedCopies; ++n)
        WriteFileText(Kept(n), "taken");
    WriteFileText(file_, "garbage");
    CFileInfoList full;
    ASSERT_EQ(full.Load(file_), kListDamaged);
    AddRecord(full, "/m/new.mtd", "NN1111111");
    EXPECT_EQ(full.Save(file_), EEXIST) << "no free name: the save is refused";
    EXPECT_EQ(ReadFileText(file_), "garbage");
    // The refused save leaves the file as it was and the list still modified, so its changes are
    // not lost.
    EXPECT_TRUE(full.IsModified());
}

TEST_F(FileInfoListDamageTest, AnEmptySaveOfAnUnreadListNeitherRotatesNorLosesIt)
{
    // Only a damaged fragment with no whole record in it, so Count is 0.
    WriteFileText(file_, "?" + good_.substr(1, 60));
    CFileInfoList list;
    ASSERT_EQ(list.Load(file_), kListDamaged);
    EXPECT_EQ(list.Count(), 0);
    // Forces a save of the empty list even though nothing was changed.
    list.SetModified(true);
    ASSERT_EQ(list.Save(file_), 0);
    EXPECT_EQ(ReadFileText(Kept()), "?" + good_.substr(1, 60));
    EXPECT_EQ(ReadFileText(backup_), backupText_);
    EXPECT_FALSE(fs::exists(file_)) << "the empty list has no file, as always";
}

TEST_F(FileInfoListDamageTest, AListThatCannotBeKeptIsNotReplaced)
{
    // A folder in the list's place cannot be read, linked or copied.
    fs::remove(file_);
    // A folder with content stands at the list's name.
    fs::create_directory(file_);
    WriteFileText(file_ / "inside", "x");
    CFileInfoList list;
    EXPECT_EQ(list.Load(file_), EISDIR);
    EXPECT_EQ(list.UnreadList(), file_);
    AddRecord(list, "/m/new.mtd", "NN1111111");
    // The save returns the same error as the load and replaces nothing. The folder, its content
    // and the backup stay as they were, and no kept copy is made.
    EXPECT_EQ(list.Save(file_), EISDIR);
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(ReadFileText(file_ / "inside"), "x");
    EXPECT_EQ(ReadFileText(backup_), backupText_);
    EXPECT_FALSE(fs::exists(Kept()));
}

TEST_F(FileInfoListDamageTest, SavingElsewhereLeavesTheUnreadListAlone)
{
    WriteFileText(file_, good_.substr(0, good_.size() - 5));
    CFileInfoList list;
    ASSERT_EQ(list.Load(file_), kListDamaged);
    const fs::path other = environment_.Root() / "other.xml";
    // A save to another path neither sets the damaged file aside nor clears UnreadList.
    ASSERT_EQ(list.Save(other), 0);
    EXPECT_FALSE(fs::exists(Kept()));
    EXPECT_EQ(list.UnreadList(), file_) << "the list at its own place is still unread";
    EXPECT_EQ(ReadFileText(file_), good_.substr(0, good_.size() - 5));
}

TEST_F(FileInfoListDamageTest, AnOverlongValueIsDamageThatCostsOnlyItsRecord)
{
    const std::size_t title = good_.find("Title of /m/2");
    // kListValueLimit bytes are put in front of the second title, so that value runs past the
    // limit.
    WriteFileText(file_, good_.substr(0, title) + std::string(kListValueLimit, 'x') + good_.substr(title));
    CFileInfoList list;
    ASSERT_EQ(list.Load(file_), kListDamaged);
    // The error text names the overlong value, and only the second record is lost.
    EXPECT_NE(list.LoadErrorText().find("longer than"), std::string::npos) << list.LoadErrorText();
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/m/1.mtd", "/m/3.mtd"}));
}

TEST_F(FileInfoListDamageTest, AFifoInTheListsPlaceIsRefusedAtOnce)
{
    fs::remove(file_);
    library_test::MakeFifo(file_);
    CFileInfoList list;
    int result = 0;
    // The load runs under the watchdog, so an open that waits on the FIFO fails the test instead
    // of hanging it. The load is expected to return EINVAL and to leave UnreadList set.
    library_test::RunWithFifoWatchdog({file_}, [&] { result = list.Load(file_); });
    EXPECT_EQ(result, EINVAL);
    EXPECT_EQ(list.UnreadList(), file_);
}

} // namespace
