// The pieces a sync or a print delivers: one FetchItem per product, order
// and serial number, gathered in their order from the marked transpositions.
#pragma once

#include "library/song_entry_list.h"

#include <cstdint>
#include <set>
#include <string>

namespace library {

// FetchItem status: the outcome of its delivery.
inline constexpr std::int32_t kFetchNotYet = 0;
inline constexpr std::int32_t kFetchTargetNotCreated = 1;
inline constexpr std::int32_t kFetchInvalidData = 2;
inline constexpr std::int32_t kFetchCannotReplace = 3;
inline constexpr std::int32_t kFetchStored = 5;
// FetchItem copy kind.
inline constexpr std::int32_t kCopyNotYet = 0;
inline constexpr std::int32_t kCopyNewFile = 1;
inline constexpr std::int32_t kCopyReplaced = 3;

class FetchItem {
public:
    FetchItem() = default;
    FetchItem(std::string productNumber, std::string orderId, std::string serialNumber, std::int32_t songIndex,
              std::int32_t transpositionIndex, std::int64_t size);
    FetchItem(const FetchItem&) = default;
    // Takes the strings, indexes and size; the outcome stays.
    FetchItem& operator=(const FetchItem& other);
    virtual ~FetchItem() = default;

    std::string productNumber;
    std::string orderId;
    std::string serialNumber;
    std::int32_t songIndex = -1;
    std::int32_t transpositionIndex = -1;
    std::int64_t size = -1;
    std::int32_t status = kFetchNotYet;
    std::int32_t copyKind = kCopyNotYet;
};

// Product number, then order id, then serial number, byte by byte.
struct CompareFetchItem {
    bool operator()(const FetchItem& a, const FetchItem& b) const;
};

class CFetchSet : public std::set<FetchItem, CompareFetchItem> {
public:
    virtual ~CFetchSet() = default;
};

// Every marked transposition of every song, in song and transposition
// order (a song without transpositions by its own mark). `total` (when
// given) grows by each one's size plus 1024 bytes. The number of items.
int BuildFetchSet(const SongEntryList& songs, CFetchSet& set, std::uint64_t* total);

} // namespace library
