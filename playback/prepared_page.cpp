// The prepared-page slot.
#include "playback/prepared_page.h"

#include <utility>

namespace playback {

void PreparedPage::Set(int page, Image image, Region region, Image overlay)
{
    // The replaced objects are moved into these locals, declared outside the locked block, so they
    // are destroyed only after the lock is released.
    Image oldImage;
    Region oldRegion;
    Image oldOverlay;
    {
        std::lock_guard lock(mutex_);
        page_ = page;
        oldImage = std::exchange(image_, std::move(image));
        oldRegion = std::exchange(region_, std::move(region));
        oldOverlay = std::exchange(overlay_, std::move(overlay));
    }
}

void PreparedPage::Release()
{
    // Frees all three objects and labels the slot as holding no page.
    Set(kNoPreparedPage, nullptr, nullptr, nullptr);
}

void PreparedPage::MarkShown()
{
    // Only the label changes; the images and the region stay held.
    std::lock_guard lock(mutex_);
    page_ = kPreparedPageShown;
}

void PreparedPage::Exchange(int* page, Image* image, Region* region, Image* overlay)
{
    std::lock_guard lock(mutex_);
    std::swap(page_, *page);
    std::swap(image_, *image);
    std::swap(region_, *region);
    std::swap(overlay_, *overlay);
}

int PreparedPage::Page() const
{
    std::lock_guard lock(mutex_);
    return page_;
}

} // namespace playback
