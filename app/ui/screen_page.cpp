/*
 * Holds one page image in a surface of the display server's own. Reserve drops any old surface,
 * then creates an Xlib surface matching a window's paint target. Fill copies an image into it, and
 * Drop frees it. Reserve must come before Fill. A failed Fill drops the surface, so Held and
 * Native report a surface only after a successful Fill.
 */
#include "app/ui/screen_page.h"

namespace app {

namespace {

void Copy(cairo_surface_t* from, cairo_surface_t* to)
{
    cairo_t* cr = cairo_create(to);
    // SOURCE replaces the destination pixels instead of blending onto what was there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

} // namespace

bool ScreenPage::Reserve(cairo_surface_t* like, int width, int height)
{
    Drop();
    // Rejects sizes of zero or less, and any paint target that is not an Xlib surface.
    if (!like || width <= 0 || height <= 0 || cairo_surface_get_type(like) != CAIRO_SURFACE_TYPE_XLIB)
        return false;
    // Colour-only content: the page keeps no alpha channel.
    cairo_surface_t* room = cairo_surface_create_similar(like, CAIRO_CONTENT_COLOR, width, height);
    // The type is checked again, so a non-Xlib surface is never kept.
    if (cairo_surface_status(room) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(room) != CAIRO_SURFACE_TYPE_XLIB) {
        cairo_surface_destroy(room);
        return false;
    }
    surface_ = room;
    width_ = width;
    height_ = height;
    return true;
}

bool ScreenPage::Fill(cairo_surface_t* image)
{
    if (!surface_ || !image)
        return false;
    // Staged through an image of the display's own that is waited for and
    // let go: that also frees the shared memory cairo keeps after uploads.
    cairo_surface_t* staging = cairo_surface_create_similar_image(surface_, CAIRO_FORMAT_RGB24, width_, height_);
    if (cairo_surface_status(staging) == CAIRO_STATUS_SUCCESS) {
        Copy(image, staging);
        Copy(staging, surface_);
        cairo_surface_flush(staging);
    } else {
        Copy(image, surface_);
    }
    cairo_surface_destroy(staging);
    cairo_surface_flush(surface_);
    filled_ = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    if (!filled_)
        Drop();
    return filled_;
}

void ScreenPage::Drop()
{
    if (surface_)
        cairo_surface_destroy(surface_);
    surface_ = nullptr;
    filled_ = false;
    width_ = height_ = 0;
}

} // namespace app
