// The tempo slider popup's pointer and key handling.
#include "app/tempo_popup_tracker.h"

#include "app/tempo_scale.h"

#include <algorithm>
#include <cstdint>

namespace app {

// Bounds given in either order are sorted and the start is held to the range, so a start of 7000
// on 0..6144 opens at 6144.
TempoPopupTracker::TempoPopupTracker(int minimum, int maximum, int startPosition)
    : minimum_(std::min(minimum, maximum)), maximum_(std::max(minimum, maximum)),
      start_(std::clamp(startPosition, minimum_, maximum_)), position_(start_)
{
}

void TempoPopupTracker::SetClientSize(int width, int height, int frame)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // The frame takes at most half the width, so width_ - 2 * frame_ never goes negative in
    // PositionAt.
    frame_ = std::clamp(frame, 0, width_ / 2);
}

int TempoPopupTracker::PositionAt(int x) const
{
    // x is shifted by the left frame and the width narrowed by both frames before the shared
    // conversion to a position.
    return TempoPopupPositionAt(x - frame_, width_ - 2 * frame_, minimum_, maximum_);
}

int TempoPopupTracker::ThumbX() const
{
    // The thumb's left edge moves across the width minus its own: a width of 206, no frame, range
    // 0..6144 and position 3072 give 3072 * 200 / 6144 = 100.
    const int track = width_ - 2 * frame_ - kThumbWidth;
    if (track <= 0 || maximum_ <= minimum_)
        return frame_;
    // The product is taken in 64 bits so that a wide range cannot overflow int.
    return frame_ + static_cast<int>(static_cast<int64_t>(position_ - minimum_) * track /
                                     (static_cast<int64_t>(maximum_) - minimum_));
}

bool TempoPopupTracker::Inside(int x, int y) const
{
    return x >= 0 && y >= 0 && x < width_ && y < height_;
}

TempoPopupStep TempoPopupTracker::MoveTo(int position)
{
    TempoPopupStep step;
    // An unchanged position gives an empty step, so the control is not set again to the same
    // value.
    if (position == position_)
        return step;
    position_ = position;
    step.setPosition = true;
    step.position = position;
    return step;
}

TempoPopupStep TempoPopupTracker::Cancel(bool keepFocus)
{
    // Cancel puts back the opening position through MoveTo, so setPosition is sent only when the
    // thumb had moved.
    TempoPopupStep step = MoveTo(start_);
    open_ = false;
    dragging_ = false;
    step.end = true;
    step.keepFocus = keepFocus;
    return step;
}

TempoPopupStep TempoPopupTracker::PointerMoved(int x, int y)
{
    // Away from the popup the pointer is on its way elsewhere: the thumb
    // stays, unless the button pressed on the popup is still held.
    if (!open_ || !(dragging_ || Inside(x, y)))
        return {};
    return MoveTo(PositionAt(x));
}

TempoPopupStep TempoPopupTracker::ButtonDown(int x, int y)
{
    if (!open_)
        return {};
    if (!Inside(x, y))
        return Cancel(true);
    // Setting dragging_ lets PointerMoved follow the pointer outside the popup until the button is
    // released.
    dragging_ = true;
    return MoveTo(PositionAt(x));
}

TempoPopupStep TempoPopupTracker::ButtonUp(int x, int y)
{
    (void)y;
    // A release with no earlier press on the popup is ignored and leaves the popup open.
    if (!open_ || !dragging_)
        return {};
    TempoPopupStep step = MoveTo(PositionAt(x));
    open_ = false;
    dragging_ = false;
    step.end = true;
    return step;
}

TempoPopupStep TempoPopupTracker::Escape()
{
    if (!open_)
        return {};
    // Escape closes with keepFocus false, while a click outside the popup and Lost keep the focus
    // where it is.
    return Cancel(false);
}

TempoPopupStep TempoPopupTracker::Lost()
{
    if (!open_)
        return {};
    return Cancel(true);
}

} // namespace app
