// The page drawing-code interpreter: runs one page's byte-coded drawing
// operations on a drawing device. All decoding state lives in the run, so
// several threads may draw pages at once, each with its own device.
#pragma once

#include "score/file/chunkio.h"
#include "score/draw/drawdevice.h"

#include <cstdint>

namespace score {

class MtdFile;

// Results of RunPageCode.
inline constexpr int kPageCodeOk = 0;
inline constexpr int kPageCodeShort = -2;   // no byte where an operation or repeat byte was due
inline constexpr int kPageCodeDamaged = 5;  // damaged code; what was drawn before stays

inline constexpr int kMaxPageOperation = 58;

// Work one page may ask for, far above any real page; a page asking more is
// damaged (what was drawn before stays). Each repetition counts. Together with
// the dash allowance (drawdevice.h) and the back ends' allowance of drawing
// work (kMaxPageWork) they bound a page's drawing time and memory.
inline constexpr int64_t kMaxPageOperations = 250000;
// Operations that add to a path (rectangles, arcs, moves, lines, curves), in
// the page and in one path (since the last fill, stroke or clip that ends a
// path on either back end). Filling or stroking one path costs time growing
// faster than its size where its pieces overlap, hence the lower bound per path.
inline constexpr int64_t kMaxPagePathOperations = 50000;
inline constexpr int64_t kMaxPathOperations = 5000;
inline constexpr uint8_t kOperationMask = 0x3F;
inline constexpr uint8_t kZigZagArguments = 0x40;
inline constexpr uint8_t kRepeatByteFollows = 0x80;

// Interprets `byteCount` bytes of drawing code read through `read` on the
// device. `file` gives the font descriptions (none: blank descriptions).
int RunPageCode(DrawDevice* device, const MtdFile* file, int32_t byteCount, ReadCallback read, void* context);

// Convenience for a page held in memory.
int RunPageCode(DrawDevice* device, const MtdFile* file, const uint8_t* code, int32_t byteCount);

} // namespace score
