// PageWorker: renders the next page of a performance on a thread of its own,
// ahead of its turn, so that the turn itself only swaps images. One lives
// from the start of a performance to its stop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::gfx {
class GdiRegion;
}

namespace playback {

class PerformanceView;
class PreparedPage;

class PageWorker {
public:
    // The performance waits this long for a page at its turn.
    static constexpr std::chrono::milliseconds kTurnWait{8000};

    // The selection regions come from `regions`, handed over by the window
    // thread (from the view's GetSelectionRegion when empty).
    explicit PageWorker(PerformanceView& view, std::function<std::unique_ptr<platform::gfx::GdiRegion>(int)> regions = {});
    // Stops the thread and waits for it: a rendering under way is finished
    // (it draws through the view), then dropped.
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Labels `target` with `page`, frees what it held and has the page
    // rendered into it. A newer request or a Cancel drops a rendering that
    // has not been delivered yet. The thread starts on the first request.
    void Request(int page, PreparedPage* target);
    // Nothing more is delivered until the next request.
    void Cancel();
    // Whether the requested page has been delivered (a failed rendering is
    // delivered too: the page's label without an image). True at once when
    // nothing is outstanding.
    bool WaitDone(std::chrono::milliseconds timeout);
    // The worker is rendering `page` or about to.
    bool IsRendering(int page) const;
    bool HasThread() const { return thread_.joinable(); }

private:
    void Run();

    PerformanceView& view_;
    const std::function<std::unique_ptr<platform::gfx::GdiRegion>(int)> regions_;
    mutable std::mutex mutex_;
    std::condition_variable requested_;
    std::condition_variable delivered_;
    int page_ = -1;
    PreparedPage* target_ = nullptr;
    // Counts requests and cancellations: a rendering is delivered only when
    // no newer one came while it ran.
    uint64_t generation_ = 0;
    bool pending_ = false;
    bool busy_ = false;
    bool done_ = true;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace playback
