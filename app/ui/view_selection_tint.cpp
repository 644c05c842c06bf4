// The tint outside the selected passage.
#include "app/ui/view_selection_tint.h"

#include "app/pellum_doc.h"
#include "platform/gfx/dc_objects.h"

#include <cairo.h>

#include <algorithm>

using score::PageRect;

namespace app {

namespace {

constexpr double kTint[] = {232 / 255.0, 232 / 255.0, 224 / 255.0};

} // namespace

void ViewSelectionTint::Clear()
{
    rectangles_.clear();
    tinted_ = showsPassage_ = false;
}

bool ViewSelectionTint::Load(const CPellumDoc& document, int page)
{
    // Every load starts clear, so a page with no selection rectangles shows no tint.
    Clear();
    auto rectangles = document.SelectionRectangles(page, &showsPassage_);
    if (!rectangles)
        return false;
    rectangles_ = std::move(*rectangles);
    // The page is tinted even when showsPassage_ is false; then no rectangle on it stays clear.
    tinted_ = true;
    return showsPassage_;
}

void ViewSelectionTint::Take(const platform::gfx::GdiRegion* region)
{
    // A null region means no tint at all.
    Clear();
    tinted_ = region != nullptr;
    if (!region)
        return;
    for (const platform::gfx::Rect& rect : region->Rectangles())
        rectangles_.push_back({rect.left, rect.top, rect.right, rect.bottom});
    // A single one-twip rectangle stands for a passage with nothing on this page.
    showsPassage_ = !(rectangles_.size() == 1 && rectangles_.front() == PageRect{0, 0, 1, 1});
}

std::optional<PageRect> ViewSelectionTint::Bounds() const
{
    // A page where the passage is absent, or one with no rectangles, has no bounds.
    if (!showsPassage_ || rectangles_.empty())
        return std::nullopt;
    // Starting from the first rectangle, not from zero, keeps an origin that lies outside the
    // passage out of the union.
    PageRect bounds = rectangles_.front();
    for (const PageRect& rect : rectangles_) {
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    return bounds;
}

void ViewSelectionTint::Draw(
    cairo_t* cr, int clipX, int clipY, int clipWidth, int clipHeight, const ViewGeometry& geometry) const
{
    if (!tinted_)
        return;
    // The region to tint starts as the whole clip and loses each selected rectangle.
    cairo_rectangle_int_t whole{clipX, clipY, clipWidth, clipHeight};
    cairo_region_t* outside = cairo_region_create_rectangle(&whole);
    for (const PageRect& rect : rectangles_) {
        const DevicePoint a = geometry.PageToDevice({rect.left, rect.top});
        const DevicePoint b = geometry.PageToDevice({rect.right, rect.bottom});
        // Page corners become device corners; a page rectangle at device 10,10 to 30,40 clears a
        // 20 by 30 device rectangle.
        cairo_rectangle_int_t selected{a.x, a.y, b.x - a.x, b.y - a.y};
        cairo_region_subtract_rectangle(outside, &selected);
    }
    cairo_save(cr);
    // Multiply scales the colours already painted by the tint's components, so the music stays
    // visible beneath the tint.
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    cairo_set_source_rgb(cr, kTint[0], kTint[1], kTint[2]);
    for (int i = 0; i < cairo_region_num_rectangles(outside); ++i) {
        cairo_rectangle_int_t rect;
        cairo_region_get_rectangle(outside, i, &rect);
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    }
    cairo_fill(cr);
    // Save and restore keep the operator and source from leaking into later drawing on the same
    // context.
    cairo_restore(cr);
    cairo_region_destroy(outside);
}

} // namespace app
