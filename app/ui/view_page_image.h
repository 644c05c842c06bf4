// The score view's page image: drawn into our memory, moved to the display
// server before its first paint, and the memory kept there for a next page
// given back once pages stop changing.
#pragma once

#include "platform/gfx/surface.h"
#include "platform/ui/screen_page.h"

#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>

class wxWindow;

namespace app {

// Pages turned or zoomed within this time of each other reuse the memory
// of the page before; after it the process comes back to its size at rest.
inline constexpr int kSpareMemoryIdleMs = 2000;

class ViewPageImage {
public:
    // `window` is the view; `playing` tells whether the page worker, which
    // reuses its pixels, is at work.
    ViewPageImage(wxWindow& window, std::function<bool()> playing);

    // No page image: the page is drawn for what is shown.
    void Clear();
    void Set(std::unique_ptr<platform::gfx::Surface> image) { image_ = std::move(image); }
    // The image in our memory, for the performance's page exchange; Forget
    // follows an exchange.
    std::unique_ptr<platform::gfx::Surface>& Image() { return image_; }
    // The page on the server is out of date; its memory waits for the next.
    void Forget();
    // Moves the page to a pixmap of the display server like `like`; the page
    // stays in our memory where that fails.
    void KeepOnServer(cairo_surface_t* like);
    // The page to copy to the window and its size; null when none.
    cairo_surface_t* Surface(int* width, int* height) const;

    // The page on screen is held by the display server, not in memory here.
    bool Held() const { return shown_.Held(); }
    // True while memory is kept for a next page.
    bool HoldsSpare() const { return shown_.HoldsSpare(); }

private:
    void TrimLater();
    void Trim();

    wxWindow& window_;
    std::function<bool()> playing_;
    std::unique_ptr<platform::gfx::Surface> image_;
    platform::ScreenPage shown_; // image_ moved to the display server (then let go)
    wxTimer trimTimer_;
    std::chrono::steady_clock::time_point lastKept_; // a page kept soon after is a quick turn
};

} // namespace app
