// Songs chained by product, transposition sets and their keys, and the cell
// texts of the Sync and Print grids.
#include "library/song_entry_list.h"

#include "common/text_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using library::KeyBeforeTransposition;
using library::PrintEntryList;
using library::SetPurchaseDateFormatter;
using library::SongEntry;
using library::SongEntryList;
using library::TranspositionEntry;
using library::TranspositionSet;
using library::TranspositionSetList;
using library::kSyncStateFailed;
using library::kSyncStateNotSynced;
using library::kSyncStateUpdate;

namespace {

// Builds a bare song with only its product number and title set, so every other field keeps the
// struct's defaults and the tests control just what they assert on.
std::unique_ptr<SongEntry> Song(const std::string& productNumber, const std::string& title = "")
{
    auto song = std::make_unique<SongEntry>();
    song->productNumber = productNumber;
    song->title = title;
    return song;
}

// Builds a transposition entry; offset and code default to 0, and the tests pass a nonzero code
// (7) for entries that the set list must refuse as failed.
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

// Follows the chain from its head through each song's next pointer until null, so the vector holds
// the chain's product numbers in link order; a chain index past the end gives an empty vector.
std::vector<std::string> ChainOf(const SongEntryList& list, int chain)
{
    std::vector<std::string> numbers;
    // Chain returns null for a missing chain, so the loop body never runs in that case.
    for (const SongEntry* song = list.Chain(chain); song; song = song->next)
        numbers.push_back(song->productNumber);
    return numbers;
}

class SongListsTest : public ::testing::Test {
protected:
    // The formatter turns an OLE date into "day N" by truncating to int, so a purchase time of
    // 46000 reads "day 46000" in the cell tests below.
    void SetUp() override
    {
        // Dates as day numbers, whatever the user's locale.
        SetPurchaseDateFormatter([](double oleDate) { return "day " + std::to_string(static_cast<int>(oleDate)); });
    }
    // An empty function restores the library's own formatter, so the fixed format never leaks into
    // later tests.
    void TearDown() override { SetPurchaseDateFormatter({}); }
};

TEST_F(SongListsTest, SongsChainByBaseProductInByteOrder)
{
    SongEntryList list;
    // AB1234567X, AB1234567, ab1234567B and both AB1234567A share one chain because the lower-case
    // number is treated as the same base; CD7654321 opens a second chain.
    EXPECT_TRUE(list.Insert(Song("AB1234567X")));
    EXPECT_TRUE(list.Insert(Song("AB1234567")));
    EXPECT_TRUE(list.Insert(Song("CD7654321")));
    EXPECT_TRUE(list.Insert(Song("ab1234567B")));
    EXPECT_TRUE(list.Insert(Song("AB1234567A")));
    EXPECT_TRUE(list.Insert(Song("AB1234567A", "second")));
    ASSERT_EQ(list.Count(), 2);
    // Within a chain, numbers sort by plain byte comparison: upper-case letters sort before
    // lower-case ones, so ab1234567B comes last even though B sorts before X.
    const std::vector<std::string> first = {"AB1234567", "AB1234567A", "AB1234567A", "AB1234567X", "ab1234567B"};
    EXPECT_EQ(ChainOf(list, 0), first);
    EXPECT_EQ(list.Chain(0)->next->next->title, "second") << "equal numbers go after the ones there";
    EXPECT_EQ(ChainOf(list, 1), std::vector<std::string>{"CD7654321"});
    // A chain index at or past Count gives null rather than failing.
    EXPECT_EQ(list.Chain(2), nullptr);
    // Clear drops every chain, so Count falls back to zero.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// "NUMBER:tag" per song of each chain, chains apart by " | ".
std::string Chains(const SongEntryList& list)
{
    std::string text;
    for (int chain = 0; chain < list.Count(); ++chain) {
        if (chain > 0)
            text += " | ";
        // The head gets no leading space; each later song is preceded by one, matching the format
        // WalkedChains builds.
        for (const SongEntry* song = list.Chain(chain); song; song = song->next)
            text += (song == list.Chain(chain) ? "" : " ") + song->productNumber + ":" + song->title;
    }
    return text;
}

// The chains as filing them one by one along each chain gives them: the
// order the indexed list must keep.
std::string WalkedChains(const std::vector<std::pair<std::string, std::string>>& songs)
{
    std::vector<std::vector<std::pair<std::string, std::string>>> chains;
    // Scans from index from while the song is not less than the entry there, so a song equal to
    // existing ones lands after all of them, and the list keeps arrival order among equals.
    auto place = [](auto& chain, std::size_t from, const std::pair<std::string, std::string>& song) {
        while (from < chain.size() && !(song.first < chain[from].first))
            ++from;
        chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(from), song);
    };
    for (const auto& song : songs) {
        // A song joins the first chain whose head normalizes to the same product id; if none
        // matches, a new chain is appended at the end, so chains keep the order in which their
        // bases first arrived.
        auto chain = std::find_if(chains.begin(), chains.end(), [&](const auto& held) {
            return common::NormalizeProductId(held.front().first.c_str())
                   == common::NormalizeProductId(song.first.c_str());
        });
        if (chain == chains.end()) {
            chains.push_back({song});
        } else if (song.first < chain->front().first) {
            auto former = chain->front();
            chain->front() = song;
            place(*chain, 1, former);
        } else {
            // The head is never compared here. Example: A:a, B:b, then A:c is placed from index 1;
            // A sorts before B, so the chain reads A:a A:c B:b.
            place(*chain, 1, song);
        }
    }
    std::string text;
    // Writes the chains in the same text form Chains uses, so the two strings can be compared
    // directly.
    for (std::size_t c = 0; c < chains.size(); ++c)
        for (std::size_t i = 0; i < chains[c].size(); ++i)
            text += (i == 0 ? (c == 0 ? "" : " | ") : " ") + chains[c][i].first + ":" + chains[c][i].second;
    return text;
}

TEST_F(SongListsTest, RepeatedAndReorderedSongsChainAsBefore)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> songs; // number, tag
        const char* chains;
    };
    // Each case is checked both against the list and against the WalkedChains model, so the
    // expected strings also pin the model's own behaviour.
    const Case cases[] = {
        {"repeat after its equals", {{"AB1234567A", "a"}, {"AB1234567A", "b"}, {"AB1234567A", "c"}},
         "AB1234567A:a AB1234567A:b AB1234567A:c"},
        {"new head, repeated former head behind its equals",
         {{"AB1234567X", "a"}, {"AB1234567X", "b"}, {"AB1234567", "c"}}, "AB1234567:c AB1234567X:b AB1234567X:a"},
        {"new head, lone former head next", {{"AB1234567X", "a"}, {"AB1234567Y", "b"}, {"AB1234567", "c"}},
         "AB1234567:c AB1234567X:a AB1234567Y:b"},
        {"repeat of the head", {{"AB1234567", "a"}, {"AB1234567B", "b"}, {"AB1234567", "c"}},
         "AB1234567:a AB1234567:c AB1234567B:b"},
        {"byte order of the suffix", {{"AB1234567a", "a"}, {"AB1234567B", "b"}, {"ab1234567", "c"}},
         "AB1234567B:b AB1234567a:a ab1234567:c"},
        {"chains stay in arrival order", {{"CD7654321", "a"}, {"AB1234567", "b"}, {"cd7654321A", "c"}, {"", "d"}, {"", "e"}},
         "CD7654321:a cd7654321A:c | AB1234567:b | :d :e"},
        {"short numbers are their own base", {{"AB1", "a"}, {"AB12", "b"}, {"ab1", "c"}}, "AB1:a ab1:c | AB12:b"},
    };
    for (const Case& c : cases) {
        SongEntryList list;
        for (const auto& [number, tag] : c.songs)
            EXPECT_TRUE(list.Insert(Song(number, tag)));
        EXPECT_EQ(Chains(list), c.chains) << c.name;
        EXPECT_EQ(WalkedChains(c.songs), c.chains) << c.name;
    }

    // Many songs over few numbers: every head change and repeat, against the walk.
    const char* bases[] = {"AB1234567", "ab1234567", "CD7654321"};
    const char* suffixes[] = {"", "A", "B", "a", "AA"};
    // A fixed linear congruential step seeded with 7 gives the same sequence on every run;
    // unsigned arithmetic wraps modulo 2^32.
    std::uint32_t mix = 7;
    for (int round = 0; round < 40; ++round) {
        std::vector<std::pair<std::string, std::string>> songs;
        SongEntryList list;
        for (int i = 0; i < 200; ++i) {
            mix = mix * 1103515245u + 12345u;
            // Different bits of the state pick the base and the suffix, so repeats, new heads and
            // case-differing bases all occur within 200 songs over only 15 distinct numbers.
            std::string number = std::string(bases[(mix >> 8) % 3]) + suffixes[(mix >> 16) % 5];
            songs.emplace_back(number, std::to_string(i));
            // Insert's result is ignored here; only the chain order resulting from the inserts is
            // compared.
            list.Insert(Song(number, std::to_string(i)));
        }
        // ASSERT stops at the first round that diverges, so its round number identifies the
        // sequence to reproduce.
        ASSERT_EQ(Chains(list), WalkedChains(songs)) << "round " << round;
    }
}

TEST_F(SongListsTest, SetsGoToTheChainHeadOfTheirBase)
{
    SongEntryList list;
    list.Insert(Song("AB1234567X"));
    list.Insert(Song("CD7654321"));
    // This song sorts before AB1234567X, so it takes over as head of chain 0 and the set must
    // attach to it rather than to the first song inserted.
    list.Insert(Song("AB1234567")); // heads the first chain now
    auto set = std::make_shared<TranspositionSet>("AB1234567");
    auto other = std::make_shared<TranspositionSet>("AB1234567");
    EXPECT_TRUE(list.AttachTranspositions(set));
    // A second set for the same base still reports success, but the next check shows the head
    // keeps the set it already had.
    EXPECT_TRUE(list.AttachTranspositions(other)) << "the chain is there";
    EXPECT_EQ(list.Chain(0)->productNumber, "AB1234567");
    EXPECT_EQ(list.Chain(0)->transpositions, set) << "a head with a set keeps it";
    EXPECT_EQ(list.Chain(0)->next->transpositions, nullptr);
    EXPECT_EQ(list.Chain(1)->transpositions, nullptr);
    // An id that differs only in case finds no chain, though such numbers share a chain when songs
    // are inserted.
    EXPECT_FALSE(list.AttachTranspositions(std::make_shared<TranspositionSet>("ab1234567"))) << "ids are exact";
    EXPECT_FALSE(list.AttachTranspositions(nullptr));
    list.Clear();
    // After Clear there is no chain to attach to, so the same set is refused.
    EXPECT_FALSE(list.AttachTranspositions(set));
    list.Insert(Song("AB1234567B"));
    EXPECT_EQ(list.Count(), 1);
    // The only song is AB1234567B, so the set matches the chain's base even though no song carries
    // the exact number AB1234567.
    EXPECT_TRUE(list.AttachTranspositions(set)) << "a cleared list files afresh";
}

// Each entry: number, key, offset, code; then whether the list took it.
TEST_F(SongListsTest, RepeatedAndFailedTranspositionsAreRefused)
{
    struct Entry {
        const char* number;
        const char* key;
        int offset;
        int code;
        bool taken;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* sets; // "BASE(key): number=key ..." per set
    };
    // The key in parentheses is the set's key worked back from the entries. Example: AB1234567A in
    // D with offset 2 gives a set key of C, and F with offset 1 gives E.
    const Case cases[] = {
        {"repeated number", {{"AB1234567A", "D", 2, 0, true}, {"AB1234567A", "E", 2, 0, false}},
         "AB1234567(C): AB1234567A=D"},
        {"a repeat fills the own version's key",
         {{"AB1234567", "", 0, 0, true}, {"AB1234567", "E Minor", 0, 0, false}}, "AB1234567(): AB1234567=E Minor"},
        {"a repeat does not replace a key", {{"AB1234567", "C", 0, 0, true}, {"AB1234567", "D", 0, 0, false}},
         "AB1234567(C): AB1234567=C"},
        {"a transposed repeat fills nothing",
         {{"AB1234567A", "", 2, 0, true}, {"AB1234567A", "D Major", 2, 0, false}}, "AB1234567(): AB1234567A="},
        {"failed entry", {{"AB1234567B", "F", 1, 7, false}}, ""},
        {"failed, then the same one fine", {{"AB1234567B", "F", 1, 7, false}, {"AB1234567B", "F", 1, 0, true}},
         "AB1234567(E): AB1234567B=F"},
        {"numbers differing in case", {{"AB1234567A", "D", 2, 0, true}, {"AB1234567a", "D", 2, 0, true}},
         "AB1234567(C): AB1234567A=D AB1234567a=D"},
        {"repeat in a later set's turn",
         {{"AB1234567", "C", 0, 0, true}, {"CD7654321", "G", 0, 0, true}, {"ab1234567A", "D", 2, 0, true},
          {"AB1234567", "C", 0, 0, false}, {"CD7654321", "G", 0, 0, false}},
         "AB1234567(C): AB1234567=C ab1234567A=D | CD7654321(G): CD7654321=G"},
    };
    for (const Case& c : cases) {
        TranspositionSetList sets;
        for (const Entry& e : c.entries) {
            auto entry = Transposition(e.number, e.key, e.offset, e.code);
            // Add takes the entry by reference: it returns true and takes ownership only when it
            // files the entry.
            EXPECT_EQ(sets.Add(entry), e.taken) << c.name << ": " << e.number;
            // A taken entry leaves the caller's pointer null; a refused one stays with the caller,
            // which is why the repeat can still be checked afterwards.
            EXPECT_EQ(entry == nullptr, e.taken) << c.name << ": a refused entry stays with the caller";
        }
        std::string text;
        for (int i = 0; i < sets.Count(); ++i) {
            const TranspositionSet& set = *sets.At(i);
            // Each set prints as its base id, its key, and then every entry's number and KeyAt
            // value in filing order.
            text += (i ? " | " : "") + set.BaseProductId() + "(" + set.Key() + "):";
            for (int j = 0; j < set.Count(); ++j)
                text += " " + set.At(j)->productNumber + "=" + set.KeyAt(j);
        }
        EXPECT_EQ(text, c.sets) << c.name;
    }
}

TEST_F(SongListsTest, ALongSetKeepsEveryDistinctEntryOnceInOrder)
{
    // Enough entries that finding repeats by walking the set one entry at a time would show up as
    // slow, while order is still checked entry by entry.
    constexpr int kEntries = 20000;
    TranspositionSetList sets;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kEntries; ++i) {
            // The second pass repeats every number with a different key; each must be refused, and
            // the first key kept.
            auto entry = Transposition("AB1234567-" + std::to_string(i), pass == 0 ? "first" : "second", 1);
            EXPECT_EQ(sets.Add(entry), pass == 0) << i;
        }
    ASSERT_EQ(sets.Count(), 1);
    const TranspositionSet& set = *sets.At(0);
    ASSERT_EQ(set.Count(), kEntries);
    for (int i = 0; i < kEntries; ++i) {
        ASSERT_EQ(set.At(i)->productNumber, "AB1234567-" + std::to_string(i));
        // Find must return the very entry At gives, not an equal copy.
        ASSERT_EQ(set.Find("AB1234567-" + std::to_string(i)), set.At(i));
    }
    // The last entry still carries the first pass's key, so refused repeats did not overwrite it.
    EXPECT_EQ(set.KeyAt(kEntries - 1), "first");
    EXPECT_EQ(set.Find("AB1234567-" + std::to_string(kEntries)), nullptr);

    // Appended past the list's rules, a repeat is found as its first entry.
    TranspositionSet own("AB1234567");
    // Append files entries without the duplicate check that Add applies, so the set can hold two
    // entries with the same number.
    own.Append(Transposition("AB1234567A", "one"));
    own.Append(Transposition("AB1234567A", "two"));
    // With two entries of the same number, Find answers with the one filed first.
    EXPECT_EQ(own.Find("AB1234567A"), own.At(0));
    // The copy constructor builds a separate set, and its Find must point into the copy rather
    // than back into own.
    TranspositionSet copy(own);
    EXPECT_EQ(copy.Find("AB1234567A"), copy.At(0)) << "a copy finds its own entries";
    // Clear leaves no entry for Find to return.
    own.Clear();
    EXPECT_EQ(own.Find("AB1234567A"), nullptr);
}

TEST_F(SongListsTest, AnEmptiedSetNoLongerAnswersForItsId)
{
    TranspositionSetList sets;
    auto own = Transposition("AB1234567", "C");
    ASSERT_TRUE(sets.Add(own));
    const auto emptied = sets.At(0);
    // The set list still holds the emptied set, but it no longer matches the id.
    emptied->Clear();
    EXPECT_EQ(sets.Find("AB1234567"), nullptr);
    auto again = Transposition("AB1234567A", "D", 2);
    // The new entry opens a second set at index 1 rather than refilling the emptied one, which is
    // why Count becomes 2.
    EXPECT_TRUE(sets.Add(again));
    ASSERT_EQ(sets.Count(), 2);
    EXPECT_EQ(sets.Find("AB1234567"), sets.At(1));
    EXPECT_EQ(sets.At(1)->Count(), 1);
    sets.Clear();
    EXPECT_EQ(sets.Find("AB1234567A"), nullptr);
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
        // Here the transposed entry arrives first, so the set key has to be worked out from the
        // transposition's key and offset.
        auto up = Transposition("AB1234567A", "D Major", 2);
        auto own = Transposition("AB1234567", "Db Major");
        EXPECT_TRUE(sets.Add(up));
        EXPECT_TRUE(sets.Add(own));
        // D Major moved 2 semitones down gives C Major; the own entry that arrives later (Db
        // Major) does not replace the key already worked out.
        EXPECT_EQ(sets.At(0)->Key(), "C Major") << "worked out from D Major, 2 up";
        EXPECT_EQ(sets.At(0)->KeyAt(1), "Db Major") << "the song's own entry keeps its key";
    }
    {
        TranspositionSetList sets;
        auto own = Transposition("AB1234567", "");
        auto again = Transposition("AB1234567", "E Minor");
        auto failed = Transposition("AB1234567B", "F", 1, 7);
        EXPECT_TRUE(sets.Add(own));
        // The repeat is refused, yet its key still fills the empty key of the entry already filed.
        EXPECT_FALSE(sets.Add(again)) << "already filed";
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(sets.At(0)->KeyAt(0), "E Minor") << "a later copy fills in the missing key";
        // A nonzero code marks a failed entry: it is refused and nothing is added, so the set
        // keeps a count of 1.
        EXPECT_FALSE(sets.Add(failed)) << "code 7";
        EXPECT_EQ(sets.At(0)->Count(), 1);
        // Find matches by base, so a lower-case number with an extra suffix still finds the
        // AB1234567 set; an id of another base finds nothing.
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
    // The key is moved down by the offset. Example: F# Minor down 3 is Eb Minor, and C down 25 is
    // one semitone below C, which is B. Lower-case mode words come back capitalised, an empty key
    // stays empty, and a key with two mode words comes back unchanged.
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
    // On an empty set, index 0 is accepted but 2 is refused.
    EXPECT_TRUE(set.SetCurrentIndex(0));
    EXPECT_FALSE(set.SetCurrentIndex(2));
    EXPECT_EQ(set.CurrentIndex(), 0);
    for (const char* number : {"AB1234567", "AB1234567A", "AB1234567B"})
        set.Append(Transposition(number, number));
    // After three appends the current index reads 2, the last entry, and refusing 5 or -1 leaves
    // it there.
    EXPECT_FALSE(set.SetCurrentIndex(5));
    EXPECT_EQ(set.CurrentIndex(), 2);
    EXPECT_FALSE(set.SetCurrentIndex(-1));
    EXPECT_EQ(set.CurrentIndex(), 2);
    EXPECT_TRUE(set.SetCurrentIndex(1));
    // The keys were set to the entries' own numbers, so CurrentKey shows which entry is current.
    EXPECT_EQ(set.CurrentKey(), "AB1234567A");

    set.SetOwned(1);
    set.SetLibraryPath(1, "/m/a.mtd");
    // The copy carries the current index, the owned flags and the library paths, but marks set on
    // it do not reach the original.
    TranspositionSet copy(set);
    copy.SetCurrentMark(true);
    EXPECT_FALSE(set.CurrentMark()) << "a copy is deep";
    EXPECT_EQ(copy.CurrentIndex(), 1);
    EXPECT_TRUE(copy.IsOwned(1));
    EXPECT_EQ(copy.LibraryPath(1), "/m/a.mtd");
    // An index past the end gives an empty key rather than failing.
    EXPECT_EQ(copy.KeyAt(9), "");
}

TEST_F(SongListsTest, SongsAnswerForTheirChosenTransposition)
{
    auto song = Song("AB1234567");
    song->reason = "own reason";
    song->syncState = kSyncStateFailed;
    // A song without a set answers from its own fields: no key, and its own reason as the status
    // text.
    EXPECT_EQ(library::song_entry::GetKey(*song), "");
    EXPECT_EQ(library::song_entry::GetStatusText(*song), "own reason");
    library::song_entry::SetMarked(*song, true);
    EXPECT_TRUE(song->mark);
    EXPECT_TRUE(library::song_entry::AnyMarked(*song));
    // With no set there is no index to choose and no transposition to return.
    EXPECT_FALSE(library::song_entry::SetTranspositionIndex(*song, 0));
    EXPECT_EQ(library::song_entry::GetTransposition(*song, 0), nullptr);

    auto set = std::make_shared<TranspositionSet>("AB1234567");
    set->Append(Transposition("AB1234567", "C Major"));
    set->Append(Transposition("AB1234567A", "D Major", 2));
    song->transpositions = set;
    // Once a set is attached, the accessors read and write the chosen entry of the set instead of
    // the song's own fields.
    EXPECT_TRUE(library::song_entry::SetTranspositionIndex(*song, 1));
    EXPECT_EQ(library::song_entry::GetKey(*song), "D Major");
    EXPECT_FALSE(library::song_entry::IsMarked(*song));
    EXPECT_FALSE(library::song_entry::AnyMarked(*song));
    library::song_entry::SetMarked(*song, true);
    // The setters below change the chosen entry (index 1), which the set's At(1) checks confirm.
    library::song_entry::SetSyncState(*song, kSyncStateUpdate);
    library::song_entry::SetStatusText(*song, "later");
    EXPECT_TRUE(set->At(1)->mark);
    EXPECT_EQ(set->At(1)->syncState, kSyncStateUpdate);
    EXPECT_EQ(set->At(1)->reason, "later");
    EXPECT_EQ(song->syncState, kSyncStateFailed) << "the song's own state is its own";
    library::song_entry::SetTranspositionIndex(*song, 0);
    // AnyMarked looks at every entry, so the mark on entry 1 still counts while entry 0 is chosen.
    EXPECT_TRUE(library::song_entry::AnyMarked(*song));
    EXPECT_EQ(library::song_entry::GetTranspositionCount(*song), 2);

    // The copy points at the same set object, and its next link is cleared so it stands outside
    // any chain.
    auto copy = library::song_entry::CopyFrom(*song);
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
    // AB1234567A joins chain 0 behind AB1234567, so the rows are chain 0 (AB) and chain 1 (CD),
    // and row 2 does not exist.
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
    // Without a set the key column shows "..." and the PPN column shows the head's own number.
    EXPECT_EQ(list.GetCellText(0, 3), "...") << "no transpositions yet";
    // The type column reads Free or Full according to the song's free flag.
    EXPECT_EQ(list.GetCellText(0, 4), "Full");
    EXPECT_EQ(list.GetCellText(0, 5), "AB1234567");
    EXPECT_EQ(list.GetCellText(0, 6), "") << "no purchase date without a set";
    EXPECT_EQ(list.GetCellText(0, 7), "Not Synced");
    EXPECT_EQ(list.GetCellText(1, 4), "Free");
    // For a failed song the status column shows its reason instead of a state name.
    EXPECT_EQ(list.GetCellText(1, 7), "Disk full");
    // Rows past the last chain and column 8 both give empty text rather than failing.
    EXPECT_EQ(list.GetCellText(2, 0), "");
    EXPECT_EQ(list.GetCellText(0, 8), "");

    auto set = std::make_shared<TranspositionSet>("AB1234567");
    set->Append(Transposition("AB1234567", "C Major"));
    set->Append(Transposition("AB1234567A", "D Major", 2));
    EXPECT_TRUE(list.AttachTranspositions(set));
    EXPECT_FALSE(list.AttachTranspositions(std::make_shared<TranspositionSet>("ZZ")));
    // The list shares the set, so changing its current index after attaching it changes the cells
    // in the next lines.
    set->SetCurrentIndex(1);
    EXPECT_EQ(list.GetCellText(0, 3), "D Major");
    EXPECT_EQ(list.GetCellText(0, 5), "AB1234567A");
    // The date comes from the purchase time of the chained song whose number is the chosen entry's
    // (46000), formatted by the fixture.
    EXPECT_EQ(list.GetCellText(0, 6), "day 46000") << "the chosen transposition's purchase";
    set->At(1)->reason = "Renamed";
    // The status column follows the chosen entry's reason once a set is attached.
    EXPECT_EQ(list.GetCellText(0, 7), "Renamed");

    list.DetachTranspositions();
    EXPECT_EQ(list.Chain(0)->transpositions, nullptr);

    // Column 8 has no name, matching the empty cells it gives.
    const char* names[] = {"Title", "By", "Scoring", "Key", "Type", "PPN", "Purchased", "Sync Status", ""};
    for (int column = 0; column < 9; ++column)
        EXPECT_STREQ(SongEntryList::GetColumnName(column), names[column]);
}

TEST_F(SongListsTest, PrintListSongsOwnACopyOfTheirSet)
{
    // Unlike the Sync list, this list keeps songs in the order they were appended, and At indexes
    // them directly.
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
    // The set is passed by value; each matching song gets its own copy, which the pointer
    // inequality below shows.
    EXPECT_TRUE(list.AttachTranspositions(set));
    EXPECT_FALSE(list.AttachTranspositions(TranspositionSet("ZZ")));
    EXPECT_NE(list.At(0)->transpositions, list.At(1)->transpositions);
    EXPECT_EQ(list.GetCellText(0, 3), "C Major");
    // Each copy's chosen entry is the one whose number is that song's, so the AB1234567A song
    // shows D Major.
    EXPECT_EQ(list.GetCellText(1, 3), "D Major") << "each song chooses its own entry";
    EXPECT_EQ(list.GetCellText(1, 4), "AB1234567A");
    EXPECT_EQ(list.GetCellText(1, 5), "day 200");
    // The CD song has no set yet: "..." for its key and no purchase date.
    EXPECT_EQ(list.GetCellText(2, 3), "...");
    EXPECT_EQ(list.GetCellText(2, 5), "");
    // Marking a song's copy leaves the caller's set untouched.
    list.At(0)->transpositions->SetCurrentMark(true);
    EXPECT_FALSE(set.At(0)->mark);

    // Songs of one base anywhere in the list each get their copy, once.
    list.Append(Song("CD7654321A", "D"));
    // Same base as the first song but appended after its set was attached, so it gets no copy from
    // an earlier attach.
    list.Append(Song("AB1234567", "E"));
    TranspositionSet other("CD7654321");
    other.Append(Transposition("CD7654321", "G"));
    other.Append(Transposition("CD7654321A", "A", 2));
    // Both CD songs, at positions 2 and 3, get a copy, each choosing the entry of its own number.
    EXPECT_TRUE(list.AttachTranspositions(other));
    EXPECT_EQ(list.GetCellText(2, 3), "G");
    EXPECT_EQ(list.GetCellText(3, 3), "A");
    EXPECT_EQ(list.At(4)->transpositions, nullptr) << "its base's set came before it";
    // An attach that finds no song of the base still lacking a copy reports false.
    EXPECT_FALSE(list.AttachTranspositions(other)) << "every song of the base has its copy";
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // A cleared list has no songs to attach to.
    EXPECT_FALSE(list.AttachTranspositions(set));

    // The Print grid has no Type or Sync Status columns, so its later columns sit one or two
    // places earlier than the Sync grid's.
    const char* names[] = {"Title", "By", "Scoring", "Key", "PPN", "Purchased", ""};
    for (int column = 0; column < 7; ++column)
        EXPECT_STREQ(PrintEntryList::GetColumnName(column), names[column]);
}

} // namespace
