// The page-image worker thread.
#include "playback/page_worker.h"

#include "playback/performance_view.h"
#include "playback/prepared_page.h"

#include <utility>

using score::PageRect;

namespace playback {

PageWorker::PageWorker(PerformanceView& view, std::function<std::unique_ptr<platform::gfx::GdiRegion>(int)> regions)
    : view_(view), regions_(std::move(regions))
{
}

PageWorker::~PageWorker()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        ++generation_;
    }
    requested_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PageWorker::Request(int page, PreparedPage* target)
{
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        page_ = page;
        target_ = target;
        pending_ = true;
        done_ = false;
        // Labelled at once: a turn that comes before the image still knows
        // which page to draw.
        if (target)
            target->Set(page, nullptr, nullptr, nullptr);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    requested_.notify_one();
}

void PageWorker::Cancel()
{
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        pending_ = false;
        done_ = true;
    }
    delivered_.notify_all();
}

bool PageWorker::WaitDone(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return delivered_.wait_for(lock, timeout, [this] { return done_; });
}

bool PageWorker::IsRendering(int page) const
{
    std::lock_guard lock(mutex_);
    return (busy_ || pending_) && page_ == page;
}

void PageWorker::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        requested_.wait(lock, [this] { return pending_ || stop_; });
        if (stop_)
            return;
        pending_ = false;
        busy_ = true;
        const int page = page_;
        PreparedPage* const target = target_;
        const uint64_t generation = generation_;
        lock.unlock();

        PreparedPage::Image image;
        PreparedPage::Image overlay;
        PreparedPage::Region region;
        try {
            if (view_.RenderPageImage(&image, page, PageRect{}, kPageImageKind) && image) {
                // Without the mask the page still shows; notes light without it.
                if (!view_.RenderPageImage(&overlay, page, PageRect{}, kPageMaskKind))
                    overlay.reset();
                region = regions_ ? regions_(page) : view_.GetSelectionRegion(page);
            } else {
                image.reset();
            }
        } catch (...) {
            // A failed rendering is delivered as the page without an image,
            // so that the turn neither waits for it nor stops the worker.
            image.reset();
            overlay.reset();
            region.reset();
        }

        lock.lock();
        busy_ = false;
        if (generation == generation_ && !stop_) {
            if (target)
                target->Set(page, std::move(image), std::move(region), std::move(overlay));
            done_ = true;
            delivered_.notify_all();
        }
    }
}

} // namespace playback
