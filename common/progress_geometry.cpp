// Progress bar geometry and the status bar's decisions.
#include "common/progress_geometry.h"

#include <algorithm>
#include <cstdint>

namespace common {

int ProgressFillEdge(int left, int width, int percentage)
{
    // Wide enough that no width or percentage can overflow.
    std::int64_t fill = std::int64_t(std::max(width, 0)) * percentage / 100;
    // Keeps the edge inside the bar for any percentage: width 200 at 150 % gives 300, clamped to
    // 200; a negative percentage gives 0.
    fill = std::clamp<std::int64_t>(fill, 0, std::max(width, 0));
    return left + static_cast<int>(fill);
}

ProgressRepaint ProgressRepaintFor(int oldPercentage, int newPercentage, int width)
{
    // Only a bar that was already partly filled and grows repaints a strip: width 200 going from
    // 25 to 50 gives {false, 50, 100}. A start from 0 or a shrink returns the default, which is
    // the whole bar.
    if (oldPercentage > 0 && newPercentage > oldPercentage)
        return {false, ProgressFillEdge(0, width, oldPercentage), ProgressFillEdge(0, width, newPercentage)};
    return {};
}

ProgressDecision DecideProgressWindow(int current, int percentage, bool windowExists)
{
    // Checked in this order: no bar before or after, an unchanged value, a removed bar, a missing
    // window. Any other change keeps the window and takes the new value.
    if (current < 0 && percentage < 0)
        return {ProgressWindowAction::Keep, percentage};
    if (percentage == current)
        return {ProgressWindowAction::Keep, current};
    if (percentage < 0)
        return {ProgressWindowAction::Destroy, percentage};
    if (!windowExists)
        return {ProgressWindowAction::Create, percentage};
    return {ProgressWindowAction::Keep, percentage};
}

platform::gfx::Rect ProgressBarRect(platform::gfx::Rect pane, bool schemeUnnamed, int scrollBarWidth, int borderWidth,
                                    int horizontalBorder)
{
    if (schemeUnnamed)
        pane.right += scrollBarWidth + borderWidth + horizontalBorder - 1;
    // Inset by one pixel on every side so the bar sits inside the pane's edge.
    return {pane.left + 1, pane.top + 1, pane.right - 1, pane.bottom - 1};
}

} // namespace common
