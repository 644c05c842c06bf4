// What the writer makes, the reader reads back: compressed streams through the
// decoder and whole score files through MtdFile.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "score/file/lzdecoder.h"
#include "score/document/mtdfile.h"
#include "tools/writer/container_writer.h"
#include "tools/writer/lz_compressor.h"
#include "tools/writer/sample_pages.h"

using score::CLzDecoder;
using score::FontAvailability;
using score::FreeLzDecoder;
using score::LzDecoderRead;
using score::MakeTag;
using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;

namespace {

using namespace mtdwriter;
using Bytes = std::vector<uint8_t>;

// Reports every font as usable and none as newly installed, so reading a score never depends on
// the machine's fonts.
class FixedFonts : public FontAvailability {
 public:
  bool IsUsable(const char*) override { return true; }
  bool AddInstalled(const char*) override { return false; }
};

// Decodes `members` (one block each, the end code in the last) with one decoder.
std::vector<Bytes> DecodeMembers(const std::vector<Bytes>& members, bool* sawEndCode) {
  // The members are joined into one stream and read by a single decoder, which is how a later
  // member can use the window and model left by earlier ones.
  Bytes stream;
  for (const Bytes& member : members) stream.insert(stream.end(), member.begin(), member.end());
  MemorySource source{stream.data(), stream.size()};
  std::vector<Bytes> out;
  auto decoder = CLzDecoder::Create(ReadFromMemorySource, &source, members.size() == 1);
  // A null decoder ends the loop at once, leaving out shorter than members.
  for (size_t i = 0; i < members.size() && decoder; ++i) {
    // Each member after the first is read by restarting the same decoder, not by creating a new
    // one.
    if (i > 0) decoder->Restart(nullptr, nullptr, false);
    // The buffer is sized from the member's announced size and then cut to the count LzDecoderRead
    // returns, so a short read shows up as a short page.
    Bytes page(decoder->DecompressedSize());
    page.resize(static_cast<size_t>(LzDecoderRead(page.data(), static_cast<int32_t>(page.size()), decoder.get())));
    out.push_back(std::move(page));
  }
  *sawEndCode = FreeLzDecoder(&decoder);
  return out;
}

TEST(WriterReaderRoundTripTest, StreamsDecodeToWhatWasCompressed) {
  std::mt19937 random(5);
  Bytes noise(40000);
  // A fixed seed keeps the inputs the same on every run.
  for (auto& byte : noise) byte = static_cast<uint8_t>(random());
  Bytes twoSymbols(60000);
  for (auto& byte : twoSymbols) byte = (random() & 1) ? 'a' : 'b';  // weights pass 2000 and wrap
  Bytes page = MakeSamplePage(0, 5);
  Bytes far(30000);
  for (auto& byte : far) byte = static_cast<uint8_t>(random() % 16);

  // Each input is compressed alone as one member and must decode byte for byte, with the end code
  // after it.
  for (const Bytes* data : {&noise, &twoSymbols, &page, &far}) {
    bool end = false;
    auto decoded = DecodeMembers({LzCompressor::Compress(*data)}, &end);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0], *data);
    EXPECT_TRUE(end);
  }
}

// Fixed byte streams check the bit format from the decoder's side, without the compressor.
TEST(WriterReaderRoundTripTest, GoldenVectorsDecode) {
  struct Case {
    Bytes stream;
    std::string text;
  } cases[] = {
      {{0x00, 0x01, 0x5b, 0x2e, 0xa0}, "A"},
      {{0x00, 0x05, 0x5b, 0x67, 0xc6, 0xc9, 0xdd, 0x40}, "ABCDE"},
      {{0x00, 0x06, 0x6b, 0x46, 0xc2, 0xec, 0x08, 0x20}, "abcabc"},
  };
  for (const Case& c : cases) {
    bool end = false;
    auto decoded = DecodeMembers({c.stream}, &end);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(std::string(decoded[0].begin(), decoded[0].end()), c.text);
    EXPECT_TRUE(end);
  }
}

TEST(WriterReaderRoundTripTest, MembersShareOneWindowAndModel) {
  LzCompressor compressor;
  std::vector<Bytes> pages;
  for (int i = 0; i < 6; ++i) pages.push_back(MakeSamplePage(i, 3));
  LzMemberOptions longWords;
  longWords.longSizeWord = true;
  // Odd members use the long size word, so both size forms meet in one stream while the window and
  // model carry across members.
  for (size_t i = 0; i < pages.size(); ++i) compressor.AddMember(pages[i], i % 2 ? longWords : LzMemberOptions{});
  bool end = false;
  EXPECT_EQ(DecodeMembers(compressor.FinishMembers(), &end), pages);
  EXPECT_TRUE(end);
}

TEST(WriterReaderRoundTripTest, PendingCopyCarriesIntoTheNextMember) {
  // The first member announces 4 bytes but its symbols make 6: xyz, then a copy of length 3 from 3
  // back, which is xyz again. Decoding stops at xyzx and keeps yz of the copy pending, so the
  // second member, announcing 3, is yz followed by the literal !.
  LzCompressor compressor;
  LzMemberOptions four;
  four.overrideSize = true;
  four.announcedSize = 4;
  ASSERT_TRUE(compressor.AddMemberSymbols(std::vector<LzSymbol>{LzSymbol::Literal('x'), LzSymbol::Literal('y'),
                                                                 LzSymbol::Literal('z'), LzSymbol::Copy(3, 3)},
                                          four));
  LzMemberOptions three;
  three.overrideSize = true;
  three.announcedSize = 3;
  ASSERT_TRUE(compressor.AddMemberSymbols(std::vector<LzSymbol>{LzSymbol::Literal('!')}, three));
  bool end = false;
  auto decoded = DecodeMembers(compressor.FinishMembers(), &end);
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(std::string(decoded[0].begin(), decoded[0].end()), "xyzx");
  EXPECT_EQ(std::string(decoded[1].begin(), decoded[1].end()), "yz!");
}

TEST(WriterReaderRoundTripTest, ScoreFilesReadBackInBothByteOrders) {
  // Both byte orders, with an uncompressed page, an extra info tag and a negative first page
  // number, must read back unchanged.
  for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
    ScoreSpec spec = MakeExampleScore(4);
    spec.order = order;
    spec.pages[2].compressed = false;
    spec.info.push_back({"ICOP", "\xA9 2026"});
    spec.firstPageNumber = -3;
    Bytes bytes = WriteScoreFile(spec);

    FixedFonts fonts;
    MtdFile file;
    file.SetFontAvailability(&fonts);
    MemorySource source{bytes.data(), bytes.size()};
    ASSERT_EQ(file.Read(ReadFromMemorySource, &source, nullptr), 0);
    // ByteOrder() gives 0 for RIFF and 1 for RIFX.
    EXPECT_EQ(file.ByteOrder(), order == ByteOrder::kRiff ? 0 : 1);
    EXPECT_EQ(file.GetPageHeight(), spec.pageHeight);
    EXPECT_EQ(file.GetPageWidth(), spec.pageWidth);
    EXPECT_EQ(file.GetPageAreaLeft(), spec.areaLeft);
    EXPECT_EQ(file.GetPageAreaTop(), spec.areaTop);
    EXPECT_EQ(file.GetPageAreaWidth(), spec.areaWidth);
    EXPECT_EQ(file.GetPageAreaHeight(), spec.areaHeight);
    EXPECT_EQ(file.GetFirstPageNumber(), -3);
    ASSERT_EQ(file.PageCount(), 4);
    for (int i = 0; i < 4; ++i) {
      int32_t size = 0;
      // GetPage returns the page code and passes its length out through size, and both must match
      // the spec.
      const uint8_t* page = file.GetPage(i, &size);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(Bytes(page, page + size), spec.pages[static_cast<size_t>(i)].code) << "page " << i;
    }
    ASSERT_EQ(file.FontCount(), static_cast<int>(spec.fonts.size()));
    EXPECT_STREQ(file.GetFont(1).lfFaceName, "Times New Roman");
    EXPECT_STREQ(file.GetInfo(MakeTag("INAM")), "Example Piece");
    EXPECT_STREQ(file.GetInfo(MakeTag("ICOP")), "\xA9 2026");
  }
}

TEST(WriterReaderRoundTripTest, CompressedScoreDataIsSkippedWithoutAModel) {
  // The score data is compressed with no model to decode it, yet Read still returns 0 and the page
  // is still found.
  ScoreSpec spec = MakeExampleScore(1);
  spec.scoreData = Bytes(100, 7);
  spec.scoreDataCompressed = true;
  Bytes bytes = WriteScoreFile(spec);
  FixedFonts fonts;
  MtdFile file;
  file.SetFontAvailability(&fonts);
  MemorySource source{bytes.data(), bytes.size()};
  EXPECT_EQ(file.Read(ReadFromMemorySource, &source, nullptr), 0);
  EXPECT_EQ(file.PageCount(), 1);
}

}  // namespace

namespace {

// Each damage switch of the writer leads the reader to the result it is meant to provoke.
TEST(WriterDamageSwitchTest, ProvokeTheReadersResultCodes) {
  // Each case pairs a change to the spec with the result Read must return.
  struct Case {
    const char* name;
    void (*change)(mtdwriter::ScoreSpec&);
    int result;
  } cases[] = {
      {"intact", [](mtdwriter::ScoreSpec&) {}, 0},
      {"other form type", [](mtdwriter::ScoreSpec& s) { s.damage.formType = "WAVE"; }, -1},
      {"bad magic", [](mtdwriter::ScoreSpec& s) { s.damage.magic = "RIFQ"; }, -1},
      {"no pages chunk", [](mtdwriter::ScoreSpec& s) { s.damage.omitChunks = {"mtdP"}; }, -1},
      {"bad tag byte", [](mtdwriter::ScoreSpec& s) { s.damage.renameChunks = {{"pgin", "pg/n"}}; }, -1},
      {"cut inside a page", [](mtdwriter::ScoreSpec& s) { s.pages[0].compressed = false; s.damage.truncateTo = 200; }, -2},
      {"short pgin", [](mtdwriter::ScoreSpec& s) { s.damage.pginSize = 10; }, -2},
      {"refused file", [](mtdwriter::ScoreSpec& s) { s.flags = 0x4000; }, -2},
      {"font record size 5", [](mtdwriter::ScoreSpec& s) { s.damage.fontRecordSize = 5; }, -3},
      {"newer version", [](mtdwriter::ScoreSpec& s) { s.majorVersion = '1'; }, -4},
      {"one-byte mtdp", [](mtdwriter::ScoreSpec& s) { s.damage.mtdpSize = 1; }, -4},
      {"page beyond the table", [](mtdwriter::ScoreSpec& s) { s.pageSlots = 1; }, 5},
      {"member announcing 0 bytes", [](mtdwriter::ScoreSpec& s) { s.damage.announcedPageSize = 0; }, 6},
      {"no end code", [](mtdwriter::ScoreSpec& s) { s.damage.noEndCode = true; }, 6},
  };
  for (const Case& c : cases) {
    for (mtdwriter::ByteOrder order : {mtdwriter::ByteOrder::kRiff, mtdwriter::ByteOrder::kRifx}) {
      mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(2);
      spec.order = order;
      // The change runs after the byte order is set, so it applies to a two-page spec in each
      // order.
      c.change(spec);
      std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(spec);
      FixedFonts fonts;
      MtdFile file;
      file.SetFontAvailability(&fonts);
      MemorySource source{bytes.data(), bytes.size()};
      EXPECT_EQ(file.Read(ReadFromMemorySource, &source, nullptr), c.result) << c.name;
    }
  }
}

}  // namespace
