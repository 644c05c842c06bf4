// The sheet of paper a printer holds.
#include "app/print_surface.h"

namespace app {

// Swaps each horizontal measure with its vertical one, so the same paper reads the other way
// round; turning twice gives back the original metrics.
PaperMetrics PaperMetrics::Turned() const
{
    PaperMetrics turned;
    turned.width = height;
    turned.height = width;
    turned.offsetX = offsetY;
    turned.offsetY = offsetX;
    turned.printableWidth = printableHeight;
    turned.printableHeight = printableWidth;
    return turned;
}

PaperMetrics PaperMetrics::WithMargin(int32_t width, int32_t height, int32_t margin)
{
    PaperMetrics paper;
    paper.width = width;
    paper.height = height;
    paper.offsetX = paper.offsetY = margin;
    // The margin comes off both sides: a 12240-twip width with a 720-twip margin leaves 10800
    // printable.
    paper.printableWidth = width - 2 * margin;
    paper.printableHeight = height - 2 * margin;
    return paper;
}

} // namespace app
