// What the text progress bar and the dialog status bar decide, apart from
// their windows: where the fill ends, what a new percentage repaints, when
// the bar over the first pane comes and goes, and where it lies.
#pragma once

#include "platform/gfx/geometry.h"

namespace common {

// Highest percentage the status bar shows; larger ones show a full bar.
inline constexpr int kProgressMaximum = 100;

// x of the fill edge: left + width × percentage ÷ 100, kept within the bar.
int ProgressFillEdge(int left, int width, int percentage);

// The part of a bar `width` wide to repaint when its percentage goes from
// `oldPercentage` to `newPercentage`: only the newly filled strip when the
// bar was already partly filled and grows, else all of it.
struct ProgressRepaint {
    bool whole = true;
    int from = 0;   // strip [from, to), x offsets from the bar's left
    int to = 0;
};
ProgressRepaint ProgressRepaintFor(int oldPercentage, int newPercentage, int width);

// What the status bar does with its progress window for a new percentage.
enum class ProgressWindowAction { Keep, Create, Destroy };
struct ProgressDecision {
    ProgressWindowAction action = ProgressWindowAction::Keep;
    int current = -1;   // the status bar's value afterwards
};
// `current` is the value last set (negative while no bar is shown),
// `percentage` the new one (already limited to kProgressMaximum).
ProgressDecision DecideProgressWindow(int current, int percentage, bool windowExists);

// The bar's rectangle over the first pane `pane`: widened to the right by
// scrollBarWidth + borderWidth + horizontalBorder − 1 when the appearance
// scheme has no name, then made smaller by 1 on every side.
platform::gfx::Rect ProgressBarRect(platform::gfx::Rect pane, bool schemeUnnamed, int scrollBarWidth, int borderWidth,
                                    int horizontalBorder);

} // namespace common
