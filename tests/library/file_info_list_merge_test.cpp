// Two processes keep one list file: each save takes in what the other saved
// meanwhile instead of writing over it, the saves take turns under the lock
// beside the list, and a record is never "~", a delivery's temporary.
#include "library/file_info_list.h"

#include "platform/advisory_lock.h"
#include "store_records.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

using platform::AdvisoryLock;
using library::CFileInfoList;
using library::CFileStoreInfo;
using library::kListLockSuffix;
using library::kProductStatusRemoved;

namespace {

namespace fs = std::filesystem;

using library_test::Record;

// The paths of the records that are not removed.
std::set<std::string> Paths(const CFileInfoList& list)
{
    std::set<std::string> paths;
    for (const CFileStoreInfo* record : list)
        if (record->ProductStatus != kProductStatusRemoved)
            paths.insert(record->Path);
    return paths;
}

std::set<std::string> PathsOnDisk(const fs::path& file)
{
    CFileInfoList list;
    EXPECT_EQ(list.Load(file), 0);
    return Paths(list);
}

void Add(CFileInfoList& list, const std::string& path, const std::string& ppn)
{
    auto record = Record(path, ppn);
    ASSERT_TRUE(list.Add(record));
}

class FileInfoListMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFileInfoList first;
        Add(first, "/m/a.mtd", "AA1111111");
        Add(first, "/m/b.mtd", "BB2222222");
        ASSERT_EQ(first.Save(file_), 0);
        ASSERT_EQ(one_.Load(file_), 0);
        ASSERT_EQ(other_.Load(file_), 0);
    }

    testing_support::TempEnvironment environment_;
    fs::path file_ = environment_.Root() / "sheetmusic.xml";
    CFileInfoList one_;   // two processes' lists, read from the same file
    CFileInfoList other_;
};

TEST_F(FileInfoListMergeTest, RecordsTheOtherSavedMeanwhileAreKept)
{
    Add(one_, "/m/one.mtd", "CC3333333");
    Add(other_, "/m/other.mtd", "DD4444444");
    ASSERT_EQ(one_.Save(file_), 0);
    EXPECT_EQ(one_.TakenInBySave(), 0);
    ASSERT_EQ(other_.Save(file_), 0);
    EXPECT_EQ(other_.TakenInBySave(), 1);

    const std::set<std::string> all = {"/m/a.mtd", "/m/b.mtd", "/m/one.mtd", "/m/other.mtd"};
    EXPECT_EQ(PathsOnDisk(file_), all);
    EXPECT_EQ(Paths(other_), all) << "the list in memory has them too";
    // The first learns of the second's record at its next save.
    one_.SetModified(true);
    ASSERT_EQ(one_.Save(file_), 0);
    EXPECT_EQ(Paths(one_), all);
}

TEST_F(FileInfoListMergeTest, ChangesAndRemovalsOnEitherSideStand)
{
    // This one removes a, the other retitles b: each change stands, as the
    // other side left that record alone.
    one_.At(0)->ProductStatus = kProductStatusRemoved; // a removed here
    one_.SetModified(true);
    auto retitled = Record("/m/b.mtd", "BB2222222");
    retitled->Title = "New Title";
    other_.Update(retitled);                           // b changed there
    ASSERT_EQ(other_.Save(file_), 0);
    ASSERT_EQ(one_.Save(file_), 0);

    CFileInfoList disk;
    ASSERT_EQ(disk.Load(file_), 0);
    EXPECT_EQ(Paths(disk), std::set<std::string>{"/m/b.mtd"}) << "the removal made here stands";
    EXPECT_EQ(disk.At(disk.FindByPath("/m/b.mtd"))->Title, "New Title") << "the change made there is taken in";

    // The other, which never touched a again, lets it go at its next save.
    other_.SetModified(true);
    ASSERT_EQ(other_.Save(file_), 0);
    EXPECT_EQ(Paths(other_), std::set<std::string>{"/m/b.mtd"});
    EXPECT_EQ(PathsOnDisk(file_), std::set<std::string>{"/m/b.mtd"});
}

TEST_F(FileInfoListMergeTest, AClearedListStaysEmptyAndANewListStartsFromTheFile)
{
    one_.Clear();
    one_.SetModified(true);
    ASSERT_EQ(one_.Save(file_), 0);
    EXPECT_FALSE(fs::exists(file_)) << "a list cleared of what it read saves no records back";

    // A list that never read the file adds to what is there.
    CFileInfoList fresh;
    Add(fresh, "/m/new.mtd", "EE5555555");
    ASSERT_EQ(other_.Save(file_), 0); // the other still had a and b
    ASSERT_EQ(fresh.Save(file_), 0);
    EXPECT_EQ(PathsOnDisk(file_), (std::set<std::string>{"/m/a.mtd", "/m/b.mtd", "/m/new.mtd"}));
}

TEST_F(FileInfoListMergeTest, SavesTakeTurnsUnderTheLock)
{
    platform::AdvisoryLock held;
    ASSERT_TRUE(held.TryLockFile(file_.string() + kListLockSuffix));
    Add(one_, "/m/one.mtd", "CC3333333");
    std::atomic<bool> saved{false};
    std::thread saving([&] {
        EXPECT_EQ(one_.Save(file_), 0);
        saved = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(saved) << "the save waits while another holds the list";
    EXPECT_EQ(PathsOnDisk(file_), (std::set<std::string>{"/m/a.mtd", "/m/b.mtd"}));
    held.Release();
    saving.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(PathsOnDisk(file_), (std::set<std::string>{"/m/a.mtd", "/m/b.mtd", "/m/one.mtd"}));
}

TEST_F(FileInfoListMergeTest, DeliveryTemporariesAreNeverRecorded)
{
    auto temporary = Record("/music/~VL0010003.mtd", "VL0010003");
    EXPECT_FALSE(one_.Add(temporary));
    EXPECT_NE(temporary, nullptr);
    auto named = Record("/music/Piece~2.mtd", "VL0010003");
    EXPECT_TRUE(one_.Add(named)) << "only a name that begins with ~";
}

} // namespace
