// The score view's geometry without a window: the zoom factor (page twips per
// hundredth of an inch of screen), the page area it shows, the client area
// and the scroll position in device pixels, and the rules that zoom, fit,
// zoom to a rectangle and turn the page keys into scrolls and page changes.
#pragma once

#include "score/page_rect.h"

#include <cstdint>

namespace app {

inline constexpr double kFullSizeFactor = 14.4;
// The page image is cached up to four times full size.
inline constexpr double kLargestCachedFactor = 3.6;
// Scroll ranges stay below this many hundredths of an inch.
inline constexpr int kMaxScrollExtent = 32766;
inline constexpr int kDefaultScreenDpi = 96;

inline constexpr int kFitNone = 0;
inline constexpr int kFitIntoWindow = 1;
inline constexpr int kFitWidth = 2;

struct PagePoint {
    int x = 0;
    int y = 0;
    bool operator==(const PagePoint&) const = default;
};

struct DevicePoint {
    int x = 0;
    int y = 0;
    bool operator==(const DevicePoint&) const = default;
};

// The zoom ratio of a zoom level command (kCmdZoomFirst to kCmdZoomLast), 0 for another command.
double ZoomLevelRatio(int command);
// The zoom level command whose factor equals `factor`, 0 when none does.
int ZoomCommandForFactor(double factor);

class ViewGeometry {
public:
    // Page area (twips from the page's corner) and the page's size; zero for no document.
    void SetPage(int areaLeft, int areaTop, int areaWidth, int areaHeight, int pageWidth, int pageHeight);
    void SetScreenDpi(int dpi) { dpi_ = dpi > 0 ? dpi : kDefaultScreenDpi; }
    void SetClientSize(int width, int height);
    void SetScrollBarWidth(int width) { scrollBarWidth_ = width; }
    // The scroll bars the window shows now (ZoomToRect corrects for them).
    void SetScrollBarsShown(bool horizontal, bool vertical)
    {
        horizontalBar_ = horizontal;
        verticalBar_ = vertical;
    }

    double Factor() const { return factor_; }
    void SetFactor(double factor) { factor_ = factor; }
    int Dpi() const { return dpi_; }
    const score::PageRect& PageArea() const { return area_; }
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }

    // Scroll sizes in hundredths of an inch, as the view sets them.
    int ScrollWidth() const { return scrollWidth_; }
    int ScrollHeight() const { return scrollHeight_; }
    // The same in device pixels: the canvas's virtual size.
    int VirtualWidth() const;
    int VirtualHeight() const;
    // Pixels of the page per page twip at the current zoom.
    double PixelsPerTwip() const { return dpi_ / (100.0 * factor_); }

    // Device scroll position, always kept inside the scroll range.
    DevicePoint ScrollPosition() const { return scroll_; }
    // Returns whether the position changed.
    bool ScrollTo(int x, int y);
    int MaxScrollX() const;
    int MaxScrollY() const;
    // The class library's default steps: a page is a tenth of the range, a line a tenth of a page.
    int PageStepX() const;
    int PageStepY() const;
    int LineStepX() const;
    int LineStepY() const;

    // Coordinates.
    PagePoint DeviceToPage(DevicePoint point) const;
    DevicePoint PageToDevice(PagePoint point) const;
    score::PageRect DeviceRectToPage(int left, int top, int right, int bottom) const;
    // The page point at the top-left corner of the client area.
    PagePoint GetPagePointOfScroll() const;
    // The client area's size in page twips at the current zoom.
    PagePoint ClientSizeInPage() const;

    // Resets the zoom to full size at the top-left corner.
    void Reset();
    // Zooms with `point` (a page point) kept at the top-left corner; ratio 0
    // keeps the factor. Returns whether the factor changed.
    bool SetZoom(PagePoint point, double ratio);
    // The zoom that shows `rect` (page twips) whole, centred and inside the page area.
    bool ZoomToRect(score::PageRect rect);
    // Fits the page into the window (1) or its width (2).
    bool SetFitMode(int mode);
    int FitMode() const { return fitMode_; }
    void SetFitModeField(int mode) { fitMode_ = mode; }

private:
    void UpdateScrollSizes();

    score::PageRect area_;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    int dpi_ = kDefaultScreenDpi;
    double factor_ = kFullSizeFactor;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int scrollWidth_ = 0;
    int scrollHeight_ = 0;
    int scrollBarWidth_ = 0;
    bool horizontalBar_ = false;
    bool verticalBar_ = false;
    DevicePoint scroll_;
    int fitMode_ = kFitNone;
};

// Page keys (Home, End, Page Up, Page Down) by the "PgKeyOption" (0 page
// through, 1 page within, 2 page across).
enum class PageKey { kHome, kEnd, kPageUp, kPageDown };

struct PageKeyResult {
    int page = 0;               // page to show (the current one when unchanged)
    bool scrollToBottom = false; // after changing the page, show its bottom
};

// Applies a page key: scrolls `geometry` or names the page to turn to.
// `shift` stands for the Shift key with Page Up and Page Down in option 2.
PageKeyResult ApplyPageKey(PageKey key, int option, bool shift, ViewGeometry& geometry, int currentPage,
                           int pageCount);

// The page index a request lands on: clamped to the document's pages.
int ClampPage(int index, int pageCount);

} // namespace app
