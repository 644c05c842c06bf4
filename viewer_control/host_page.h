// What the host page set up for the control: its PARAMs, the report flags
// that follow from them and from the document, the colours the view draws
// with, and the zoom the control starts in.
#pragma once

#include "viewer_control/report_bits.h"
#include "viewer_control/tag_parameters.h"

#include <cstdint>

namespace viewer {

// The view's colours; the view may adjust the text and background to what
// the screen shows.
struct ViewColors {
    uint32_t text = 0;
    uint32_t background = kWhite;
    uint32_t focal = kNoColor;
    uint32_t bar = kNoColor;
};

class HostPage {
public:
    // The page's PARAMs as read: colours and the full-screen flag follow them.
    void Take(ViewerParams params);
    const ViewerParams& Params() const { return params_; }

    uint32_t Flags() const { return flags_; }
    void AddFlags(uint32_t flags) { flags_ |= flags; }
    bool IsLocalFile() const { return (flags_ & kFlagLocalFile) != 0; }

    ViewColors& Colors() { return colors_; }

    // The zoom the control starts in: the page's FIT, else the last zoom of
    // this process (kZoomNone when it has none), else the page's width.
    int32_t StartZoom(int32_t lastZoom) const;

private:
    ViewerParams params_;
    uint32_t flags_ = kFlagNotFullScreen;
    ViewColors colors_;
};

} // namespace viewer
