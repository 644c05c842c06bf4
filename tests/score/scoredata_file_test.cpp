// Score data inside whole score files: plain and compressed, little- and
// big-endian containers, damage codes and the chunk accounting around it.
#include "score/document/mtdfile.h"
#include "scoredata_support_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

using score::ElementRecord;
using score::MeasureRecord;
using score::MemorySource;
using score::MtdFile;
using score::PageRecord;
using score::PartEntry;
using score::ReadFromMemorySource;
using score::ScoreModel;

namespace {

using namespace mtdwriter;
using scoredata_test::ModelPtr;
using scoredata_test::SmallScore;

// Outcome of reading a whole score file: the code Read returned, the score model it built (freed
// by ModelPtr's deleter), and the page count the file reports afterwards.
struct FileRead {
    int result = 0;
    ModelPtr model;
    int pages = 0;
};

// The model address is passed so the score-data chunk is parsed into a model. The raw pointer goes
// into ModelPtr straight after Read, so the model is freed even when a later assertion fails. The
// page count is taken whatever the result, which lets the tests check that pages are still read
// after damaged score data.
FileRead ReadFile(const std::vector<uint8_t>& bytes)
{
    MtdFile file;
    MemorySource source{bytes.data(), bytes.size()};
    ScoreModel* model = nullptr;
    FileRead read;
    read.result = file.Read(ReadFromMemorySource, &source, &model);
    read.model.reset(model);
    read.pages = file.PageCount();
    return read;
}

// Takes the example score used by these tests (which they expect to read back with two pages) and
// puts the given score data into it as its score-data chunk. The chunk is written in the
// container's own byte order and is optionally marked compressed.
ScoreSpec FileWith(const ScoreDataSpec& data, ByteOrder order, bool compressed)
{
    ScoreSpec spec = MakeExampleScore(2, true);
    spec.order = order;
    spec.scoreData = WriteScoreData(data, order);
    spec.scoreDataCompressed = compressed;
    return spec;
}

// SmallScore plus one entry in each optional table: a "Verse" section running from path
// {0,0,0,0,0} to {0,0,0,1,0}, a lyric line, a dynamics list, a ramp list, and a timing source
// whose identity 77 and text "CD" are checked after reading.
ScoreDataSpec RichScore()
{
    ScoreDataSpec spec = SmallScore();
    spec.sections = {{"Verse", 0, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}}};
    spec.lyricLines = {{"Verse 1", "la la"}};
    spec.dynamics = {scoredata_test::DynamicsList(1, {{0, 80}})};
    spec.ramps = {scoredata_test::RampList(0, {{0, 1, 48, 100}})};
    spec.timingSources = {{1, 3, 0, 0, 2, 77, 10, 0, 0, "CD", std::nullopt}};
    return spec;
}

// The same model must come back from all four pairings of RIFF or RIFX order with a plain or
// compressed chunk. The checked values reach into the page tree, the tables and the measure table,
// so a byte-order slip in any of them shows up.
TEST(ScoreDataFile, PlainAndCompressedInBothByteOrdersReadAlike)
{
    for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
        for (bool compressed : {false, true}) {
            FileRead read = ReadFile(WriteScoreFile(FileWith(RichScore(), order, compressed)));
            ASSERT_EQ(read.result, 0) << compressed;
            ASSERT_TRUE(read.model) << compressed;
            EXPECT_EQ(read.pages, 2);
            const ScoreModel& model = *read.model;
            EXPECT_EQ(model.minorVersion, 1);
            EXPECT_EQ(model.notes.size(), 4u);
            EXPECT_EQ(model.pages[0].systems[0].staves[1].measures[1].elements[0].notes[0].rect.top, 3980);
            EXPECT_EQ(model.sections[0].name, "Verse");
            EXPECT_EQ(model.lyricLines[0].text, "la la");
            EXPECT_EQ(model.timingSources[0].recordingIdentity, 77u);
            EXPECT_EQ(model.timingSources[0].firstText, "CD");
            EXPECT_EQ(model.measureTable.columns[0][1], 50u);
        }
    }
}

// Version {3, 0} makes the score data fail with -4 when a model is requested. Passing nullptr
// instead of a model address gives 0, so the chunk is passed over rather than parsed.
TEST(ScoreDataFile, WithoutAModelTheScoreDataIsSkipped)
{
    ScoreDataSpec damaged = SmallScore();
    damaged.version = std::array<uint8_t, 2>{3, 0};
    std::vector<uint8_t> bytes = WriteScoreFile(FileWith(damaged, ByteOrder::kRiff, false));
    MtdFile file;
    MemorySource source{bytes.data(), bytes.size()};
    EXPECT_EQ(file.Read(ReadFromMemorySource, &source, nullptr), 0);
    EXPECT_EQ(ReadFile(bytes).result, -4);
}

TEST(ScoreDataFile, DamageCodesReachTheFileRead)
{
    // Pairs a description with a function that damages a fresh SmallScore, and with the code the
    // whole-file read must return.
    struct Case {
        const char* what;
        void (*damage)(ScoreDataSpec&);
        int result;
    } cases[] = {
        {"missing records", [](ScoreDataSpec& s) { s.layout->pages[0].hotspots[0].definition = 3; }, 5},
        {"leftover bytes", [](ScoreDataSpec& s) { s.parts[0].runTrailer = {1}; }, 8},
        {"short sub-chunk", [](ScoreDataSpec& s) { s.truncate = {{"mmsd", 5}}; }, -2},
        {"newer format", [](ScoreDataSpec& s) { s.version = std::array<uint8_t, 2>{1, 0}; }, -4},
    };
    // Each damage is tried plain and compressed. Positive codes (5, 8) still come with a model,
    // while negative ones (-2, -4) come with none.
    for (const Case& c : cases) {
        for (bool compressed : {false, true}) {
            ScoreDataSpec data = SmallScore();
            c.damage(data);
            FileRead read = ReadFile(WriteScoreFile(FileWith(data, ByteOrder::kRiff, compressed)));
            EXPECT_EQ(read.result, c.result) << c.what << " compressed " << compressed;
            EXPECT_EQ(read.model != nullptr, c.result >= 0) << c.what;
            // The pages after the score data are still read.
            EXPECT_EQ(read.pages, 2) << c.what;
        }
    }
}

// With two damaged sub-chunks, the result is that of the first one read. A later good sub-chunk
// does not clear it.
TEST(ScoreDataFile, TheFirstDamageIsKeptThroughLaterGoodSubChunks)
{
    ScoreDataSpec data = SmallScore();
    data.parts[0].runTrailer = {1}; // 8 in "mmsd"; "mmtd" and the reference checks that follow are fine
    data.layout->pages[0].hotspots[0].definition = 3; // 5 in "mmbd", before "mmsd"
    auto read = scoredata_test::ReadSpec(data);
    EXPECT_EQ(read.result, 5);
}

TEST(ScoreDataFile, TrailingBytesAfterTheLastSubChunk)
{
    // Up to eight stray bytes can hold no sub-chunk: the data ends short.
    ScoreDataSpec data = SmallScore();
    data.trailer = {0, 0, 0, 0};
    auto read = scoredata_test::ReadSpec(data);
    EXPECT_EQ(read.result, -2);
    // Even when the read ends with -2, the whole chunk, trailer included, is consumed. This keeps
    // the source positioned exactly at the chunk's end.
    EXPECT_EQ(read.consumed, mtdwriter::WriteScoreData(data, ByteOrder::kRiff).size());

    // A damaged model keeps its damage and the rest of the chunk is consumed.
    data.parts[0].runTrailer = {1};
    auto damaged = scoredata_test::ReadSpec(data);
    EXPECT_EQ(damaged.result, 8);
    EXPECT_EQ(damaged.consumed, mtdwriter::WriteScoreData(data, ByteOrder::kRiff).size());
}

// Sub-chunks the reader does not use are stepped over by their sizes. The result stays 0 and all
// four of SmallScore's notes are still there.
TEST(ScoreDataFile, UnknownAndSkippedSubChunksArePassedOver)
{
    ScoreDataSpec data = SmallScore();
    data.extraSubChunks = {Chunk::Make("mmmd", {1, 2, 3}), Chunk::Make("zzzz", {4, 5}), Chunk::Make("mmtv", {6})};
    auto read = scoredata_test::ReadSpec(data);
    EXPECT_EQ(read.result, 0);
    ASSERT_TRUE(read.model);
    EXPECT_EQ(read.model->notes.size(), 4u);
}

// An empty spec with version {0,0} gives a chunk that starts with "mmpv". bytes[4] is the low byte
// of its little-endian size field, which follows the four-byte id. The oversized claim ends the
// read with -2 and no model, yet the whole chunk is still consumed.
TEST(ScoreDataFile, SubChunkSizeBeyondTheChunkEndsTheRead)
{
    ScoreDataSpec data;
    data.version = std::array<uint8_t, 2>{0, 0};
    std::vector<uint8_t> bytes = WriteScoreData(data, ByteOrder::kRiff);
    bytes[4] = 0x40; // "mmpv" claims 64 bytes
    auto read = scoredata_test::ReadBytes(bytes);
    EXPECT_EQ(read.result, -2);
    EXPECT_FALSE(read.model);
    EXPECT_EQ(read.consumed, bytes.size());
}

// Flipped bytes anywhere in a rich score's data: every read ends with a
// known result, consumes exactly its chunk and leaves a walkable tree.
TEST(ScoreDataFile, RandomDamageNeverBreaksTheReader)
{
    const std::vector<uint8_t> clean = WriteScoreData(RichScore(), ByteOrder::kRiff);
    // A fixed seed makes every run damage the same bytes, so a failing round can be reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = clean;
        // Each round overwrites one to four random bytes with random values. Every fifth round
        // also cuts the data to a random length below its size, which can be zero.
        int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        if (round % 5 == 0)
            bytes.resize(random() % bytes.size());
        auto read = scoredata_test::ReadBytes(bytes);
        // Only the codes seen in the tests above may come back. Because ReadBytes treats the
        // whole, possibly shortened, vector as the chunk, consumed must equal its size.
        ASSERT_TRUE(read.result == 0 || read.result == 5 || read.result == 8 || read.result == -2 ||
                    read.result == -4)
            << read.result;
        ASSERT_EQ(read.consumed, bytes.size());
        ASSERT_EQ(read.model != nullptr, read.result >= 0);
        if (!read.model)
            continue;
        const ScoreModel& model = *read.model;
        size_t notes = 0;
        // The tree is walked by its count fields, not by vector sizes, so counts that overrun
        // their vectors would show up here. Each note must point back at its own element and name
        // a note value in range; index 0 is allowed even when the table is empty, hence the max
        // with 1. The notes reached must match model.notes.
        for (const PageRecord& page : model.pages)
            for (int s = 0; s < page.systemCount; ++s)
                for (int t = 0; t < page.systems[s].staffCount; ++t)
                    for (int m = 0; m < page.systems[s].staves[t].measureCount; ++m)
                        for (int e = 0; e < page.systems[s].staves[t].measures[m].elementCount; ++e) {
                            const ElementRecord& element = page.systems[s].staves[t].measures[m].elements[e];
                            for (int n = 0; n < element.noteCount; ++n) {
                                ASSERT_EQ(element.notes[n].parent, &element);
                                ASSERT_LT(static_cast<size_t>(element.notes[n].noteValueIndex),
                                          std::max<size_t>(model.noteValues.size(), 1));
                                ++notes;
                            }
                        }
        ASSERT_EQ(notes, model.notes.size());
        // Chord numbers may be negative, so only their magnitude is bounded by the chord count. A
        // part's preview part is likewise bounded by the part count.
        for (const MeasureRecord& measure : model.measureTable.measures)
            ASSERT_LE(static_cast<size_t>(std::abs(measure.chordNumber)), model.chords.size());
        for (const PartEntry& part : model.parts)
            ASSERT_LE(part.previewPart, model.parts.size());
    }
}

} // namespace
