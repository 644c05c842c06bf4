// The lit notes of the playing music, painted in the options' colours.
#include "app/ui/view_lit_notes.h"

#include "app/options/app_options.h"
#include "app/options/options_model.h"

#include <wx/window.h>

#include <cairo.h>

#include <cstdint>

using score::PageRect;

namespace app {

namespace {

struct Rgb {
    double red, green, blue;
};

// A Windows colour value (red in the low byte) as Cairo's fractions.
Rgb ColorRefRgb(uint32_t value)
{
    return {(value & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0};
}

void FillClip(cairo_t* cr, Rgb color)
{
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    cairo_paint(cr);
}

} // namespace

void ViewLitNotes::Light(const std::vector<PageRect>& rectangles, bool lit)
{
    for (const PageRect& rect : LightNotes(notes_, rectangles, lit)) {
        const DevicePoint a = geometry_.PageToDevice({rect.left, rect.top});
        const DevicePoint b = geometry_.PageToDevice({rect.right, rect.bottom});
        window_.RefreshRect(wxRect(wxPoint(a.x - 1, a.y - 1), wxPoint(b.x + 1, b.y + 1)), false);
    }
}

void ViewLitNotes::Draw(cairo_t* cr) const
{
    if (notes_.empty())
        return;
    cairo_save(cr);
    for (const PageRect& rect : notes_) {
        const DevicePoint a = geometry_.PageToDevice({rect.left, rect.top});
        const DevicePoint b = geometry_.PageToDevice({rect.right, rect.bottom});
        cairo_rectangle(cr, a.x, a.y, b.x - a.x, b.y - a.y);
    }
    cairo_clip(cr);
    const DevicePoint scroll = geometry_.ScrollPosition();
    if (options_.liteBackOption == 1) {
        // The paper of the sounding notes takes the background colour.
        const Rgb back = ColorRefRgb(static_cast<uint32_t>(options_.backColorOption));
        if (overlay_ && options_.IsEnhancedMode()) {
            // Notes alone, without staff lines, on the background colour.
            FillClip(cr, back);
            cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
            cairo_set_source_surface(cr, overlay_->Native(), -scroll.x, -scroll.y);
            cairo_paint(cr);
        } else {
            cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
            cairo_set_source_rgb(cr, back.red, back.green, back.blue);
            cairo_paint(cr);
        }
    } else if (overlay_) {
        // The line-free page's notes in the note colour, laid over the page
        // so that only black turns: the option holds the colour's inverse.
        const Rgb note = ColorRefRgb(InvertColor(static_cast<uint32_t>(options_.foreColorOption)));
        cairo_push_group(cr);
        cairo_set_source_surface(cr, overlay_->Native(), -scroll.x, -scroll.y);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, note.red, note.green, note.blue);
        cairo_paint(cr);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
        cairo_paint(cr);
    } else {
        // Without the line-free page the page's black takes the option's colour.
        const Rgb fore = ColorRefRgb(static_cast<uint32_t>(options_.foreColorOption));
        cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
        cairo_set_source_rgb(cr, fore.red, fore.green, fore.blue);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

} // namespace app
