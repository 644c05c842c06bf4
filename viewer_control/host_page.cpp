// The host page's PARAMs as the control keeps them.
#include "viewer_control/host_page.h"

#include "viewer_control/scroll_axis.h"

#include <utility>

namespace viewer {

void HostPage::Take(ViewerParams params)
{
    // The colours are copied from the stored PARAMs after the move; a full-screen page only clears
    // kFlagNotFullScreen and never sets it back.
    params_ = std::move(params);
    colors_.background = params_.background;
    colors_.text = params_.text;
    colors_.focal = params_.focal;
    colors_.bar = params_.colorBar;
    if (params_.fullScreen)
        flags_ &= ~kFlagNotFullScreen;
}

int32_t HostPage::StartZoom(int32_t lastZoom) const
{
    if (params_.fit != kNotGiven)
        return params_.fit;
    // Only values below kZoomNone count as a last zoom; kZoomNone and anything above it fall
    // through to kZoomWide.
    if (lastZoom < kZoomNone)
        return lastZoom;
    return kZoomWide;
}

} // namespace viewer
