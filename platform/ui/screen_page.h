// The page on screen, kept by the display server: repaints and scrolls are
// copies there, and this process holds none of its pixels once it is shown.
// Between pages the server's room and the shared staging image are reused
// while the next page fits them: fresh memory costs a page fault per 4 KiB,
// several times the cost of drawing the page.
#pragma once

#include <cairo.h>

namespace platform {

class ScreenPage {
public:
    ScreenPage() = default;
    ~ScreenPage() { Release(); }
    ScreenPage(const ScreenPage&) = delete;
    ScreenPage& operator=(const ScreenPage&) = delete;

    // Makes room for a width x height page beside `like`, a window's paint
    // target, reusing the room of the page before where the new one fits.
    // False where that target is not a display server's.
    bool Reserve(cairo_surface_t* like, int width, int height);
    // Copies the reserved size of `image` into the room made.
    bool Fill(cairo_surface_t* image);
    //! The page shown is out of date; its room stays for the next one.
    void Drop();
    //! Gives back what only a next page would reuse: the staging image, and
    //! room beyond the page shown (the page moves to a fitting room).
    void Trim();
    //! Frees everything, the page shown included.
    void Release();

    bool Held() const { return filled_; }
    //! True while memory is kept for a next page.
    bool HoldsSpare() const;
    cairo_surface_t* Native() const { return filled_ ? surface_ : nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    cairo_surface_t* surface_ = nullptr; // the room, roomWidth_ x roomHeight_
    cairo_surface_t* staging_ = nullptr;
    bool filled_ = false;
    int width_ = 0, height_ = 0;
    int roomWidth_ = 0, roomHeight_ = 0;
};

} // namespace platform
