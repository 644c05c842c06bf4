// The page worker tints from what the window thread handed it as the
// performance started, never by asking the view, whose current selection a
// command may replace while the worker draws.
#include "performance_fakes.h"

#include "playback/page_worker.h"
#include "playback/performance.h"
#include "playback/prepared_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using playback::CPerformance;
using playback::PageWorker;
using playback::PrepareArguments;
using playback::PreparedPage;

using score::ScoreContext;

namespace {

using namespace performance_test;

constexpr std::chrono::milliseconds kPatience{20000};

// Hands regions as wide as 10 + the page; asking it directly is counted.
class HandingView : public FakeView {
public:
    using FakeView::FakeView;
    std::unique_ptr<platform::gfx::GdiRegion> GetSelectionRegion(int page) override
    {
        ++asked;
        return FakeView::GetSelectionRegion(page);
    }
    SelectionRegions HandSelectionRegions() override
    {
        ++handed;
        return [](int page) { return std::make_unique<platform::gfx::GdiRegion>(platform::gfx::Rect{0, 0, 10 + page, 10}); };
    }
    std::atomic<int> asked{0};
    int handed = 0;
};

int RegionWidth(const platform::gfx::GdiRegion* region)
{
    if (!region || region->Rectangles().empty())
        return -1;
    const platform::gfx::Rect rect = region->Rectangles().front();
    return rect.right - rect.left;
}

TEST(PageWorkerHandOff, TheWorkerDrawsTheRegionItWasHanded)
{
    HandingView view;
    PreparedPage target;
    PageWorker worker(view, view.HandSelectionRegions());
    worker.Request(2, &target);
    ASSERT_TRUE(worker.WaitDone(kPatience));
    EXPECT_EQ(RegionWidth(target.SelectionRegion()), 12);
    EXPECT_EQ(view.asked, 0);

    // Without a hand-over the view is asked, as before.
    PreparedPage plain;
    PageWorker asking(view);
    asking.Request(1, &plain);
    ASSERT_TRUE(asking.WaitDone(kPatience));
    EXPECT_EQ(RegionWidth(plain.SelectionRegion()), 1);
    EXPECT_EQ(view.asked, 1);
}

TEST(PageWorkerHandOff, APerformanceHandsItsWorkerTheRegionsAtItsStart)
{
    ContextGuard guard;
    FakePlayer player;
    CPerformance performance(&player);
    HandingView view(&performance);
    // The worker goes before the view it draws through.
    struct StopFirst {
        CPerformance& performance;
        ~StopFirst() { performance.Stop(); }
    } stopFirst{performance};
    scoregen::GridScore grid;
    grid.pages = 2;
    ModelPtr model = LoadGrid(grid);
    ScoreContext* context = ContextGuard::Whole(model.get());
    PrepareArguments arguments;
    arguments.viewWidth = view.clientWidth = 12000;
    arguments.viewHeight = view.clientHeight = 9000;
    arguments.viewRect = {0, 0, scoregen::GridGeometry::kPageWidth, scoregen::GridGeometry::kPageHeight};
    arguments.minimumZoom = 1.0;
    const double zoom = performance.Prepare(arguments, context);
    ASSERT_GT(zoom, 0);
    performance.SetPageScale(arguments.viewWidth, arguments.viewHeight, zoom);
    performance.Start(&view, 0, -1);
    EXPECT_EQ(view.handed, 1);
    ASSERT_EQ(view.shown, (std::vector<int>{0}));
    EXPECT_EQ(RegionWidth(view.region.get()), 10) << "page 0's handed region";
    // The next page, prefetched by the worker, comes with its handed region too.
    for (int32_t t = 0; t <= performance.LastEventTime() + 200 && performance.IsPlaying(); ++t) {
        player.position = t;
        performance.OnPlayerTick();
    }
    EXPECT_EQ(view.shown, (std::vector<int>{0, 1}));
    EXPECT_EQ(RegionWidth(view.region.get()), 11);
    EXPECT_EQ(view.asked, 0);
}

} // namespace
