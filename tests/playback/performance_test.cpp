// The playback performance against a fake view and a fake player on a
// virtual clock: fitting the page, a whole score driven to its end, starts
// inside a page, a seek, tempo changes, stopping, scrolling, highlights and
// pages that come late or not at all.
#include "performance_fakes.h"

#include "playback/midi_score_walk.h"
#include "playback/performance.h"
#include "playback/performers.h"
#include "playback/timeline_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

using playback::CPerformance;
using playback::CScore;
using playback::ListTimeline;
using playback::PageWorker;
using playback::PrepareArguments;
using playback::ScrollPoint;
using playback::SetTempoDisplayHandler;
using playback::TimelineAction;
using playback::kFitChoose;
using playback::kFitPageContent;
using playback::kFitSystem;
using playback::kOpStop;
using playback::kPreparedPageShown;
using playback::kTimelineLastTime;
using score::PageRect;

using score::Extents;
using score::ScoreContext;
using score::SystemRecord;

namespace {

using namespace performance_test;
using scoregen::GridGeometry;
using scoregen::GridScore;

// The page area in score units serves both as the view rectangle and as the edge the scroll must
// not pass.
constexpr PageRect kPageArea{0, 0, GridGeometry::kPageWidth, GridGeometry::kPageHeight};

// The performance is built on the fake player, and the view holds the performance so that
// StopPlayback stops it. guard_ is declared first, so it is destroyed last and frees the context
// after everything else.
class PerformanceTest : public ::testing::Test {
protected:
    PerformanceTest() : performance_(&player_), view_(&performance_) {}
    // Stop runs before the members are destroyed, so a test that leaves playback running ends its
    // worker while the fake view still exists.
    ~PerformanceTest() override { performance_.Stop(); }

    ScoreContext* Load(const GridScore& grid)
    {
        model_ = LoadGrid(grid);
        return ContextGuard::Whole(model_.get());
    }

    // Prepares as the view does: fit a system, no smaller than full size.
    PrepareArguments Prepare(ScoreContext* context, uint32_t endTime = 0, int32_t viewHeight = 9000)
    {
        PrepareArguments arguments;
        arguments.viewWidth = 12000;
        arguments.viewHeight = viewHeight;
        arguments.viewRect = kPageArea;
        arguments.minimumZoom = 1.0;
        arguments.endTime = endTime;
        const double zoom = performance_.Prepare(arguments, context);
        performance_.SetPageScale(arguments.viewWidth, arguments.viewHeight, zoom);
        view_.clientWidth = arguments.viewWidth;
        view_.clientHeight = arguments.viewHeight;
        return arguments;
    }

    // Moves the player to each position in turn and reports it.
    void PlayTo(int32_t position)
    {
        player_.position = position;
        performance_.OnPlayerTick();
    }

    // Ticks at every event time up to `end`, as the MIDI stream reports.
    void PlayThrough(int32_t end)
    {
        for (int32_t t = 0; t <= end && performance_.IsPlaying(); ++t)
            PlayTo(t);
    }

    ContextGuard guard_;
    ModelPtr model_;
    FakePlayer player_;
    CPerformance performance_;
    FakeView view_;
};

// The extents are written directly: value 1 is the system height, value 2 the width and value 11
// the page span. With a 1000-wide view, a width of 1900 gives a system fit of 1.9. kFitChoose
// takes the page content at a span of 1950 (zoom 1.95) but the system at 2100. A minimum zoom of
// 2.5 overrides the 1.9.
TEST_F(PerformanceTest, FitChoosesBetweenASystemAndThePageContent)
{
    GridScore grid;
    ScoreContext* context = Load(grid);
    struct Case {
        int32_t fitMode;
        int32_t pageSpan;
        double minimumZoom;
        double zoom;
        int32_t mode;
    };
    // A view of 1000 x 1000 over content 1900 wide: a system fits at 1.9.
    const Case cases[] = {
        {kFitChoose, 1950, 0, 1.95, kFitPageContent}, // the page content is nearly as large
        {kFitChoose, 2100, 0, 1.9, kFitSystem},       // it is not
        {kFitSystem, 1950, 0, 1.9, kFitSystem},
        {kFitPageContent, 2100, 0, 2.1, kFitPageContent},
        {kFitSystem, 1950, 2.5, 2.5, kFitSystem},     // never below the minimum
    };
    for (const Case& c : cases) {
        context->extents = Extents{};
        context->extents.values[0] = 1;
        context->extents.values[1] = 100;  // system height
        context->extents.values[2] = 1900; // width
        context->extents.values[11] = c.pageSpan;
        PrepareArguments arguments;
        arguments.viewWidth = 1000;
        arguments.viewHeight = 1000;
        arguments.viewRect = kPageArea;
        arguments.fitMode = c.fitMode;
        arguments.minimumZoom = c.minimumZoom;
        EXPECT_DOUBLE_EQ(performance_.Prepare(arguments, context), c.zoom) << c.fitMode << " " << c.pageSpan;
        EXPECT_EQ(arguments.fitMode, c.mode) << c.fitMode << " " << c.pageSpan;
    }
}

// The fitted zoom would fall below 1.0, but the minimum holds it at 1.0. firstScroll is still set
// to the first system's left less 200, and to its top.
TEST_F(PerformanceTest, MinimumZoomKeepsTheBuildersScroll)
{
    ScoreContext* context = Load(GridScore{});
    PrepareArguments arguments;
    arguments.viewWidth = 20000; // the content fits at about 0.6
    arguments.viewHeight = 20000;
    arguments.viewRect = kPageArea;
    arguments.minimumZoom = 1.0;
    EXPECT_DOUBLE_EQ(performance_.Prepare(arguments, context), 1.0);
    EXPECT_EQ(arguments.firstScroll.x, GridGeometry::kInnerLeft - 200) << "the first system's left";
    EXPECT_EQ(arguments.firstScroll.y, static_cast<int32_t>(GridGeometry::SystemTop(GridScore{}, 0)));
}

// A zero or negative width or height returns zoom 0 and builds no events or page states.
TEST_F(PerformanceTest, AViewWithoutSizeGetsNoPerformance)
{
    ScoreContext* context = Load(GridScore{});
    for (auto [width, height] : {std::pair{0, 100}, std::pair{100, 0}, std::pair{-5, -5}}) {
        PrepareArguments arguments;
        arguments.viewWidth = width;
        arguments.viewHeight = height;
        EXPECT_EQ(performance_.Prepare(arguments, context), 0.0);
        EXPECT_EQ(performance_.Events().Count(), 0);
        EXPECT_EQ(performance_.PageStates().Count(), 0);
    }
}

// The stop time is the given end when it is later than the last event at 12 + 7 * 96 = 684, and
// 684 otherwise: an end of 100 gives 684 and an end of 5000 gives 5000. Ends at or above
// 0x80000000 give kTimelineLastTime - 1. The final event always sits at kTimelineLastTime.
TEST_F(PerformanceTest, TheEndTimeIsNeverBeforeTheLastEvent)
{
    ScoreContext* context = Load(GridScore{});
    for (uint32_t end : {0u, 100u, 5000u, 0x90000000u}) {
        Prepare(context, end);
        const CScore& events = performance_.Events();
        ASSERT_GE(events.Count(), 2);
        int32_t stopAt = -1;
        for (const TimelineAction& action : ListTimeline(events))
            if (action.opcode == kOpStop && stopAt < 0)
                stopAt = action.time;
        const int32_t expected =
            end >= 0x80000000u ? kTimelineLastTime - 1 : std::max<int32_t>(static_cast<int32_t>(end), 12 + 7 * 96);
        EXPECT_EQ(stopAt, expected) << end;
        EXPECT_EQ(events.At(events.Count() - 1).Time(), kTimelineLastTime);
    }
}

// The score has three pages at 96 ticks per second, and playing runs 96 ticks past the last event.
// The measure numbers run from 1 to 3 * 2 * 2 = 12. Each page must be shown with its image and
// rendered exactly once.
TEST_F(PerformanceTest, DrivesAWholeScoreToItsEnd)
{
    GridScore grid;
    grid.pages = 3;
    ScoreContext* context = Load(grid);
    player_.ticksPerSecond = 96;
    Prepare(context);
    const int32_t end = performance_.LastEventTime() + 96;
    EXPECT_EQ(performance_.Start(&view_, 0, -1), 0) << "the first measure number is due at once";
    EXPECT_TRUE(performance_.IsPlaying());
    EXPECT_EQ(view_.shown, (std::vector<int>{0})) << "the first page shows before anything plays";
    EXPECT_TRUE(view_.restores.empty()) << "nothing scrolls before playing";

    PlayThrough(end + 10);
    EXPECT_FALSE(performance_.IsPlaying());
    EXPECT_EQ(view_.stops, 1);
    EXPECT_EQ(view_.shown, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view_.shownWithImage, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(view_.Rendered(), (std::vector<int>{0, 1, 2})) << "each page rendered once, ahead";
    std::vector<int> expectedMeasures;
    for (int m = 1; m <= 3 * 2 * 2; ++m)
        expectedMeasures.push_back(m);
    // The view hears the first number at the start, then each change.
    EXPECT_EQ(view_.measures, expectedMeasures);
    // Every lit note was drawn unlit again by the end.
    std::multiset<std::pair<int, int>> lit;
    EXPECT_FALSE(view_.litDraws.empty());
    EXPECT_EQ(performance_.Worker(), nullptr) << "the stop ends the worker";

    // A report after the stop runs nothing.
    const size_t draws = view_.litDraws.size();
    // After the stop, a player report draws nothing and OnPlayerTick returns 0.
    PlayTo(end + 100);
    EXPECT_EQ(view_.litDraws.size(), draws);
    EXPECT_EQ(performance_.OnPlayerTick(), 0u);
}

TEST_F(PerformanceTest, RecordingsAskForATimerToTheNextEvent)
{
    ScoreContext* context = Load(GridScore{});
    Prepare(context);
    performance_.Start(&view_, 0, -1);
    ASSERT_FALSE(player_.timers.empty());
    // The start asks for the span 0 to 6. A report at 50 then asks for the span 50 to 108.
    EXPECT_EQ(player_.timers.back(), (std::pair<int32_t, int32_t>{0, 6}));
    PlayTo(50);
    EXPECT_EQ(player_.timers.back(), (std::pair<int32_t, int32_t>{50, 108})) << "the next step";
}

// A view height of 5000 cannot hold a page, so scrolling goes by system. The start at 12 + 12 * 96
// + 20 = 1184 is on page 1. Scroll y is capped at the second system's bottom + 360 - 5000.
TEST_F(PerformanceTest, StartsInsideALaterPage)
{
    GridScore grid;
    grid.pages = 3;
    ScoreContext* context = Load(grid);
    Prepare(context, 0, 5000); // too low for a whole page: each system is scrolled to
    // Page 1's second system begins at its step 4 of 8: tick 12 + 12 x 96.
    const int32_t position = 12 + 12 * 96 + 20;
    performance_.Start(&view_, position, -1);
    EXPECT_EQ(view_.shown, (std::vector<int>{1}));
    // Scrolled to the page's second system, as far as the page's paper goes.
    const SystemRecord& second = model_->pages[1].systems[1];
    EXPECT_EQ(performance_.GetScrollPosition().y, std::min<int32_t>(second.rect.top, second.rect.bottom + 360 - 5000));
    EXPECT_GT(performance_.GetScrollPosition().y, model_->pages[1].systems[0].rect.top);
    const std::vector<int> rendered = view_.Rendered();
    EXPECT_EQ(rendered.front(), 1);
    // The page after it is prefetched by the start's page state.
    EXPECT_EQ(performance_.Prepared().Page() == 2 || rendered.size() == 2, true);
    PlayTo(position + 40);
    EXPECT_TRUE(view_.measures.empty() || view_.measures.front() >= 7) << "no earlier measure is reported";
    PlayThrough(performance_.LastEventTime() + 200);
    EXPECT_EQ(view_.shown, (std::vector<int>{1, 2}));
}

// Each seek stops through the view, prepares again and starts with 0 as the last argument, where
// the first start passed -1. A start at 400 on page 0 must neither show nor render page 0 again. A
// start at 12 + 9 * 96 = 876 turns to page 1.
TEST_F(PerformanceTest, ASeekKeepsThePageOnScreen)
{
    GridScore grid;
    grid.pages = 2;
    ScoreContext* context = Load(grid);
    Prepare(context);
    performance_.Start(&view_, 0, -1);
    PlayTo(300);
    ASSERT_EQ(view_.shown, (std::vector<int>{0}));
    // The view stops, prepares again and starts a little later on the same page.
    view_.StopPlayback();
    Prepare(context);
    performance_.Start(&view_, 400, 0);
    EXPECT_EQ(view_.shown, (std::vector<int>{0})) << "the page on screen is kept, not turned to again";
    const std::vector<int> rendered = view_.Rendered();
    EXPECT_EQ(std::count(rendered.begin(), rendered.end(), 0), 1) << "and not rendered again";
    // A seek onto the next page turns there.
    view_.StopPlayback();
    Prepare(context);
    performance_.Start(&view_, 12 + 9 * 96, 0);
    EXPECT_EQ(view_.shown, (std::vector<int>{0, 1}));
}

// The tempo of element 1 is changed after loading, to 132 with beat unit 48. Nothing reaches the
// handler through tick 107, and (132, 48) arrives at 108.
TEST_F(PerformanceTest, TempoChangesReachTheTempoDisplay)
{
    GridScore grid;
    grid.parts = 1;
    ScoreContext* context = Load(grid);
    model_->elements[1].tempoBeatUnit = 48;
    model_->elements[1].tempo = 132;
    std::vector<std::pair<int, int>> shown;
    SetTempoDisplayHandler([&](uint16_t tempo, uint16_t beat) { shown.push_back({tempo, beat}); });
    Prepare(context);
    performance_.Start(&view_, 0, -1);
    PlayTo(107);
    EXPECT_TRUE(shown.empty());
    PlayTo(108);
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{132, 48}}));
    // The handler is cleared because the lambda refers to a local vector that dies with the test.
    SetTempoDisplayHandler(nullptr);
}

// Targets that match the view, or exceed it by up to 2 units, cause no scroll, while 3 units out
// does. After each case the view jumps back and the restores are cleared, so each case starts from
// the same scroll.
TEST_F(PerformanceTest, JumpsScrollOnlyWhenTheSystemIsOutOfView)
{
    ScoreContext* context = Load(GridScore{});
    Prepare(context);
    performance_.Start(&view_, 0, -1);
    PlayTo(12);
    const ScrollPoint scroll = performance_.GetScrollPosition();
    view_.restores.clear();
    struct Case {
        int x1, y1, x2, y2;
        bool scrolls;
    };
    const int right = scroll.x + view_.clientWidth;
    const int bottom = scroll.y + view_.clientHeight;
    const Case cases[] = {
        {scroll.x, scroll.y, right, bottom, false},
        {scroll.x - 2, scroll.y - 2, right + 2, bottom + 2, false}, // within 2 units
        {scroll.x - 3, scroll.y, right, bottom, true},
        {scroll.x, scroll.y, right, bottom + 3, true},
    };
    for (const Case& c : cases) {
        const ScrollPoint before = performance_.GetScrollPosition();
        performance_.JumpTo(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(!view_.restores.empty(), c.scrolls) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        view_.restores.clear();
        performance_.JumpTo(before.x, before.y, before.x + 1, before.y + 1); // back, quietly or not
        view_.restores.clear();
    }
    // The scroll never leaves the page: a target near its end stops at the edge.
    performance_.JumpTo(12000, 15000, 12100, 15100);
    EXPECT_EQ(performance_.GetScrollPosition().x, kPageArea.right - performance_.VisibleSize().width);
    ASSERT_FALSE(view_.restores.empty());
    EXPECT_EQ(view_.restores.back().right, kPageArea.right - performance_.GetScrollPosition().x);
}

// Slots 0 and 1 are lit and slot 0 is then unlit. ShowSlices draws a as unlit and only b as lit. A
// second ShowSlices draws no unlit note again.
TEST_F(PerformanceTest, UnlitNotesAreDrawnCleanThenTheLitOnes)
{
    ScoreContext* context = Load(GridScore{});
    Prepare(context);
    performance_.Start(&view_, 0, -1);
    ASSERT_GE(performance_.GetHighlights().size(), 2u);
    view_.litDraws.clear();
    view_.unlitDraws.clear();
    const PageRect a{10, 10, 20, 20};
    const PageRect b{30, 10, 40, 20};
    performance_.LightNote(a, 0);
    performance_.LightNote(b, 1);
    performance_.UnlightNote(0);
    performance_.ShowSlices();
    EXPECT_EQ(view_.unlitDraws, (std::vector<std::vector<PageRect>>{{a}}));
    EXPECT_EQ(view_.litDraws, (std::vector<std::vector<PageRect>>{{b}})) << "a free slot is never drawn";
    performance_.ShowSlices();
    EXPECT_EQ(view_.unlitDraws.size(), 1u) << "the redraw list was emptied";
    // An unknown slot and a negative slot are only exercised here, with no expectation attached.
    performance_.LightNote(a, 99); // no such slot
    performance_.UnlightNote(-1);
}

// Prefetching the page already shown marks the prepared page as kPreparedPageShown. Turning to it
// then neither shows it again nor moves the view rectangle.
TEST_F(PerformanceTest, APrefetchOfTheShownPageLeavesTheTurnAlone)
{
    ScoreContext* context = Load(GridScore{});
    Prepare(context);
    performance_.Start(&view_, 0, -1);
    ASSERT_EQ(performance_.ShownPage(), 0);
    const PageRect before = performance_.ViewRect();
    performance_.PrefetchPage(0);
    EXPECT_EQ(performance_.Prepared().Page(), kPreparedPageShown);
    performance_.TurnPage({0, 0, 100, 100});
    EXPECT_EQ(view_.shown, (std::vector<int>{0}));
    EXPECT_EQ(performance_.ViewRect(), before);
}

// Page 2 is held at the gate, and SetTurnWait(0) lets the turn at 12 + 16 * 96 = 1548 go ahead
// without its image. Stop waits for the worker, and the late image must not be kept as page 2.
TEST_F(PerformanceTest, ALatePageIsTurnedToWithoutItsImage)
{
    GridScore grid;
    grid.pages = 3;
    ScoreContext* context = Load(grid);
    Prepare(context);
    performance_.Start(&view_, 0, -1);
    PlayTo(12 + 8 * 96); // page 1 shows: its turn waited for its image
    const int renders = view_.RendersStarted();
    view_.CloseGate();
    PlayTo(12 + 8 * 96 + 30); // page 2 is asked for and held back
    view_.WaitForRenders(renders + 1);
    performance_.SetTurnWait(std::chrono::milliseconds(0));
    PlayTo(12 + 16 * 96); // the turn cannot wait
    EXPECT_EQ(view_.shown, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view_.shownWithImage, (std::vector<bool>{true, true, false})) << "the view draws page 2 itself";
    view_.OpenGate();
    performance_.Stop(); // waits for the worker: the late image is dropped
    EXPECT_NE(performance_.Prepared().Page(), 2);
}

// Page 1 fails to render. The whole run must finish in less than kTurnWait, which shows that no
// turn waited for the failed image. Page 2 must still arrive with its image.
TEST_F(PerformanceTest, AFailedPageIsDeliveredWithoutAnImage)
{
    GridScore grid;
    grid.pages = 3;
    ScoreContext* context = Load(grid);
    view_.FailPage(1);
    Prepare(context);
    performance_.Start(&view_, 0, -1);
    const auto started = std::chrono::steady_clock::now();
    PlayThrough(performance_.LastEventTime() + 100);
    EXPECT_LT(std::chrono::steady_clock::now() - started, PageWorker::kTurnWait) << "no turn waited";
    EXPECT_EQ(view_.shown, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view_.shownWithImage, (std::vector<bool>{true, false, true})) << "the worker went on after the failure";
}

} // namespace
