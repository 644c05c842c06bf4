// A rectangle on a page in twips, the unit of the score's layout and of the
// page drawing code. Left and top lie inside, right and bottom outside.
#pragma once

#include <algorithm>

namespace score {

struct PageRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // The same rectangle with its corners ordered; a drag may run either way.
    PageRect Normalized() const
    {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    }
    bool operator==(const PageRect&) const = default;
};

} // namespace score
