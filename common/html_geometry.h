// Points, sizes and rectangles of the HTML-like text layout, in device units.
// Rectangles follow the usual screen rule: right and bottom lie outside.
#pragma once

#include <algorithm>

namespace common {

struct HtmlPoint {
    int x = 0;
    int y = 0;
};

struct HtmlSize {
    int width = 0;
    int height = 0;
};

struct HtmlRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(HtmlPoint point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    void Offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    void Unite(const HtmlRect& other)
    {
        if (other.IsEmpty())
            return;
        if (IsEmpty()) {
            *this = other;
            return;
        }
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
    bool operator==(const HtmlRect&) const = default;
};

} // namespace common
