// Pages that ask a drawing back end for too much work: a damaged or hostile
// file's way to make drawing slow or large. Used by tests and as fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace mtdwriter {

// A very wide pen strokes a curve about 10^8 units long, dashed 31 and 32
// apart, `repeat` times (millions of dashes each time).
std::vector<uint8_t> LongDashedCurvePage(uint8_t repeat);

// The same with a straight dashed line.
std::vector<uint8_t> LongDashedLinePage(uint8_t repeat);

// One path of `lines` line-to operations, stroked at the end.
std::vector<uint8_t> LongPathPage(int64_t lines);

// `paths` paths of `lines` line-to operations each, every one stroked.
std::vector<uint8_t> ManyPathsPage(int64_t paths, int64_t lines);

// `operations` grey-level operations (each one cheap).
std::vector<uint8_t> ManyOperationsPage(int64_t operations);

// `curves` curves, each stroked on its own, each spanning 4·10^6 units: a
// device draws every one as thousands of pieces.
std::vector<uint8_t> HugeCurvesPage(int curves);

// A rectangle's path intersected with the clip `steps` times, then filled.
std::vector<uint8_t> NarrowingClipPage(int steps);

} // namespace mtdwriter
