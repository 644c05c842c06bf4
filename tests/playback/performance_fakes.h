// Test doubles of the performance's neighbours: a player on a virtual clock
// and a score view that records what the performance asked of it, plus
// grid scores read into models for the timeline and performance tests.
#pragma once

#include "playback/performance.h"
#include "playback/performance_player.h"
#include "playback/performance_view.h"
#include "playback/prepared_page.h"
#include "score/file/chunkio.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"
#include "tools/scoregen/grid_score.h"
#include "tools/writer/scoredata_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace performance_test {

// This deleter makes ModelPtr free models through FreeScoreModel rather than delete.
struct ModelFree {
    void operator()(score::ScoreModel* model) const { score::FreeScoreModel(model); }
};
using ModelPtr = std::unique_ptr<score::ScoreModel, ModelFree>;

// The spec is written in RIFF byte order and read back as little-endian. A negative read result
// fails the current test, but whatever pointer the read left is still returned.
inline ModelPtr LoadSpec(const mtdwriter::ScoreDataSpec& spec)
{
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreData(spec, mtdwriter::ByteOrder::kRiff);
    score::MemorySource source{bytes.data(), bytes.size()};
    score::ScoreModel* model = nullptr;
    EXPECT_GE(score::ReadScoreData(static_cast<uint32_t>(bytes.size()), score::kLittleEndian, score::ReadFromMemorySource, &source, &model),
              0);
    return ModelPtr(model);
}

inline ModelPtr LoadGrid(const scoregen::GridScore& grid)
{
    return LoadSpec(scoregen::MakeGridScore(grid));
}

// Leaves no current context behind.
class ContextGuard {
public:
    // Drop runs in both the constructor and the destructor, so each test starts and ends with no
    // current context.
    ContextGuard() { Drop(); }
    ~ContextGuard() { Drop(); }
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;
    // SetCurrentContext returns the context it replaced, and that context is freed here.
    static void Drop() { score::FreeScoreContext(score::SetCurrentContext(nullptr, 0)); }
    // The context OpenWholeScore returns is freed at once, and the current context is handed back
    // instead. The guard's Drop later frees that current context.
    static score::ScoreContext* Whole(score::ScoreModel* model)
    {
        score::FreeScoreContext(score::OpenWholeScore(model));
        return score::CurrentScoreContext();
    }
};

// The player's position moves only when the test says so.
class FakePlayer : public playback::PerformancePlayer {
public:
    int32_t GetPosition() override { return position; }
    // Each requested span is recorded for the tests to inspect, and every timer gets the fixed id
    // 7.
    uint32_t StartTimer(int32_t from, int32_t to) override
    {
        timers.push_back({from, to});
        return 7;
    }
    // Integer arithmetic is used: at 96 ticks per second, 500 ms gives 48 ticks. The default of 0
    // gives 0 for any input.
    int32_t MsToTicks(int32_t milliseconds) override { return milliseconds * ticksPerSecond / 1000; }

    int32_t position = 0;
    int32_t ticksPerSecond = 0;
    std::vector<std::pair<int32_t, int32_t>> timers;
};

// Stands in for the score view. Rendering may be made to fail per page, or
// held at a gate until the test opens it.
class FakeView : public playback::PerformanceView {
public:
    explicit FakeView(playback::CPerformance* performance = nullptr) : performance_(performance) {}

    // Each start is counted and waiters are notified before the gate is waited on, so
    // WaitForRenders sees a rendering even while it is held. Only page-image renderings are listed
    // in rendered_. The surface is 4 + page wide, so page 3 gives a 7 x 4 image that tests can
    // tell apart.
    bool RenderPageImage(std::unique_ptr<platform::gfx::Surface>* image, int page, const score::PageRect&, int kind) override
    {
        {
            std::unique_lock lock(mutex_);
            ++rendersStarted_;
            changed_.notify_all();
            // The wait releases the mutex, so OpenGate can take it and wake this thread.
            changed_.wait(lock, [this] { return gateOpen_; });
            if (kind == playback::kPageImageKind)
                rendered_.push_back(page);
            if ((kind == playback::kPageImageKind ? failPages_ : failMaskPages_).count(page))
                return false;
        }
        *image = platform::gfx::Surface::CreateImage(4 + page, 4);
        return *image != nullptr;
    }
    std::unique_ptr<platform::gfx::GdiRegion> GetSelectionRegion(int) override
    {
        return std::make_unique<platform::gfx::GdiRegion>(platform::gfx::Rect{0, 0, 1, 1});
    }
    // The prepared contents are swapped into the view's fields, and the page number is recorded
    // along with whether an image arrived.
    void ShowPreparedPage(playback::PreparedPage& page) override
    {
        page.Exchange(&shownPage, &image, &region, &overlay);
        shown.push_back(shownPage);
        shownWithImage.push_back(image != nullptr);
    }
    // Rectangles with a negative left are left out, so a recorded draw may be an empty list.
    void DrawPlayingNotes(const std::vector<score::PageRect>& rectangles, bool lit) override
    {
        std::vector<score::PageRect> drawn;
        for (const score::PageRect& rect : rectangles)
            if (rect.left >= 0)
                drawn.push_back(rect);
        (lit ? litDraws : unlitDraws).push_back(drawn);
    }
    void RestoreFromPageImage(int x, int y, int width, int height) override
    {
        restores.push_back({x, y, width, height});
    }
    void ClientSizeInScoreUnits(int* width, int* height) override
    {
        *width = clientWidth;
        *height = clientHeight;
    }
    // Stop is called only while the performance is playing, so repeated stops only add to the
    // count.
    void StopPlayback() override
    {
        ++stops;
        if (performance_ && performance_->IsPlaying())
            performance_->Stop();
    }
    void SetPlayingMeasure(int measure) override { measures.push_back(measure); }

    // Rendering control; the worker thread reads these under the lock.
    void FailPage(int page)
    {
        std::lock_guard lock(mutex_);
        failPages_.insert(page);
    }
    void FailMask(int page)
    {
        std::lock_guard lock(mutex_);
        failMaskPages_.insert(page);
    }
    void CloseGate()
    {
        std::lock_guard lock(mutex_);
        gateOpen_ = false;
    }
    // The flag is set under the lock, and the notify comes after the lock is released.
    void OpenGate()
    {
        {
            std::lock_guard lock(mutex_);
            gateOpen_ = true;
        }
        changed_.notify_all();
    }
    // Waits (without a time limit: the test fails by its own time-out) until
    // `count` renderings have begun.
    void WaitForRenders(int count)
    {
        // The count covers all renderings since the view was made, not only those since this call.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rendersStarted_ >= count; });
    }
    int RendersStarted()
    {
        std::lock_guard lock(mutex_);
        return rendersStarted_;
    }
    std::vector<int> Rendered()
    {
        std::lock_guard lock(mutex_);
        return rendered_;
    }

    int shownPage = -1;
    std::unique_ptr<platform::gfx::Surface> image;
    std::unique_ptr<platform::gfx::GdiRegion> region;
    std::unique_ptr<platform::gfx::Surface> overlay;
    std::vector<int> shown;
    std::vector<bool> shownWithImage;
    std::vector<std::vector<score::PageRect>> litDraws;
    std::vector<std::vector<score::PageRect>> unlitDraws;
    std::vector<score::PageRect> restores; // x, y, width, height
    std::vector<int> measures;
    int clientWidth = 0;
    int clientHeight = 0;
    int stops = 0;

private:
    // This may be null, and then StopPlayback only counts the stop.
    playback::CPerformance* performance_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool gateOpen_ = true;
    int rendersStarted_ = 0;
    std::vector<int> rendered_;
    std::set<int> failPages_;
    std::set<int> failMaskPages_;
};

} // namespace performance_test
