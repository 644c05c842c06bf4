// A window rectangle in screen pixels, as window placements store them.
#pragma once

#include "common/rect.h"

namespace common {

using WindowRect = Rect;

} // namespace common
