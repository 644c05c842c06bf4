// Reading a score's description alone (page table, page size, fonts, piece
// information), passing over its pages: the same description as the whole
// read, only a few bytes read, and damage never taken for a sound file.
#include "score/document/mtdfile.h"

#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using score::BoundedSource;
using score::FontAvailability;
using score::MemorySource;
using score::MtdFile;
using score::ReadCallback;
using score::ReadFromBoundedSource;
using score::ReadFromMemorySource;
using score::ReadFromSeekableSource;
using score::SeekableSource;
using score::SkipBytes;
using score::kMtdDamaged;
using score::kMtdNewerFormat;
using score::kMtdNoMemory;
using score::kMtdNotScoreFile;
using score::kMtdOk;
using score::kMtdShortRead;
using score::kPageTableRefused;

namespace {

using Bytes = std::vector<uint8_t>;
using mtdwriter::ByteOrder;
using mtdwriter::ScoreSpec;

// Every font counts as usable and none is ever added, so font lookup never changes what is
// described.
class AllFontsUsable : public FontAvailability {
public:
    bool IsUsable(const char*) override { return true; }
    bool AddInstalled(const char*) override { return false; }
};

// Memory behind a seekable source that counts the bytes read and passed over.
struct CountingFile {
    explicit CountingFile(Bytes data) : bytes(std::move(data)) {}
    Bytes bytes;
    size_t position = 0;
    size_t read = 0;
    size_t skipped = 0;
};

int32_t ReadCounting(void* buffer, int32_t count, void* context)
{
    auto& file = *static_cast<CountingFile*>(context);
    // Negative counts read nothing, and a read near the end is cut to what is left, as a short
    // file would be.
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), file.bytes.size() - file.position);
    std::copy_n(file.bytes.data() + file.position, n, static_cast<uint8_t*>(buffer));
    file.position += n;
    file.read += n;
    return static_cast<int32_t>(n);
}

int32_t SkipCounting(int32_t count, void* context)
{
    auto& file = *static_cast<CountingFile*>(context);
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), file.bytes.size() - file.position);
    file.position += n;
    file.skipped += n;
    // Returns the shortfall, not the count passed over. For example, with 14 bytes left, a request
    // to skip 20 moves to the end and returns 6.
    return count - static_cast<int32_t>(n);
}

// `firstPage` is filled by ReadDescription through its third argument.
struct Description {
    int result = -99;
    bool firstPage = false;
};

Description Describe(MtdFile& score, CountingFile& file)
{
    // Static so the address handed to the score stays valid after this function returns.
    static AllFontsUsable fonts;
    score.SetFontAvailability(&fonts);
    // Giving the source a skip callback lets the description pass over pages without reading them;
    // the counts show which was used.
    SeekableSource source{ReadCounting, SkipCounting, &file};
    Description d;
    d.result = score.ReadDescription(ReadFromSeekableSource, &source, &d.firstPage);
    return d;
}

int ReadWhole(MtdFile& score, const Bytes& bytes)
{
    static AllFontsUsable fonts;
    score.SetFontAvailability(&fonts);
    // The whole read gets a plain memory source with no skip, so every byte is read.
    MemorySource source{bytes.data(), bytes.size()};
    return score.Read(ReadFromMemorySource, &source);
}

// Everything but the pages, as text for one comparison.
std::string Summary(const MtdFile& score)
{
    // All the fields join into one string, so a single comparison shows every difference at once.
    std::string text = std::to_string(score.ByteOrder()) + " " + std::to_string(score.PageSlotCount()) + " " +
                       std::to_string(score.PageTable().flags) + " " + std::to_string(score.GetPageWidth()) + "x" +
                       std::to_string(score.GetPageHeight()) + " " + std::to_string(score.GetFirstPageNumber()) +
                       " fonts " + std::to_string(score.FontCount());
    for (int i = 0; i < score.FontCount(); ++i)
        text += std::string(" ") + score.GetFont(i).lfFaceName;
    for (const auto& [tag, value] : score.InfoEntries())
        text += " " + std::to_string(tag) + "=" + value;
    return text;
}

ScoreSpec Example(int pages = 2)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(pages, true);
    // An extra piece-information entry makes sure that list is never empty in these tests.
    spec.info.push_back({"Ippn", "AB1234567"});
    return spec;
}

TEST(MtdFileDescription, TheSameDescriptionAsTheWholeRead)
{
    struct Case {
        const char* name;
        void (*shape)(ScoreSpec&);
    };
    const Case cases[] = {
        {"compressed pages", [](ScoreSpec&) {}},
        {"big-endian", [](ScoreSpec& s) { s.order = ByteOrder::kRifx; }},
        {"plain pages", [](ScoreSpec& s) { for (auto& page : s.pages) page.compressed = false; }},
        {"score data after the pages",
         [](ScoreSpec& s) {
             s.scoreData = Bytes(500, 9);
             s.scoreDataCompressed = true;
         }},
        {"an unknown chunk before the pages",
         [](ScoreSpec& s) { s.extraChunks = {{4, mtdwriter::Chunk::Make("zzzz", Bytes(333, 1))}}; }},
        {"piece information as a plain chunk", [](ScoreSpec& s) { s.infoAsList = false; }},
        {"no pages, score data after them",
         [](ScoreSpec& s) {
             s.pages.clear();
             s.scoreData = Bytes(20, 1);
         }},
        {"an empty plain first page", [](ScoreSpec& s) { s.pages[0] = {Bytes(), false}; }},
    };
    for (const auto& c : cases) {
        ScoreSpec spec = Example(3);
        c.shape(spec);
        const Bytes bytes = mtdwriter::WriteScoreFile(spec);
        MtdFile whole;
        ASSERT_EQ(ReadWhole(whole, bytes), kMtdOk) << c.name;
        MtdFile described;
        CountingFile file(bytes);
        const Description d = Describe(described, file);
        EXPECT_EQ(d.result, kMtdOk) << c.name;
        // The description's flag for a first page must match whether the whole read produced page
        // 0.
        EXPECT_EQ(d.firstPage, whole.GetPage(0) != nullptr) << c.name;
        EXPECT_EQ(Summary(described), Summary(whole)) << c.name;
        // Describing stores no page data.
        EXPECT_EQ(described.PageCount(), 0) << c.name << ": no page is stored";
        // Even with the pages skipped, the walk must reach the container's end, as the whole read
        // does.
        EXPECT_EQ(file.position, bytes.size()) << c.name << ": the walk reaches the container's end";
    }
}

TEST(MtdFileDescription, ThePagesArePassedOverUnread)
{
    ScoreSpec spec = Example(1);
    // Pages and score data far larger than the description make any page bytes that are read show
    // up in `file.read`.
    spec.pages = {{Bytes(700000, 0x5A), false}, {Bytes(700000, 0xA5), false}};
    spec.scoreData = Bytes(300000, 7);
    const Bytes bytes = mtdwriter::WriteScoreFile(spec);
    MtdFile score;
    CountingFile file(bytes);
    const Description d = Describe(score, file);
    EXPECT_EQ(d.result, kMtdOk);
    EXPECT_TRUE(d.firstPage);
    EXPECT_LT(file.read, 1000u) << "the description and the chunk headers only";
    // Read plus skipped equals the file's size, so no byte is passed twice or missed.
    EXPECT_EQ(file.read + file.skipped, bytes.size());
}

TEST(MtdFileDescription, DamageOutsideThePagesIsRefusedAsTheWholeReadRefusesIt)
{
    struct Case {
        const char* name;
        void (*damage)(ScoreSpec&);
        int expected;
    };
    const Case cases[] = {
        {"another form type", [](ScoreSpec& s) { s.damage.formType = "WAVE"; }, kMtdNotScoreFile},
        {"no pages chunk", [](ScoreSpec& s) { s.damage.omitChunks = {"mtdP"}; }, kMtdNotScoreFile},
        {"no page table", [](ScoreSpec& s) { s.damage.omitChunks = {"mtdp"}; }, kMtdNotScoreFile},
        {"no font records", [](ScoreSpec& s) { s.damage.omitChunks = {"mfnt"}; }, kMtdNotScoreFile},
        {"chunk past the container", [](ScoreSpec& s) { s.damage.chunkSizes = {{"INFO", 100000}}; },
         kMtdNotScoreFile},
        {"page past its chunk", [](ScoreSpec& s) { s.damage.chunkSizes = {{"mtdP", 20}}; }, kMtdNotScoreFile},
        {"truncated file", [](ScoreSpec& s) { s.damage.truncateTo = 300; }, kMtdShortRead},
        {"container longer than the file", [](ScoreSpec& s) { s.damage.containerSize = 0xFFFFFFF0u; },
         kMtdShortRead},
        {"refused file", [](ScoreSpec& s) { s.flags = kPageTableRefused; }, kMtdShortRead},
        {"stray bytes in the piece information", [](ScoreSpec& s) { s.damage.infoTrailer = {1, 2}; },
         kMtdShortRead},
        {"font record size 7", [](ScoreSpec& s) { s.damage.fontRecordSize = 7; }, kMtdNoMemory},
        {"newer major version", [](ScoreSpec& s) { s.majorVersion = '1'; }, kMtdNewerFormat},
        {"no page slots", [](ScoreSpec& s) { s.pageSlots = 0; }, kMtdDamaged},
    };
    for (const auto& c : cases) {
        // Each damage is tried in both byte orders, and the description must return the same code
        // as the whole read.
        for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
            ScoreSpec spec = Example();
            spec.order = order;
            c.damage(spec);
            const Bytes bytes = mtdwriter::WriteScoreFile(spec);
            MtdFile whole;
            EXPECT_EQ(ReadWhole(whole, bytes), c.expected) << c.name;
            MtdFile described;
            CountingFile file(bytes);
            EXPECT_EQ(Describe(described, file).result, c.expected) << c.name;
        }
    }
}

TEST(MtdFileDescription, EveryPrefixOfAFileIsRefused)
{
    ScoreSpec spec = Example(2);
    spec.scoreData = Bytes(40, 3);
    const Bytes bytes = mtdwriter::WriteScoreFile(spec);
    // Every strict prefix, including the empty file, must be refused, never described as complete.
    for (size_t length = 0; length < bytes.size(); ++length) {
        MtdFile score;
        CountingFile file(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_NE(Describe(score, file).result, kMtdOk) << length;
    }
}

TEST(MtdFileDescription, WhatTheWholeReadTakesIsDescribedAlike)
{
    // Flipped bytes anywhere: the description may take a file whose pages
    // the whole read refuses, but never refuses one the whole read takes,
    // nor describes it otherwise.
    ScoreSpec spec = Example(2);
    spec.pages[1].compressed = false;
    const Bytes bytes = mtdwriter::WriteScoreFile(spec);
    uint32_t state = 777;
    int taken = 0;
    for (int round = 0; round < 600; ++round) {
        Bytes damaged = bytes;
        for (int flips = 0; flips < 3; ++flips) {
            // A fixed linear congruential step, seeded with 777, makes the damage the same on
            // every run.
            state = state * 1664525u + 1013904223u;
            // Or-ing with 1 keeps the mask non-zero, so each flip really changes a byte.
            damaged[state % damaged.size()] ^= static_cast<uint8_t>(state >> 24 | 1);
        }
        MtdFile whole;
        // Files the whole read refuses are skipped, since the description may still take them.
        if (ReadWhole(whole, damaged) != kMtdOk)
            continue;
        ++taken;
        MtdFile described;
        CountingFile file(damaged);
        const Description d = Describe(described, file);
        EXPECT_EQ(d.result, kMtdOk) << round;
        EXPECT_EQ(d.firstPage, whole.GetPage(0) != nullptr) << round;
        EXPECT_EQ(Summary(described), Summary(whole)) << round;
    }
    // Guards against damage that the whole read always refuses, which would leave nothing
    // compared.
    EXPECT_GT(taken, 0) << "some damage leaves a file the whole read takes";
}

TEST(SkipBytes, PassesOverEveryKindOfSourceAlike)
{
    // Memory, a bounded window over it, and a seekable source: the same
    // bytes skipped and the same shortfall reported as reading them would.
    const Bytes data(40, 7);
    for (int kind = 0; kind < 3; ++kind) {
        MemorySource memory{data.data(), data.size()};
        // The bounded window ends at byte 30 of the 40 in memory.
        BoundedSource bounded{ReadFromMemorySource, &memory, 30};
        CountingFile file(data);
        SeekableSource seekable{ReadCounting, SkipCounting, &file};
        ReadCallback read = kind == 0 ? ReadFromMemorySource : kind == 1 ? ReadFromBoundedSource : ReadFromSeekableSource;
        void* context = kind == 0 ? static_cast<void*>(&memory)
                        : kind == 1 ? static_cast<void*>(&bounded)
                                    : static_cast<void*>(&seekable);
        const int32_t limit = kind == 1 ? 30 : 40;
        EXPECT_EQ(SkipBytes(0, read, context), 0) << kind;
        // A zero or negative skip passes over nothing and reports no shortfall.
        EXPECT_EQ(SkipBytes(-5, read, context), 0) << kind;
        EXPECT_EQ(SkipBytes(25, read, context), 0) << kind;
        uint8_t byte = 0;
        EXPECT_EQ(read(&byte, 1, context), 1) << kind;
        // Position is 26 after the skip and the one-byte read, so limit - 26 bytes remain. With 40
        // the shortfall is 6; with 30 it is 16.
        EXPECT_EQ(SkipBytes(20, read, context), 20 - (limit - 26)) << kind;
        EXPECT_EQ(read(&byte, 1, context), 0) << kind << ": nothing is left";
    }
    // Without a skip of its own a seekable source is read through.
    CountingFile file(data);
    // With no skip callback, SkipBytes reads through the data instead. Forty bytes are read and
    // the 5 missing ones are reported.
    SeekableSource readOnly{ReadCounting, nullptr, &file};
    EXPECT_EQ(SkipBytes(45, ReadFromSeekableSource, &readOnly), 5);
    EXPECT_EQ(file.read, 40u);
}

} // namespace
