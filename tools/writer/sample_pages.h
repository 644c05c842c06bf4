// Made-up but realistic page drawing code (staves, clefs, notes, stems, bar
// lines, text) for the sample score, tests and benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writer/container_writer.h"

namespace mtdwriter {

// Character codes of the 8-bit music-font layout the notation font uses.
namespace music_glyph {
inline constexpr uint8_t kTrebleClef = 0x26;
inline constexpr uint8_t kBassClef = 0x3F;
inline constexpr uint8_t kCommonTime = 0x63;
inline constexpr uint8_t kSharp = 0x23;
inline constexpr uint8_t kFlat = 0x62;
inline constexpr uint8_t kNatural = 0x6E;
inline constexpr uint8_t kWholeNote = 0x77;
inline constexpr uint8_t kHalfNote = 0xFA;
inline constexpr uint8_t kQuarterNote = 0xCF;
inline constexpr uint8_t kQuarterRest = 0xCE;
} // namespace music_glyph

// Font 0 the notation font, font 1 a serif text face, font 2 a sans text face.
std::vector<FontSpec> SampleFonts();

// One page: `systems` two-staff systems of four measures; page 0 also carries a title.
// The same index always gives the same bytes.
std::vector<uint8_t> MakeSamplePage(int index, int systems);

} // namespace mtdwriter
