// Gathering the pieces to deliver.
#include "library/fetch_set.h"

#include <tuple>

namespace library {

namespace {

// Room counted for each piece beside its own size.
constexpr std::uint64_t kPieceOverheadBytes = 1024;

std::uint64_t SizeOf(std::int32_t size)
{
    // A size of zero or below adds nothing, so such a piece counts only its 1024 bytes of
    // overhead.
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

} // namespace

FetchItem::FetchItem(std::string productNumber, std::string orderId, std::string serialNumber, std::int32_t songIndex,
                     std::int32_t transpositionIndex, std::int64_t size)
    : productNumber(std::move(productNumber)), orderId(std::move(orderId)), serialNumber(std::move(serialNumber)),
      songIndex(songIndex), transpositionIndex(transpositionIndex), size(size)
{
}

// status and copyKind are left as they are, so assigning over an item keeps its delivery outcome.
FetchItem& FetchItem::operator=(const FetchItem& other)
{
    productNumber = other.productNumber;
    orderId = other.orderId;
    serialNumber = other.serialNumber;
    songIndex = other.songIndex;
    transpositionIndex = other.transpositionIndex;
    size = other.size;
    return *this;
}

bool CompareFetchItem::operator()(const FetchItem& a, const FetchItem& b) const
{
    // Only these three strings decide order and equality, so items differing only in indexes or
    // size count as the same item.
    return std::tie(a.productNumber, a.orderId, a.serialNumber) < std::tie(b.productNumber, b.orderId, b.serialNumber);
}

int BuildFetchSet(const SongEntryList& songs, CFetchSet& set, std::uint64_t* total)
{
    // The set and total are cleared first, so the results describe this call alone.
    set.clear();
    if (total)
        *total = 0;
    for (int i = 0; i < songs.Count(); ++i) {
        const SongEntry& song = *songs.Chain(i);
        const TranspositionSet* transpositions = song.transpositions.get();
        if (!transpositions || transpositions->Count() == 0) {
            if (song.mark) {
                // Transposition index -1 marks a piece that is the song itself.
                set.insert(FetchItem(song.productNumber, song.orderId, song.serialNumber, i, -1, song.size));
                if (total)
                    *total += SizeOf(song.size) + kPieceOverheadBytes;
            }
            continue;
        }
        // When a song has transpositions its own mark is ignored; each marked transposition gives
        // its own product number but the song's order, serial number and size.
        for (int j = 0; j < transpositions->Count(); ++j) {
            const TranspositionEntry& entry = *transpositions->At(j);
            if (!entry.mark)
                continue;
            set.insert(FetchItem(entry.productNumber, song.orderId, song.serialNumber, i, j, song.size));
            if (total)
                *total += SizeOf(song.size) + kPieceOverheadBytes;
        }
    }
    // For two pieces of 5000 and -1 bytes the total is 5000+1024 plus 0+1024, that is 7048, and 2
    // is returned.
    return static_cast<int>(set.size());
}

} // namespace library
