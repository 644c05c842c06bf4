// Fitting and scrolling one axis of the page view. Products are taken in 64
// bits: a hostile page size must not overflow them.
#include "viewer_control/scroll_axis.h"

#include <algorithm>

namespace viewer {

namespace {

// Saturates instead of wrapping, so out-of-range 64-bit results become INT32_MIN or INT32_MAX.
int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

void ScrollAxis::Fit(int32_t pixels, int32_t twips, int32_t gap)
{
    rangeEnd = Clamp32(int64_t{pageExtent} + gap);
    if (pixels <= 0) {
        visibleExtent = 0;
    } else {
        // The visible extent in twips is the view's pixels scaled by (twips+gap)/pixels, rounded
        // to nearest. For example, 800 px at 100 px per 1440 twips with gap 0 gives
        // (800·1440+50)/100 = 11520.
        uint64_t view = static_cast<uint64_t>(std::max(viewExtent, 0));
        uint64_t scale = static_cast<uint64_t>(std::max<int64_t>(int64_t{twips} + gap, 0));
        visibleExtent = Clamp32(static_cast<int64_t>((view * scale + static_cast<uint64_t>(pixels) / 2)
                                                     / static_cast<uint64_t>(pixels)));
    }
    minimum = pageOrigin;
    // A page smaller than the view gets a minimum below its origin by half the excess, and
    // IsCentred then reports true. For example, page 10000, origin 0 and visible 11520 give a
    // minimum of -760.
    if (visibleExtent > pageExtent)
        minimum = Clamp32(int64_t{pageOrigin} - (int64_t{visibleExtent} - pageExtent) / 2);
}

ScrollInfo ScrollAxis::FillScrollInfo()
{
    ScrollInfo info;
    info.minimum = minimum;
    // The highest scroll-bar value is the last twip of the range. Subtracting the visible extent
    // gives the highest position, and when the range is shorter than the view the position is held
    // at the minimum.
    info.maximum = Clamp32(int64_t{minimum} - 1 + rangeEnd);
    info.page = visibleExtent;
    maximum = Clamp32(int64_t{info.maximum} - visibleExtent);
    position = std::clamp(position, minimum, std::max(minimum, maximum));
    info.position = position;
    return info;
}

int32_t ScrollAxis::Scroll(int32_t code, int32_t& value)
{
    if (IsCentred()) {
        value = 0;
        return 0;
    }
    int64_t next = position;
    switch (code) {
    // A line moves 1/16 of the visible extent and a page moves half of it. A wheel value of 120
    // moves 120/1920 = 1/16 upward, and negative values move down.
    case kScrollLineUp: next = int64_t{position} - visibleExtent / 16; break;
    case kScrollLineDown: next = int64_t{position} + visibleExtent / 16; break;
    case kScrollPageUp: next = int64_t{position} - visibleExtent / 2; break;
    case kScrollPageDown: next = int64_t{position} + visibleExtent / 2; break;
    case kScrollThumbPosition:
    case kScrollThumbTrack: next = value; break;
    case kScrollTop: next = minimum; break;
    case kScrollBottom: next = maximum; break;
    case kScrollWheel: next = int64_t{position} - int64_t{visibleExtent} * value / 1920; break;
    default: break;
    }
    int32_t clamped = Clamp32(std::clamp<int64_t>(next, minimum, std::max(minimum, maximum)));
    // An unchanged position or an empty view moves nothing, so `value` is 0.
    if (clamped == position || visibleExtent <= 0) {
        value = 0;
        return position;
    }
    int64_t view = viewExtent;
    int64_t half = visibleExtent / 2;
    // Both positions become pixel offsets from the minimum, rounded. For example, visible 11520
    // and view 800: moving from 0 to 720 gives before 0 and after 50, so `value` is -50.
    int64_t before = ((int64_t{position} - minimum) * view + half) / visibleExtent;
    int64_t after = ((int64_t{clamped} - minimum) * view + half) / visibleExtent;
    value = Clamp32(before - after);
    position = clamped;
    return position;
}

bool ScrollAxis::TakeChanges()
{
    // The last values start at -1, so the first call reports a change unless all three current
    // values are -1.
    bool changed = viewExtent != lastViewExtent || visibleExtent != lastVisibleExtent || position != lastPosition;
    lastViewExtent = viewExtent;
    lastVisibleExtent = visibleExtent;
    lastPosition = position;
    return changed;
}

} // namespace viewer
