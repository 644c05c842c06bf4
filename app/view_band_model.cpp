// The band's states and its rectangle in window pixels.
#include "app/view_band_model.h"

#include <algorithm>
#include <cstdlib>

using score::PageRect;

namespace app {

// Follows a rubber band from press to marked box. Press records the anchor and scroll, StartDrag
// moves on once the pointer passes the threshold, Track redraws the band, and Release turns it
// into a box in page twips. LoseCapture drops an unfinished band. The window rectangle is kept
// with the scroll position it was drawn at, so DrawnRect can shift it when the view scrolls. Frame
// converts a marked box back to pixels only on its own page.
DevicePoint BandEdgeScroll(DevicePoint pointer, int clientWidth, int clientHeight, const ViewGeometry& geometry)
{
    // A line step of 3 halves to 1, and 1 is the floor.
    const int stepX = std::max(geometry.LineStepX() / 2, 1);
    const int stepY = std::max(geometry.LineStepY() / 2, 1);
    DevicePoint delta;
    if (pointer.y < 0)
        delta.y = -stepY;
    else if (pointer.y > clientHeight)
        delta.y = stepY;
    if (pointer.x < 0)
        delta.x = -stepX;
    else if (pointer.x > clientWidth)
        delta.x = stepX;
    return delta;
}

void BandTracker::Press(DevicePoint pointer, DevicePoint scroll)
{
    state_ = BandState::kPressed;
    anchor_ = pointer;
    drawnScroll_ = scroll;
}

bool BandTracker::StartDrag(DevicePoint pointer, bool buttonDown, int dragX, int dragY)
{
    if (state_ != BandState::kPressed || !buttonDown)
        return false;
    // The move must exceed the threshold on at least one axis; a move exactly equal to it does not
    // start a drag.
    if (std::abs(pointer.x - anchor_.x) <= dragX && std::abs(pointer.y - anchor_.y) <= dragY)
        return false;
    state_ = BandState::kDragging;
    mark_ = BandMark::kNone;
    tracking_ = true;
    return true;
}

void BandTracker::Track(DevicePoint pointer, const ViewGeometry& geometry)
{
    // The press stays where it was on the page while the view scrolls.
    const DevicePoint scroll = geometry.ScrollPosition();
    // Example: an anchor at y 50 drawn at scroll 0 lies at y 20 once the view scrolls to 30.
    const DevicePoint anchor{anchor_.x + drawnScroll_.x - scroll.x, anchor_.y + drawnScroll_.y - scroll.y};
    const int maxX = geometry.VirtualWidth() - scroll.x, maxY = geometry.VirtualHeight() - scroll.y;
    // -scroll.x is the page's left edge in window pixels.
    const int x = std::clamp(pointer.x, -scroll.x, std::max(maxX, 0));
    const int y = std::clamp(pointer.y, -scroll.y, std::max(maxY, 0));
    // Both corners lie inside the band.
    drawnRect_ = {std::min(anchor.x, x), std::min(anchor.y, y), std::max(anchor.x, x) + 1, std::max(anchor.y, y) + 1};
    // Re-basing the anchor and scroll lets DrawnRect at this same scroll return drawnRect_
    // unchanged.
    drawnScroll_ = scroll;
    anchor_ = anchor;
    state_ = BandState::kDrawn;
}

DeviceRect BandTracker::DrawnRect(DevicePoint scroll) const
{
    const int dx = drawnScroll_.x - scroll.x, dy = drawnScroll_.y - scroll.y;
    return {drawnRect_.left + dx, drawnRect_.top + dy, drawnRect_.right + dx, drawnRect_.bottom + dy};
}

std::optional<DeviceRect> BandTracker::Frame(int page, const ViewGeometry& geometry) const
{
    if (tracking_ || state_ == BandState::kDrawn)
        return DrawnRect(geometry.ScrollPosition());
    if (state_ != BandState::kMarked || page_ != page || markedBox_.IsEmpty())
        return std::nullopt;
    const DevicePoint a = geometry.PageToDevice({markedBox_.left, markedBox_.top});
    const DevicePoint b = geometry.PageToDevice({markedBox_.right, markedBox_.bottom});
    return DeviceRect{a.x, a.y, b.x, b.y};
}

bool BandTracker::Release(int page, bool captured, const ViewGeometry& geometry)
{
    page_ = page;
    tracking_ = false;
    // A press that never drew a band, or lost the mouse, ends here with no mark.
    if (state_ != BandState::kDrawn || !captured) {
        state_ = BandState::kNone;
        return false;
    }
    state_ = BandState::kMarked;
    const DeviceRect band = DrawnRect(geometry.ScrollPosition());
    markedBox_ = geometry.DeviceRectToPage(band.left, band.top, band.right, band.bottom);
    return true;
}

void BandTracker::MarkBox(int page, const PageRect& box)
{
    markedBox_ = box;
    state_ = BandState::kMarked;
    mark_ = BandMark::kSelection;
    page_ = page;
}

bool BandTracker::LoseCapture()
{
    if (state_ != BandState::kDrawn)
        return false;
    tracking_ = false;
    mark_ = BandMark::kNone;
    state_ = BandState::kNone;
    return true;
}

} // namespace app
