// The scroll state of one direction of the viewer's page view: extents in
// pixels and twips, the fitted visible extent and the position range.
#pragma once

#include "viewer_control/user_view.h"

#include <cstdint>

namespace viewer {

// Zoom modes.
inline constexpr int32_t kZoomFull = 0;
inline constexpr int32_t kZoomPage = 1;
inline constexpr int32_t kZoomWide = 2;
inline constexpr int32_t kZoomHigh = 3;
inline constexpr int32_t kZoomNone = 4; // the process has no last zoom yet

// Scroll codes (as the scroll bars send them; 9 is the mouse wheel).
enum ScrollCode : int32_t {
    kScrollLineUp = 0, kScrollLineDown = 1, kScrollPageUp = 2, kScrollPageDown = 3, kScrollThumbPosition = 4,
    kScrollThumbTrack = 5, kScrollTop = 6, kScrollBottom = 7, kScrollEnd = 8, kScrollWheel = 9
};

struct ScrollAxis {
    int32_t viewExtent = 0;    // pixels for the page, less the other bar when shown
    int32_t windowExtent = 0;  // pixels of the window
    int32_t pageExtent = 0;    // twips
    int32_t pageOrigin = 0;    // twips
    int32_t visibleExtent = 0; // twips
    int32_t position = 0;      // twips
    int32_t minimum = 0;
    int32_t maximum = 0;       // highest position
    int32_t rangeEnd = 0;      // page extent + gap
    int32_t lastViewExtent = -1, lastVisibleExtent = -1, lastPosition = -1;

    // Fits the page with `pixels` : `twips` and a margin of `gap` twips.
    void Fit(int32_t pixels, int32_t twips, int32_t gap);
    // The scroll bar's values; also sets the highest position and clamps the position.
    ScrollInfo FillScrollInfo();
    // Moves by `code`; `value` gives a thumb position or wheel delta and
    // receives the pixel distance the contents move. Returns the new position.
    int32_t Scroll(int32_t code, int32_t& value);
    // Whether view extent, visible extent or position changed since the last call.
    bool TakeChanges();
    // A page smaller than the view is centred and does not scroll.
    bool IsCentred() const { return minimum < pageOrigin; }
};

} // namespace viewer
