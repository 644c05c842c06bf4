// A demo score of real-looking music in the notation font: a song for voice
// and piano with title, clefs, key and time signatures, notes with stems,
// flags and beams, ties and slurs as curved shapes, dynamics and lyrics.
// Used by tests, benchmarks and for looking at rendered pages.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writer/container_writer.h"

namespace mtdwriter {

// Font 0 the notation font, 1 "Zeph", 2 "Zephlore", 3 "Zeph Italic", 4 "Zeph Bold".
std::vector<FontSpec> DemoFonts();

// Page `index` of the demo song (page 0 carries the title); the same index
// always gives the same bytes. Twips on a letter page.
std::vector<uint8_t> MakeDemoPage(int index);

// A whole score of `pageCount` demo pages.
ScoreSpec MakeDemoScore(int pageCount = 2, bool compressed = true);

} // namespace mtdwriter
