// Zoom, fit, scroll and page-key rules of the score view.
#include "app/view_geometry.h"

#include "app/commands/frame_ids.h"

#include <algorithm>
#include <cmath>

using score::PageRect;

namespace app {

namespace {

// Keeps the zoom as a factor of page twips per hundredth of an inch of screen. From it come the
// scroll sizes, the canvas size in pixels and the scroll steps, and page twips convert to window
// pixels through the scroll position. Zooms to a rectangle and fit modes end in SetZoom, which
// recomputes the scroll sizes before scrolling so the clamp uses the new range. ZoomToRect reads
// the client size, dpi and scroll-bar state, so their setters come first. ApplyPageKey relies on
// ScrollTo's changed flag to tell when the view is already at an edge.
struct ZoomLevel {
    int command;
    double ratio;
};

// Ratios are relative to full size, so the 0.5 level is factor 7.2.
constexpr ZoomLevel kZoomLevels[] = {
    {kCmdZoomFirst, 1.0},     {kCmdZoomFirst + 1, 0.5}, {kCmdZoomFirst + 2, 1.0 / 3.0}, {kCmdZoomFirst + 3, 0.25},
    {kCmdZoomFirst + 4, 2.0}, {kCmdZoomFirst + 5, 3.0}, {kCmdZoomFirst + 6, 4.0},
};

int Round(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

double ZoomLevelRatio(int command)
{
    for (const ZoomLevel& level : kZoomLevels) {
        if (level.command == command)
            return level.ratio;
    }
    // Zero makes SetZoom keep the current factor.
    return 0;
}

int ZoomCommandForFactor(double factor)
{
    for (const ZoomLevel& level : kZoomLevels) {
        // Ratios like 1/3 are not exact in floating point, hence the tolerance.
        if (std::abs(level.ratio * kFullSizeFactor - factor) < 1e-9)
            return level.command;
    }
    return 0;
}

int ClampPage(int index, int pageCount)
{
    // Example: index 5 of 3 pages gives 2; no pages gives 0.
    if (index < 0 || pageCount <= 0)
        return 0;
    return std::min(index, pageCount - 1);
}

void ViewGeometry::SetPage(int areaLeft, int areaTop, int areaWidth, int areaHeight, int pageWidth, int pageHeight)
{
    area_ = {areaLeft, areaTop, areaLeft + areaWidth, areaTop + areaHeight};
    pageWidth_ = pageWidth;
    pageHeight_ = pageHeight;
    // Scroll sizes change before ScrollTo, so it clamps against the new range.
    UpdateScrollSizes();
    ScrollTo(scroll_.x, scroll_.y);
}

void ViewGeometry::SetClientSize(int width, int height)
{
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
    ScrollTo(scroll_.x, scroll_.y);
}

void ViewGeometry::UpdateScrollSizes()
{
    // A 12240-twip area at factor 14.4 gives 850, then 849 below.
    scrollWidth_ = static_cast<int>(area_.Width() / factor_);
    scrollHeight_ = static_cast<int>(area_.Height() / factor_);
    // One unit less keeps the last column of the page from needing a scroll of its own.
    if (scrollWidth_ > 100)
        --scrollWidth_;
}

int ViewGeometry::VirtualWidth() const
{
    // At 96 dpi, 849 hundredths become Round(815.04) = 815 pixels.
    return Round(scrollWidth_ * dpi_ / 100.0);
}

int ViewGeometry::VirtualHeight() const
{
    return Round(scrollHeight_ * dpi_ / 100.0);
}

int ViewGeometry::MaxScrollX() const
{
    return std::max(0, VirtualWidth() - clientWidth_);
}

int ViewGeometry::MaxScrollY() const
{
    return std::max(0, VirtualHeight() - clientHeight_);
}

bool ViewGeometry::ScrollTo(int x, int y)
{
    DevicePoint next{std::clamp(x, 0, MaxScrollX()), std::clamp(y, 0, MaxScrollY())};
    // Reports no change when already clamped at the target, which the page keys read as being at
    // an edge.
    if (next == scroll_)
        return false;
    scroll_ = next;
    return true;
}

int ViewGeometry::PageStepX() const
{
    // A canvas 1100 pixels high gives a page step of 110 and a line step of 11.
    return std::max(1, VirtualWidth() / 10);
}

int ViewGeometry::PageStepY() const
{
    return std::max(1, VirtualHeight() / 10);
}

int ViewGeometry::LineStepX() const
{
    return std::max(1, PageStepX() / 10);
}

int ViewGeometry::LineStepY() const
{
    return std::max(1, PageStepY() / 10);
}

PagePoint ViewGeometry::DeviceToPage(DevicePoint point) const
{
    // At full size and 96 dpi this is 15 twips per pixel, that is 1440 per inch.
    const double twipsPerPixel = 100.0 * factor_ / dpi_;
    return {area_.left + Round((point.x + scroll_.x) * twipsPerPixel),
            area_.top + Round((point.y + scroll_.y) * twipsPerPixel)};
}

DevicePoint ViewGeometry::PageToDevice(PagePoint point) const
{
    const double pixelsPerTwip = PixelsPerTwip();
    return {Round((point.x - area_.left) * pixelsPerTwip) - scroll_.x,
            Round((point.y - area_.top) * pixelsPerTwip) - scroll_.y};
}

PageRect ViewGeometry::DeviceRectToPage(int left, int top, int right, int bottom) const
{
    PagePoint first = DeviceToPage({left, top});
    PagePoint second = DeviceToPage({right, bottom});
    // Normalized so a band dragged from any corner gives the same box.
    return PageRect{first.x, first.y, second.x, second.y}.Normalized();
}

PagePoint ViewGeometry::GetPagePointOfScroll() const
{
    return DeviceToPage({0, 0});
}

PagePoint ViewGeometry::ClientSizeInPage() const
{
    const double twipsPerPixel = 100.0 * factor_ / dpi_;
    return {Round(clientWidth_ * twipsPerPixel), Round(clientHeight_ * twipsPerPixel)};
}

void ViewGeometry::Reset()
{
    factor_ = kFullSizeFactor;
    fitMode_ = kFitNone;
    UpdateScrollSizes();
    scroll_ = {};
}

bool ViewGeometry::SetZoom(PagePoint point, double ratio)
{
    // Twips from the area's corner are divided by the factor into hundredths of an inch, then
    // scaled to pixels when scrolling.
    double x = point.x - area_.left;
    double y = point.y - area_.top;
    const double old = factor_;
    if (ratio != 0) {
        double factor = ratio * kFullSizeFactor;
        // Caps zooming out so that neither scroll range reaches 32766 hundredths.
        if (pageWidth_ / factor >= kMaxScrollExtent)
            factor = pageWidth_ / double(kMaxScrollExtent);
        if (pageHeight_ / factor >= kMaxScrollExtent)
            factor = pageHeight_ / double(kMaxScrollExtent);
        factor_ = factor;
    }
    UpdateScrollSizes();
    x /= factor_;
    y /= factor_;
    // Only zooming in with a non-origin point resets an axis that now fits.
    if ((x != 0 || y != 0) && factor_ > old) {
        // An axis that now fits in the window starts at 0.
        if (scrollWidth_ <= clientWidth_ * 100.0 / dpi_)
            x = 0;
        if (scrollHeight_ <= clientHeight_ * 100.0 / dpi_)
            y = 0;
    }
    ScrollTo(Round(x * dpi_ / 100.0), Round(y * dpi_ / 100.0));
    // Every zoom clears the fit mode; SetFitMode sets it again afterwards.
    fitMode_ = kFitNone;
    return factor_ != old;
}

bool ViewGeometry::ZoomToRect(PageRect rect)
{
    rect = rect.Normalized();
    // The scroll bars that will appear or vanish change the client area.
    const int dx = int(verticalBar_) - int(rect.Height() < area_.Height());
    const int dy = int(horizontalBar_) - int(rect.Width() < area_.Width());
    double clientWidth = clientWidth_ + dx * scrollBarWidth_;
    double clientHeight = clientHeight_ + dy * scrollBarWidth_;
    if (clientWidth <= 0 || clientHeight <= 0)
        return false;
    // Pixels become twips at 1440 per inch.
    clientWidth = clientWidth * 1440.0 / dpi_;
    clientHeight = clientHeight * 1440.0 / dpi_;

    double ratio;
    double width, height;
    // Cross-multiplying compares aspect ratios: a relatively taller rectangle is fitted by height.
    if (double(rect.Width()) * clientHeight <= double(rect.Height()) * clientWidth) {
        // Example: 7200 twips into 720 pixels at 96 dpi (10800 twips) gives ratio 0.667, factor
        // 9.6.
        ratio = rect.Height() / clientHeight;
        height = rect.Height();
        width = clientWidth * ratio;
    } else {
        ratio = rect.Width() / clientWidth;
        width = rect.Width();
        height = clientHeight * ratio;
    }
    if (ratio <= 0)
        return false;
    double left = (rect.left + rect.right) / 2.0 - width / 2;
    // A rectangle without height (fit width) keeps its line at the top.
    double top = rect.Height() == 0 ? rect.top : (rect.top + rect.bottom) / 2.0 - height / 2;
    // Right and bottom are clamped first, so a band larger than the area keeps its left and top
    // edges.
    if (left + width > area_.right)
        left = area_.right - width;
    if (top + height > area_.bottom)
        top = area_.bottom - height;
    if (left < area_.left)
        left = area_.left;
    if (top < area_.top)
        top = area_.top;
    return SetZoom({Round(left), Round(top)}, ratio);
}

bool ViewGeometry::SetFitMode(int mode)
{
    PageRect target = area_;
    if (mode == kFitWidth)
        target.top = target.bottom = GetPagePointOfScroll().y;
    const bool changed = ZoomToRect(target);
    // Set after ZoomToRect, because SetZoom clears the mode.
    fitMode_ = mode;
    return changed;
}

PageKeyResult ApplyPageKey(PageKey key, int option, bool shift, ViewGeometry& geometry, int currentPage,
                           int pageCount)
{
    PageKeyResult result{currentPage, false};
    const int lastPage = std::max(pageCount - 1, 0);
    const DevicePoint scroll = geometry.ScrollPosition();
    switch (key) {
    case PageKey::kEnd:
        if (option == 2) {
            result.page = lastPage;
        } else if (!geometry.ScrollTo(geometry.MaxScrollX(), scroll.y)) {
            geometry.ScrollTo(scroll.x, geometry.MaxScrollY());
        }
        break;
    case PageKey::kHome:
        if (option == 2)
            result.page = 0;
        else if (scroll.x != 0)
            geometry.ScrollTo(0, scroll.y);
        else if (scroll.y != 0)
            geometry.ScrollTo(scroll.x, 0);
        break;
    case PageKey::kPageDown:
        if (option == 2) {
            result.page = shift ? lastPage : ClampPage(currentPage + 1, pageCount);
        } else if (!geometry.ScrollTo(scroll.x, scroll.y + geometry.PageStepY()) && option == 0) {
            result.page = ClampPage(currentPage + 1, pageCount);
        }
        break;
    case PageKey::kPageUp:
        if (option == 2) {
            result.page = shift ? 0 : ClampPage(currentPage - 1, pageCount);
        } else if (scroll.y != 0) {
            geometry.ScrollTo(scroll.x, scroll.y - geometry.PageStepY());
        } else if (option == 0 && currentPage > 0) {
            result.page = currentPage - 1;
            result.scrollToBottom = true;
        }
        break;
    }
    return result;
}

} // namespace app
