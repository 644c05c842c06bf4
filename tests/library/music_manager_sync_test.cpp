// Sync states of the account's songs and transpositions against the library,
// and the rows of the Sync and Print grids.
#include "library/music_manager_model.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

using library::CFileStoreInfo;
using library::GridRow;
using library::MusicManagerModel;
using library::SetPurchaseDateFormatter;
using library::SongEntry;
using library::TranspositionEntry;
using library::TranspositionSet;
using library::kImageChecked;
using library::kImageNotSynced;
using library::kImageSynced;
using library::kImageUnchecked;
using library::kProductStatusFull;
using library::kProductStatusRemoved;
using library::kProductStatusSample;
using library::kSyncStateNotSynced;
using library::kSyncStateSynced;
using library::kSyncStateUpdate;

namespace {

// Each test gets a fresh model whose customer id is "ME", which is the licensee the Library helper
// uses by default. The purchase-date formatter prints only the integer part of the date, so a
// purchase time of 100 prints as "100". TearDown clears the formatter so it does not carry over
// into later tests.
class SyncStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model_.SetCustomerId("ME");
        SetPurchaseDateFormatter([](double oleDate) { return std::to_string(static_cast<int>(oleDate)); });
    }
    void TearDown() override { SetPurchaseDateFormatter({}); }

    // The path joins the product number, licensee and numeric status, so each record has its own
    // path and a test can predict it. For example, ("AB1234567_U4", "1.0", "SOMEONE") gives
    // "/lib/AB1234567_U4-SOMEONE-" followed by the status. ASSERT_TRUE inside a void helper ends
    // only the helper, not the calling test.
    void Library(const std::string& ppn, const std::string& frn, const std::string& licensee = "ME",
                 int32_t status = kProductStatusFull)
    {
        auto r = std::make_unique<CFileStoreInfo>();
        r->Path = "/lib/" + ppn + "-" + licensee + "-" + std::to_string(status) + ".mtd";
        r->PPN = ppn;
        r->Frn = frn;
        r->LicenseeID = licensee;
        r->ProductStatus = status;
        ASSERT_TRUE(model_.Library().Add(r));
    }

    // The returned pointer refers to the song that model_ now owns. Tests keep it to read
    // syncState and mark after an update.
    SongEntry* Account(const std::string& ppn, const std::string& frn, const std::string& key = "")
    {
        auto song = std::make_unique<SongEntry>();
        song->productNumber = ppn;
        song->frn = frn;
        song->key = key;
        SongEntry* raw = song.get();
        model_.Songs().Insert(std::move(song));
        return raw;
    }

    // Adds a transposition that the service offers but the account does not hold. It enters a
    // song's set through UpdateSyncStates.
    void Offer(const std::string& ppn, const std::string& key, int offset)
    {
        auto entry = std::make_unique<TranspositionEntry>();
        entry->productNumber = ppn;
        entry->key = key;
        entry->semitoneOffset = offset;
        model_.TranspositionSets().Add(entry);
    }

    // This member is declared before model_, so it is constructed first and destroyed last, and
    // the temporary environment outlives the model.
    testing_support::TempEnvironment environment_;
    MusicManagerModel model_;
};

TEST_F(SyncStatesTest, SongStatesByLibraryRevision)
{
    struct Case {
        const char* name;
        // A null libraryFrn means no library record is added for that case.
        const char* libraryFrn; // null: not in the library
        const char* accountFrn;
        int32_t state;
        bool marked;
    };
    const Case cases[] = {
        {"not in the library", nullptr, "1.0", kSyncStateNotSynced, true},
        {"older revision", "2.0", "3.0", kSyncStateUpdate, true},
        {"current revision", "3.0", "3.0", kSyncStateSynced, false},
        {"newer in the library", "4.0", "3.0", kSyncStateSynced, false},
        {"no dot counts as 1", "7", "2.0", kSyncStateUpdate, true},
        {"empty account revision", "1.0", "", kSyncStateSynced, false},
    };
    // Each case builds its own model, so a library record from one case cannot affect the next.
    for (const Case& c : cases) {
        MusicManagerModel model;
        model.SetCustomerId("ME");
        if (c.libraryFrn) {
            auto r = std::make_unique<CFileStoreInfo>();
            r->Path = "/lib/a.mtd";
            r->PPN = "AB1234567";
            r->Frn = c.libraryFrn;
            r->ProductStatus = kProductStatusFull;
            model.Library().Add(r);
        }
        auto song = std::make_unique<SongEntry>();
        song->productNumber = "AB1234567";
        song->frn = c.accountFrn;
        SongEntry* s = song.get();
        model.Songs().Insert(std::move(song));
        // With a single song in the account, the update is expected to return 1.
        EXPECT_EQ(model.UpdateSyncStates(false), 1);
        EXPECT_EQ(s->syncState, c.state) << c.name;
        EXPECT_EQ(s->mark, c.marked) << c.name;
        // The song's own version is its current transposition, with the same state.
        ASSERT_NE(s->transpositions, nullptr) << c.name;
        EXPECT_EQ(library::song_entry::GetSyncState(*s), c.state) << c.name;
        EXPECT_EQ(library::song_entry::IsMarked(*s), c.marked) << c.name;
    }
}

// Sample and removed records are ignored, so a song whose only library copy is a sample or removed
// record stays Not Synced.
TEST_F(SyncStatesTest, SamplesAndRemovedRecordsDoNotCount)
{
    Library("AB1234567", "1.0", "ME", kProductStatusSample);
    Library("CD1234567", "1.0", "ME", kProductStatusRemoved);
    SongEntry* a = Account("AB1234567", "1.0");
    SongEntry* c = Account("CD1234567", "1.0");
    model_.UpdateSyncStates(false);
    EXPECT_EQ(a->syncState, kSyncStateNotSynced);
    EXPECT_EQ(c->syncState, kSyncStateNotSynced);
}

// The account holds C Major (the song itself) and D Major. The service offers B Major (-1) and E
// Major (+4). The library holds AB1234567 at the account's revision, U2 one revision behind, and
// U4 licensed to someone else.
TEST_F(SyncStatesTest, TranspositionsOwnedOfferedAndHeld)
{
    // The account holds the song and one transposition; the service offers two more.
    SongEntry* song = Account("AB1234567", "2.0", "C Major");
    Account("AB1234567_U2", "2.0", "D Major");
    Offer("AB1234567_D1", "B Major", -1);
    Offer("AB1234567_U4", "E Major", 4);
    Library("AB1234567", "2.0");
    Library("AB1234567_U2", "1.0");
    Library("AB1234567_U4", "1.0", "SOMEONE");

    // SyncAll is off here, so only the sync rules decide marks, not the request to mark new
    // entries.
    model_.SetSyncAll(false);
    model_.UpdateSyncStates(true);
    ASSERT_NE(song->transpositions, nullptr);
    const TranspositionSet& set = *song->transpositions;
    ASSERT_EQ(set.Count(), 4);
    struct Expected {
        const char* ppn;
        int32_t state;
        bool marked;
        bool owned;
        const char* path;
    };
    // The expected order is: the two offered entries first, then the owned ones in account order.
    // U4 counts as Synced through another licensee's record, yet it is not owned. U2's library
    // copy is 1.0 against the account's 2.0, so it reads Update and is marked.
    const Expected expected[] = {
        {"AB1234567_D1", kSyncStateNotSynced, false, false, ""},
        {"AB1234567_U4", kSyncStateSynced, false, false, "/lib/AB1234567_U4-SOMEONE-3.mtd"},
        {"AB1234567", kSyncStateSynced, false, true, "/lib/AB1234567-ME-3.mtd"},
        {"AB1234567_U2", kSyncStateUpdate, true, true, "/lib/AB1234567_U2-ME-3.mtd"},
    };
    for (int j = 0; j < 4; ++j) {
        const TranspositionEntry& t = *set.At(j);
        EXPECT_EQ(t.productNumber, expected[j].ppn) << j;
        EXPECT_EQ(t.syncState, expected[j].state) << t.productNumber;
        EXPECT_EQ(t.mark, expected[j].marked) << t.productNumber;
        EXPECT_EQ(set.IsOwned(j), expected[j].owned) << t.productNumber;
        EXPECT_EQ(set.LibraryPath(j), expected[j].path) << t.productNumber;
    }
    EXPECT_EQ(set.CurrentIndex(), 2) << "the song's own version";
    EXPECT_EQ(set.KeyAt(2), "C Major");
    EXPECT_EQ(set.At(0)->semitoneOffset, -1);
    // The owned D Major entry has offset 2 even though no Offer supplied one.
    EXPECT_EQ(set.At(3)->semitoneOffset, 2);

    // SyncAll marks new transpositions only when asked to mark new ones.
    model_.SetSyncAll(true);
    // SyncAll alone does not mark the unowned B Major entry; it is marked only once
    // UpdateSyncStates(true) asks for new entries to be marked.
    model_.UpdateSyncStates(false);
    EXPECT_FALSE(set.At(0)->mark);
    model_.UpdateSyncStates(true);
    EXPECT_TRUE(set.At(0)->mark);
    model_.SetSyncAll(false);
    model_.UpdateSyncStates(false);
    EXPECT_TRUE(set.At(0)->mark) << "marks survive unless a rule changes them";
}

// A song reads Synced only when every transposition it owns or is marked
// for is in the library and current.
TEST_F(SyncStatesTest, ASongIsSyncedOnlyWhenEveryChosenTranspositionIs)
{
    // The library holds only the song's own C Major version, while the account also owns D Major.
    SongEntry* song = Account("AB1234567", "1.0", "C Major");
    Account("AB1234567_U2", "1.0", "D Major");
    Offer("AB1234567_U4", "E Major", 4);
    Library("AB1234567", "1.0");
    model_.UpdateSyncStates(false);
    // This fills row 0 once. Later state changes reach the row only through UpdateSyncRow.
    model_.FillSyncList(false);
    EXPECT_EQ(song->syncState, kSyncStateNotSynced) << "the owned D Major version is missing";
    EXPECT_EQ(model_.SyncRows()[0].Text(8), "Not Synced");
    EXPECT_EQ(model_.SyncRows()[0].Image(8), kImageNotSynced);

    // Adding D Major leaves E Major as the only missing version, and it is neither owned nor
    // marked.
    Library("AB1234567_U2", "1.0");
    model_.UpdateSyncStates(false);
    EXPECT_EQ(song->syncState, kSyncStateSynced) << "the offered E Major version was not chosen";

    TranspositionSet& set = *song->transpositions;
    // E Major is found by product number because the position of an entry in the set is not relied
    // on here.
    for (int j = 0; j < set.Count(); ++j)
        if (set.At(j)->productNumber == "AB1234567_U4")
            set.At(j)->mark = true;
    model_.UpdateSyncStates(false);
    EXPECT_EQ(song->syncState, kSyncStateNotSynced) << "E Major is marked now";
    model_.UpdateSyncRow(0);
    EXPECT_EQ(model_.SyncRows()[0].Text(8), "Not Synced");
    EXPECT_EQ(model_.SyncRows()[0].Image(8), kImageNotSynced) << "the image says what the text says";
}

TEST_F(SyncStatesTest, SyncAndPrintRows)
{
    // b is inserted first and has a key and no library copy. a has neither a key nor any other
    // transposition, and its library copy is current.
    SongEntry* b = Account("BB1234567", "1.0", "G Major");
    b->title = "beta";
    b->ppt = "me";
    SongEntry* a = Account("AA1234567", "1.0");
    a->title = "Alpha";
    a->ppt = "zz";
    Library("AA1234567", "1.0");
    model_.UpdateSyncStates(false);

    // Filling without sorting keeps the account order. itemData is the song's index, and the sort
    // column stays -1.
    model_.FillSyncList(false);
    ASSERT_EQ(model_.SyncRows().size(), 2u);
    const GridRow& first = model_.SyncRows()[0];
    EXPECT_EQ(first.itemData, 0);
    EXPECT_EQ(first.Text(1), "beta");
    EXPECT_EQ(first.Text(4), "G Major");
    EXPECT_EQ(first.Text(8), "Not Synced");
    EXPECT_EQ(first.Image(8), kImageNotSynced);
    // The check image in column 4 follows the mark: b is Not Synced and marked, a is Synced and
    // unmarked.
    EXPECT_EQ(first.Image(4), kImageChecked);
    EXPECT_EQ(first.Image(1), 1);
    const GridRow& second = model_.SyncRows()[1];
    EXPECT_EQ(second.Image(8), kImageSynced);
    EXPECT_EQ(second.Image(4), kImageUnchecked);
    EXPECT_EQ(second.Image(1), 0);
    EXPECT_EQ(model_.SyncSort().column, -1);

    // Sorting by title is ascending, and "Alpha" precedes "beta". itemData still points at a's
    // index, 1.
    model_.FillSyncList(true);
    EXPECT_EQ(model_.SyncRows()[0].Text(1), "Alpha") << "sorted by title";
    EXPECT_EQ(model_.SyncRows()[0].itemData, 1);
    EXPECT_EQ(model_.SyncSort().column, 1);
    EXPECT_TRUE(model_.SyncSort().ascending);

    auto older = std::make_unique<SongEntry>();
    older->title = "Older";
    older->purchaseTime = 100;
    model_.PrintList().Append(std::move(older));
    auto newer = std::make_unique<SongEntry>();
    newer->title = "Newer";
    newer->purchaseTime = 900;
    model_.PrintList().Append(std::move(newer));
    // The print grid sorts on column 6, descending, so the later purchase (900) comes before the
    // earlier one (100).
    model_.FillPrintList(true);
    ASSERT_EQ(model_.PrintRows().size(), 2u);
    EXPECT_EQ(model_.PrintRows()[0].Text(1), "Newer");
    EXPECT_EQ(model_.PrintRows()[0].itemData, 1);
    EXPECT_EQ(model_.PrintSort().column, 6);
    EXPECT_FALSE(model_.PrintSort().ascending);
}

} // namespace
