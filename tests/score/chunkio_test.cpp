// Chunk headers, record readers and number readers over byte sources.
#include "score/file/chunkio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using score::BoundedSource;
using score::CheckRiffHeader;
using score::FindChunk;
using score::FixedField;
using score::MakeTag;
using score::MemorySource;
using score::ReadChunkHeader;
using score::ReadCountedString;
using score::ReadFixedRecord;
using score::ReadFromBoundedSource;
using score::ReadFromMemory;
using score::ReadFromMemorySource;
using score::ReadRecord;
using score::ReadVarint;
using score::ReadZigZag;
using score::RecordField;
using score::SkipBytes;
using score::SwapLongs;
using score::SwapShorts;
using score::SwapUint16;
using score::SwapUint32;
using score::kBigEndian;
using score::kChunkEnd;
using score::kChunkShortRead;
using score::kLittleEndian;

namespace {

using Bytes = std::vector<uint8_t>;

// A source over a byte vector that counts what it delivered.
struct VectorSource {
    // Member order matters: bytes is declared before memory, so it is filled before memory takes
    // its data pointer and size.
    explicit VectorSource(Bytes data) : bytes(std::move(data)), memory{bytes.data(), bytes.size()} {}
    Bytes bytes;
    MemorySource memory;
    // The bytes read so far are the total less what the memory source still holds.
    size_t Consumed() const { return bytes.size() - memory.remaining; }
};

// Matches the reader callback used by the code under test, with the VectorSource passed as the
// context.
int32_t ReadVector(void* buffer, int32_t count, void* context)
{
    return ReadFromMemorySource(buffer, count, &static_cast<VectorSource*>(context)->memory);
}

void AppendTag(Bytes& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Least significant byte first: 16 is appended as 10 00 00 00.
void AppendLe32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Most significant byte first: 16 is appended as 00 00 00 10.
void AppendBe32(Bytes& out, uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An eight-byte chunk header: the four tag bytes, then the size in the chosen byte order.
Bytes Header(const char* tag, uint32_t size, bool bigEndian = false)
{
    Bytes out;
    AppendTag(out, tag);
    bigEndian ? AppendBe32(out, size) : AppendLe32(out, size);
    return out;
}

TEST(MemorySources, ReadFromMemoryAdvancesThePointer)
{
    const uint8_t data[] = {1, 2, 3, 4, 5};
    const uint8_t* cursor = data;
    uint8_t out[3] = {};
    // The cursor is passed by address and moves past the three bytes copied. A zero count
    // afterwards copies nothing and returns 0.
    EXPECT_EQ(ReadFromMemory(out, 3, &cursor), 3);
    EXPECT_EQ(cursor, data + 3);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(ReadFromMemory(out, 0, &cursor), 0);
}

TEST(MemorySources, MemorySourceStopsAtItsEnd)
{
    VectorSource source({1, 2, 3});
    uint8_t out[8] = {};
    // The first read is cut to the three bytes there are. Once empty, the source returns 0.
    EXPECT_EQ(ReadVector(out, 8, &source), 3);
    EXPECT_EQ(ReadVector(out, 8, &source), 0);
}

// A window of 4 gives 3 bytes, then the 1 left, then 0. The source shows only 4 bytes consumed, so
// the bound limits what is asked of the source, not just what is passed on.
TEST(MemorySources, BoundedSourceNeverPassesItsWindow)
{
    VectorSource source({1, 2, 3, 4, 5, 6});
    BoundedSource bounded{ReadVector, &source, 4};
    uint8_t out[8] = {};
    EXPECT_EQ(ReadFromBoundedSource(out, 3, &bounded), 3);
    EXPECT_EQ(ReadFromBoundedSource(out, 3, &bounded), 1);
    EXPECT_EQ(ReadFromBoundedSource(out, 3, &bounded), 0);
    EXPECT_EQ(source.Consumed(), 4u);
}

// Six bytes hold one whole four-byte group, which is reversed. Bytes 5 and 6 are a partial group
// and keep their order, as do the bytes past the count.
TEST(Swapping, SwapLongsLeavesAPartialGroupAlone)
{
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SwapLongs(data, 6);
    const uint8_t expected[8] = {4, 3, 2, 1, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(data, expected, 8), 0);
}

TEST(Swapping, WordSwaps)
{
    EXPECT_EQ(SwapUint16(0x1234), 0x3412);
    EXPECT_EQ(SwapUint32(0x12345678u), 0x78563412u);
    uint8_t data[3] = {1, 2, 3};
    // Three bytes hold one pair, which is swapped. The odd last byte stays put.
    SwapShorts(data, 3);
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(data[2], 3);
}

// The result is the part of the request that could not be skipped. Zero and negative counts skip
// nothing and report 0. After 33 of the 40 bytes only 7 remain, so a skip of 10 reports 3.
TEST(SkipBytes, ReportsWhatCouldNotBeSkipped)
{
    VectorSource source(Bytes(40, 7));
    EXPECT_EQ(SkipBytes(0, ReadVector, &source), 0);
    EXPECT_EQ(SkipBytes(-5, ReadVector, &source), 0);
    EXPECT_EQ(SkipBytes(33, ReadVector, &source), 0);
    EXPECT_EQ(source.Consumed(), 33u);
    EXPECT_EQ(SkipBytes(10, ReadVector, &source), 3);
}

// RIFF means a little-endian file and RIFX a big-endian one. The size is written in the order the
// magic implies. With no form asked for, MTDF passes and WAVE fails; asking for WAVE makes it
// pass. A lower-case magic is rejected.
TEST(CheckRiffHeader, RecognisesBothByteOrdersAndTheFormType)
{
    struct Case {
        const char* magic;
        const char* form;
        uint32_t askedForm;
        int expected;
    };
    const Case cases[] = {
        {"RIFF", "MTDF", 0, kLittleEndian},
        {"RIFX", "MTDF", 0, kBigEndian},
        {"RIFF", "WAVE", 0, -1},
        {"RIFF", "WAVE", MakeTag("WAVE"), kLittleEndian},
        {"RIFQ", "MTDF", 0, -1},
        {"riff", "MTDF", 0, -1},
    };
    for (const auto& c : cases) {
        Bytes file;
        AppendTag(file, c.magic);
        if (std::string(c.magic) == "RIFX") {
            AppendBe32(file, 16);
        } else {
            AppendLe32(file, 16);
        }
        AppendTag(file, c.form);
        VectorSource source(file);
        uint32_t size = 0;
        EXPECT_EQ(CheckRiffHeader(&size, ReadVector, &source, c.askedForm), c.expected) << c.magic << c.form;
        // The size is only checked where the header was accepted.
        if (c.expected >= 0) {
            EXPECT_EQ(size, 16u) << c.magic;
        }
    }
}

TEST(CheckRiffHeader, ShortHeaderFails)
{
    // Six bytes cannot hold the twelve bytes of magic, size and form.
    VectorSource source({'R', 'I', 'F', 'F', 0, 0});
    uint32_t size = 0;
    EXPECT_EQ(CheckRiffHeader(&size, ReadVector, &source), -1);
}

// position is the starting offset passed in and the offset expected back. limit is the offset
// where the enclosing data ends.
struct HeaderCase {
    const char* name;
    Bytes bytes;
    uint32_t limit;
    uint32_t position;
    int expected;
    uint32_t expectedSize;
    uint32_t expectedPosition;
};

TEST(ReadChunkHeader, Table)
{
    // Returns a with b appended, so each case can put a header before its body.
    auto with = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A LIST of size 12 whose first four data bytes, INFO, name its type. The case below expects
    // size 8 and position 12 once the type is read.
    Bytes list = Header("LIST", 12);
    AppendTag(list, "INFO");
    Bytes badTag1 = Header("ab/c", 4);
    Bytes badTag2 = Header("abc\x80", 4);
    // Headers consume 8 bytes, or 12 for a LIST. An odd position first consumes a filler byte:
    // from 1 a header ends at 1 + 1 + 8 = 10, and from 9 the filler reaches the limit of 10. A
    // size up to 2097152 is accepted. Bad tag bytes, oversized chunks and too-small lists end the
    // walk but still report size and position. Reads that are cut short report how far they got: 3
    // bytes, or 8 plus 2 type bytes.
    const HeaderCase cases[] = {
        {"plain chunk", with(Header("mtdp", 8), Bytes(8)), 100, 0, 0, 8, 8},
        {"ends exactly at the limit", {}, 40, 40, kChunkEnd, 0, 40},
        {"eight bytes left is the end", Bytes(8), 8, 0, kChunkEnd, 0, 0},
        {"filler byte then the end", {0}, 10, 9, kChunkEnd, 0, 10},
        {"filler byte then a chunk", with({0}, Header("pgin", 24)), 100, 1, 0, 24, 10},
        {"tag byte 0x2F", with(badTag1, Bytes(4)), 100, 0, kChunkEnd, 4, 8},
        {"tag byte 0x80", with(badTag2, Bytes(4)), 100, 0, kChunkEnd, 4, 8},
        {"size 2 MiB accepted", Header("mtdP", 2097152), 3000000, 0, 0, 2097152, 8},
        {"size above 2 MiB", Header("mtdP", 2097153), 3000000, 0, kChunkEnd, 2097153, 8},
        {"size past the limit", Header("mtdP", 100), 50, 0, kChunkEnd, 100, 8},
        {"list type becomes the tag", with(list, Bytes(8)), 100, 0, 0, 8, 12},
        {"list too small for its type", with(Header("LIST", 3), Bytes(8)), 100, 0, kChunkEnd, 3, 8},
        {"list with no room for its type", Header("LIST", 4), 12, 0, kChunkEnd, 4, 8},
        {"short header", {'m', 't', 'd'}, 100, 0, kChunkShortRead, 0, 3},
        {"short list type", with(Header("LIST", 12), {'I', 'N'}), 100, 0, kChunkShortRead, 12, 10},
    };
    for (const auto& c : cases) {
        VectorSource source(c.bytes);
        uint32_t position = c.position;
        // The size and tag start at odd values. Every case expects a set size, even 0, so a case
        // the function skips would show the leftover 12345.
        uint32_t size = 12345;
        uint32_t tag = 1;
        bool isList = false;
        EXPECT_EQ(ReadChunkHeader(kLittleEndian, ReadVector, &source, c.limit, &position, &size, &tag, &isList),
                  c.expected)
            << c.name;
        EXPECT_EQ(size, c.expectedSize) << c.name;
        EXPECT_EQ(position, c.expectedPosition) << c.name;
    }
}

// With big-endian, the size 0x10 is read as 16. The LIST type replaces the tag, and its four bytes
// come off the size.
TEST(ReadChunkHeader, ListTypeAndBigEndianSize)
{
    Bytes list = Header("LIST", 0x10, true);
    AppendTag(list, "INFO");
    VectorSource source(list);
    uint32_t position = 0, size = 0, tag = 0;
    bool isList = false;
    ASSERT_EQ(ReadChunkHeader(kBigEndian, ReadVector, &source, 100, &position, &size, &tag, &isList), 0);
    EXPECT_TRUE(isList);
    EXPECT_EQ(tag, MakeTag("INFO"));
    EXPECT_EQ(size, 12u); // 16 less the list type
}

TEST(FindChunk, SkipsUnknownTagsAndReturnsTheIndex)
{
    // The junk data is 3 bytes, padded to 4, so the walk passes 8 + 4 = 12 bytes. The pgin header
    // then ends at 20, where its data begins.
    Bytes data = Header("junk", 3);
    data.insert(data.end(), {1, 2, 3, 0}); // odd data with its filler
    Bytes second = Header("pgin", 2);
    data.insert(data.end(), second.begin(), second.end());
    data.insert(data.end(), {9, 9});
    // A zero ends the tag table. The result is the index of the match, 1 for pgin, whichever of
    // these start values is given.
    const uint32_t tags[] = {MakeTag("mtdp"), MakeTag("pgin"), 0};
    for (int start : {0, 1, 5}) {
        VectorSource source(data);
        uint32_t position = 0, size = 0;
        EXPECT_EQ(FindChunk(&position, &size, static_cast<uint32_t>(data.size()), tags, start, kLittleEndian,
                            ReadVector, &source),
                  1)
            << start;
        EXPECT_EQ(size, 2u);
        EXPECT_EQ(position, 20u);
    }
}

TEST(FindChunk, WithoutATableReturnsTheTag)
{
    Bytes data = Header("INAM", 2);
    data.insert(data.end(), {'h', 'i'});
    VectorSource source(data);
    uint32_t position = 0, size = 0;
    // Without a tag table, the first chunk's tag is returned itself.
    EXPECT_EQ(FindChunk(&position, &size, 100, nullptr, 0, kLittleEndian, ReadVector, &source), MakeTag("INAM"));
}

TEST(FindChunk, UnknownChunkCutShortIsAShortRead)
{
    // The junk chunk claims 20 data bytes, but only 5 follow, so skipping it runs out of input.
    Bytes data = Header("junk", 20);
    data.resize(data.size() + 5);
    const uint32_t tags[] = {MakeTag("mtdp"), 0};
    VectorSource source(data);
    uint32_t position = 0, size = 0;
    EXPECT_EQ(FindChunk(&position, &size, 100, tags, 0, kLittleEndian, ReadVector, &source), kChunkShortRead);
}

// Per the big-endian test: two 4-byte fields from offset 0, then eight 2-byte fields from offset
// 8. A zero entry ends the list.
constexpr FixedField kInfoFields[] = {{0, 2, 4}, {8, 8, 2}, {0, 0, 0}};

TEST(ReadFixedRecord, ShortChunkLeavesTheRestZero)
{
    VectorSource source({1, 0, 0, 0, 2, 0});
    uint8_t record[24];
    std::memset(record, 0xEE, sizeof record);
    // A 6-byte chunk fills only the first 6 bytes of the 24-byte record. The 0xEE fill shows the
    // rest is set to zero, not left alone.
    EXPECT_EQ(ReadFixedRecord(record, 24, 6, kInfoFields, false, ReadVector, &source), 6);
    uint32_t first;
    std::memcpy(&first, record, 4);
    EXPECT_EQ(first, 1u);
    for (int i = 6; i < 24; ++i)
        EXPECT_EQ(record[i], 0) << i;
}

TEST(ReadFixedRecord, LongChunkIsSkippedToItsEnd)
{
    Bytes data(30, 0);
    data.push_back(0x55);
    VectorSource source(data);
    uint8_t record[24];
    // A chunk longer than the record is reported whole. Its 6 extra bytes are skipped, so the next
    // read sees the byte after the chunk.
    EXPECT_EQ(ReadFixedRecord(record, 24, 30, kInfoFields, false, ReadVector, &source), 30);
    uint8_t next = 0;
    ASSERT_EQ(ReadVector(&next, 1, &source), 1);
    EXPECT_EQ(next, 0x55);
}

TEST(ReadFixedRecord, SwapsFieldsOfABigEndianFile)
{
    // Big-endian words: 00 00 3D E0 is 15840 and 00 00 2F D0 is 12240. FF FE as a 16-bit value is
    // -2.
    Bytes data = {0, 0, 0x3D, 0xE0, 0, 0, 0x2F, 0xD0, 0, 1, 0, 2, 0x02, 0xD0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0, 0};
    VectorSource source(data);
    struct {
        uint32_t height, width;
        uint16_t words[8];
    } record;
    ASSERT_EQ(ReadFixedRecord(&record, 24, 24, kInfoFields, true, ReadVector, &source), 24);
    EXPECT_EQ(record.height, 15840u);
    EXPECT_EQ(record.width, 12240u);
    EXPECT_EQ(record.words[1], 2);
    EXPECT_EQ(record.words[2], 720);
    EXPECT_EQ(static_cast<int16_t>(record.words[6]), -2);
}

TEST(ReadFixedRecord, FailedSkipIsNotReportedAsConsumed)
{
    VectorSource source(Bytes(26, 0)); // the chunk claims 30 bytes
    uint8_t record[24];
    // The record takes 24 bytes and only 2 of the 6 to skip remain, so 26 is reported, not the 30
    // the chunk claims.
    EXPECT_EQ(ReadFixedRecord(record, 24, 30, kInfoFields, false, ReadVector, &source), 26);
}

struct Typed {
    uint32_t varint;
    int16_t copied;
    uint32_t widened;
    uint8_t narrowed;
    uint16_t odd;
    uint32_t untouched;
};

// Each entry gives a field offset, a size and a source width. A width of -1 marks a varint. The
// data comments in the next test show what each entry reads.
const RecordField kTypedFields[] = {
    {offsetof(Typed, varint), 4, -1},
    {offsetof(Typed, copied), -2, 2},
    {offsetof(Typed, widened), 4, 2},
    {offsetof(Typed, narrowed), 1, 2},
    {offsetof(Typed, odd), 2, 3},
    {offsetof(Typed, untouched), 4, 4},
    {0, 0, 0},
};

TEST(ReadRecord, ReadsEachKindOfField)
{
    Bytes data = {0x81, 0x00,      // varint 128
                  0x34, 0x12,      // copied as it stands: 0x1234 little-endian
                  0x01, 0x02,      // big-endian 0x0102 widened to 4 bytes
                  0xAB, 0xCD,      // big-endian 0xABCD cut to 1 byte
                  9, 9, 9,         // a 3-byte field reads as 0
                  1, 0, 0, 0};     // 1
    VectorSource source(data);
    Typed record;
    std::memset(&record, 0xEE, sizeof record);
    EXPECT_EQ(ReadRecord(&record, sizeof record, static_cast<int32_t>(data.size()), kTypedFields, false, ReadVector,
                         &source, true),
              static_cast<int32_t>(data.size()));
    EXPECT_EQ(record.varint, 128u);
    EXPECT_EQ(record.copied, 0x1234);
    EXPECT_EQ(record.widened, 0x0102u);
    EXPECT_EQ(record.narrowed, 0xCD);
    EXPECT_EQ(record.odd, 0);
    EXPECT_EQ(record.untouched, 1u);
}

// A length of 3 covers only the varint and the copied field. Fields past it are set to zero.
TEST(ReadRecord, FieldsBeyondTheLengthAreClearedAndTheRestSkipped)
{
    Bytes data = {0x05, 0x34, 0x12, 0x77};
    VectorSource source(data);
    Typed record;
    std::memset(&record, 0xEE, sizeof record);
    EXPECT_EQ(ReadRecord(&record, sizeof record, 3, kTypedFields, false, ReadVector, &source, true), 3);
    EXPECT_EQ(record.varint, 5u);
    EXPECT_EQ(record.copied, 0x1234);
    EXPECT_EQ(record.widened, 0u);
    EXPECT_EQ(record.narrowed, 0);
    EXPECT_EQ(record.untouched, 0u);

    // The fields take 14 of the 17 bytes. The three after them are skipped, so exactly the chunk's
    // length is consumed.
    VectorSource longer({0x05, 0x34, 0x12, 0x01, 0x02, 0xAB, 0xCD, 1, 2, 3, 4, 0, 0, 0, 0, 0x42, 0x43});
    EXPECT_EQ(ReadRecord(&record, sizeof record, 17, kTypedFields, false, ReadVector, &longer, true), 17);
    EXPECT_EQ(longer.Consumed(), 17u);
}

TEST(ReadRecord, SwapsCopiedFields)
{
    const RecordField fields[] = {{0, 4, 4}, {4, 2, 2}, {0, 0, 0}};
    VectorSource source({0, 0, 1, 0, 0x12, 0x34});
    struct {
        uint32_t a;
        uint16_t b;
    } record{};
    // With swapping on, 00 00 01 00 becomes 256 and 12 34 becomes 0x1234.
    EXPECT_EQ(ReadRecord(&record, sizeof record, 6, fields, true, ReadVector, &source, false), 6);
    EXPECT_EQ(record.a, 256u);
    EXPECT_EQ(record.b, 0x1234);
}

// Seven bits per byte, high group first, with the top bit marking that more follow: 0x81 0x00 is
// (1 << 7) | 0 = 128. Each byte read costs one unit of budget. The flag is set when the budget or
// the source ends before a final byte. Five bytes carry all 32 bits.
TEST(ReadVarint, ExamplesAndCutOffNumbers)
{
    struct Case {
        Bytes bytes;
        int32_t budget;
        uint32_t value;
        int32_t budgetAfter;
        bool more;
    };
    const Case cases[] = {
        {{0x81, 0x00}, 5, 128, 3, false},
        {{0x7F}, 5, 127, 4, false},
        {{0x81, 0x00}, 1, 1, 0, true},
        {{0x81}, 5, 1, 4, true},
        {{}, 5, 0, 5, true},
        {{0x05}, 0, 0, 0, true},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 5, 0xFFFFFFFFu, 0, false},
    };
    for (const auto& c : cases) {
        VectorSource source(c.bytes);
        int32_t budget = c.budget;
        bool more = false;
        EXPECT_EQ(ReadVarint(&budget, ReadVector, &source, &more), c.value);
        EXPECT_EQ(budget, c.budgetAfter);
        EXPECT_EQ(more, c.more);
    }
}

TEST(ReadZigZag, AlternatesSigns)
{
    // Even codes give n / 2 and odd codes give -(n + 1) / 2, so 0x7F (127) gives -64.
    const std::pair<uint8_t, int32_t> cases[] = {{0, 0}, {1, -1}, {2, 1}, {3, -2}, {4, 2}, {0x7F, -64}};
    for (auto [byte, value] : cases) {
        VectorSource source({byte});
        int32_t budget = 5;
        bool more = false;
        EXPECT_EQ(ReadZigZag(&budget, ReadVector, &source, &more), value) << int(byte);
    }
}

// The count byte uses one unit of the budget of 3, leaving room for two characters, so "ab" is
// read although the count says 10.
TEST(ReadCountedString, CutsToTheBudget)
{
    VectorSource source({10, 'a', 'b', 'c', 'd'});
    int32_t budget = 3;
    std::unique_ptr<char[]> text(ReadCountedString(&budget, ReadVector, &source));
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "ab");
    EXPECT_EQ(budget, 0);
}

TEST(ReadCountedString, NothingToReadGivesNone)
{
    // An empty source gives no string and leaves the budget as it was. A zero budget gives no
    // string even when there is data.
    VectorSource empty(Bytes{});
    int32_t budget = 4;
    EXPECT_EQ(ReadCountedString(&budget, ReadVector, &empty), nullptr);
    EXPECT_EQ(budget, 4);
    VectorSource some({2, 'x', 'y'});
    budget = 0;
    EXPECT_EQ(ReadCountedString(&budget, ReadVector, &some), nullptr);
}

TEST(ReadCountedString, SourceEndingEarlyKeepsWhatArrived)
{
    VectorSource source({5, 'x', 'y'});
    int32_t budget = 10;
    // Two of the five counted characters arrive. The budget falls by the count byte and those two:
    // 10 - 3 = 7.
    std::unique_ptr<char[]> text(ReadCountedString(&budget, ReadVector, &source));
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "xy");
    EXPECT_EQ(budget, 7);
}

} // namespace
