// PreparedPage: the slot that receives a page rendered ahead of its turn:
// the page it was rendered for, its image, the mask image used to light
// notes and the selection region. The page-image worker fills it; the view
// takes it over at the page turn.
#pragma once

#include "platform/gfx/dc_objects.h"
#include "platform/gfx/surface.h"

#include <memory>
#include <mutex>

namespace playback {

inline constexpr int kNoPreparedPage = -1;
// The requested page is already on screen: nothing to show at the turn.
inline constexpr int kPreparedPageShown = -2;

class PreparedPage {
public:
    using Image = std::unique_ptr<platform::gfx::Surface>;
    using Region = std::unique_ptr<platform::gfx::GdiRegion>;

    PreparedPage() = default;
    PreparedPage(const PreparedPage&) = delete;
    PreparedPage& operator=(const PreparedPage&) = delete;

    // Replaces everything; what was held before is freed.
    void Set(int page, Image image, Region region, Image overlay);
    void Release();
    void MarkShown();
    // Swaps all four with the caller's: how the view takes the page over and
    // hands its previous one back.
    void Exchange(int* page, Image* image, Region* region, Image* overlay);

    int Page() const;
    // Read on the window thread once the worker has delivered.
    const platform::gfx::Surface* PageImage() const { return image_.get(); }
    const platform::gfx::GdiRegion* SelectionRegion() const { return region_.get(); }
    const platform::gfx::Surface* Overlay() const { return overlay_.get(); }

private:
    // The worker writes and the window thread reads the slot; the label and
    // the swaps stay whole under this lock.
    mutable std::mutex mutex_;
    int page_ = kNoPreparedPage;
    Image image_;
    Region region_;
    Image overlay_;
};

} // namespace playback
