// The timelines a performance is built from: page turn, prefetch and scroll
// times, the page-state scripts, highlights with their slots and minimum
// length, measure numbers and tempo marks, on grid scores and on the demo
// scores through `mtdtool timeline`.
#include "performance_fakes.h"
#include "timeline_checks.h"

#include "playback/performance_timeline.h"
#include "playback/performers.h"
#include "playback/timeline_listing.h"
#include "score/document/mtdfile.h"
#include "support/temp_environment.h"
#include "support/run_mtdtool.h"
#include "tools/mtdtool/commands.h"
#include "tools/scoregen/score_description.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using playback::BuildNoteTimeline;
using playback::BuildPageTimeline;
using playback::CNewMeas;
using playback::CScore;
using playback::CScript;
using playback::CShowSlices;
using playback::CStop;
using playback::ContextPlayingEnd;
using playback::ListTimeline;
using playback::PageExtent;
using playback::PageTimelineRequest;
using playback::PageTurnTime;
using playback::PerformerClassName;
using playback::PrefetchTime;
using playback::PrintTimeline;
using playback::ScrollPoint;
using playback::SystemJumpTime;
using playback::TimelineAction;
using playback::kOpCount;
using playback::kOpJumpToXY;
using playback::kOpNewMeas;
using playback::kOpNoteLite;
using playback::kOpNoteUnLite;
using playback::kOpPageDraw;
using playback::kOpPageTurn;
using playback::kOpShowSlices;
using playback::kOpStop;
using playback::kOpTempoChange;
using playback::kTimelineLastTime;
using score::PageRect;

using score::EventItem;
using score::Extents;
using score::MemorySource;
using score::ModelState;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::Rect16;
using score::ScoreContext;
using score::ScoreModel;

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace {

using namespace performance_test;
using scoregen::GridGeometry;
using scoregen::GridScore;

// Holds everything one build yields: the events and pages timelines, the slot table left by the
// note build, the last time the page build returned, the slot count, and the first scroll point
// and page rectangle it reported. Events() and Pages() flatten a timeline through ListTimeline
// into (time, opcode, operands) entries, so whole timelines can be compared with EXPECT_EQ.
struct Built {
    CScore events;
    CScore pages;
    std::vector<PageRect> slots;
    int32_t lastTime = 0;
    int32_t slotCount = 0;
    ScrollPoint firstScroll;
    PageRect firstPageRect;

    std::vector<TimelineAction> Events() const { return ListTimeline(events); }
    std::vector<TimelineAction> Pages() const { return ListTimeline(pages); }
};

// The whole grid page, passed as the page area of every request Build makes, so page rectangles
// are clipped to the same sheet in each test.
constexpr PageRect kPageArea{0, 0, GridGeometry::kPageWidth, GridGeometry::kPageHeight};

// Both timelines of `context` as a performance builds them, closed by the
// stop scripts at `endTime` (raised to the last step).
Built Build(const ScoreContext* context, bool midi = true, int32_t minimum = 0, int32_t visibleWidth = 20000,
            int32_t visibleHeight = 20000, int32_t partKey = 0, int32_t endTime = -1)
{
    Built built;
    PageTimelineRequest request{midi, visibleWidth, visibleHeight, kPageArea, partKey};
    built.lastTime = BuildPageTimeline(context, request, built.events, built.pages, &built.firstScroll,
                                       &built.firstPageRect);
    // A negative endTime means the playing end the context reports for this timing source. Taking
    // the max with lastTime keeps the stop scripts from landing before the last page step; in
    // OnePageOneSystem lastTime is 300 and the stops land at 396.
    const int32_t end = std::max(endTime < 0 ? ContextPlayingEnd(context, midi) : endTime, built.lastTime);
    // The note timeline is written into the same events score the page build filled, so lights,
    // jumps and turns share one timeline. The slot table the page build left is reused and resized
    // here.
    built.slotCount = BuildNoteTimeline(context, midi, minimum, built.events, built.slots, end);
    // Each timeline gets a stop at the end and a second one at kTimelineLastTime. The expected
    // page states in OnePageOneSystem list both stops.
    for (CScore* timeline : {&built.events, &built.pages}) {
        timeline->ScriptAt(end).Append(CStop());
        timeline->ScriptAt(kTimelineLastTime).Append(CStop());
    }
    return built;
}

// Keeps the actions whose opcode matches, in timeline order, so index 0 is the earliest match.
std::vector<TimelineAction> OfOpcode(const std::vector<TimelineAction>& actions, uint16_t opcode)
{
    std::vector<TimelineAction> found;
    for (const TimelineAction& action : actions)
        if (action.opcode == opcode)
            found.push_back(action);
    return found;
}

// Builds one expected entry. The operands default to empty, matching actions such as kOpStop and
// kOpShowSlices that carry none.
TimelineAction Action(int32_t time, uint16_t opcode, std::vector<uint16_t> operands = {})
{
    return {time, opcode, std::move(operands)};
}

// Tests on this fixture hold a ContextGuard for their whole run, alongside the contexts they take
// from ContextGuard::Whole.
class PerformanceTimelineTest : public ::testing::Test {
protected:
    ContextGuard guard_;
};

TEST(PerformanceTimelineTimes, TurnPrefetchAndJumpTimes)
{
    struct Case {
        uint32_t a, c, turn;
    };
    // Each row is PageTurnTime(a, c) with a the later step. The rows fit a turn a quarter of the
    // gap after c, rounded up (990 + 3 = 993), but no earlier than 12 before a (988 for a gap of
    // 100), no later than 1 before a (999 for no gap), and never below 0.
    const Case turns[] = {
        {1000, 990, 993},   // a quarter of the way
        {1000, 900, 988},   // at most 12 early
        {1000, 1000, 999},  // at least 1 early
        {1, 0, 0},
        {0, 0, 0},          // never before the start
        // No overflow near the largest times.
        {2147483645u, 2147483640u, 2147483642u},
        {4294967295u, 4294967000u, 4294967283u},
    };
    for (const Case& c : turns)
        EXPECT_EQ(PageTurnTime(c.a, c.c), c.turn) << c.a << " after " << c.c;

    // PrefetchTime takes a page's end and start. A 40-unit page prefetches at its start, and a
    // 60-unit page 25 units in; the 47-unit page near INT_MAX also lands at its start.
    EXPECT_EQ(PrefetchTime(1040, 1000), 1000u) << "a page of 40 units: its successor at its start";
    EXPECT_EQ(PrefetchTime(1060, 1000), 1025u) << "a page of 60 units: 25 units in";
    EXPECT_EQ(PrefetchTime(2147483647u, 2147483600u), 2147483600u);

    // The rows fit the larger of the midpoint of the two times and 12 before the later one. For
    // example, (1000 + 900) / 2 = 950 loses to 988, (1000 + 990) / 2 = 995 wins over 988, and 5
    // and 0 give 2 because the midpoint rounds down.
    EXPECT_EQ(SystemJumpTime(12, 0), 6u);
    EXPECT_EQ(SystemJumpTime(1000, 900), 988u);
    EXPECT_EQ(SystemJumpTime(1000, 990), 995u);
    EXPECT_EQ(SystemJumpTime(5, 0), 2u) << "an early system never jumps before time 0";
    EXPECT_EQ(SystemJumpTime(4294967295u, 4294967290u), 4294967292u);
}

TEST(PerformanceTimelineTimes, PageExtentChoosesItsVariants)
{
    // Filling index i with 100 + i makes each result name the index it was read from. Width comes
    // from index 2, or 3 with the second flag set; height comes from index 1, or 5 with the first
    // flag set.
    Extents extents;
    for (int i = 0; i < 14; ++i)
        extents.values[i] = 100 + i;
    EXPECT_EQ(PageExtent(extents, false, false).width, 102);
    EXPECT_EQ(PageExtent(extents, false, true).width, 103);
    EXPECT_EQ(PageExtent(extents, false, false).height, 101);
    EXPECT_EQ(PageExtent(extents, true, false).height, 105);
}

TEST_F(PerformanceTimelineTest, OnePageOneSystem)
{
    GridScore grid;
    grid.systemsPerPage = 1;
    ModelPtr model = LoadGrid(grid);
    ScoreContext* context = ContextGuard::Whole(model.get());
    const Built built = Build(context);

    // Four steps of 96 ticks from tick 12: the last at 300.
    EXPECT_EQ(built.lastTime, 300);
    // The expected scroll starts 200 left of the inner margin at the system top. The visible
    // bottom is the second part's staff top plus a staff height of 1600, and the page rectangle
    // reaches 360 below that.
    const int32_t left = GridGeometry::kInnerLeft - 200;
    const int32_t top = static_cast<int32_t>(GridGeometry::SystemTop(grid, 0));
    const int32_t bottom = static_cast<int32_t>(GridGeometry::StaffTop(grid, 0, 1)) + 1600;
    const PageRect pageRect{0, 0, GridGeometry::kPageWidth, bottom + 360};
    EXPECT_EQ(built.firstPageRect, pageRect);
    EXPECT_EQ(built.firstScroll, (ScrollPoint{left, top}));

    // The single page state lands at 299, one before the last step at 300. It draws page 0, turns
    // to the clipped page rectangle and jumps to the system. The stop follows one step later, at
    // 300 + 96.
    const std::vector<TimelineAction> expectedStates = {
        Action(299, kOpPageDraw, {0}),
        Action(299, kOpPageTurn, {0, 0, GridGeometry::kPageWidth, static_cast<uint16_t>(bottom + 360)}),
        Action(299, kOpJumpToXY, {static_cast<uint16_t>(left), static_cast<uint16_t>(top), GridGeometry::kInnerRight,
                                  static_cast<uint16_t>(bottom)}),
        Action(396, kOpStop),
        Action(kTimelineLastTime, kOpStop),
    };
    EXPECT_EQ(built.Pages(), expectedStates);
    const std::vector<TimelineAction> jumps = OfOpcode(built.Events(), kOpJumpToXY);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].time, 6) << "max(12 / 2, 12 - 12)";
    // A single page has nothing to turn to, so only the pages timeline holds a turn.
    EXPECT_TRUE(OfOpcode(built.Events(), kOpPageTurn).empty());
    EXPECT_EQ(built.slotCount, 2) << "two parts sound at once";
    // A negative left edge marks a free slot. Every light must have been matched by an unlight or
    // dropped by the end.
    for (const PageRect& slot : built.slots)
        EXPECT_LT(slot.left, 0) << "every slot is free after the build";
}

TEST_F(PerformanceTimelineTest, NotesLightAndUnlightAtTheirSteps)
{
    GridScore grid;
    grid.parts = 1;
    grid.systemsPerPage = 1;
    grid.measuresPerSystem = 1;
    grid.noteValues = {{96, 0, 60, 0}, {48, 0, 62, 0}};
    ModelPtr model = LoadGrid(grid);
    ScoreContext* context = ContextGuard::Whole(model.get());
    const Built built = Build(context);
    // Each note's expected rectangle is the first item of its step's list in the model's event
    // table, converted to a PageRect.
    const std::vector<std::vector<EventItem>>& lists = ModelState(*model).eventTable.lists;
    auto rectOf = [&](size_t step) {
        const Rect16& r = lists[step].front().rect;
        return PageRect{r.left, r.top, r.right, r.bottom};
    };
    const PageRect first = rectOf(0);
    const PageRect second = rectOf(1);
    // A NoteLite carries the rectangle's four edges followed by the slot it lights into.
    auto words = [](const PageRect& r, uint16_t slot) {
        return std::vector<uint16_t>{static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.top),
                                     static_cast<uint16_t>(r.right), static_cast<uint16_t>(r.bottom), slot};
    };
    // Only the highlight and measure actions are kept; page draws, turns and jumps are left out of
    // this comparison.
    std::vector<TimelineAction> notes;
    for (const TimelineAction& action : built.Events())
        if (action.opcode == kOpNoteLite || action.opcode == kOpNoteUnLite || action.opcode == kOpShowSlices ||
            action.opcode == kOpNewMeas)
            notes.push_back(action);
    const std::vector<TimelineAction> expected = {
        Action(0, kOpNewMeas, {1}),
        Action(12, kOpNoteLite, words(first, 0)),
        Action(12, kOpShowSlices),
        Action(108, kOpNoteUnLite, {0}),   // 96 ticks, due with the next step
        Action(108, kOpNoteLite, words(second, 0)),
        Action(108, kOpShowSlices),
        Action(156, kOpNoteUnLite, {0}),   // 48 ticks: on its own, then drawn
        Action(156, kOpShowSlices),
    };
    EXPECT_EQ(notes, expected);
}

TEST_F(PerformanceTimelineTest, UnlightsCloseToTheNextStepJoinIt)
{
    struct Case {
        uint16_t duration;
        int32_t unlit;
        bool ownSlices;
    };
    // Steps at 12 and 108: an unlight due 3 units before 108 joins it; one
    // due 4 before stays at its time with a redraw of its own.
    for (const Case c : {Case{93, 108, false}, Case{92, 104, true}}) {
        GridScore grid;
        grid.parts = 1;
        grid.systemsPerPage = 1;
        grid.noteValues = {{c.duration, 0, 60, 0}};
        ModelPtr model = LoadGrid(grid);
        ScoreContext* context = ContextGuard::Whole(model.get());
        const Built built = Build(context);
        const std::vector<TimelineAction> events = built.Events();
        const std::vector<TimelineAction> unlights = OfOpcode(events, kOpNoteUnLite);
        ASSERT_FALSE(unlights.empty());
        EXPECT_EQ(unlights[0].time, c.unlit) << c.duration;
        bool slices = false;
        for (const TimelineAction& action : events)
            slices = slices || (action.opcode == kOpShowSlices && action.time == c.unlit && c.unlit != 108);
        EXPECT_EQ(slices, c.ownSlices) << c.duration;
    }
}

TEST_F(PerformanceTimelineTest, ShortNotesStayLitTheMinimum)
{
    GridScore grid;
    grid.parts = 1;
    grid.systemsPerPage = 1;
    grid.noteValues = {{12, 0, 60, 0}}; // sixteenths, on steps of 96
    ModelPtr model = LoadGrid(grid);
    ScoreContext* context = ContextGuard::Whole(model.get());
    // The same context is built twice, with no minimum and with 20. A 12-tick note then goes dark
    // at 12 + 12 = 24 or at 12 + 20 = 32.
    for (int32_t minimum : {0, 20}) {
        const Built built = Build(context, true, minimum);
        const std::vector<TimelineAction> unlights = OfOpcode(built.Events(), kOpNoteUnLite);
        ASSERT_FALSE(unlights.empty());
        EXPECT_EQ(unlights[0].time, 12 + std::max(12, minimum)) << minimum;
        // The checker is given the same minimum the build used, so a short note held lit longer is
        // not reported as late.
        EXPECT_EQ(Lines(TimelineProblems(built.Events(), built.Pages(), WalkSteps(context, true), minimum)), "");
    }
}

TEST_F(PerformanceTimelineTest, APageChangeFreesEverySlot)
{
    // One long note per page: the turn frees it, its unlight is dropped and
    // the next page lights into slot 0 again.
    GridScore grid;
    grid.pages = 2;
    grid.parts = 1;
    grid.systemsPerPage = 1;
    grid.measuresPerSystem = 1;
    grid.elementsPerMeasure = 1;
    grid.noteValues = {{500, 0, 60, 0}};
    ModelPtr model = LoadGrid(grid);
    ScoreContext* context = ContextGuard::Whole(model.get());
    const Built built = Build(context);
    const std::vector<TimelineAction> events = built.Events();
    const std::vector<TimelineAction> lights = OfOpcode(events, kOpNoteLite);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[1].time, 108);
    // Operand 4 is the slot. The turn freed slot 0, so the second page's note reuses it.
    EXPECT_EQ(lights[1].operands[4], 0);
    const std::vector<TimelineAction> unlights = OfOpcode(events, kOpNoteUnLite);
    ASSERT_EQ(unlights.size(), 1u) << "only the last page's note goes dark by itself";
    EXPECT_EQ(unlights[0].time, 12 + 2 * 96) << "at the end of the performance";
    const std::vector<TimelineAction> turns = OfOpcode(events, kOpPageTurn);
    ASSERT_EQ(turns.size(), 1u);
    // PageTurnTime(108, 12): a quarter of 96 after 12 is 36, which is pushed to 12 before 108,
    // giving 96.
    EXPECT_EQ(turns[0].time, 108 - 12);
    const std::vector<TimelineAction> prefetches = OfOpcode(events, kOpPageDraw);
    ASSERT_EQ(prefetches.size(), 1u);
    // The prefetch of page 1 is PrefetchTime for the 96-unit first page: 25 units after its start
    // at 12.
    EXPECT_EQ(prefetches[0], Action(12 + 25, kOpPageDraw, {1}));
    EXPECT_EQ(Lines(TimelineProblems(events, built.Pages(), WalkSteps(context, true), 0)), "");
}

TEST_F(PerformanceTimelineTest, TempoMarksBecomeTempoChanges)
{
    GridScore grid;
    grid.parts = 1;
    grid.systemsPerPage = 1;
    ModelPtr model = LoadGrid(grid);
    // Element 2 is the third step, at 12 + 2 * 96 = 204. Its mark becomes one tempo change
    // carrying the tempo first and the beat unit second.
    model->elements[2].tempoBeatUnit = 72;
    model->elements[2].tempo = 90;
    ScoreContext* context = ContextGuard::Whole(model.get());
    const Built built = Build(context);
    EXPECT_EQ(OfOpcode(built.Events(), kOpTempoChange),
              (std::vector<TimelineAction>{Action(12 + 2 * 96, kOpTempoChange, {90, 72})}));
}

TEST_F(PerformanceTimelineTest, GridScoresKeepEveryProperty)
{
    struct Case {
        int pages, systems, parts, measures, elements, plays;
    };
    // Fields in order: pages, systems per page, parts, measures per system, elements per measure,
    // plays. Each case is checked with both timing sources and with minimums of 0, 5 and 200.
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 2, 1}, {3, 2, 3, 2, 2, 1}, {4, 1, 2, 1, 3, 1},
        {2, 3, 1, 3, 1, 2}, // played twice: back to the first page
    };
    for (const Case& c : cases) {
        GridScore grid;
        grid.pages = c.pages;
        grid.systemsPerPage = c.systems;
        grid.parts = c.parts;
        grid.measuresPerSystem = c.measures;
        grid.elementsPerMeasure = c.elements;
        grid.plays = c.plays;
        ModelPtr model = LoadGrid(grid);
        ScoreContext* context = ContextGuard::Whole(model.get());
        for (bool midi : {true, false})
            for (int32_t minimum : {0, 5, 200}) {
                const Built built = Build(context, midi, minimum);
                SCOPED_TRACE(::testing::Message() << c.pages << " pages of " << c.systems << " systems, " << c.plays
                                                  << " plays, midi " << midi << ", minimum " << minimum);
                EXPECT_EQ(Lines(TimelineProblems(built.Events(), built.Pages(), WalkSteps(context, midi), minimum)),
                          "");
                // One turn between every pair of pages played in a row. For example, 2 pages
                // played twice gives 2 * 2 - 1 = 3 turns, including the one back to page 0.
                EXPECT_EQ(OfOpcode(built.Events(), kOpPageTurn).size(),
                          static_cast<size_t>(c.pages * c.plays - 1));
            }
    }
}

TEST_F(PerformanceTimelineTest, EveryPageStatePrefetchesThePageAfterIt)
{
    // Pages of one system each: the state of each system names the next page.
    GridScore grid;
    grid.pages = 4;
    grid.systemsPerPage = 1;
    grid.parts = 1;
    ModelPtr model = LoadGrid(grid);
    ScoreContext* context = ContextGuard::Whole(model.get());
    const Built built = Build(context);
    // Page draws are grouped by the time of their page state; std::map orders the groups by time.
    std::map<int32_t, std::vector<int>> prefetched;
    for (const TimelineAction& action : built.Pages())
        if (action.opcode == kOpPageDraw)
            prefetched[action.time].push_back(action.operands[0]);
    std::vector<std::vector<int>> states;
    for (const auto& [time, pages] : prefetched)
        states.push_back(pages);
    // Each state draws its own page and then the next one. The last page has no successor, so its
    // state draws only itself.
    EXPECT_EQ(states, (std::vector<std::vector<int>>{{0, 1}, {1, 2}, {2, 3}, {3}}));
}

TEST_F(PerformanceTimelineTest, APageStateKeepsItsOwnPageRectangle)
{
    GridScore grid;
    grid.pages = 2;
    grid.systemsPerPage = 2;
    grid.parts = 1;
    ModelPtr model = LoadGrid(grid);
    // The second page's last system ends higher: its rectangle is shorter.
    model->pages[1].systems[1].rect.bottom -= 1000;
    ScoreContext* context = ContextGuard::Whole(model.get());
    const Built built = Build(context);
    std::vector<int> bottoms;
    // With two systems per page there are four page states, and each state's turn carries the page
    // rectangle as operands, with the bottom at operand 3.
    for (const TimelineAction& action : built.Pages())
        if (action.opcode == kOpPageTurn)
            bottoms.push_back(action.operands[3]);
    const int full = model->pages[0].systems[1].rect.bottom + 360;
    const int shorter = model->pages[1].systems[1].rect.bottom + 360;
    // Both states of a page share that page's rectangle, whose bottom is 360 below its last
    // system. Page 1's states therefore show the lowered bottom.
    EXPECT_EQ(bottoms, (std::vector<int>{full, full, shorter, shorter}));
}

TEST_F(PerformanceTimelineTest, TallSystemsShowTheFollowedPart)
{
    GridScore grid;
    grid.parts = 3;
    grid.systemsPerPage = 1;
    ModelPtr model = LoadGrid(grid);
    ScoreContext* context = ContextGuard::Whole(model.get());
    const int32_t staffTop1 = static_cast<int32_t>(GridGeometry::StaffTop(grid, 0, 1));
    const int32_t firstTop = static_cast<int32_t>(GridGeometry::StaffTop(grid, 0, 0));
    const int32_t lastBottom = static_cast<int32_t>(GridGeometry::StaffTop(grid, 0, 2)) + 1600;
    struct Case {
        int32_t visibleHeight, partKey, top, bottom;
    };
    const Case cases[] = {
        {20000, 0, firstTop, lastBottom},                       // fits
        {1000, 0, firstTop, lastBottom},                        // every staff's bounds
        {1000, 2, staffTop1 + 200, staffTop1 + 1600 - 200},     // part 2 without its trims
        {2000, 2, staffTop1, staffTop1 + 1600},                 // part 2 fits whole
        {1000, 9, firstTop + 200, lastBottom - 200},            // no such part: the system's trims
    };
    for (const Case& c : cases) {
        // The visible width stays 20000, so only the height and the followed part change which top
        // and bottom the single jump reports.
        const Built built = Build(context, true, 0, 20000, c.visibleHeight, c.partKey);
        const std::vector<TimelineAction> jumps = OfOpcode(built.Events(), kOpJumpToXY);
        ASSERT_EQ(jumps.size(), 1u);
        EXPECT_EQ(jumps[0].operands[1], c.top) << c.visibleHeight << " " << c.partKey;
        EXPECT_EQ(jumps[0].operands[3], c.bottom) << c.visibleHeight << " " << c.partKey;
    }
    // Too narrow for the system: the jump starts at the measure.
    const Built narrow = Build(context, true, 0, 5000);
    EXPECT_EQ(OfOpcode(narrow.Events(), kOpJumpToXY)[0].operands[0], GridGeometry::MeasureLeft(grid, 0));
}

TEST_F(PerformanceTimelineTest, NothingToWalkWritesNothing)
{
    CScore events;
    CScore pages;
    // The outputs start out non-empty so the test can see that both builders clear them.
    std::vector<PageRect> slots{{1, 2, 3, 4}};
    ScrollPoint scroll{5, 5};
    PageRect rect{1, 1, 1, 1};
    // With a null context both builders return 0. They write no scripts, empty the slots, reset
    // the scroll point and zero the rectangle's bottom.
    EXPECT_EQ(BuildPageTimeline(nullptr, {}, events, pages, &scroll, &rect), 0);
    EXPECT_EQ(BuildNoteTimeline(nullptr, true, 0, events, slots), 0);
    EXPECT_EQ(events.Count(), 0);
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(scroll, ScrollPoint{});
    EXPECT_EQ(rect.bottom, 0);
}

// ---------------------------------------------------------------------------
// `mtdtool timeline` on the demo scores the build makes.

// The two listings of the tool's output; false when a line does not parse.
bool ParseListing(const std::string& text, std::vector<TimelineAction>* events, std::vector<TimelineAction>* pages)
{
    std::istringstream lines(text);
    std::string line;
    // Stays null until a "# events" or "# pages" header is read, so a data line before any header
    // fails the parse.
    std::vector<TimelineAction>* into = nullptr;
    while (std::getline(lines, line)) {
        if (line == "# events") {
            into = events;
            continue;
        }
        if (line == "# pages") {
            into = pages;
            continue;
        }
        if (!into)
            return false;
        std::istringstream fields(line);
        // A line holds the time, the performer class name and then any operands, all separated by
        // tabs.
        std::string time, name, word;
        std::getline(fields, time, '\t');
        std::getline(fields, name, '\t');
        TimelineAction action;
        action.time = std::stoi(time);
        // kOpCount marks "not found". The name is matched by scanning every opcode's class name,
        // and an unknown name fails the parse.
        action.opcode = kOpCount;
        for (uint16_t opcode = 0; opcode < kOpCount; ++opcode)
            if (PerformerClassName(opcode) == name)
                action.opcode = opcode;
        if (action.opcode == kOpCount)
            return false;
        while (std::getline(fields, word, '\t'))
            action.operands.push_back(static_cast<uint16_t>(std::stoi(word)));
        into->push_back(action);
    }
    // Both listings must have at least one entry, so output missing either header or either body
    // fails.
    return !events->empty() && !pages->empty();
}

class MtdtoolTimelineTest : public ::testing::Test {
protected:
    // Gives each test a directory of its own, from Root(), for the score files it writes.
    testing_support::TempEnvironment environment_;
};

TEST_F(MtdtoolTimelineTest, EveryDemoScoreHasSoundTimelines)
{
    const char* source = std::getenv("VELMORA_TEST_SOURCE_DIR");
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    // The test needs both directories from the environment, and the samples directory must exist
    // under the source directory; otherwise it is skipped rather than failed.
    if (!source || !binary || !std::filesystem::is_directory(std::filesystem::path(source) / "samples"))
        GTEST_SKIP() << "the build's sample scores are not here";
    int scores = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "samples")) {
        // Each .txt description in the source samples stands for one score. Its .mtd, with the
        // same stem, is read from the binary directory's samples.
        if (entry.path().extension() != ".txt")
            continue;
        ++scores;
        const std::string name = entry.path().stem().string();
        const std::string score = (std::filesystem::path(binary) / "samples" / (name + ".mtd")).string();
        // Each score is listed three times: with defaults, with a 640x480 view, and with recorded
        // source 0 as its timing.
        std::vector<std::vector<std::string>> commands = {{"timeline", score},
                                                          {"timeline", score, "--view", "640x480"},
                                                          {"timeline", score, "--source", "0"}};
        for (const std::vector<std::string>& command : commands) {
            // Only the --source run uses recorded time. The local walk below must use the same
            // choice, or its steps would not match the listing.
            const bool midi = command.size() < 3 || command[2] != "--source";
            SCOPED_TRACE(name + " " + (command.size() > 2 ? command[2] : ""));
            const MtdtoolOutcome outcome = RunMtdtool(command);
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            std::vector<TimelineAction> events;
            std::vector<TimelineAction> pages;
            ASSERT_TRUE(ParseListing(outcome.out, &events, &pages)) << outcome.out;

            // The same score, walked here.
            std::vector<uint8_t> bytes;
            {
                std::ifstream file(score, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(file), {});
            }
            MemorySource memory{bytes.data(), bytes.size()};
            MtdFile mtd;
            ScoreModel* loaded = nullptr;
            ASSERT_EQ(mtd.Read(ReadFromMemorySource, &memory, &loaded), 0);
            ModelPtr model(loaded);
            ContextGuard guard;
            ScoreContext* context = ContextGuard::Whole(model.get());
            const std::vector<WalkStep> steps = WalkSteps(context, midi);
            // Demo scores are checked with a minimum of 1.
            EXPECT_EQ(Lines(TimelineProblems(events, pages, steps, 1)), "");
            EXPECT_FALSE(OfOpcode(events, kOpNoteLite).empty());
            // Each demo score is played once, so there is one turn fewer than it has pages.
            EXPECT_EQ(OfOpcode(events, kOpPageTurn).size() + 1, model->pages.size());
        }
    }
    // The test fails, rather than passing empty, when fewer than three demo scores are found.
    EXPECT_GE(scores, 3);
}

TEST(TimelineListingTest, AnUnknownOpcodeEndsItsScriptsListing)
{
    CScore timeline;
    CScript& script = timeline.ScriptAt(40);
    script.Append(CShowSlices());
    // A raw kOpCount word has no performer. Listing stops there for this script, so the CStop
    // written after it is never listed, while the script at 50 still is.
    script.WriteWord(kOpCount); // outside the table
    script.Append(CStop());
    timeline.ScriptAt(50).Append(CNewMeas(3));
    EXPECT_EQ(ListTimeline(timeline),
              (std::vector<TimelineAction>{Action(40, kOpShowSlices), Action(50, kOpNewMeas, {3})}));
    EXPECT_EQ(PerformerClassName(kOpCount), "");
    std::ostringstream printed;
    PrintTimeline(ListTimeline(timeline), printed);
    // The printed form is the time, a tab, the class name, then each operand after its own tab,
    // and a newline per action.
    EXPECT_EQ(printed.str(), "40\tCShowSlices\n50\tCNewMeas\t3\n");
}

TEST_F(MtdtoolTimelineTest, ASmallScoreWithItsTimingSource)
{
    scoregen::ScoreDescription description;
    std::string error;
    // A one-part score of two measures: three notes, then a whole note.
    ASSERT_TRUE(scoregen::ParseScoreDescription("tempo 120\npart A | program 0 | clef treble\nmeasure\n"
                                                "A: c4/4 d4/4 e4/2\nmeasure\nA: f4/1\n",
                                                &description, &error))
        << error;
    const std::string score = (environment_.Root() / "small.mtd").string();
    {
        const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(scoregen::MakeScore(description));
        std::ofstream(score, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    const MtdtoolOutcome midi = RunMtdtool({"timeline", score});
    ASSERT_EQ(midi.status, 0) << midi.err;
    // The listing must begin with the events header and measure 1's NewMeas at time 0.
    EXPECT_EQ(midi.out.rfind("# events\n0\tCNewMeas\t1\n", 0), 0u) << midi.out;
    EXPECT_NE(midi.out.find("\n12\tCNoteLite\t"), std::string::npos) << "the first note at tick 12";
    EXPECT_NE(midi.out.find("\n# pages\n"), std::string::npos);

    const MtdtoolOutcome recorded = RunMtdtool({"timeline", score, "--source", "0"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // Recorded source 0 measures time in another unit, so its listing cannot equal the MIDI one.
    EXPECT_NE(recorded.out, midi.out) << "another unit of time";

    // A source number the score does not have is refused with status 2.
    const MtdtoolOutcome missing = RunMtdtool({"timeline", score, "--source", "3"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("there is no source 3"), std::string::npos) << missing.err;
}

TEST_F(MtdtoolTimelineTest, WrongCommandLinesAndFiles)
{
    const std::string missing = (environment_.Root() / "missing.mtd").string();
    const std::string garbage = (environment_.Root() / "garbage.mtd").string();
    std::ofstream(garbage) << "not a score";
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string message;
    };
    // Several cases name a file that does not exist. Their expected messages are about the
    // options, so options must be checked before the file is opened; otherwise they would all
    // report "cannot open".
    const Case cases[] = {
        {{"timeline"}, 2, "a score file is needed"},
        {{"timeline", missing, "--view"}, 2, "--view needs a value"},
        {{"timeline", missing, "--view", "0x10"}, 2, "WIDTHxHEIGHT"},
        {{"timeline", missing, "--view", "800"}, 2, "WIDTHxHEIGHT"},
        {{"timeline", missing, "--source", "-1"}, 2, "a number from 0"},
        {{"timeline", missing, "--speed", "2"}, 2, "unknown option"},
        {{"timeline", missing, missing}, 2, "one score file only"},
        {{"timeline", missing}, 2, "cannot open"},
        {{"timeline", garbage}, 2, "cannot read"},
    };
    // Each bad command must exit with status 2, give its message on the error stream and print
    // nothing on standard output.
    for (const Case& c : cases) {
        const MtdtoolOutcome outcome = RunMtdtool(c.words);
        EXPECT_EQ(outcome.status, c.status) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    }
}

} // namespace
