// What the viewer shows of its document and where: the page, the zoom mode,
// both scroll axes fitted to the window, and whether pages, the part of the
// first page unpacked so far, or nothing is drawn.
#pragma once

#include "viewer_control/scroll_axis.h"

#include <cstdint>

namespace viewer {

// What the view shows of the document: nothing yet, the part of the first
// page unpacked so far, or laid-out pages.
enum class PageDisplay : int32_t { kNothing, kPartialFirstPage, kPages };

// The printable area of a page, in twips.
struct PageArea {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

class PageView {
public:
    ScrollAxis& Horizontal() { return horizontal_; }
    ScrollAxis& Vertical() { return vertical_; }
    const ScrollAxis& Horizontal() const { return horizontal_; }
    const ScrollAxis& Vertical() const { return vertical_; }

    // A new window size: the layout is made again before the next drawing.
    void SetWindowSize(int32_t width, int32_t height);
    bool HasWindow() const { return horizontal_.windowExtent > 0 && vertical_.windowExtent > 0; }
    bool LayoutValid() const { return layoutValid_; }
    void InvalidateLayout() { layoutValid_ = false; }

    int32_t Zoom() const { return zoom_; }
    void SetZoom(int32_t mode) { zoom_ = mode; }
    // The margin around the page in the fitted modes, in twips.
    void SetGap(int32_t gap) { gap_ = gap; }

    // Pixels per twips of the device, for the full-size zoom; the view is
    // asked for it while it is unknown.
    ScalePair& DeviceScale() { return deviceScale_; }
    bool DeviceScaleKnown() const { return deviceScale_.pixels != 0 && deviceScale_.twips != 0; }

    // Fits both axes to `area` by the zoom mode, taking `bar` pixels from the
    // other axis for each scroll bar the page needs. False when the window or
    // the scale leaves nothing to show; the layout is then still invalid.
    bool Fit(const PageArea& area, int32_t bar);

    int32_t Page() const { return page_; }
    void SetPage(int32_t page) { page_ = page; }
    // The page or a scroll position changed since the last drawing.
    bool TakeDrawChanges();
    // A new download: the next drawing counts as a change of page.
    void ForgetDrawnPage() { lastDrawnPage_ = -1; }

    PageDisplay Display() const { return display_; }
    void SetDisplay(PageDisplay display) { display_ = display; }

private:
    // The axis whose pixels and twips set the scale in `mode`: across for the
    // width, down for the height and for the whole page.
    bool PickFitScale(int32_t mode, ScalePair& pair) const;
    bool FitToWindow(int32_t bar);

    ScrollAxis horizontal_, vertical_;
    ScalePair deviceScale_;
    int32_t zoom_ = kZoomWide;
    int32_t gap_ = 80;
    int32_t page_ = 0;
    int32_t lastDrawnPage_ = -1;
    bool layoutValid_ = false;
    PageDisplay display_ = PageDisplay::kNothing;
};

} // namespace viewer
