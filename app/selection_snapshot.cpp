// The selected passage's staves, kept page by page for the page worker.
#include "app/selection_snapshot.h"

#include "score/model/scorecontext.h"
#include "score/model/scoreservices.h"

#include <algorithm>

using score::PageRect;

using score::GetPageHighlight;
using score::PositionPage;
using score::Rect16;
using score::ScoreContext;

namespace app {

std::vector<PageRect> PassageRectangles(const ScoreContext* context, int page)
{
    std::vector<Rect16> highlight;
    // GetPageHighlight fills in the rectangles of the passage's staves on this page.
    GetPageHighlight(context, page, &highlight);
    std::vector<PageRect> rectangles;
    rectangles.reserve(highlight.size());
    for (const Rect16& rect : highlight)
        rectangles.push_back({rect.left, rect.top - kSelectionMargin, rect.right, rect.bottom + kSelectionMargin});
    return rectangles;
}

// selected_ is set before the checks below, so a snapshot that returns early still counts as
// selected, and Rectangles then gives the 1 x 1 rectangle for every page.
SelectionSnapshot::SelectionSnapshot(const ScoreContext* context, int pageCount) : selected_(true)
{
    if (!context || !context->model || pageCount <= 0)
        return;
    const int first = std::max(0, PositionPage(context->start));
    // Pages are held to 0 through pageCount - 1, so positions outside the document add no page
    // entries.
    const int last = std::min(pageCount - 1, PositionPage(context->end));
    for (int page = first; page <= last; ++page) {
        std::vector<PageRect> rectangles = PassageRectangles(context, page);
        // Pages without staves are left out of the map, and Rectangles answers them with the 1 x 1
        // rectangle.
        if (!rectangles.empty())
            pages_.emplace(page, std::move(rectangles));
    }
}

std::optional<std::vector<PageRect>> SelectionSnapshot::Rectangles(int page, bool* hasRectangles) const
{
    if (hasRectangles)
        *hasRectangles = false;
    if (!selected_)
        return std::nullopt;
    const auto found = pages_.find(page);
    if (found == pages_.end())
        return std::vector<PageRect>{{0, 0, 1, 1}};
    if (hasRectangles)
        *hasRectangles = true;
    return found->second;
}

} // namespace app
