// A plain decoder for the compressed stream, kept beside the writer's tests so
// that the compressor's output is checked bit for bit without the score engine.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/writer/lz_compressor.h"

namespace writer_test {

class ReferenceDecoder {
 public:
  // Only a reference to stream is kept, so the vector must outlive the decoder.
  explicit ReferenceDecoder(const std::vector<uint8_t>& stream) : stream_(stream) {}

  // Decodes the next member; none when the stream is damaged.
  std::optional<std::vector<uint8_t>> Member() {
    // Each member starts on a byte boundary, so bits left over from the previous member are
    // dropped.
    bitsLeft_ = 0;
    int first = Byte(), second = Byte();
    if (first < 0 || second < 0) return std::nullopt;
    uint32_t size = static_cast<uint32_t>(first << 8 | second);
    // A set top bit means two more bytes give the high part: 0x80 0x05 0x00 0x02 gives 5 + 2 *
    // 32768 = 65541.
    if (size & 0x8000) {
      int third = Byte(), fourth = Byte();
      if (third < 0 || fourth < 0) return std::nullopt;
      size = static_cast<uint32_t>(third << 8 | fourth) * 32768u + (size & 0x7FFF);
    }
    std::vector<uint8_t> out;
    while (out.size() < size) {
      // A copy begun in an earlier member finishes before any new symbol is read, because pending_
      // and history_ outlive each call.
      if (pending_ > 0) {
        Deliver(out, history_[history_.size() - distance_]);
        --pending_;
        continue;
      }
      int symbol = Symbol();
      if (symbol < 0 || symbol == mtdwriter::kLzEndCode) return std::nullopt;
      if (symbol < 256) {
        Deliver(out, static_cast<uint8_t>(symbol));
        continue;
      }
      // Symbols from 257 up are copies, in classes of 62 lengths from 3 to 64; for example 324 =
      // 257 + 62 + 5 is class 1, length 8.
      int copyClass = (symbol - 257) / 62;
      int length = (symbol - 257) % 62 + 3;
      uint32_t extra = 0;
      // Extra distance bits come least significant first.
      for (int i = 0; i < mtdwriter::kLzExtraBits[copyClass]; ++i) {
        int bit = Bit();
        if (bit < 0) return std::nullopt;
        extra |= static_cast<uint32_t>(bit) << i;
      }
      size_t distance = static_cast<size_t>(length + mtdwriter::kLzDistanceBase[copyClass]) + extra;
      // A distance that reaches before the history or beyond the window marks the stream as
      // damaged.
      if (distance > history_.size() || distance > static_cast<size_t>(mtdwriter::kLzWindowSize)) return std::nullopt;
      distance_ = distance;
      pending_ = length;
    }
    return out;
  }

  // True when the end code comes next.
  bool AtEndCode() { return pending_ == 0 && Symbol() == mtdwriter::kLzEndCode; }

  int16_t RootWeight() const { return model_.RootWeight(); }

 private:
  void Deliver(std::vector<uint8_t>& out, uint8_t byte) {
    out.push_back(byte);
    history_.push_back(byte);
  }
  int Byte() { return position_ < stream_.size() ? stream_[position_++] : -1; }
  // Bits come most significant first within each byte.
  int Bit() {
    if (bitsLeft_ == 0) {
      int byte = Byte();
      if (byte < 0) return -1;
      current_ = static_cast<uint8_t>(byte);
      bitsLeft_ = 8;
    }
    --bitsLeft_;
    return (current_ >> bitsLeft_) & 1;
  }
  // Walks the model's tree from node 1, and a node numbered at or above kLzSymbolCount is a leaf;
  // updating after each symbol keeps the model in step with the compressor.
  int Symbol() {
    int node = 1;
    do {
      int bit = Bit();
      if (bit < 0) return -1;
      node = model_.Child(node, bit != 0);
    } while (node < mtdwriter::kLzSymbolCount);
    int symbol = node - mtdwriter::kLzSymbolCount;
    model_.Update(symbol);
    return symbol;
  }

  const std::vector<uint8_t>& stream_;
  size_t position_ = 0;
  int bitsLeft_ = 0;
  uint8_t current_ = 0;
  mtdwriter::LzModel model_;
  std::vector<uint8_t> history_;
  int pending_ = 0;
  size_t distance_ = 0;
};

}  // namespace writer_test
