// The score view's tint: everything outside the selected passage on the page
// shown is slightly darkened.
#pragma once

#include "app/view_geometry.h"
#include "score/page_rect.h"

#include <optional>
#include <vector>

struct _cairo;

namespace platform::gfx {
class GdiRegion;
}

namespace app {

class CPellumDoc;

class ViewSelectionTint {
public:
    // No tint.
    void Clear();
    // The passage the document selects on `page`; true when part of it lies there.
    bool Load(const CPellumDoc& document, int page);
    // The passage as the performance prepared it with its page; none: no tint.
    void Take(const platform::gfx::GdiRegion* region);
    // Part of the passage lies on the page: its rectangles stay clear.
    bool ShowsPassage() const { return showsPassage_; }
    // What the passage covers on the page; none when nothing of it lies there.
    std::optional<score::PageRect> Bounds() const;
    // Darkens what lies outside the passage within `clip` (x, y, width, height).
    void Draw(
        struct _cairo* cr, int clipX, int clipY, int clipWidth, int clipHeight, const ViewGeometry& geometry) const;

private:
    std::vector<score::PageRect> rectangles_;
    bool tinted_ = false;
    bool showsPassage_ = false;
};

} // namespace app
