// The page on screen, kept by the display server: repaints and scrolls are
// copies there, and this process holds none of its pixels once it is shown.
#pragma once

#include <cairo.h>

namespace app {

class ScreenPage {
public:
    ScreenPage() = default;
    ~ScreenPage() { Drop(); }
    ScreenPage(const ScreenPage&) = delete;
    ScreenPage& operator=(const ScreenPage&) = delete;

    // Makes room for a width x height page beside `like`, a window's paint
    // target. False where that target is not a display server's.
    bool Reserve(cairo_surface_t* like, int width, int height);
    // Copies the reserved size of `image` into the room made.
    bool Fill(cairo_surface_t* image);
    void Drop();

    bool Held() const { return filled_; }
    cairo_surface_t* Native() const { return filled_ ? surface_ : nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    cairo_surface_t* surface_ = nullptr;
    bool filled_ = false;
    int width_ = 0, height_ = 0;
};

} // namespace app
