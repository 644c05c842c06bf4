// Fitting the page to the viewer's window. A scroll bar the page needs takes
// room from the other axis, which may in turn need its own bar or, in the
// fitted modes, let the page fit the other way instead.
#include "viewer_control/page_view.h"

namespace viewer {

// Both view extents go back to the full window, so scroll-bar room taken by an earlier fit is
// given back. The layout is marked invalid so that Fit runs again before the next drawing.
void PageView::SetWindowSize(int32_t width, int32_t height)
{
    layoutValid_ = false;
    horizontal_.viewExtent = horizontal_.windowExtent = width;
    vertical_.viewExtent = vertical_.windowExtent = height;
}

bool PageView::TakeDrawChanges()
{
    // The page now shown is recorded as drawn. Both axes' TakeChanges run on lines of their own,
    // not inside the final `||`, so each axis clears its change state even when the page already
    // changed.
    bool changed = page_ != lastDrawnPage_;
    lastDrawnPage_ = page_;
    bool horizontalChanged = horizontal_.TakeChanges();
    bool verticalChanged = vertical_.TakeChanges();
    return changed || horizontalChanged || verticalChanged;
}

bool PageView::PickFitScale(int32_t mode, ScalePair& pair) const
{
    bool horizontalPair;
    if (mode == kZoomWide)
        horizontalPair = true;
    else if (mode == kZoomHigh)
        horizontalPair = false;
    else
        horizontalPair = int64_t{vertical_.windowExtent} * horizontal_.viewExtent
            < int64_t{vertical_.viewExtent} * horizontal_.windowExtent;
    const ScrollAxis& axis = horizontalPair ? horizontal_ : vertical_;
    // The scale is the chosen axis's view pixels over its page twips, so the page spans that axis
    // exactly.
    pair.pixels = axis.viewExtent;
    pair.twips = axis.pageExtent;
    return horizontalPair;
}

bool PageView::Fit(const PageArea& area, int32_t bar)
{
    if (!HasWindow())
        return false;
    // Restarting from the window extents keeps a bar from being subtracted twice over repeated
    // fits.
    horizontal_.viewExtent = horizontal_.windowExtent;
    vertical_.viewExtent = vertical_.windowExtent;
    horizontal_.pageOrigin = area.left;
    vertical_.pageOrigin = area.top;
    horizontal_.pageExtent = area.width;
    vertical_.pageExtent = area.height;
    // On failure `layoutValid_` stays false, so the next drawing tries the fit again.
    if (!FitToWindow(bar))
        return false;
    layoutValid_ = true;
    return true;
}

bool PageView::FitToWindow(int32_t bar)
{
    // Full size uses the device scale with no gap. The vertical axis is fitted first. A vertical
    // overflow takes a bar from the width, and a horizontal overflow then takes one from the
    // height. The width loses a second bar only if the vertical axis overflows just now
    // (`verticalBar` was false), so each axis loses at most one bar.
    if (zoom_ == kZoomFull) {
        if (deviceScale_.pixels <= 0 || deviceScale_.twips <= 0)
            return false;
        ScalePair scale = deviceScale_;
        vertical_.Fit(scale.pixels, scale.twips, 0);
        bool verticalBar = vertical_.pageExtent > vertical_.visibleExtent;
        if (verticalBar)
            horizontal_.viewExtent -= bar;
        horizontal_.Fit(scale.pixels, scale.twips, 0);
        if (horizontal_.pageExtent > horizontal_.visibleExtent) {
            vertical_.viewExtent -= bar;
            vertical_.Fit(scale.pixels, scale.twips, 0);
            if (!verticalBar && vertical_.pageExtent > vertical_.visibleExtent) {
                horizontal_.viewExtent -= bar;
                horizontal_.Fit(scale.pixels, scale.twips, 0);
            }
        }
        return true;
    }
    ScalePair pair;
    bool horizontalPair = PickFitScale(zoom_, pair);
    if (pair.pixels <= 0)
        return false;
    // In the fitted modes both axes share one scale and the `gap_` margin.
    horizontal_.Fit(pair.pixels, pair.twips, gap_);
    vertical_.Fit(pair.pixels, pair.twips, gap_);
    // The page is fitted to the width but overflows downward. The vertical bar narrows the width
    // and the scale is taken again. If the smaller page then fits in height, the bar is not
    // needed: the width is restored and the page is fitted by height instead. Either way the
    // horizontal axis is refitted with the final pair.
    if (horizontalPair && vertical_.pageExtent > vertical_.visibleExtent) {
        horizontal_.viewExtent -= bar;
        PickFitScale(zoom_, pair);
        if (pair.pixels <= 0)
            return false;
        vertical_.Fit(pair.pixels, pair.twips, gap_);
        if (vertical_.pageExtent <= vertical_.visibleExtent) {
            horizontal_.viewExtent += bar;
            PickFitScale(kZoomHigh, pair);
            if (pair.pixels <= 0)
                return false;
            vertical_.Fit(pair.pixels, pair.twips, gap_);
        }
        horizontal_.Fit(pair.pixels, pair.twips, gap_);
    } else if (!horizontalPair && horizontal_.pageExtent > horizontal_.visibleExtent) {
        vertical_.viewExtent -= bar;
        PickFitScale(zoom_, pair);
        if (pair.pixels <= 0)
            return false;
        horizontal_.Fit(pair.pixels, pair.twips, gap_);
        if (horizontal_.pageExtent <= horizontal_.visibleExtent) {
            vertical_.viewExtent += bar;
            PickFitScale(kZoomWide, pair);
            if (pair.pixels <= 0)
                return false;
            horizontal_.Fit(pair.pixels, pair.twips, gap_);
        }
        vertical_.Fit(pair.pixels, pair.twips, gap_);
    }
    return true;
}

} // namespace viewer
