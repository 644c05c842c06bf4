// The transpositions in which one song can be delivered: the song's own key,
// the entries and the one the user has chosen.
#pragma once

#include "library/delivery_records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace library {

class TranspositionSet {
public:
    explicit TranspositionSet(std::string baseProductId);
    // A deep copy: every entry is copied.
    TranspositionSet(const TranspositionSet& other);
    TranspositionSet& operator=(const TranspositionSet&) = delete;

    const std::string& BaseProductId() const { return baseProductId_; }
    // The song's own key (empty until known).
    const std::string& Key() const { return key_; }
    void SetKey(std::string key) { key_ = std::move(key); }

    int Count() const { return static_cast<int>(entries_.size()); }
    TranspositionEntry* At(int index) const;
    std::string KeyAt(int index) const;
    // The entry of that product number (exact; the first when repeated), or
    // null. An entry's product number stays as it was when appended.
    TranspositionEntry* Find(const std::string& productNumber) const;
    void Append(std::unique_ptr<TranspositionEntry> entry);

    // Kept by the sync rules beside each entry: the account holds this
    // transposition as a song of the chain (once set, it stays), and the
    // path of the library record that holds it.
    bool IsOwned(int index) const;
    void SetOwned(int index);
    std::string LibraryPath(int index) const;
    void SetLibraryPath(int index, std::string path);

    int CurrentIndex() const { return current_; }
    // Chooses an entry; an index past the end chooses the last one. True
    // when the index was in range (in an empty set: only 0).
    bool SetCurrentIndex(int index);
    TranspositionEntry* Current() const { return At(current_); }

    // The chosen entry's fields; empty, 0 or ignored without one.
    std::string CurrentKey() const;
    std::string CurrentStatusText() const;
    void SetCurrentStatusText(std::string text);
    int32_t CurrentSyncState() const;
    void SetCurrentSyncState(int32_t state);
    bool CurrentMark() const;
    void SetCurrentMark(bool mark);

    // Entries deleted, texts emptied, the first entry chosen.
    void Clear();

private:
    std::string baseProductId_;
    std::string key_;
    struct Slot {
        std::unique_ptr<TranspositionEntry> entry;
        bool owned = false;
        std::string libraryPath;
    };
    Slot* SlotAt(int index);
    const Slot* SlotAt(int index) const;

    std::vector<Slot> entries_;
    // Product number to the first entry of that number: a set a reply fills
    // with many entries still files each in logarithmic time.
    std::map<std::string, std::size_t, std::less<>> byProductNumber_;
    int current_ = 0;
};

// The transposition sets of the account's songs, one per base product id.
class TranspositionSetList {
public:
    // Files an entry into the set of its base product id, making the set when
    // needed. Refused (the entry stays with the caller): a failed entry (code
    // not 0) or a product number already filed.
    bool Add(std::unique_ptr<TranspositionEntry>& entry);
    // The set of a product number's base id, or null; searched from the last set.
    std::shared_ptr<TranspositionSet> Find(const std::string& productNumber) const;
    void Clear();

    int Count() const { return static_cast<int>(sets_.size()); }
    const std::shared_ptr<TranspositionSet>& At(int index) const { return sets_[static_cast<std::size_t>(index)]; }

private:
    // The last set of that base id, or null.
    std::shared_ptr<TranspositionSet> FindBase(const std::string& base) const;

    std::vector<std::shared_ptr<TranspositionSet>> sets_;
    // Base id to the index of its last set, so filing a long reply does not
    // search every set for each entry.
    std::map<std::string, std::size_t, std::less<>> byBase_;
};

// The key a transposition `offset` semitones up from `key` was transposed
// from: "D Major" with 2 gives "C Major".
std::string KeyBeforeTransposition(const std::string& key, int offset);

} // namespace library
