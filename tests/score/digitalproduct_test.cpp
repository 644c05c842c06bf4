// Piece information read from "INFO" chunks.
#include "score/file/digitalproduct.h"

#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using score::CDigitalProduct;
using score::MakeTag;
using score::MemorySource;
using score::MultiByteLength;
using score::ReadFromMemorySource;
using score::kBigEndian;
using score::kInfoArtist;
using score::kInfoDistributor;
using score::kInfoTitle;
using score::kLittleEndian;

namespace {

using Bytes = std::vector<uint8_t>;
using mtdwriter::ByteOrder;
using mtdwriter::InfoEntry;

// Owns the chunk bytes and a MemorySource that reads them; bytes is declared first so it is filled
// before memory takes its data pointer and size, and memory points into this object's own buffer.
struct Source {
    explicit Source(Bytes data) : bytes(std::move(data)), memory{bytes.data(), bytes.size()} {}
    Bytes bytes;
    MemorySource memory;
};

// Adapts the reader callback shape (buffer, count, context) to ReadFromMemorySource, treating
// context as a Source so each read gets its own buffer.
int32_t ReadSource(void* buffer, int32_t count, void* context)
{
    return ReadFromMemorySource(buffer, count, &static_cast<Source*>(context)->memory);
}

// Packs the first four characters with text[0] in the low byte, the layout of a tag stored in
// little-endian order: "INAM" gives 'M'<<24 | 'A'<<16 | 'N'<<8 | 'I'. The text must hold at least
// four characters.
uint32_t TagOf(const std::string& text)
{
    uint32_t tag = 0;
    for (int i = 3; i >= 0; --i)
        tag = tag << 8 | static_cast<uint8_t>(text[static_cast<size_t>(i)]);
    return tag;
}

// Declares the whole chunk's size as its length and picks big-endian only for RIFX. When left is
// given it receives the bytes the reader did not take, so a test can check that a chunk was
// consumed even when reading it failed.
int ReadInfo(CDigitalProduct& product, const Bytes& chunk, ByteOrder order = ByteOrder::kRiff,
             size_t* left = nullptr)
{
    Source source(chunk);
    int result = product.ReadInfoChunk(static_cast<uint32_t>(chunk.size()),
                                       order == ByteOrder::kRifx ? kBigEndian : kLittleEndian, ReadSource, &source);
    if (left)
        *left = source.memory.remaining;
    return result;
}

TEST(PieceInformation, ReadsTextsByTag)
{
    // The same entries in both byte orders must give the same texts.
    for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
        CDigitalProduct product;
        Bytes chunk = mtdwriter::MakeInfo({{"INAM", "Moonlight"}, {"IART", "Someone"}, {"Ipop", "Store"}}, order);
        EXPECT_EQ(ReadInfo(product, chunk, order), 0);
        EXPECT_STREQ(product.GetInfo(kInfoTitle), "Moonlight");
        EXPECT_STREQ(product.GetInfo(kInfoArtist), "Someone");
        EXPECT_STREQ(product.GetInfo(kInfoDistributor), "Store");
        // A tag absent from the chunk yields nullptr, not an empty string, and InfoCount counts
        // the three distinct tags.
        EXPECT_EQ(product.GetInfo(MakeTag("ICOP")), nullptr);
        EXPECT_EQ(product.InfoCount(), 3u);
    }
}

TEST(PieceInformation, RepeatedTagsJoinOrKeepTheFirst)
{
    struct Case {
        const char* tag;
        std::vector<std::string> values;
        const char* expected;
    };
    // INAM joins repeats with newlines while the other tags here keep their first value; each case
    // uses one tag, so the count stays 1 however many repeats there are.
    const Case cases[] = {
        {"INAM", {"A", "B"}, "A\nB"},
        {"INAM", {"A", "B", "C"}, "A\nB\nC"},
        {"Ipop", {"x", "y"}, "x"},
        {"Idlr", {"first", "second"}, "first"},
        {"Icid", {"1", "2", "3"}, "1"},
    };
    for (const auto& c : cases) {
        std::vector<InfoEntry> entries;
        for (const auto& value : c.values)
            entries.push_back({c.tag, value});
        CDigitalProduct product;
        EXPECT_EQ(ReadInfo(product, mtdwriter::MakeInfo(entries, ByteOrder::kRiff)), 0);
        EXPECT_STREQ(product.GetInfo(TagOf(c.tag)), c.expected) << c.tag;
        EXPECT_EQ(product.InfoCount(), 1u);
    }
}

TEST(PieceInformation, ManyRepeatsStayLinear)
{
    std::vector<InfoEntry> entries(20000, InfoEntry{"ICMT", "line of text"});
    CDigitalProduct product;
    EXPECT_EQ(ReadInfo(product, mtdwriter::MakeInfo(entries, ByteOrder::kRiff)), 0);
    // Only the joined length is checked: 20000 copies of the 12-character text plus 19999 newlines
    // give 20000 * 13 - 1 = 259999 characters.
    EXPECT_EQ(std::string(product.GetInfo(MakeTag("ICMT"))).size(), 20000 * 13 - 1);
}

TEST(PieceInformation, FillerAndStrayBytesAtTheEnd)
{
    Bytes odd = mtdwriter::MakeInfo({{"INAM", "odd"}}, ByteOrder::kRiff); // 3 bytes and a filler
    // The even size shows the writer padded the 3-byte text: 8 header bytes, 3 text bytes and 1
    // filler make 12.
    ASSERT_EQ(odd.size() % 2, 0u);
    CDigitalProduct product;
    // Starts at 99 so the check below fails unless the reader really left nothing.
    size_t left = 99;
    EXPECT_EQ(ReadInfo(product, odd, ByteOrder::kRiff, &left), 0);
    EXPECT_EQ(left, 0u);

    Bytes stray = mtdwriter::MakeInfo({{"INAM", "even"}}, ByteOrder::kRiff);
    // Two bytes after the last sub-chunk are too few for a tag and a size; the read reports -2 but
    // keeps the title it already read.
    stray.push_back(1);
    stray.push_back(2);
    CDigitalProduct other;
    EXPECT_EQ(ReadInfo(other, stray, ByteOrder::kRiff, &left), -2);
    EXPECT_EQ(left, 0u); // the stray bytes were still consumed
    EXPECT_STREQ(other.GetInfo(kInfoTitle), "even");
}

TEST(PieceInformation, TextEndsAtItsOwnTerminator)
{
    CDigitalProduct product;
    EXPECT_EQ(ReadInfo(product, mtdwriter::MakeInfo({{"INAM", std::string("ab\0cd", 5)}, {"INAM", "ef"}},
                                                    ByteOrder::kRiff)),
              0);
    // The first value ends at its embedded NUL, so "cd" is dropped before the join with "ef".
    EXPECT_STREQ(product.GetInfo(kInfoTitle), "ab\nef");
}

TEST(PieceInformation, TagsSharingABucketAreBothFound)
{
    uint32_t first = MakeTag("IAAA");
    uint32_t second = first + 47; // same bucket
    Bytes chunk;
    // Builds each sub-chunk by hand: the tag in little-endian byte order, a little-endian size of
    // 2, then the two text bytes, so a tag can be any number rather than four letters.
    for (uint32_t tag : {first, second}) {
        for (int i = 0; i < 4; ++i)
            chunk.push_back(static_cast<uint8_t>(tag >> (8 * i)));
        chunk.insert(chunk.end(), {2, 0, 0, 0, 'o', 'k'});
    }
    CDigitalProduct product;
    EXPECT_EQ(ReadInfo(product, chunk), 0);
    EXPECT_STREQ(product.GetInfo(first), "ok");
    EXPECT_STREQ(product.GetInfo(second), "ok");
    EXPECT_EQ(product.InfoCount(), 2u);
}

TEST(PieceInformation, EntriesComeInFileOrderAndFreeEmpties)
{
    CDigitalProduct product;
    EXPECT_EQ(ReadInfo(product, mtdwriter::MakeInfo({{"IART", "b"}, {"INAM", "a"}, {"IART", "c"}}, ByteOrder::kRiff)), 0);
    auto entries = product.InfoEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, kInfoArtist);
    EXPECT_EQ(entries[0].second, "b\nc");
    EXPECT_EQ(entries[1].first, kInfoTitle);
    product.FreeInfo();
    EXPECT_EQ(product.InfoCount(), 0u);
    EXPECT_EQ(product.GetInfo(kInfoTitle), nullptr);
}

TEST(PieceInformation, DamagedSubChunksEndTheChunk)
{
    struct Case {
        const char* name;
        Bytes chunk;
        size_t sourceExtra; // bytes the source holds beyond the chunk
        int expected;
    };
    // The size field claims 50 bytes while only 2 follow inside the 10-byte chunk.
    Bytes lying = {'I', 'N', 'A', 'M', 50, 0, 0, 0, 'x', 'y'};
    // The third tag byte is 0x01; a valid IART sub-chunk follows, but only the result and the
    // consumption are checked.
    Bytes badTag = {'I', 'N', 0x01, 'M', 2, 0, 0, 0, 'x', 'y', 'I', 'A', 'R', 'T', 0, 0, 0, 0};
    const Case cases[] = {
        {"size past the chunk", lying, 0, -2},
        {"bad tag", badTag, 0, -2},
    };
    for (const auto& c : cases) {
        CDigitalProduct product;
        size_t left = 99;
        EXPECT_EQ(ReadInfo(product, c.chunk, ByteOrder::kRiff, &left), c.expected) << c.name;
        // Even after damage the reader takes the chunk to its end, leaving nothing in the source.
        EXPECT_EQ(left, 0u) << c.name;
    }
}

TEST(PieceInformation, SourceEndingInsideATextKeepsWhatArrived)
{
    Bytes chunk = mtdwriter::MakeInfo({{"INAM", "complete title"}}, ByteOrder::kRiff);
    // The source holds only 12 of the chunk's bytes: the 8-byte header and the first 4 text bytes,
    // so the source ends inside the text.
    Source source(Bytes(chunk.begin(), chunk.begin() + 12));
    CDigitalProduct product;
    EXPECT_EQ(product.ReadInfoChunk(static_cast<uint32_t>(chunk.size()), kLittleEndian, ReadSource, &source), -2);
    // The part of the text that arrived is kept: "comp" is those 4 bytes.
    EXPECT_STREQ(product.GetInfo(kInfoTitle), "comp");
}

TEST(MultiByteLength, CountsSingleByteCharacters)
{
    // The 0xE9 byte counts as one character, giving 4 for four bytes; an empty string and nullptr
    // both give 0.
    EXPECT_EQ(MultiByteLength("Caf\xE9"), 4u);
    EXPECT_EQ(MultiByteLength(""), 0u);
    EXPECT_EQ(MultiByteLength(nullptr), 0u);
}

} // namespace
