// The notes lit while the music plays, without a window: the performance
// names every sounding note again at each change, and only the notes that
// light or go out need repainting.
#pragma once

#include "score/page_rect.h"

#include <vector>

namespace app {

// Lights (`lit`) or puts out the notes at `rectangles` in `litNotes`; the
// rectangles that changed come back, in order. A rectangle with a negative
// left edge is no note on the page and is passed over.
std::vector<score::PageRect> LightNotes(
    std::vector<score::PageRect>& litNotes, const std::vector<score::PageRect>& rectangles, bool lit);

} // namespace app
