// The compressor: golden vectors, the model's weight arithmetic and round trips
// through a plain reference decoder.
#include "tools/writer/lz_compressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tools/reference_decoder.h"
#include "tools/writer/sample_pages.h"

namespace {

using mtdwriter::LzCompressor;
using mtdwriter::LzMemberOptions;
using mtdwriter::LzSymbol;
using Bytes = std::vector<uint8_t>;

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Symbol lists are compressed as given, without the match finder; the EXPECT fails the test if the
// compressor refuses the list.
Bytes CompressSymbols(const std::vector<LzSymbol>& symbols) {
  LzCompressor compressor;
  EXPECT_TRUE(compressor.AddMemberSymbols(symbols));
  return compressor.Finish();
}

TEST(LzCompressorTest, GoldenVectors) {
  EXPECT_EQ(LzCompressor::Compress(FromText("A")), (Bytes{0x00, 0x01, 0x5b, 0x2e, 0xa0}));
  EXPECT_EQ(LzCompressor::Compress(FromText("ABCDE")), (Bytes{0x00, 0x05, 0x5b, 0x67, 0xc6, 0xc9, 0xdd, 0x40}));
  std::vector<LzSymbol> abcCopy = {LzSymbol::Literal('a'), LzSymbol::Literal('b'), LzSymbol::Literal('c'),
                                   LzSymbol::Copy(3, 3)};
  // Three literals and a copy of 3 from distance 3 spell "abcabc".
  EXPECT_EQ(CompressSymbols(abcCopy), (Bytes{0x00, 0x06, 0x6b, 0x46, 0xc2, 0xec, 0x08, 0x20}));
}

TEST(LzCompressorTest, MatchFinderFindsTheCopyOfTheGoldenVector) {
  // Given "abcabc", the match finder must choose the same literals and copy as the hand-made
  // symbol list above, byte for byte.
  EXPECT_EQ(LzCompressor::Compress(FromText("abcabc")), (Bytes{0x00, 0x06, 0x6b, 0x46, 0xc2, 0xec, 0x08, 0x20}));
}

TEST(LzCompressorTest, SizeWordForms) {
  struct Case {
    uint32_t size;
    bool longForm;
    Bytes head;
  } cases[] = {
      {5, false, {0x00, 0x05}},
      {5, true, {0x80, 0x05, 0x00, 0x00}},
      {0x7FFF, false, {0x7F, 0xFF}},
      {0x8000, false, {0x80, 0x00, 0x00, 0x01}},
      {65537, false, {0x80, 0x01, 0x00, 0x02}},
  };
  // Each case forces the announced size, so the head can be checked without data of that length;
  // only the first head.size() bytes are compared. Sizes above 0x7FFF take the four-byte form even
  // when the short one was asked for, as the 0x8000 and 65537 cases show.
  for (const Case& c : cases) {
    LzCompressor compressor;
    LzMemberOptions options;
    options.longSizeWord = c.longForm;
    options.overrideSize = true;
    options.announcedSize = c.size;
    compressor.AddMember(FromText("x"), options);
    Bytes out = compressor.Finish();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head) << c.size;
  }
}

TEST(LzCompressorTest, LongSizeWordRoundTrips) {
  Bytes data(70000);
  std::mt19937 random(7);
  // Four letters at random give a compressible input of 70,000 bytes, above 0x7FFF, so the size
  // word must take the long form.
  for (auto& byte : data) byte = static_cast<uint8_t>(random() % 4 + 'a');
  Bytes stream = LzCompressor::Compress(data);
  // The top bit of the first byte marks the long size word.
  EXPECT_EQ(stream[0] & 0x80, 0x80);
  writer_test::ReferenceDecoder decoder(stream);
  EXPECT_EQ(decoder.Member(), data);
  EXPECT_TRUE(decoder.AtEndCode());
}

TEST(LzCompressorTest, CopiesRespectTheirCodableRange) {
  // Distances are at least the length and at most the length plus 21,839.
  LzCompressor compressor;
  // Copy(length, distance): Copy(4, 3) has a distance below its length, Copy(2, 2) is shorter than
  // any accepted copy, Copy(65, 100) is one longer than the longest, and Copy(64, 21903) sits
  // exactly on 64 + 21,839.
  EXPECT_FALSE(compressor.AddMemberSymbols(std::vector<LzSymbol>{LzSymbol::Copy(4, 3)}));
  EXPECT_FALSE(compressor.AddMemberSymbols(std::vector<LzSymbol>{LzSymbol::Copy(2, 2)}));
  EXPECT_FALSE(compressor.AddMemberSymbols(std::vector<LzSymbol>{LzSymbol::Copy(65, 100)}));
  // 3 + 21,840 is one past the farthest distance allowed for length 3.
  EXPECT_FALSE(compressor.AddMemberSymbols(std::vector<LzSymbol>{LzSymbol::Copy(3, 3 + 21840)}));
  EXPECT_TRUE(compressor.AddMemberSymbols(std::vector<LzSymbol>{LzSymbol::Copy(64, 21903)}));
}

TEST(LzCompressorTest, RoundTripsAssortedData) {
  std::mt19937 random(42);
  Bytes randomBytes(50000);
  for (auto& byte : randomBytes) byte = static_cast<uint8_t>(random());
  Bytes repetitive(60000);
  for (size_t i = 0; i < repetitive.size(); ++i) repetitive[i] = static_cast<uint8_t>("staff line "[i % 11]);
  Bytes runs(30000, 'a');
  Bytes page = mtdwriter::MakeSamplePage(3, 5);
  // Far copies: a block repeated just inside the window's reach.
  Bytes far(21903 + 500);
  for (size_t i = 0; i < far.size(); ++i) far[i] = static_cast<uint8_t>(random());
  // The last 200 bytes repeat the first 200.
  std::copy(far.begin(), far.begin() + 200, far.end() - 200);

  for (const Bytes* data : {&randomBytes, &repetitive, &runs, &page, &far}) {
    Bytes stream = LzCompressor::Compress(*data);
    writer_test::ReferenceDecoder decoder(stream);
    EXPECT_EQ(decoder.Member(), *data);
    EXPECT_TRUE(decoder.AtEndCode());
  }
  // The 11-byte phrase repeated over 60,000 bytes must shrink below 6,000.
  EXPECT_LT(LzCompressor::Compress(repetitive).size(), repetitive.size() / 10);
}

TEST(LzCompressorTest, WindowEdgeCopyFromTheOldestByte) {
  // After 21,903 bytes a copy of 64 from distance 21,903 starts at the oldest byte.
  std::mt19937 random(3);
  std::vector<LzSymbol> symbols;
  Bytes expected;
  for (int i = 0; i < 21903; ++i) {
    uint8_t byte = static_cast<uint8_t>(random());
    symbols.push_back(LzSymbol::Literal(byte));
    expected.push_back(byte);
  }
  // With 21,903 bytes behind it, distance 21,903 points at byte 0, so the expected output appends
  // bytes 0 to 63.
  symbols.push_back(LzSymbol::Copy(64, 21903));
  expected.insert(expected.end(), expected.begin(), expected.begin() + 64);
  Bytes stream = CompressSymbols(symbols);
  writer_test::ReferenceDecoder decoder(stream);
  EXPECT_EQ(decoder.Member(), expected);
}

TEST(LzCompressorTest, MembersShareWindowAndModel) {
  LzCompressor compressor;
  Bytes first = FromText("the quick brown fox jumps over the lazy dog");
  Bytes second = FromText("the lazy dog jumps over the quick brown fox");
  compressor.AddMember(first);
  compressor.AddMember(second);
  // FinishMembers returns each member's bytes separately instead of one joined stream.
  auto members = compressor.FinishMembers();
  ASSERT_EQ(members.size(), 2u);
  // The second page reaches back into the first: far fewer bytes than literals would take.
  EXPECT_LT(members[1].size(), second.size() / 2);
  // Joined, the members decode as one stream, with the shared end code after the second.
  Bytes stream = members[0];
  stream.insert(stream.end(), members[1].begin(), members[1].end());
  writer_test::ReferenceDecoder decoder(stream);
  EXPECT_EQ(decoder.Member(), first);
  EXPECT_EQ(decoder.Member(), second);
  EXPECT_TRUE(decoder.AtEndCode());
}

TEST(LzCompressorTest, CopyPendingAcrossMembers) {
  // Member 1 announces 4 bytes but ends with a copy of 3 from distance 3: one
  // byte stays pending and opens member 2.
  LzCompressor compressor;
  LzMemberOptions four;
  four.overrideSize = true;
  four.announcedSize = 4;
  // Trace: the literals x y z and the copy expand to "xyzxyz"; the announced 4 ends member 1 at
  // "xyzx", and the remaining "yz" opens member 2.
  ASSERT_TRUE(compressor.AddMemberSymbols(
      std::vector<LzSymbol>{LzSymbol::Literal('x'), LzSymbol::Literal('y'), LzSymbol::Literal('z'),
                            LzSymbol::Copy(3, 3)},
      four));
  LzMemberOptions three;
  three.overrideSize = true;
  three.announcedSize = 3;
  // Member 2's announced 3 is filled by "yz" and '!', so '?' lies beyond it.
  ASSERT_TRUE(compressor.AddMemberSymbols(std::vector<LzSymbol>{LzSymbol::Literal('!'), LzSymbol::Literal('?')}, three));
  Bytes stream = compressor.Finish();
  writer_test::ReferenceDecoder decoder(stream);
  EXPECT_EQ(decoder.Member(), FromText("xyzx"));
  EXPECT_EQ(decoder.Member(), FromText("yz!"));
}

TEST(LzCompressorTest, EndCodeCanBeLeftOut) {
  LzCompressor compressor;
  compressor.AddMember(FromText("A"));
  // Finish(false) drops the end code; the first two bytes are the short size word for 1.
  Bytes stream = compressor.Finish(false);
  EXPECT_EQ(stream, (Bytes{0x00, 0x01, 0x5b, 0x00}));
}

TEST(LzModelTest, HalvesOnlyWhenTheRootWeightIsExactly2000) {
  // Twenty symbols in turn: the root weight climbs to 2000 and halves to 1000.
  mtdwriter::LzModel model;
  std::vector<bool> bits;
  std::mt19937 random(1);
  int halvings = 0;
  // The starting weight, compared with each later one to spot a halving.
  int16_t previous = model.RootWeight();
  for (int i = 0; i < 5000; ++i) {
    model.Encode(static_cast<int>(random() % 20), bits);
    int16_t root = model.RootWeight();
    EXPECT_LT(root, 2000);
    // A drop of more than 100 in one step can only be a halving; it must come from 1999 and land
    // on 1000, so the weight is never read as 2000 itself.
    if (root < previous - 100) {
      ++halvings;
      EXPECT_EQ(previous, 1999);
      EXPECT_EQ(root, 1000);
    }
    previous = root;
  }
  // 5,000 symbols over twenty values must halve at least four times.
  EXPECT_GE(halvings, 4);
}

TEST(LzModelTest, WeightsWrapWhenTheRootPassesOver2000) {
  // With two symbols the root weight steps past 2000 without hitting it, then
  // grows until it wraps as a signed 16-bit number. Coder and decoder must agree.
  std::mt19937 random(2);
  std::vector<LzSymbol> symbols;
  Bytes expected;
  for (int i = 0; i < 80000; ++i) {
    // Only two symbol values, picked at random.
    uint8_t byte = (random() & 1) ? 'a' : 'b';
    symbols.push_back(LzSymbol::Literal(byte));
    expected.push_back(byte);
  }
  mtdwriter::LzModel model;
  std::vector<bool> bits;
  bool passed2000 = false, wrapped = false;
  for (const LzSymbol& symbol : symbols) {
    model.Encode(symbol.byte, bits);
    passed2000 |= model.RootWeight() > 2000;
    // A wrap counts only after 2000 was passed, so the signed 16-bit weight has climbed past
    // 32,767 into the negative range.
    wrapped |= passed2000 && model.RootWeight() < 0;
  }
  EXPECT_TRUE(passed2000);
  EXPECT_TRUE(wrapped);

  // The same symbols then go through the whole compressor, and the reference decoder must rebuild
  // them across the wrap.
  Bytes stream = CompressSymbols(symbols);
  writer_test::ReferenceDecoder decoder(stream);
  EXPECT_EQ(decoder.Member(), expected);
  EXPECT_TRUE(decoder.AtEndCode());
}

}  // namespace
