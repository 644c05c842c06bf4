// The container writer: header, chunk layout in both byte orders, filler bytes,
// "LIST", the score chunks and the damage switches.
#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include <map>

#include "tools/reference_decoder.h"

namespace {

using namespace mtdwriter;
using Bytes = std::vector<uint8_t>;

// RIFF is little-endian, RIFX big-endian. The top byte is cast before the 24-bit shift because a
// uint8_t promotes to int, and shifting a byte of 0x80 or more into bit 31 of an int would
// overflow.
uint32_t Read32(const Bytes& bytes, size_t at, ByteOrder order) {
  if (order == ByteOrder::kRiff) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  }
  return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

struct ParsedChunk {
  std::string tag;
  uint32_t size;
  Bytes data;
};

// Walks a chunk sequence the plain way: header, data, filler at odd ends.
std::vector<ParsedChunk> Walk(const Bytes& bytes, size_t begin, size_t end, ByteOrder order) {
  std::vector<ParsedChunk> chunks;
  size_t at = begin;
  // Stops once fewer than 8 bytes, a whole chunk header, remain.
  while (at + 8 <= end) {
    ParsedChunk chunk{std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4),
                      Read32(bytes, at + 4, order), {}};
    at += 8;
    // A declared size past end is clamped, so a lying size yields short data instead of a read
    // past the buffer; chunk.size still keeps the declared value.
    size_t stop = std::min(end, at + chunk.size);
    chunk.data.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(stop));
    // Filler is judged by the offset from begin: with begin 12 and a 3-byte chunk, stop is 23, 23
    // - 12 is odd, so one filler byte is skipped and the next header starts at 24.
    at = stop + ((stop - begin) & 1);
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

TEST(ContainerWriterTest, HeaderAndChunksInBothOrders) {
  for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
    ContainerHeader header;
    header.order = order;
    Bytes file = WriteContainer(header, {Chunk::Text("abcd", "xyz"), Chunk::Text("efgh", "12")});
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), order == ByteOrder::kRiff ? "RIFF" : "RIFX");
    // The size field counts everything after its own 8 bytes: 34 - 8 = 26 here.
    EXPECT_EQ(Read32(file, 4, order), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "MTDF");
    // 4 form type + 8 + 3 + filler + 8 + 2
    EXPECT_EQ(file.size(), 8u + 4u + 12u + 10u);
    // Offset 23 is the filler byte after the 3-byte "xyz" data; it must be zero.
    EXPECT_EQ(file[12 + 8 + 3], 0);
    auto chunks = Walk(file, 12, file.size(), order);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].tag, "abcd");
    EXPECT_EQ(chunks[0].size, 3u);
    EXPECT_EQ(chunks[1].tag, "efgh");
  }
}

TEST(ContainerWriterTest, ListChunkCarriesItsTypeInTheSize) {
  Chunk list = Chunk::Text("", "data");
  list.listType = "INFO";
  Bytes body = WriteChunks({list}, ByteOrder::kRiff);
  EXPECT_EQ(std::string(body.begin(), body.begin() + 4), "LIST");
  // The size covers the 4-byte list type plus the 4 data bytes, 8 in all.
  EXPECT_EQ(Read32(body, 4, ByteOrder::kRiff), 8u);
  EXPECT_EQ(std::string(body.begin() + 8, body.begin() + 12), "INFO");
}

TEST(ContainerWriterTest, ScoreChunksAndFields) {
  ScoreSpec spec = MakeExampleScore(3);
  spec.order = ByteOrder::kRifx;
  // One uncompressed page makes the pages chunk mix both page kinds.
  spec.pages[1].compressed = false;
  Bytes file = WriteScoreFile(spec);
  auto chunks = Walk(file, 12, file.size(), spec.order);
  std::vector<std::string> tags;
  for (const auto& chunk : chunks) tags.push_back(chunk.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"mtdp", "pgin", "mfnt", "LIST", "mtdP"}));
  EXPECT_EQ(chunks[0].data, (Bytes{'0', '1', 0, 0, 0, 3, 0, 0}));
  EXPECT_EQ(chunks[1].data.size(), 24u);
  EXPECT_EQ(Read32(chunks[1].data, 0, spec.order), 15840u);
  EXPECT_EQ(chunks[2].data[0], spec.fonts.size());
  EXPECT_EQ(chunks[2].data[1], 6);

  // Pages: mtdc, mtdd, mtdc; the two members form one stream with one end code.
  auto pages = Walk(chunks[4].data, 0, chunks[4].data.size(), spec.order);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].tag, "mtdc");
  EXPECT_EQ(pages[1].tag, "mtdd");
  // An uncompressed page is stored as its raw drawing code.
  EXPECT_EQ(pages[1].data, spec.pages[1].code);
  EXPECT_EQ(pages[2].tag, "mtdc");
  Bytes stream = pages[0].data;
  // The two compressed pages are joined before decoding, since the second continues the first
  // one's stream.
  stream.insert(stream.end(), pages[2].data.begin(), pages[2].data.end());
  writer_test::ReferenceDecoder decoder(stream);
  EXPECT_EQ(decoder.Member(), spec.pages[0].code);
  EXPECT_EQ(decoder.Member(), spec.pages[2].code);
  EXPECT_TRUE(decoder.AtEndCode());
}

TEST(ContainerWriterTest, DamageSwitches) {
  ScoreSpec spec = MakeExampleScore(1);
  Bytes intact = WriteScoreFile(spec);

  ScoreSpec truncated = spec;
  truncated.damage.truncateTo = 30;
  // truncateTo cuts the written file to exactly that many bytes.
  EXPECT_EQ(WriteScoreFile(truncated).size(), 30u);

  ScoreSpec lying = spec;
  lying.damage.containerSize = 7;
  lying.damage.chunkSizes = {{"mtdp", 3000000}};
  lying.damage.omitChunks = {"mtdP"};
  Bytes damaged = WriteScoreFile(lying);
  // The header's size field carries the damaged value 7 whatever the real length is.
  EXPECT_EQ(Read32(damaged, 4, ByteOrder::kRiff), 7u);
  // Walk clamps the 3,000,000 size of mtdp at the end of the buffer, so the walk does not read
  // past it.
  auto chunks = Walk(damaged, 12, damaged.size(), ByteOrder::kRiff);
  std::map<std::string, uint32_t> sizes;
  for (const auto& chunk : chunks) sizes[chunk.tag] = chunk.size;
  EXPECT_EQ(sizes.count("mtdP"), 0u);
  EXPECT_EQ(sizes["mtdp"], 3000000u);
  ScoreSpec renamed = spec;
  // The rename replaces the tag bytes only; the chunk and its size stay.
  renamed.damage.renameChunks = {{"mfnt", "mf\x01t"}};
  Bytes withBadTag = WriteScoreFile(renamed);
  sizes.clear();
  for (const auto& chunk : Walk(withBadTag, 12, withBadTag.size(), ByteOrder::kRiff)) sizes[chunk.tag] = chunk.size;
  EXPECT_EQ(sizes.count(std::string("mf\x01t")), 1u);
  EXPECT_EQ(sizes.count("mfnt"), 0u);

  ScoreSpec noEnd = spec;
  noEnd.damage.noEndCode = true;
  // Leaving the end code out must not make the file larger.
  EXPECT_LT(WriteScoreFile(noEnd).size(), intact.size() + 1);
  ScoreSpec shortPgin = spec;
  shortPgin.damage.pginSize = 10;
  // The normal pgin holds 24 bytes; declaring 10 drops 14, and both sizes are even, so no filler
  // byte changes.
  EXPECT_EQ(WriteScoreFile(shortPgin).size(), intact.size() - 14);
}

}  // namespace
