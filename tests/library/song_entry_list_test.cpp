// Songs chained by product, transposition sets and their keys, and the cell
// texts of the Sync and Print grids.
#include "library/song_entry_list.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<SongEntry> Song(const std::string& productNumber, const std::string& title = "")
{
    auto song = std::make_unique<SongEntry>();
    song->productNumber = productNumber;
    song->title = title;
    return song;
}

std::unique_ptr<TranspositionEntry> Transposition(const std::string& productNumber, const std::string& key,
                                                  int offset = 0, int code = 0)
{
    auto entry = std::make_unique<TranspositionEntry>();
    entry->productNumber = productNumber;
    entry->key = key;
    entry->semitoneOffset = offset;
    entry->code = code;
    return entry;
}

std::vector<std::string> ChainOf(const SongEntryList& list, int chain)
{
    std::vector<std::string> numbers;
    for (const SongEntry* song = list.Chain(chain); song; song = song->next)
        numbers.push_back(song->productNumber);
    return numbers;
}

class SongListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dates as day numbers, whatever the user's locale.
        SetPurchaseDateFormatter([](double oleDate) { return "day " + std::to_string(static_cast<int>(oleDate)); });
    }
    void TearDown() override { SetPurchaseDateFormatter({}); }
};

TEST_F(SongListsTest, SongsChainByBaseProductInByteOrder)
{
    SongEntryList list;
    EXPECT_TRUE(list.Insert(Song("AB1234567X")));
    EXPECT_TRUE(list.Insert(Song("AB1234567")));
    EXPECT_TRUE(list.Insert(Song("CD7654321")));
    EXPECT_TRUE(list.Insert(Song("ab1234567B")));
    EXPECT_TRUE(list.Insert(Song("AB1234567A")));
    EXPECT_TRUE(list.Insert(Song("AB1234567A", "second")));
    ASSERT_EQ(list.Count(), 2);
    const std::vector<std::string> first = {"AB1234567", "AB1234567A", "AB1234567A", "AB1234567X", "ab1234567B"};
    EXPECT_EQ(ChainOf(list, 0), first);
    EXPECT_EQ(list.Chain(0)->next->next->title, "second") << "equal numbers go after the ones there";
    EXPECT_EQ(ChainOf(list, 1), std::vector<std::string>{"CD7654321"});
    EXPECT_EQ(list.Chain(2), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(SongListsTest, TranspositionSetsTakeTheSongsOwnKey)
{
    {
        TranspositionSetList sets;
        auto own = Transposition("AB1234567", "C Major");
        auto up = Transposition("AB1234567A", "D Major", 2);
        EXPECT_TRUE(sets.Add(own));
        EXPECT_TRUE(sets.Add(up));
        ASSERT_EQ(sets.Count(), 1);
        EXPECT_EQ(sets.At(0)->Key(), "C Major");
    }
    {
        TranspositionSetList sets;
        auto up = Transposition("AB1234567A", "D Major", 2);
        auto own = Transposition("AB1234567", "Db Major");
        EXPECT_TRUE(sets.Add(up));
        EXPECT_TRUE(sets.Add(own));
        EXPECT_EQ(sets.At(0)->Key(), "C Major") << "worked out from D Major, 2 up";
        EXPECT_EQ(sets.At(0)->KeyAt(1), "Db Major") << "the song's own entry keeps its key";
    }
    {
        TranspositionSetList sets;
        auto own = Transposition("AB1234567", "");
        auto again = Transposition("AB1234567", "E Minor");
        auto failed = Transposition("AB1234567B", "F", 1, 7);
        EXPECT_TRUE(sets.Add(own));
        EXPECT_FALSE(sets.Add(again)) << "already filed";
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(sets.At(0)->KeyAt(0), "E Minor") << "a later copy fills in the missing key";
        EXPECT_FALSE(sets.Add(failed)) << "code 7";
        EXPECT_EQ(sets.At(0)->Count(), 1);
        EXPECT_EQ(sets.Find("ab1234567zz"), sets.At(0));
        EXPECT_EQ(sets.Find("ZZ"), nullptr);
    }
}

TEST_F(SongListsTest, KeyBeforeTransposition)
{
    struct Case {
        const char* key;
        int offset;
        const char* before;
    };
    const Case cases[] = {
        {"F# Minor", 3, "Eb Minor"}, {"Bb Major", -2, "C Major"}, {"Gb", 0, "F#"},
        {"Hm", 1, "B"},              {"e minor", 0, "E Minor"},   {"", 5, ""},
        {"A Major", 1, "Ab Major"},  {"A Minor", 1, "G# Minor"},  {"D- Major", 0, "Db Major"},
        {"C Major Minor", 0, "C Major Minor"}, {"C", 25, "B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyBeforeTransposition(c.key, c.offset), c.before) << c.key << " " << c.offset;
}

TEST_F(SongListsTest, CurrentIndexOfASet)
{
    TranspositionSet set("AB1234567");
    EXPECT_TRUE(set.SetCurrentIndex(0));
    EXPECT_FALSE(set.SetCurrentIndex(2));
    EXPECT_EQ(set.CurrentIndex(), 0);
    for (const char* number : {"AB1234567", "AB1234567A", "AB1234567B"})
        set.Append(Transposition(number, number));
    EXPECT_FALSE(set.SetCurrentIndex(5));
    EXPECT_EQ(set.CurrentIndex(), 2);
    EXPECT_FALSE(set.SetCurrentIndex(-1));
    EXPECT_EQ(set.CurrentIndex(), 2);
    EXPECT_TRUE(set.SetCurrentIndex(1));
    EXPECT_EQ(set.CurrentKey(), "AB1234567A");

    set.SetOwned(1);
    set.SetLibraryPath(1, "/m/a.mtd");
    TranspositionSet copy(set);
    copy.SetCurrentMark(true);
    EXPECT_FALSE(set.CurrentMark()) << "a copy is deep";
    EXPECT_EQ(copy.CurrentIndex(), 1);
    EXPECT_TRUE(copy.IsOwned(1));
    EXPECT_EQ(copy.LibraryPath(1), "/m/a.mtd");
    EXPECT_EQ(copy.KeyAt(9), "");
}

TEST_F(SongListsTest, SongsAnswerForTheirChosenTransposition)
{
    auto song = Song("AB1234567");
    song->reason = "own reason";
    song->syncState = kSyncStateFailed;
    EXPECT_EQ(song_entry::GetKey(*song), "");
    EXPECT_EQ(song_entry::GetStatusText(*song), "own reason");
    song_entry::SetMarked(*song, true);
    EXPECT_TRUE(song->mark);
    EXPECT_TRUE(song_entry::AnyMarked(*song));
    EXPECT_FALSE(song_entry::SetTranspositionIndex(*song, 0));
    EXPECT_EQ(song_entry::GetTransposition(*song, 0), nullptr);

    auto set = std::make_shared<TranspositionSet>("AB1234567");
    set->Append(Transposition("AB1234567", "C Major"));
    set->Append(Transposition("AB1234567A", "D Major", 2));
    song->transpositions = set;
    EXPECT_TRUE(song_entry::SetTranspositionIndex(*song, 1));
    EXPECT_EQ(song_entry::GetKey(*song), "D Major");
    EXPECT_FALSE(song_entry::IsMarked(*song));
    EXPECT_FALSE(song_entry::AnyMarked(*song));
    song_entry::SetMarked(*song, true);
    song_entry::SetSyncState(*song, kSyncStateUpdate);
    song_entry::SetStatusText(*song, "later");
    EXPECT_TRUE(set->At(1)->mark);
    EXPECT_EQ(set->At(1)->syncState, kSyncStateUpdate);
    EXPECT_EQ(set->At(1)->reason, "later");
    EXPECT_EQ(song->syncState, kSyncStateFailed) << "the song's own state is its own";
    song_entry::SetTranspositionIndex(*song, 0);
    EXPECT_TRUE(song_entry::AnyMarked(*song));
    EXPECT_EQ(song_entry::GetTranspositionCount(*song), 2);

    auto copy = song_entry::CopyFrom(*song);
    EXPECT_EQ(copy->transpositions, set) << "the copy shares the set";
    EXPECT_EQ(copy->next, nullptr);
}

TEST_F(SongListsTest, SyncListCellTexts)
{
    SongEntryList list;
    auto first = Song("AB1234567", "Title");
    first->artist = "Artist";
    first->scoring = "Piano";
    first->purchaseTime = 45000;
    first->syncState = kSyncStateNotSynced;
    auto transposed = Song("AB1234567A");
    transposed->purchaseTime = 46000;
    list.Insert(std::move(first));
    list.Insert(std::move(transposed));
    auto free = Song("CD7654321", "Free one");
    free->free = true;
    free->syncState = kSyncStateFailed;
    free->reason = "Disk full";
    list.Insert(std::move(free));

    EXPECT_EQ(list.GetCellText(0, 0), "Title");
    EXPECT_EQ(list.GetCellText(0, 1), "Artist");
    EXPECT_EQ(list.GetCellText(0, 2), "Piano");
    EXPECT_EQ(list.GetCellText(0, 3), "...") << "no transpositions yet";
    EXPECT_EQ(list.GetCellText(0, 4), "Full");
    EXPECT_EQ(list.GetCellText(0, 5), "AB1234567");
    EXPECT_EQ(list.GetCellText(0, 6), "") << "no purchase date without a set";
    EXPECT_EQ(list.GetCellText(0, 7), "Not Synced");
    EXPECT_EQ(list.GetCellText(1, 4), "Free");
    EXPECT_EQ(list.GetCellText(1, 7), "Disk full");
    EXPECT_EQ(list.GetCellText(2, 0), "");
    EXPECT_EQ(list.GetCellText(0, 8), "");

    auto set = std::make_shared<TranspositionSet>("AB1234567");
    set->Append(Transposition("AB1234567", "C Major"));
    set->Append(Transposition("AB1234567A", "D Major", 2));
    EXPECT_TRUE(list.AttachTranspositions(set));
    EXPECT_FALSE(list.AttachTranspositions(std::make_shared<TranspositionSet>("ZZ")));
    set->SetCurrentIndex(1);
    EXPECT_EQ(list.GetCellText(0, 3), "D Major");
    EXPECT_EQ(list.GetCellText(0, 5), "AB1234567A");
    EXPECT_EQ(list.GetCellText(0, 6), "day 46000") << "the chosen transposition's purchase";
    set->At(1)->reason = "Renamed";
    EXPECT_EQ(list.GetCellText(0, 7), "Renamed");

    list.DetachTranspositions();
    EXPECT_EQ(list.Chain(0)->transpositions, nullptr);

    const char* names[] = {"Title", "By", "Scoring", "Key", "Type", "PPN", "Purchased", "Sync Status", ""};
    for (int column = 0; column < 9; ++column)
        EXPECT_STREQ(SongEntryList::GetColumnName(column), names[column]);
}

TEST_F(SongListsTest, PrintListSongsOwnACopyOfTheirSet)
{
    PrintEntryList list;
    auto a = Song("AB1234567", "A");
    a->purchaseTime = 100;
    list.Append(std::move(a));
    auto b = Song("AB1234567A", "B");
    b->purchaseTime = 200;
    list.Append(std::move(b));
    list.Append(Song("CD7654321", "C"));

    TranspositionSet set("AB1234567");
    set.Append(Transposition("AB1234567", "C Major"));
    set.Append(Transposition("AB1234567A", "D Major", 2));
    EXPECT_TRUE(list.AttachTranspositions(set));
    EXPECT_FALSE(list.AttachTranspositions(TranspositionSet("ZZ")));
    EXPECT_NE(list.At(0)->transpositions, list.At(1)->transpositions);
    EXPECT_EQ(list.GetCellText(0, 3), "C Major");
    EXPECT_EQ(list.GetCellText(1, 3), "D Major") << "each song chooses its own entry";
    EXPECT_EQ(list.GetCellText(1, 4), "AB1234567A");
    EXPECT_EQ(list.GetCellText(1, 5), "day 200");
    EXPECT_EQ(list.GetCellText(2, 3), "...");
    EXPECT_EQ(list.GetCellText(2, 5), "");
    list.At(0)->transpositions->SetCurrentMark(true);
    EXPECT_FALSE(set.At(0)->mark);

    const char* names[] = {"Title", "By", "Scoring", "Key", "PPN", "Purchased", ""};
    for (int column = 0; column < 7; ++column)
        EXPECT_STREQ(PrintEntryList::GetColumnName(column), names[column]);
}

} // namespace
