// Points, sizes and rectangles of the HTML-like text layout, in device units.
#pragma once

#include "common/rect.h"

namespace common {

using HtmlPoint = Point;
using HtmlSize = Size;
using HtmlRect = Rect;

} // namespace common
