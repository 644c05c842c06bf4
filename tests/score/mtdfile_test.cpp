// Reading whole score files made by our writer, sound and damaged.
#include "score/document/mtdfile.h"

#include "score/file/lzdecoder.h"
#include "score/scoredata_support_test.h"
#include "tools/writer/container_writer.h"
#include "tools/writer/lz_compressor.h"
#include "tools/writer/sample_pages.h"
#include "tools/writer/scoredata_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using score::FontAvailability;
using score::FreeScoreModel;
using score::MemorySource;
using score::MtdFile;
using score::MtdReadMessage;
using score::ReadFromMemorySource;
using score::ReadScoreData;
using score::ScoreModel;
using score::kBigEndian;
using score::kFamilySwiss;
using score::kInfoTitle;
using score::kLittleEndian;
using score::kMaxDecompressedSize;
using score::kMtdDamaged;
using score::kMtdDamagedScoreData;
using score::kMtdDecompression;
using score::kMtdNewerFormat;
using score::kMtdNoMemory;
using score::kMtdNotScoreFile;
using score::kMtdOk;
using score::kMtdShortRead;
using score::kPageTableRefused;
using score::kSymbolCharset;

namespace {

using Bytes = std::vector<uint8_t>;
using mtdwriter::ByteOrder;
using mtdwriter::Chunk;
using mtdwriter::PageSpec;
using mtdwriter::ScoreSpec;

// Builds score files in memory with the test writer, sometimes damaged on purpose, and reads them
// back through MtdFile. Each read goes through a callback that draws on a Source, and every test
// checks the result code together with whatever the reader kept. A sound read keeps pages, page
// geometry, piece information and fonts. A failed read keeps the pages taken before the failure.
// Every read is given a font availability that accepts any face, so which fonts this computer has
// never changes a result.
struct Source {
    // The member order matters: bytes is built first, so memory can point into it. A Source must
    // stay where it is while a read uses it.
    explicit Source(Bytes data) : bytes(std::move(data)), memory{bytes.data(), bytes.size()} {}
    Bytes bytes;
    MemorySource memory;
};

// Adapts ReadFromMemorySource to the reader's callback form. The context must be a Source, whose
// memory cursor moves forward on each call.
int32_t ReadSource(void* buffer, int32_t count, void* context)
{
    return ReadFromMemorySource(buffer, count, &static_cast<Source*>(context)->memory);
}

// Every face is usable, so tests do not depend on this computer's fonts.
class AllFontsUsable : public FontAvailability {
public:
    bool IsUsable(const char*) override { return true; }
    bool AddInstalled(const char*) override { return false; }
};

class NoFontsUsable : public FontAvailability {
public:
    bool IsUsable(const char*) override { return false; }
    bool AddInstalled(const char*) override { return false; }
};

// Shared by every Read call below. It keeps no state, so one instance serves all tests.
AllFontsUsable allFonts;

// The Source lives only for this call, so all reading happens inside file.Read. When model is
// null, the score data is not turned into a model.
int Read(MtdFile& file, const Bytes& bytes, ScoreModel** model = nullptr)
{
    file.SetFontAvailability(&allFonts);
    Source source(bytes);
    return file.Read(ReadSource, &source, model);
}

int Read(MtdFile& file, const ScoreSpec& spec, ScoreModel** model = nullptr)
{
    return Read(file, mtdwriter::WriteScoreFile(spec), model);
}

// Copies one page out of the reader. When GetPage gives null the result is an empty vector, so a
// missing page fails the comparison in ExpectPages.
Bytes PageCode(const MtdFile& file, int index)
{
    int32_t size = -1;
    const uint8_t* data = file.GetPage(index, &size);
    return data ? Bytes(data, data + size) : Bytes();
}

// The count is asserted first, so the loop never indexes past the spec's pages or the pages the
// file holds.
void ExpectPages(const MtdFile& file, const ScoreSpec& spec, size_t count)
{
    ASSERT_EQ(file.PageCount(), static_cast<int>(count));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(PageCode(file, static_cast<int>(i)), spec.pages[i].code) << "page " << i;
}

// Builds an INFO chunk that also carries the INFO list type, so a test can place piece information
// anywhere among the chunks through extraChunks.
Chunk InfoList(std::vector<mtdwriter::InfoEntry> entries)
{
    Chunk chunk = Chunk::Make("INFO", mtdwriter::MakeInfo(entries, ByteOrder::kRiff));
    chunk.listType = "INFO";
    return chunk;
}

TEST(MtdFile, ReadsAWholeScore)
{
    // The same score is read in both byte orders, and ByteOrder must report the matching
    // endianness.
    for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(3, true);
        spec.order = order;
        // A negative first page number checks that the field is read as signed.
        spec.firstPageNumber = -3;
        MtdFile file;
        ASSERT_EQ(Read(file, spec), kMtdOk);
        EXPECT_EQ(file.ByteOrder(), order == ByteOrder::kRiff ? kLittleEndian : kBigEndian);
        ExpectPages(file, spec, 3);
        EXPECT_EQ(file.PageSlotCount(), 3);
        EXPECT_EQ(file.GetPageHeight(), 15840u);
        EXPECT_EQ(file.GetPageWidth(), 12240u);
        EXPECT_EQ(file.GetPageAreaLeft(), 720);
        EXPECT_EQ(file.GetPageAreaTop(), 720);
        EXPECT_EQ(file.GetPageAreaWidth(), 10800);
        EXPECT_EQ(file.GetPageAreaHeight(), 14400);
        EXPECT_EQ(file.GetFirstPageNumber(), -3);
        EXPECT_STREQ(file.GetInfo(kInfoTitle), "Example Piece");
        EXPECT_EQ(file.InfoCount(), 2u);
        ASSERT_EQ(file.FontCount(), 3);
        EXPECT_STREQ(file.GetFont(0).lfFaceName, "Cantrel");
        // The writer's first sample font carries the symbol charset. The third font's family must
        // survive the read as well.
        EXPECT_EQ(file.GetFont(0).lfCharSet, kSymbolCharset);
        EXPECT_STREQ(file.GetFont(1).lfFaceName, "Times New Roman");
        EXPECT_STREQ(file.GetFont(2).lfFaceName, "Arial");
        EXPECT_EQ(file.GetFont(2).lfPitchAndFamily, kFamilySwiss);
    }
}

TEST(MtdFile, PlainAndCompressedPagesInAnyOrder)
{
    // Each inner vector gives, page by page, whether that page is compressed. The layouts cover
    // runs of each kind and both switches between them.
    const std::vector<std::vector<bool>> layouts = {
        {false, false}, {true, false, true, false}, {true, true, false}, {false, true}, {true},
    };
    for (const auto& layout : layouts) {
        for (bool longWords : {false, true}) {
            ScoreSpec spec = mtdwriter::MakeExampleScore(static_cast<int>(layout.size()), true);
            for (size_t i = 0; i < layout.size(); ++i)
                spec.pages[i].compressed = layout[i];
            // Runs every layout with short and with long size words.
            spec.longSizeWords = longWords;
            spec.info.push_back({"ICMT", "after the pages"});
            spec.scoreData = Bytes{1, 2, 3}; // a chunk after "mtdP" must still be found
            MtdFile file;
            EXPECT_EQ(Read(file, spec), kMtdOk) << layout.size();
            ExpectPages(file, spec, layout.size());

        }
    }
}

TEST(MtdFile, SymbolWhereTheEndCodeBelongs)
{
    // The compressed page announces one byte less than it holds, so its last
    // symbol stands where the end code should be; a plain page follows it.
    for (bool plainFirst : {false, true}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
        spec.pages[plainFirst ? 0 : 1].compressed = false;
        size_t compressedIndex = plainFirst ? 1 : 0;
        // Bytes found nowhere before end the page as literals, not inside a copy.
        spec.pages[compressedIndex].code.insert(spec.pages[compressedIndex].code.end(), {0xF1, 0xF2, 0xF3});
        // Announcing one byte less means the decoder stops one byte early and meets the last
        // literal where it expects the end code.
        spec.damage.announcedPageSize = static_cast<uint32_t>(spec.pages[compressedIndex].code.size() - 1);
        MtdFile file;
        // The read reports a decompression fault, yet both pages are kept, and the plain page is
        // read whether it comes before or after.
        EXPECT_EQ(Read(file, spec), kMtdDecompression) << plainFirst;
        ASSERT_EQ(file.PageCount(), 2);
        Bytes shortened = spec.pages[compressedIndex].code;
        shortened.pop_back();
        EXPECT_EQ(PageCode(file, static_cast<int>(compressedIndex)), shortened);
        EXPECT_EQ(PageCode(file, plainFirst ? 0 : 1), spec.pages[plainFirst ? 0 : 1].code);
    }
}

TEST(MtdFile, StreamEndingAtItsChunkEndCountsAsEnded)
{
    // Running out of input where the end code belongs is taken as the end code.
    ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
    // The page's compressed stream then stops at its chunk end, with no end code.
    spec.damage.noEndCode = true;
    // Score data after the pages checks that the next chunk is found at the right offset.
    spec.scoreData = Bytes{7, 7};
    MtdFile file;
    Bytes bytes = mtdwriter::WriteScoreFile(spec);
    int result = Read(file, bytes);
    // Padding bits may still decode to a symbol; either way the next chunk is read in step.
    EXPECT_TRUE(result == kMtdOk || result == kMtdDecompression) << result;
    ExpectPages(file, spec, 1);
}

TEST(MtdFile, PagesRepeatingEarlierPagesDecompress)
{
    ScoreSpec spec;
    spec.fonts = mtdwriter::SampleFonts();
    Bytes page = mtdwriter::MakeExampleScore(1).pages[0].code;
    // Six identical compressed pages give the decoder copies that reach back into data it has
    // already produced.
    for (int i = 0; i < 6; ++i)
        spec.pages.push_back({page, true}); // later pages copy from earlier ones
    // A long run of one byte value, also compressed, as the last page.
    spec.pages.push_back({Bytes(30000, 0x41), true});
    MtdFile file;
    ASSERT_EQ(Read(file, spec), kMtdOk);
    ExpectPages(file, spec, 7);
}

// One damaged-file case: a name for messages, a change made to the spec, the result code expected,
// and how many pages the reader must still hold after the read.
struct DamageCase {
    const char* name;
    void (*damage)(ScoreSpec&);
    int expected;
    int pagesStored;
};

// Cases are grouped by the code they expect. Missing pgin or mfnt still keeps both pages, which
// shows those chunks are checked only after the pages are read. An oversized container keeps both
// pages and then ends as a short read.
const DamageCase kDamageCases[] = {
    {"another form type", [](ScoreSpec& s) { s.damage.formType = "WAVE"; }, kMtdNotScoreFile, 0},
    {"bad magic", [](ScoreSpec& s) { s.damage.magic = "RIFQ"; }, kMtdNotScoreFile, 0},
    {"no pages chunk", [](ScoreSpec& s) { s.damage.omitChunks = {"mtdP"}; }, kMtdNotScoreFile, 0},
    {"no page table", [](ScoreSpec& s) { s.damage.omitChunks = {"mtdp"}; }, kMtdNotScoreFile, 0},
    {"no page information", [](ScoreSpec& s) { s.damage.omitChunks = {"pgin"}; }, kMtdNotScoreFile, 2},
    {"no font records", [](ScoreSpec& s) { s.damage.omitChunks = {"mfnt"}; }, kMtdNotScoreFile, 2},
    {"bad chunk tag", [](ScoreSpec& s) { s.damage.renameChunks = {{"pgin", "pg\x01n"}}; }, kMtdNotScoreFile, 0},
    {"chunk above 2 MiB", [](ScoreSpec& s) { s.damage.chunkSizes = {{"pgin", 2097153}}; }, kMtdNotScoreFile, 0},
    {"chunk past the container", [](ScoreSpec& s) { s.damage.chunkSizes = {{"INFO", 100000}}; },
     kMtdNotScoreFile, 0},
    {"page past its chunk", [](ScoreSpec& s) { s.damage.chunkSizes = {{"mtdP", 20}}; }, kMtdNotScoreFile, 0},
    {"truncated file", [](ScoreSpec& s) { s.damage.truncateTo = 300; }, kMtdShortRead, 0},
    {"container longer than the file", [](ScoreSpec& s) { s.damage.containerSize = 0xFFFFFFF0u; },
     kMtdShortRead, 2},
    {"short page information", [](ScoreSpec& s) { s.damage.pginSize = 23; }, kMtdShortRead, 0},
    {"refused file", [](ScoreSpec& s) { s.flags = kPageTableRefused; }, kMtdShortRead, 0},
    {"stray bytes in the piece information", [](ScoreSpec& s) { s.damage.infoTrailer = {1, 2}; }, kMtdShortRead, 0},
    {"font record size 7", [](ScoreSpec& s) { s.damage.fontRecordSize = 7; }, kMtdNoMemory, 0},
    {"font record size 0", [](ScoreSpec& s) { s.damage.fontRecordSize = 0; }, kMtdNoMemory, 0},
    {"font count past the chunk", [](ScoreSpec& s) { s.damage.fontCount = 200; }, kMtdNoMemory, 0},
    {"face name past the chunk", [](ScoreSpec& s) { s.fonts[2].declaredNameLength = 250; }, kMtdNoMemory, 0},
    {"newer major version", [](ScoreSpec& s) { s.majorVersion = '1'; }, kMtdNewerFormat, 0},
    {"newer minor version", [](ScoreSpec& s) { s.minorVersion = '2'; }, kMtdNewerFormat, 0},
    {"one-byte page table", [](ScoreSpec& s) { s.damage.mtdpSize = 1; }, kMtdNewerFormat, 0},
    {"more pages than slots", [](ScoreSpec& s) { s.pageSlots = 1; }, kMtdDamaged, 1},
    {"no page slots", [](ScoreSpec& s) { s.pageSlots = 0; }, kMtdDamaged, 0},
    {"page announcing 0 bytes", [](ScoreSpec& s) { s.damage.announcedPageSize = 0; }, kMtdDecompression, 0},
    {"page announcing 1 GiB", [](ScoreSpec& s) { s.damage.announcedPageSize = 1u << 30; }, kMtdDecompression, 0},
    {"page announcing more than it holds", [](ScoreSpec& s) { s.damage.announcedPageSize = 60000000; },
     kMtdShortRead, 0},
};

TEST(MtdFile, DamagedFilesGiveTheirResultCodes)
{
    // Each case starts from a fresh two-page compressed score and is read in both byte orders.
    for (const auto& c : kDamageCases) {
        for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
            ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
            spec.order = order;
            c.damage(spec);
            MtdFile file;
            EXPECT_EQ(Read(file, spec), c.expected) << c.name;
            EXPECT_EQ(file.PageCount(), c.pagesStored) << c.name;
            // Any page kept before the failure must match the first written page exactly.
            if (file.PageCount() > 0) {
                EXPECT_EQ(PageCode(file, 0), spec.pages[0].code) << c.name;
            }
        }
    }
}

TEST(MtdFile, PlainPagesBeyondThePageTable)
{
    // With plain pages and only two slots, the third page has no slot. The read gives kMtdDamaged
    // but keeps the first two pages.
    ScoreSpec spec = mtdwriter::MakeExampleScore(3, false);
    spec.pageSlots = 2;
    MtdFile file;
    EXPECT_EQ(Read(file, spec), kMtdDamaged);
    ExpectPages(file, spec, 2);
}

TEST(MtdFile, FirstDamageIsKeptWhileTheReadGoesOn)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(2, false);
    spec.pageSlots = 1;
    spec.info.clear();
    // The INFO list sits at chunk position 4, after the pages chunk whose extra page causes the
    // damage. Its title must still be read, so damage does not stop the read.
    spec.extraChunks = {{4, InfoList({{"INAM", "read after the damage"}})}}; // after "mtdP"
    spec.scoreData = Bytes{9, 9, 9, 9};
    MtdFile file;
    EXPECT_EQ(Read(file, spec), kMtdDamaged);
    EXPECT_STREQ(file.GetInfo(kInfoTitle), "read after the damage");
}

TEST(MtdFile, DamageDoesNotHideAMissingChunk)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(2, false);
    spec.pageSlots = 1;
    spec.damage.omitChunks = {"mfnt"};
    MtdFile file;
    // When a chunk is missing the result is kMtdNotScoreFile, which takes the place of the
    // kMtdDamaged code from the too-few slots.
    EXPECT_EQ(Read(file, spec), kMtdNotScoreFile);
}

TEST(MtdFile, RepeatedChunksAreSkipped)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
    ScoreSpec other = spec;
    // The repeated pgin differs only in page height, so the height seen afterwards shows which
    // copy was used.
    other.pageHeight = 1;
    // The repeat of mtdp carries a version the reader would refuse as newer. A kMtdOk result shows
    // the repeat is skipped without being checked.
    spec.extraChunks = {{2, Chunk::Make("pgin", mtdwriter::MakePgin(other))},
                        {6, Chunk::Make("mtdp", Bytes{'9', '9', 0, 0, 0, 0, 0, 0})}};
    MtdFile file;
    EXPECT_EQ(Read(file, spec), kMtdOk);
    EXPECT_EQ(file.GetPageHeight(), 15840u);
    ExpectPages(file, spec, 1);
}

TEST(MtdFile, UnknownChunksAndOddSizesAreSkipped)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
    // The tag mFNT differs from mfnt only in case, so tags are matched exactly. Both chunks have
    // odd sizes and rely on the writer's filler byte.
    spec.extraChunks = {{0, Chunk::Make("junk", Bytes{1, 2, 3})}, {3, Chunk::Make("mFNT", Bytes(11, 7))}};
    spec.scoreData = Bytes{1, 2, 3, 4, 5}; // the last chunk: odd, with its filler
    MtdFile file;
    EXPECT_EQ(Read(file, spec), kMtdOk);
    ExpectPages(file, spec, 1);
}

TEST(MtdFile, StrayBytesAtTheEndOfThePagesChunk)
{
    // Three, eight and ten bytes are left over after the last page. Score data follows each time,
    // so the reader must still reach the next chunk.
    for (const Bytes& trailer : {Bytes{1, 2, 3}, Bytes(8, 0), Bytes(10, 0)}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
        spec.damage.pagesTrailer = trailer;
        spec.scoreData = Bytes{4, 4};
        MtdFile file;
        EXPECT_EQ(Read(file, spec), kMtdOk) << trailer.size();
        ExpectPages(file, spec, 2);
    }
}

TEST(MtdFile, ScoreDataIsSkippedWithoutAModel)
{
    for (bool compressed : {false, true}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
        spec.scoreData = Bytes(5000, 0x42);
        spec.scoreDataCompressed = compressed;
        // An announced size of 0 fails any attempt to decompress, as the later test shows. kMtdOk
        // here proves the chunk is skipped when no model is asked for.
        spec.damage.announcedScoreDataSize = 0; // would fail if it were read
        MtdFile file;
        EXPECT_EQ(Read(file, spec), kMtdOk);
    }
}

// Reads score data with no container around it, to give the result that MtdFile must pass on
// unchanged for the same bytes.
int ReadScoreDataDirectly(const Bytes& scoreData)
{
    Source direct(scoreData);
    ScoreModel* model = nullptr;
    int result = ReadScoreData(static_cast<uint32_t>(scoreData.size()), kLittleEndian, ReadSource, &direct, &model);
    FreeScoreModel(model);
    return result;
}

TEST(MtdFile, ScoreDataGoesToTheScoreReaderWithExactAccounting)
{
    mtdwriter::ScoreDataSpec scoreSpec;
    scoreSpec.version = std::array<uint8_t, 2>{0, 0};
    Bytes scoreData = mtdwriter::WriteScoreData(scoreSpec, ByteOrder::kRiff);
    ASSERT_FALSE(scoreData.empty());
    int expected = ReadScoreDataDirectly(scoreData);
    // Non-negative results are the only ones allowed here, so the test follows a read that goes
    // past the score data.
    ASSERT_GE(expected, 0); // a read that goes on past the score data

    for (bool compressed : {false, true}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
        spec.scoreData = scoreData;
        spec.scoreDataCompressed = compressed;
        // The score data comes before the pages: they must still be found.
        std::vector<Chunk> chunks = mtdwriter::BuildScoreChunks(spec);
        // Moves the last chunk, the score data, to position 3, ahead of the pages chunk. Every
        // later chunk moves down by one.
        std::rotate(chunks.begin() + 3, chunks.end() - 1, chunks.end());
        mtdwriter::ContainerHeader header;
        MtdFile file;
        ScoreModel* model = nullptr;
        EXPECT_EQ(Read(file, mtdwriter::WriteContainer(header, chunks), &model), expected) << compressed;
        // A model is handed out only when the read ends as kMtdOk.
        EXPECT_EQ(model != nullptr, expected == kMtdOk) << compressed;
        ExpectPages(file, spec, 2);
        FreeScoreModel(model);
    }
}

TEST(MtdFile, DamagedScoreDataGivesTheScoreReadersResult)
{
    // Bytes that are not score data. Whatever ReadScoreData answers for them, MtdFile must answer
    // the same, plain or compressed.
    Bytes scoreData(777, 0x5A);
    int expected = ReadScoreDataDirectly(scoreData);
    for (bool compressed : {false, true}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
        spec.scoreData = scoreData;
        spec.scoreDataCompressed = compressed;
        MtdFile file;
        ScoreModel* model = nullptr;
        EXPECT_EQ(Read(file, spec, &model), expected) << compressed;
        FreeScoreModel(model);
    }
}

TEST(MtdFile, ScoreDataWithBytesLeftOverIsDamaged)
{
    // A part record with a byte left over is damaged score data.
    mtdwriter::ScoreDataSpec scoreSpec = scoredata_test::SmallScore();
    // The extra trailing byte in the first part's record leaves a byte unread, and the direct read
    // must reject it.
    scoreSpec.parts[0].runTrailer = {1};
    Bytes scoreData = mtdwriter::WriteScoreData(scoreSpec, ByteOrder::kRiff);
    ASSERT_EQ(ReadScoreDataDirectly(scoreData), kMtdDamagedScoreData);
    for (bool compressed : {false, true}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
        spec.scoreData = scoreData;
        spec.scoreDataCompressed = compressed;
        MtdFile file;
        ScoreModel* model = nullptr;
        EXPECT_EQ(Read(file, spec, &model), kMtdDamagedScoreData) << compressed;
        // Even with damaged score data, the pages read before it stay.
        ExpectPages(file, spec, 1);
        FreeScoreModel(model);
    }
}

TEST(MtdFile, CompressedScoreDataAnnouncingNothingOrTooMuch)
{
    // The three announced sizes are zero, one past kMaxDecompressedSize, and the largest positive
    // 32-bit value. Each one fails before a model is built.
    for (uint32_t announced : {0u, kMaxDecompressedSize + 1, 0x7FFFFFFFu}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
        spec.scoreData = Bytes(100, 1);
        spec.scoreDataCompressed = true;
        spec.damage.announcedScoreDataSize = announced;
        MtdFile file;
        ScoreModel* model = nullptr;
        EXPECT_EQ(Read(file, spec, &model), kMtdDecompression) << announced;
        EXPECT_EQ(model, nullptr);
        ExpectPages(file, spec, 1);
    }
}

TEST(MtdFile, GetFontAndGetPageOutOfRange)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
    MtdFile file;
    ASSERT_EQ(Read(file, spec), kMtdOk);
    // Both out-of-range indexes fall back to the first font instead of failing.
    EXPECT_STREQ(file.GetFont(-1).lfFaceName, "Cantrel");
    EXPECT_STREQ(file.GetFont(3).lfFaceName, "Cantrel");
    // size starts at 5, so the check below shows that GetPage writes 0 for a page it does not
    // have.
    int32_t size = 5;
    EXPECT_EQ(file.GetPage(2, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(file.GetPage(-1, &size), nullptr);
    EXPECT_NE(file.GetPage(1), nullptr);

    ScoreSpec noFonts = spec;
    noFonts.fonts.clear();
    MtdFile empty;
    ASSERT_EQ(Read(empty, noFonts), kMtdOk);
    EXPECT_EQ(empty.FontCount(), 0);
    EXPECT_STREQ(empty.GetFont(0).lfFaceName, "");
    // A file that was never read also answers with an empty face name.
    EXPECT_STREQ(MtdFile().GetFont(4).lfFaceName, "");
}

TEST(MtdFile, MissingNotationFontIsReplacedAndReported)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
    spec.fonts[0].face = "Lost Notation";
    spec.fonts[0].charset = 0x46;
    spec.fonts[1].charset = 0x40;
    // With no usable faces, the first font is replaced by Cantrel while its original face is kept
    // for reporting.
    NoFontsUsable noFonts;
    MtdFile file;
    file.SetFontAvailability(&noFonts);
    Source source(mtdwriter::WriteScoreFile(spec));
    ASSERT_EQ(file.Read(ReadSource, &source), kMtdOk);
    EXPECT_STREQ(file.GetFont(0).lfFaceName, "Cantrel");
    std::string face;
    // NextMissingFont takes the index found last, with -1 to start. It returns the next missing
    // font's index and its face, or -1 when there are no more. The test expects the first two
    // fonts reported and not the third.
    EXPECT_EQ(file.NextMissingFont(&face, -1), 0);
    EXPECT_EQ(face, "Lost Notation");
    EXPECT_EQ(file.NextMissingFont(&face, 0), 1);
    EXPECT_EQ(face, "Times New Roman");
    EXPECT_EQ(file.NextMissingFont(&face, 1), -1);
    EXPECT_EQ(MtdFile().NextMissingFont(&face, -1), -1);
}

TEST(MtdFile, ProgressPointsPastTheLastPageByte)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
    uint8_t* progress = nullptr;
    // The constructor takes the address of a pointer that the reader moves forward as it stores
    // page bytes.
    MtdFile file(&progress);
    ASSERT_EQ(Read(file, spec), kMtdOk);
    int32_t size = 0;
    const uint8_t* last = file.GetPage(1, &size);
    // After a sound read, the progress pointer lands just past the last byte of the last page.
    EXPECT_EQ(progress, last + size);
}

TEST(MtdFile, ResetEmptiesTheHolderForTheNextRead)
{
    MtdFile file;
    ASSERT_EQ(Read(file, mtdwriter::MakeExampleScore(3, true)), kMtdOk);
    file.Reset();
    // Reset sets every count and dimension back to zero and the byte order to -1, the same as a
    // file that was never read.
    EXPECT_EQ(file.PageCount(), 0);
    EXPECT_EQ(file.PageSlotCount(), 0);
    EXPECT_EQ(file.FontCount(), 0);
    EXPECT_EQ(file.InfoCount(), 0u);
    EXPECT_EQ(file.GetPageHeight(), 0u);
    EXPECT_EQ(file.ByteOrder(), -1);
    ScoreSpec second = mtdwriter::MakeExampleScore(1, false);
    // The same holder then reads a second file, with plain pages this time, with no leftover from
    // the first.
    ASSERT_EQ(Read(file, second), kMtdOk);
    ExpectPages(file, second, 1);
}

TEST(MtdFile, WhatWasReadBeforeAFailureStays)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(3, false);
    Bytes bytes = mtdwriter::WriteScoreFile(spec);
    // Cutting ten bytes leaves the third plain page short, so the read fails as kMtdShortRead. The
    // first two pages and the title read before it are kept.
    bytes.resize(bytes.size() - 10); // the last page is cut short
    MtdFile file;
    EXPECT_EQ(Read(file, bytes), kMtdShortRead);
    ExpectPages(file, spec, 2);
    EXPECT_STREQ(file.GetInfo(kInfoTitle), "Example Piece");
}

TEST(MtdFile, EveryPrefixOfAFileReadsWithoutHarm)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
    spec.scoreData = Bytes(40, 3);
    spec.scoreDataCompressed = true;
    Bytes bytes = mtdwriter::WriteScoreFile(spec);
    // Every length from 0 up to one byte short of the file is tried. None may give kMtdOk, and any
    // model is freed.
    for (size_t length = 0; length < bytes.size(); ++length) {
        MtdFile file;
        ScoreModel* model = nullptr;
        int result = Read(file, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)), &model);
        EXPECT_NE(result, kMtdOk) << length;
        FreeScoreModel(model);
    }
}

TEST(MtdFile, FlippedBytesNeverCrash)
{
    ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
    spec.pages[1].compressed = false;
    Bytes bytes = mtdwriter::WriteScoreFile(spec);
    // A linear congruential generator with a fixed seed, so every run flips the same bytes.
    uint32_t state = 12345;
    for (int round = 0; round < 400; ++round) {
        Bytes damaged = bytes;
        for (int flips = 0; flips < 4; ++flips) {
            state = state * 1664525u + 1013904223u;
            // OR-ing in 1 makes the mask nonzero, so each flip really changes a byte.
            damaged[state % damaged.size()] ^= static_cast<uint8_t>(state >> 24 | 1);
        }
        MtdFile file;
        ScoreModel* model = nullptr;
        int result = Read(file, damaged, &model);
        // Only the reader's known result codes are accepted. Any crash, or an unknown code, fails
        // the test.
        EXPECT_TRUE(result == kMtdOk || (result >= -4 && result <= -1) || result == kMtdDamaged
                    || result == kMtdDecompression || result == kMtdDamagedScoreData)
            << result;
        FreeScoreModel(model);
    }
}

TEST(MtdReadMessage, EveryCodeHasItsText)
{
    // kMtdOk maps to an empty text, not to null. Damaged score data shares its text with
    // kMtdDamaged.
    const std::pair<int, const char*> cases[] = {
        {kMtdOk, ""},
        {kMtdNotScoreFile, "This is not a true MTD file."},
        {kMtdShortRead, "Failed to read in all of the MTD file data."},
        {kMtdNoMemory, "Not enough memory for this MTD file's data"},
        {kMtdNewerFormat, "Your older MTD reader can't handle this newer style MTD file."},
        {kMtdDamaged, "Unexpected, unsupported or scrambled MTD file data."},
        {kMtdDecompression, "Problem decompressing notation."},
        {kMtdDamagedScoreData, "Unexpected, unsupported or scrambled MTD file data."},
    };
    for (auto [code, text] : cases) {
        ASSERT_NE(MtdReadMessage(code), nullptr) << code;
        EXPECT_STREQ(MtdReadMessage(code), text) << code;
    }
}

} // namespace

TEST(MtdFile, ASourceEndingBeforeTheMembersSizeWordIsADecompressionFault)
{
    for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
        ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
        spec.order = order;
        Bytes bytes = mtdwriter::WriteScoreFile(spec);
        const uint8_t tag[] = {'m', 't', 'd', 'c'};
        // Finds the first mtdc chunk tag in the written bytes, in either byte order.
        auto at = std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag));
        ASSERT_NE(at, bytes.end());
        // The file ends right after the member's chunk header.
        bytes.erase(at + 8, bytes.end());
        MtdFile file;
        EXPECT_EQ(Read(file, bytes), kMtdDecompression);
    }
}
