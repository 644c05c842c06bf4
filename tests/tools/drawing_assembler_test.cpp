// The drawing-code assembler: operation bytes, numbers and counted strings.
#include "tools/writer/drawing_assembler.h"

#include <gtest/gtest.h>

namespace {

using mtdwriter::DrawingAssembler;
using Bytes = std::vector<uint8_t>;

// Each byte carries seven bits, most significant group first, and every byte but the last has its
// top bit set: 128 is the groups 1 and 0, so 0x81 0x00; 0xFFFFFFFF needs five groups, the first
// holding only the top four bits, so 0x8F.
TEST(DrawingAssemblerTest, NumbersAsSevenBitGroupsMostSignificantFirst) {
  struct Case {
    uint32_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}}, {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    Bytes out;
    mtdwriter::AppendVarint(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
}

// Small magnitudes get small codes: non-negative values map to even numbers, negative ones to odd,
// so INT32_MIN takes the largest code.
TEST(DrawingAssemblerTest, ZigZagNumbers) {
  struct Case {
    int32_t value;
    uint32_t coded;
  } cases[] = {{0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {2, 4}, {INT32_MAX, 0xFFFFFFFE}, {INT32_MIN, 0xFFFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(mtdwriter::ZigZag(c.value), c.coded) << c.value;
}

TEST(DrawingAssemblerTest, OperationsAsTheInterpreterReadsThem) {
  EXPECT_EQ(DrawingAssembler().MoveTo(10, 20).Bytes(), (Bytes{0x13, 0x0A, 0x14}));
  EXPECT_EQ(DrawingAssembler().MoveTo(-3, -2).Bytes(), (Bytes{0x53, 0x05, 0x03}));
  const int32_t twoMoves[] = {1, 2, 3, 4};
  EXPECT_EQ(DrawingAssembler().Repeated(mtdwriter::kOpMoveTo, 2, twoMoves, false).Bytes(),
            (Bytes{0x93, 0x02, 0x01, 0x02, 0x03, 0x04}));
  // ShowText writes the operation byte, the two position operands, then the text as a length byte
  // followed by its bytes.
  EXPECT_EQ(DrawingAssembler().ShowText("Hi", 1, 2).Bytes(), (Bytes{0x1B, 0x01, 0x02, 0x02, 'H', 'i'}));
  // With no operands, the counted string follows the operation byte directly.
  EXPECT_EQ(DrawingAssembler().Text(mtdwriter::kOpTextAfter, {}, "x").Bytes(), (Bytes{0x37, 0x01, 'x'}));
  EXPECT_EQ(DrawingAssembler().StrokePath().Bytes(), (Bytes{0x14}));
}

TEST(DrawingAssemblerTest, CountedStringsKeepAtMost255Bytes) {
  Bytes code = DrawingAssembler().ShowText(std::string(300, 'a'), 0, 0).Bytes();
  // The operation byte, two one-byte operands, the length byte and 255 of the 300 characters.
  ASSERT_EQ(code.size(), 1u + 2u + 1u + 255u);
  EXPECT_EQ(code[3], 255);
}

}  // namespace
