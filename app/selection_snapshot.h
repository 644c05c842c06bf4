// SelectionSnapshot: the staves of a selected passage, page by page, taken
// on the window thread when a performance starts. The page worker tints from
// it while the window thread stays free to replace the current context.
#pragma once

#include "app/view_geometry.h"

#include <map>
#include <optional>
#include <vector>

namespace score {
struct ScoreContext;
} // namespace score

namespace app {

// Twips the selection reaches above and below the staves it covers.
inline constexpr int kSelectionMargin = 32;

// The passage's staves on page `page` (page twips, widened by
// kSelectionMargin above and below); empty when it has none there.
std::vector<score::PageRect> PassageRectangles(const score::ScoreContext* context, int page);

class SelectionSnapshot {
public:
    // Nothing selected: every page plays untinted.
    SelectionSnapshot() = default;
    // The passage of `context` on each of the document's `pageCount` pages it covers.
    SelectionSnapshot(const score::ScoreContext* context, int pageCount);

    bool Selected() const { return selected_; }
    // What stays untinted on `page`: one 1 x 1 rectangle, with
    // `hasRectangles` false, when the passage has none there; nothing when
    // nothing is selected.
    std::optional<std::vector<score::PageRect>> Rectangles(int page, bool* hasRectangles = nullptr) const;

private:
    bool selected_ = false;
    std::map<int, std::vector<score::PageRect>> pages_;
};

} // namespace app
