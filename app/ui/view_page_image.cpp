// The score view's page image and the memory it keeps between pages.
#include "app/ui/view_page_image.h"

#include "platform/gfx/image_memory.h"

#include <wx/window.h>

namespace app {

ViewPageImage::ViewPageImage(wxWindow& window, std::function<bool()> playing)
    : window_(window), playing_(std::move(playing))
{
    trimTimer_.SetOwner(&window_);
    window_.Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { Trim(); }, trimTimer_.GetId());
    window_.Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (!event.IsShown())
            Trim();
        event.Skip();
    });
}

void ViewPageImage::Clear()
{
    image_.reset();
    Forget();
}

void ViewPageImage::Forget()
{
    shown_.Drop();
    TrimLater();
}

void ViewPageImage::KeepOnServer(cairo_surface_t* like)
{
    if (!image_ || shown_.Held())
        return;
    if (!shown_.Reserve(like, static_cast<int>(image_->Width()), static_cast<int>(image_->Height()))
        || !shown_.Fill(image_->Native()))
        return;
    image_.reset();
    // A page after a rest gives its memory back at once, as the first page
    // does: only quick turns and zooms keep it for the next.
    const auto now = std::chrono::steady_clock::now();
    const bool quickTurn = now - lastKept_ < std::chrono::milliseconds(kSpareMemoryIdleMs);
    lastKept_ = now;
    TrimLater();
    if (!quickTurn)
        Trim();
}

cairo_surface_t* ViewPageImage::Surface(int* width, int* height) const
{
    if (shown_.Held()) {
        *width = shown_.Width();
        *height = shown_.Height();
        return shown_.Native();
    }
    if (image_) {
        *width = static_cast<int>(image_->Width());
        *height = static_cast<int>(image_->Height());
        return image_->Native();
    }
    return nullptr;
}

void ViewPageImage::TrimLater()
{
    trimTimer_.StartOnce(kSpareMemoryIdleMs);
}

void ViewPageImage::Trim()
{
    shown_.Trim();
    // The page worker reuses its pixels while playing.
    if (!playing_())
        platform::gfx::ImageMemory::Shared().Trim();
}

} // namespace app
