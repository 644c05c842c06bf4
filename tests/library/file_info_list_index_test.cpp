// The library list's lookups after the changes a list goes through: records
// marked removed in place, a record copied over by Update (new path or
// product), a clear, a load on top of records, and the grid groups after a
// clear. Every lookup must give what a walk through the list would give.
#include "library/file_info_group_list.h"
#include "library/file_info_list.h"

#include "store_records.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using library::CFileInfoGroupList;
using library::CFileInfoList;
using library::CFileStoreInfo;
using library::kGroupJoined;
using library::kGroupMade;
using library::kProductStatusFree;
using library::kProductStatusFull;
using library::kProductStatusRemoved;

namespace {

namespace fs = std::filesystem;

using library_test::Record;

// What a walk through the list finds: the first record of that path.
int WalkByPath(const CFileInfoList& list, const std::string& path)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i)->Path == path)
            return i;
    return -1;
}

// Every record is found at its own position, by path and by pointer.
void ExpectLookupsMatchTheList(const CFileInfoList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(list.FindByPath(list.At(i)->Path), WalkByPath(list, list.At(i)->Path));
        EXPECT_EQ(list.IndexOf(list.At(i)), i);
    }
}

TEST(FileInfoListIndexTest, ARecordMarkedRemovedInPlaceNoLongerBlocksItsProduct)
{
    // The manager marks deleted pieces removed by setting ProductStatus on
    // the held record; the same piece may then come back from another file.
    struct Case {
        const char* name;
        const char* path;
        const char* ppn;
        int32_t status;
        const char* licensee;
        bool added;
    };
    const Case cases[] = {
        {"same product from another file", "/m/b.mtd", "AB1234567", kProductStatusFull, "C1", true},
        {"the removed record's own file", "/m/a.mtd", "AB1234567", kProductStatusFull, "C1", false},
        {"a record equal to the removal mark", "/m/c.mtd", "AB1234567", kProductStatusRemoved, "C1", false},
        {"another licensee", "/m/d.mtd", "AB1234567", kProductStatusFull, "C2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileInfoList list;
        auto first = Record("/m/a.mtd", "AB1234567", kProductStatusFull, "C1");
        ASSERT_TRUE(list.Add(first));
        auto again = Record("/m/b.mtd", "AB1234567", kProductStatusFull, "C1");
        ASSERT_FALSE(list.Add(again)) << "refused while the first is present";

        list.At(0)->ProductStatus = kProductStatusRemoved;
        auto record = Record(c.path, c.ppn, c.status, c.licensee);
        EXPECT_EQ(list.Add(record), c.added);
        EXPECT_EQ(list.Count(), c.added ? 2 : 1);
        ExpectLookupsMatchTheList(list);
    }
}

TEST(FileInfoListIndexTest, UpdateOverARemovedRecordAddsANewOne)
{
    CFileInfoList list;
    auto first = Record("/m/a.mtd", "AB1234567", kProductStatusFull, "C1");
    ASSERT_TRUE(list.Add(first));
    list.At(0)->ProductStatus = kProductStatusRemoved;

    auto fetched = Record("/m/fetched.mtd", "AB1234567", kProductStatusFull, "C1");
    EXPECT_EQ(list.Update(fetched), 2);
    EXPECT_EQ(list.At(0)->ProductStatus, kProductStatusRemoved);
    EXPECT_EQ(list.FindByPath("/m/fetched.mtd"), 1);
}

TEST(FileInfoListIndexTest, UpdateMovesTheRecordsPathAndProductInTheLookups)
{
    CFileInfoList list;
    auto first = Record("/m/a.mtd", "AB1234567", kProductStatusFull, "C1");
    auto second = Record("/m/b.mtd", "CD7654321", kProductStatusFull, "C1");
    ASSERT_TRUE(list.Add(first));
    ASSERT_TRUE(list.Add(second));

    // Same product, new file: the record now stands at the new path only.
    auto moved = Record("/m/renamed.mtd", "AB1234567", kProductStatusFull, "C1");
    EXPECT_EQ(list.Update(moved), -1);
    EXPECT_EQ(list.FindByPath("/m/renamed.mtd"), 0);
    EXPECT_EQ(list.FindByPath("/m/a.mtd"), -1);
    auto atOldPath = Record("/m/a.mtd", "EF1111111");
    EXPECT_TRUE(list.Add(atOldPath)) << "the old path is free again";
    auto atNewPath = Record("/m/renamed.mtd", "EF2222222");
    EXPECT_FALSE(list.Add(atNewPath));

    // Same file, new product and licensee: the old product is free again.
    auto reissued = Record("/m/b.mtd", "CD7654321_U2", kProductStatusFree, "C9");
    EXPECT_EQ(list.Update(reissued), -1);
    EXPECT_EQ(list.At(1)->PPN, "CD7654321_U2");
    auto oldProduct = Record("/m/c.mtd", "CD7654321", kProductStatusFull, "C1");
    EXPECT_TRUE(list.Add(oldProduct));
    auto newProduct = Record("/m/d.mtd", "CD7654321_U2", kProductStatusFree, "C9");
    EXPECT_FALSE(list.Add(newProduct));
    EXPECT_EQ(list.Count(), 4);
    ExpectLookupsMatchTheList(list);
}

TEST(FileInfoListIndexTest, UpdateCopiesOverTheFirstMatchInListOrder)
{
    // The path matches one record and the product another: the one earlier
    // in the list takes the copy, whichever way it matched.
    struct Case {
        const char* name;
        bool pathRecordFirst;
    };
    for (const Case& c : {Case{"path match first", true}, Case{"product match first", false}}) {
        SCOPED_TRACE(c.name);
        CFileInfoList list;
        auto byPath = Record("/m/shared.mtd", "ZZ0000000");
        auto byProduct = Record("/m/other.mtd", "AB1234567", kProductStatusFull, "C1");
        ASSERT_TRUE(list.Add(c.pathRecordFirst ? byPath : byProduct));
        ASSERT_TRUE(list.Add(c.pathRecordFirst ? byProduct : byPath));

        auto update = Record("/m/shared.mtd", "AB1234567", kProductStatusFull, "C1");
        update->Title = "copied";
        EXPECT_EQ(list.Update(update), -1);
        EXPECT_EQ(list.At(0)->Title, "copied");
        EXPECT_EQ(list.At(1)->Title, "");
        // Both records may now carry the path; the first is found.
        EXPECT_EQ(list.FindByPath("/m/shared.mtd"), 0);
        ExpectLookupsMatchTheList(list);
    }
}

TEST(FileInfoListIndexTest, ClearForgetsEveryLookup)
{
    CFileInfoList list;
    for (int i = 0; i < 20; ++i) {
        auto r = Record("/m/" + std::to_string(i) + ".mtd", "AB" + std::to_string(1000000 + i));
        ASSERT_TRUE(list.Add(r));
    }
    list.Clear();
    EXPECT_EQ(list.FindByPath("/m/3.mtd"), -1);
    for (int i = 19; i >= 0; --i) {
        auto r = Record("/m/" + std::to_string(i) + ".mtd", "AB" + std::to_string(1000000 + i));
        ASSERT_TRUE(list.Add(r)) << "record " << i << " is taken again after a clear";
    }
    EXPECT_EQ(list.FindByPath("/m/19.mtd"), 0);
    EXPECT_EQ(list.FindByPath("/m/0.mtd"), 19);
    ExpectLookupsMatchTheList(list);
}

TEST(FileInfoListIndexTest, LoadsOnTopOfRecordsAndAfterAClearKeepLookupsRight)
{
    testing_support::TempEnvironment environment;
    const fs::path file = environment.Root() / "sheetmusic.xml";
    {
        CFileInfoList saved;
        for (int i = 0; i < 30; ++i) {
            auto r = Record("/m/" + std::to_string(i) + ".mtd", "AB" + std::to_string(1000000 + i),
                            kProductStatusFull, i % 2 ? "C1" : "");
            ASSERT_TRUE(saved.Add(r));
        }
        ASSERT_EQ(saved.Save(file), 0);
    }

    CFileInfoList list;
    // Held before the load: one of the file's paths, one of its products, and a stranger.
    auto samePath = Record("/m/4.mtd", "XY0000000");
    auto sameProduct = Record("/m/held.mtd", "AB1000007", kProductStatusFull, "C1");
    auto stranger = Record("/m/stranger.mtd", "XY1111111");
    ASSERT_TRUE(list.Add(samePath));
    ASSERT_TRUE(list.Add(sameProduct));
    ASSERT_TRUE(list.Add(stranger));
    ASSERT_EQ(list.Load(file), 0);
    EXPECT_EQ(list.Count(), 3 + 28) << "the file's records equal to held ones are skipped";
    EXPECT_EQ(list.FindByPath("/m/4.mtd"), 0);
    EXPECT_EQ(list.FindByPath("/m/7.mtd"), -1);
    EXPECT_EQ(list.FindByPath("/m/0.mtd"), 3);
    ExpectLookupsMatchTheList(list);
    auto again = Record("/m/new.mtd", "AB1000029", kProductStatusFull, "C1");
    EXPECT_FALSE(list.Add(again)) << "a loaded record's product is held";

    // Reloading into the cleared list takes the whole file again.
    list.Clear();
    ASSERT_EQ(list.Load(file), 0);
    EXPECT_EQ(list.Count(), 30);
    EXPECT_EQ(list.FindByPath("/m/4.mtd"), 4);
    EXPECT_EQ(list.FindByPath("/m/7.mtd"), 7);
    ExpectLookupsMatchTheList(list);
    auto loadedPath = Record("/m/29.mtd", "QQ0000000");
    EXPECT_FALSE(list.Add(loadedPath));
}

TEST(FileInfoListIndexTest, IndexOfKnowsOnlyTheListsOwnRecords)
{
    CFileInfoList list;
    auto held = Record("/m/a.mtd", "AB1234567");
    CFileStoreInfo* raw = held.get();
    ASSERT_TRUE(list.Add(held));
    const auto foreign = Record("/m/a.mtd", "AB1234567");
    EXPECT_EQ(list.IndexOf(raw), 0);
    EXPECT_EQ(list.IndexOf(foreign.get()), -1) << "an equal record is not the list's";
    EXPECT_EQ(list.IndexOf(nullptr), -1);
}

TEST(FileInfoGroupIndexTest, GroupsAreMadeAgainAfterAClearAndJoinAfterAReselection)
{
    CFileInfoList list;
    auto add = [&list](const std::string& ppn, const std::string& licensee) {
        auto r = Record("/m/" + std::to_string(list.Count()) + ".mtd", ppn, kProductStatusFull, licensee);
        CFileStoreInfo* raw = r.get();
        EXPECT_TRUE(list.Add(r));
        return raw;
    };
    CFileInfoGroupList groups;
    CFileStoreInfo* base = add("AB1234567", "C1");
    CFileStoreInfo* up = add("ab1234567_U2", "C1");
    // A NUL in a product number ends it for the grouping.
    CFileStoreInfo* cut = add(std::string("CD\0X", 4), "");
    CFileStoreInfo* plain = add("cd", "");
    EXPECT_EQ(groups.AddRecord(base), kGroupMade);
    EXPECT_EQ(groups.AddRecord(up), kGroupJoined);
    EXPECT_EQ(groups.AddRecord(cut), kGroupMade);
    EXPECT_EQ(groups.AddRecord(plain), kGroupJoined);
    ASSERT_EQ(groups.Count(), 2);

    // The transposed record chosen: the group is still the product's.
    ASSERT_TRUE(groups.At(0)->Select(1));
    EXPECT_EQ(groups.At(0)->SelectedProduct(), "AB1234567");
    EXPECT_EQ(groups.AddRecord(add("AB1234567_D1", "C1")), kGroupJoined);

    groups.Clear();
    EXPECT_EQ(groups.AddRecord(up), kGroupMade) << "a cleared list holds no group";
    EXPECT_EQ(groups.AddRecord(base), kGroupJoined);
    EXPECT_EQ(groups.AddRecord(plain), kGroupMade);
    EXPECT_EQ(groups.Count(), 2);
    EXPECT_EQ(groups.At(1)->SelectedProduct(), "CD");
}

} // namespace
