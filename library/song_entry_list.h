// The account's songs as the Sync and Print lists keep them: songs of one
// piece chained together, each answering for the transposition chosen in
// its set, and the column texts of both grids.
#pragma once

#include "library/delivery_records.h"
#include "library/transposition_set.h"

#include <cstdint>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace library {

// Sync states of songs and transpositions.
inline constexpr int32_t kSyncStateSynced = 1;
inline constexpr int32_t kSyncStateNotSynced = 2;
inline constexpr int32_t kSyncStateUpdate = 3;
inline constexpr int32_t kSyncStateFailed = 4;

// The purchase date's longest text, in bytes.
inline constexpr std::size_t kPurchaseDateBytes = 20;

// What a song answers: for its chosen transposition when it has a set, for
// itself otherwise.
namespace song_entry {

std::string GetKey(const SongEntry& song);
std::string GetStatusText(const SongEntry& song);
void SetStatusText(SongEntry& song, std::string text);
int32_t GetSyncState(const SongEntry& song);
void SetSyncState(SongEntry& song, int32_t state);
// What the song's row shows: the chosen transposition's state and text once
// a sync gave it a text, else the song's own.
int32_t ShownSyncState(const SongEntry& song);
std::string ShownStatusText(const SongEntry& song);
bool IsMarked(const SongEntry& song);
void SetMarked(SongEntry& song, bool mark);
// Any transposition marked (the song's own mark without a set).
bool AnyMarked(const SongEntry& song);
int GetTranspositionIndex(const SongEntry& song);
bool SetTranspositionIndex(SongEntry& song, int index);
int GetTranspositionCount(const SongEntry& song);
TranspositionEntry* GetTransposition(const SongEntry& song, int index);
void SetReason(SongEntry& song, std::string text);
// A copy alone in its chain, sharing the other's set.
std::unique_ptr<SongEntry> CopyFrom(const SongEntry& other);
// The product number of the chosen transposition, else the song's own.
std::string CurrentProductNumber(const SongEntry& song);

} // namespace song_entry

// Writes an OLE date as a date in the user's format; the window may install
// the toolkit's formatting, the default is the C++ library's in the user's locale.
using DateFormatter = std::function<std::string(double oleDate)>;
void SetPurchaseDateFormatter(DateFormatter formatter);
std::string FormatPurchaseDate(double oleDate);

// The Sync tab's songs: one chain per base product id, in arrival order.
class SongEntryList {
public:
    SongEntryList() = default;
    SongEntryList(const SongEntryList&) = delete;
    SongEntryList& operator=(const SongEntryList&) = delete;

    // Files the song into its chain, in byte order of product number (equal
    // numbers after the ones there), or starts a chain at the end.
    bool Insert(std::unique_ptr<SongEntry> song);
    // Gives the set to the first chain of its base id whose first song has
    // none; false when no chain has that id.
    bool AttachTranspositions(const std::shared_ptr<TranspositionSet>& set);
    // Every chain's first song forgets its set.
    void DetachTranspositions();
    void Clear();

    int Count() const { return static_cast<int>(chains_.size()); }
    // The first song of a chain, or null.
    SongEntry* Chain(int index) const;

    static int GetColumnCount() { return 8; }
    static const char* GetColumnName(int column);
    std::string GetCellText(int row, int column) const;

private:
    // Where a chain's songs go: per product number the last song of that
    // number, so a song is filed without walking its chain.
    using ChainOrder = std::map<std::string, SongEntry*, std::less<>>;

    std::vector<std::unique_ptr<SongEntry>> songs_; // every song of every chain
    std::vector<SongEntry*> chains_;
    std::vector<ChainOrder> chainOrders_;            // beside chains_
    // Base product id to its chain, so a long list is filed in n log n.
    std::map<std::string, std::size_t, std::less<>> chainByBase_;
};

// The Print tab's songs: one copy per purchased song, each alone.
class PrintEntryList {
public:
    void Append(std::unique_ptr<SongEntry> song);
    // Every song of the set's base id without a set gets its own copy, with
    // its own product number's entry chosen; true when one matched.
    bool AttachTranspositions(const TranspositionSet& set);
    void Clear();

    int Count() const { return static_cast<int>(songs_.size()); }
    SongEntry* At(int index) const;

    static int GetColumnCount() { return 6; }
    static const char* GetColumnName(int column);
    std::string GetCellText(int row, int column) const;

private:
    std::vector<std::unique_ptr<SongEntry>> songs_;
    // Base product id to its songs' indices, in list order.
    std::map<std::string, std::vector<std::size_t>, std::less<>> songsByBase_;
};

} // namespace library
