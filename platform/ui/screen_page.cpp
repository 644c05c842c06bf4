#include "platform/ui/screen_page.h"

#include <cairo-xlib.h>

namespace platform {

namespace {

// Copies the width x height corner of `from` onto `to`, nothing beyond it.
void Copy(cairo_surface_t* from, cairo_surface_t* to, int width, int height)
{
    cairo_t* cr = cairo_create(to);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

bool SameScreen(cairo_surface_t* a, cairo_surface_t* b)
{
    return cairo_xlib_surface_get_display(a) == cairo_xlib_surface_get_display(b)
        && cairo_xlib_surface_get_screen(a) == cairo_xlib_surface_get_screen(b)
        && cairo_xlib_surface_get_depth(a) == cairo_xlib_surface_get_depth(b);
}

cairo_surface_t* MakeRoom(cairo_surface_t* like, int width, int height)
{
    cairo_surface_t* room = cairo_surface_create_similar(like, CAIRO_CONTENT_COLOR, width, height);
    if (cairo_surface_status(room) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(room) != CAIRO_SURFACE_TYPE_XLIB) {
        cairo_surface_destroy(room);
        return nullptr;
    }
    return room;
}

} // namespace

bool ScreenPage::Reserve(cairo_surface_t* like, int width, int height)
{
    filled_ = false;
    if (!like || width <= 0 || height <= 0 || cairo_surface_get_type(like) != CAIRO_SURFACE_TYPE_XLIB) {
        Release();
        return false;
    }
    const bool fits = surface_ && width <= roomWidth_ && height <= roomHeight_ && SameScreen(surface_, like);
    if (!fits) {
        Release();
        surface_ = MakeRoom(like, width, height);
        if (!surface_)
            return false;
        roomWidth_ = width;
        roomHeight_ = height;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool ScreenPage::Fill(cairo_surface_t* image)
{
    if (!surface_ || !image)
        return false;
    // Staged through an image of the display's own: cairo's own upload would
    // keep shared memory the size of the page for good, this one is let go
    // by Trim.
    if (staging_
        && (cairo_image_surface_get_width(staging_) < width_ || cairo_image_surface_get_height(staging_) < height_)) {
        cairo_surface_destroy(staging_);
        staging_ = nullptr;
    }
    if (!staging_) {
        staging_ = cairo_surface_create_similar_image(surface_, CAIRO_FORMAT_RGB24, width_, height_);
        if (cairo_surface_status(staging_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(staging_);
            staging_ = nullptr;
        }
    }
    if (staging_) {
        // The server may still be reading the page before from it.
        cairo_surface_flush(staging_);
        Copy(image, staging_, width_, height_);
        Copy(staging_, surface_, width_, height_);
    } else {
        Copy(image, surface_, width_, height_);
    }
    cairo_surface_flush(surface_);
    filled_ = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    if (!filled_)
        Release();
    return filled_;
}

void ScreenPage::Drop()
{
    filled_ = false;
}

bool ScreenPage::HoldsSpare() const
{
    return staging_ || (surface_ && (!filled_ || roomWidth_ != width_ || roomHeight_ != height_));
}

void ScreenPage::Trim()
{
    if (staging_) {
        // Waits until the server has read it, then frees the shared memory.
        cairo_surface_flush(staging_);
        cairo_surface_destroy(staging_);
        staging_ = nullptr;
    }
    if (!filled_) {
        Release();
        return;
    }
    if (roomWidth_ == width_ && roomHeight_ == height_)
        return;
    // The page moves within the server to a room of its own size.
    cairo_surface_t* fitted = MakeRoom(surface_, width_, height_);
    if (!fitted)
        return;
    Copy(surface_, fitted, width_, height_);
    cairo_surface_flush(fitted);
    cairo_surface_destroy(surface_);
    surface_ = fitted;
    roomWidth_ = width_;
    roomHeight_ = height_;
}

void ScreenPage::Release()
{
    if (staging_)
        cairo_surface_destroy(staging_);
    if (surface_)
        cairo_surface_destroy(surface_);
    staging_ = surface_ = nullptr;
    filled_ = false;
    width_ = height_ = roomWidth_ = roomHeight_ = 0;
}

} // namespace platform
