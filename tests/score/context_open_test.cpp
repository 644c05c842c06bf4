// Opening contexts: the whole score, an area of a page, sections, picked
// ranges; the current context, voice masks, labels and timing sources.
#include "context_support_test.h"

#include <memory>

using score::AddUserRegion;
using score::ComputeExtents;
using score::ContextStartTime;
using score::CurrentScoreContext;
using score::FreeScoreContext;
using score::GetCurrentSource;
using score::MergeContext;
using score::ModelState;
using score::NextSectionName;
using score::OpenContext;
using score::OpenScoreContextAt;
using score::OpenSection;
using score::OpenWholeScore;
using score::Rect16;
using score::ScoreContext;
using score::ScoreModel;
using score::SelectPartVoices;
using score::SetVoiceMask;
using score::kContextArea;
using score::kContextHitRange;
using score::kContextWholeScore;
using score::kLevelMeasure;
using score::kMaxUserRegions;

namespace {

using namespace context_test;

// Lets a unique_ptr own a context, so FreeScoreContext runs even when a case ends early through
// `continue` or a failed ASSERT.
struct ContextDeleter {
    void operator()(ScoreContext* context) const { FreeScoreContext(context); }
};
using ContextPtr = std::unique_ptr<ScoreContext, ContextDeleter>;

// Built on ContextTest, so each test starts and ends with no current context.
class OpenContextTest : public ContextTest {
protected:
    // Opens an area context whose two hit rectangles are empty. `matched` is handed to OpenContext
    // as it is, and the page defaults to 0.
    ContextPtr OpenArea(ScoreModel* model, Rect16 rect, int page = 0, int* matched = nullptr)
    {
        return ContextPtr(OpenContext(kContextArea, rect, page, model, matched, Rect16{}, Rect16{}, {}));
    }
};

TEST_F(OpenContextTest, AreasSelectStavesWholeOrNotAtAll)
{
    ModelPtr model = LoadGrid(GridScore{});
    // System 0: part 1's lines 1840-2640, part 2's 3840-4640; measures 1400-6200-11000.
    struct Case {
        const char* what;
        Rect16 rect;
        bool opens;
        int64_t mask;
        int startMeasure, endMeasure;
        const char* label;
    };
    // Start and end are step indices, two steps to a measure, while labels use measure numbers.
    // The full width 1000-11000 spans steps 0-3, labelled "Meas.1-2". The width 1400-6200 covers
    // only the first measure: steps 0-1, labelled "Meas.1".
    const Case cases[] = {
        {"one staff", {1000, 1700, 11000, 2700}, true, 1, 0, 3, "Meas.1-2"},
        {"second staff", {1000, 3700, 11000, 4700}, true, 2, 0, 3, "Meas.1-2"},
        {"one measure of one staff", {1400, 1700, 6200, 2700}, true, 1, 0, 1, "Meas.1"},
        {"two staves in full height", {1000, 1700, 11000, 4700}, true, 0, 0, 3, "Meas.1-2"},
        {"two staves in part of their height", {1000, 2000, 11000, 4700}, false, 0, 0, 0, ""},
        {"empty space", {0, 0, 900, 900}, false, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        int matched = -1;
        ContextPtr context = OpenArea(model.get(), c.rect, 0, &matched);
        // ASSERT rather than EXPECT: a null context that should have opened stops the test before
        // the fields below are read.
        ASSERT_EQ(context != nullptr, c.opens) << c.what;
        if (!context)
            continue;
        EXPECT_EQ(context->voiceMask, c.mask) << c.what;
        EXPECT_EQ(context->startMeasure, c.startMeasure) << c.what;
        EXPECT_EQ(context->endMeasure, c.endMeasure) << c.what;
        // Right after opening, the saved start equals the start measure.
        EXPECT_EQ(context->savedStart, c.startMeasure) << c.what;
        EXPECT_EQ(context->label, c.label) << c.what;
        // An opened area carries a negative id until it is stored as a user region, which gives
        // ids from 2 upward in a later test.
        EXPECT_LT(context->id, 0) << "temporary";
    }
    // A rectangle that opens on page 0 opens nothing on a page the score does not have.
    EXPECT_EQ(OpenArea(model.get(), {1000, 1700, 11000, 2700}, 5), nullptr) << "no such page";
}

// With two plays, the grid's 8 steps appear twice in the measure table. The context spans steps
// 0-15, but measure numbers stay 1-4, and a walk by layout measure reads 1-4 twice.
TEST_F(OpenContextTest, WholeScoreWithARepeatSpansFirstToLastStep)
{
    GridScore grid;
    grid.plays = 2;
    ModelPtr model = LoadGrid(grid);
    ASSERT_EQ(model->measureTable.measures.size(), 16u);
    OpenWholeScore(model.get());
    ScoreContext* context = CurrentScoreContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->startMeasure, 0);
    EXPECT_EQ(context->endMeasure, 15);
    EXPECT_EQ(context->voiceMask, 0);
    EXPECT_EQ(context->label, "Full Score");
    EXPECT_EQ(context->start.element, &model->elements[0]);
    EXPECT_EQ(context->startMeasureNumber, 1);
    EXPECT_EQ(context->endMeasureNumber, 4);
    EXPECT_EQ(MeasureNumbersOfWalk(context, kLevelMeasure),
              (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

// Freeing the model also drops the current context that refers to it. GetCurrentSource then
// returns null and writes 0 over the -1 placed in `source`.
TEST_F(OpenContextTest, FreeingTheModelDropsItsCurrentContext)
{
    ModelPtr model = LoadGrid(GridScore{});
    OpenWholeScore(model.get());
    ASSERT_NE(CurrentScoreContext(), nullptr);
    model.reset();
    EXPECT_EQ(CurrentScoreContext(), nullptr);
    int source = -1;
    EXPECT_EQ(GetCurrentSource(&source), nullptr);
    EXPECT_EQ(source, 0);
}

// Three timing sources are made, and part 2 starts at source 2 with offset 100. An area around
// part 2's lines (3700-4700) then reports source 2 and a start time of 100.
TEST_F(OpenContextTest, OneVoiceFollowsItsPartsTimingSource)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    spec.timingSources.resize(3);
    spec.timingSources[2].offset = 100;
    spec.parts[1].firstTimingSource = 2;
    ModelPtr model = Load(spec);
    // SetUp left no current context, yet with true as its first argument this call still opens
    // one; the user-region test passes false in the same state and gets null.
    ScoreContext* area = OpenScoreContextAt(true, 0, 1000, 4700, 11000, 3700, model.get());
    ASSERT_NE(area, nullptr);
    // MakeCurrent frees whatever was current, and the area stays with the current slot until
    // ClearCurrent frees it.
    MakeCurrent(area, kContextArea);
    int source = -1;
    EXPECT_EQ(GetCurrentSource(&source), model.get());
    EXPECT_EQ(source, 2);
    EXPECT_EQ(ContextStartTime(), 100);

    // All voices keep the first source.
    ClearCurrent();
    // A whole-score context covers every voice and keeps source 0, even though part 2 names source
    // 2.
    ScoreContext* whole = OpenContext(kContextWholeScore, {}, 0, model.get(), nullptr, {}, {}, {});
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->timingSource, 0);
    FreeScoreContext(whole);
}

// SetVoiceMask discards the extents table only for a mask that differs from the one it holds. Mask
// 2 also moves the start onto part 2's staff and writes 2 into the model's event table.
TEST_F(OpenContextTest, VoiceMaskRebuildsOnlyWhenItChanges)
{
    ModelPtr model = LoadGrid(GridScore{});
    OpenWholeScore(model.get());
    ScoreContext* context = CurrentScoreContext();
    // The extents must be built first, so the test can see whether SetVoiceMask throws them away.
    ComputeExtents(context);
    ASSERT_TRUE(context->extents.Valid());
    SetVoiceMask(context, 0);
    EXPECT_TRUE(context->extents.Valid()) << "the table already holds mask 0";

    SetVoiceMask(context, 2);
    EXPECT_FALSE(context->extents.Valid());
    EXPECT_EQ(context->voiceMask, 2);
    EXPECT_EQ(context->start.staff->partNumber, 2) << "positions come from the voice's items";
    EXPECT_EQ(ModelState(*model).eventTable.voiceMask, 2);

    // The second argument is a menu entry, and entry 1 sets mask 1 and returns 0. Entry 99 returns
    // 1 and leaves the mask as it was. With no current context the call also returns 1.
    EXPECT_EQ(SelectPartVoices(0, 1), 0) << "menu entry 1 is part 1";
    EXPECT_EQ(context->voiceMask, 1);
    EXPECT_EQ(SelectPartVoices(0, 99), 1);
    ClearCurrent();
    EXPECT_EQ(SelectPartVoices(0, 0), 1) << "no current context";
}

// With four steps to a system and two to a measure, Verse's start and end paths land on steps 2
// and 5, which are measures 2-3. Chorus, in the second group, spans steps 4-7.
TEST_F(OpenContextTest, SectionsOpenFromTheirStartElementToTheirEnd)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    spec.sections = {{"Verse", 0, {0, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, {"Chorus", 1, {0, 1, 0, 0, 0}, {0, 1, 0, 1, 1}},
                     {"Broken", 1, {0, 1, 0, 0, 0}, {0, 1, 0, 1, 1}}};
    ModelPtr model = Load(spec);

    OpenWholeScore(model.get());
    // OpenSection makes the section current and returns the context it replaced, which the caller
    // frees.
    FreeScoreContext(OpenSection(model.get(), 0));
    ScoreContext* verse = CurrentScoreContext();
    ASSERT_NE(verse, nullptr);
    EXPECT_EQ(verse->label, "Verse");
    EXPECT_EQ(verse->startMeasure, 2);
    EXPECT_EQ(verse->endMeasure, 5);
    EXPECT_EQ(verse->startMeasureNumber, 2);
    EXPECT_EQ(verse->endMeasureNumber, 3);

    FreeScoreContext(OpenSection(model.get(), 1));
    ScoreContext* chorus = CurrentScoreContext();
    EXPECT_EQ(chorus->label, "Chorus");
    EXPECT_EQ(chorus->voiceMask, 1) << "a second-group section keeps its own voice";
    EXPECT_EQ(chorus->startMeasure, 4);
    EXPECT_EQ(chorus->endMeasure, 7);

    // Entry 1 of the path is set to 9, past the two systems. The open fails and leaves Chorus
    // current.
    model->sections[2].start[1] = 9; // the reader mends such paths; the services check them too
    EXPECT_EQ(OpenSection(model.get(), 2), nullptr) << "a path outside the layout";
    EXPECT_EQ(CurrentScoreContext(), chorus);
    // 40 and -1 lie outside the section indices.
    EXPECT_EQ(OpenSection(model.get(), 40), nullptr) << "no such region";
    EXPECT_EQ(OpenSection(model.get(), -1), nullptr);
}

// A hit range runs from the element that holds the first note range to the one that holds the
// second. Elements 1 and 9 give steps 1-5, labelled by measure number "Meas.1-3".
TEST_F(OpenContextTest, PickedRangesAndMerging)
{
    ModelPtr model = LoadGrid(GridScore{});
    const Rect16 second = model->elements[1].noteRange;
    const Rect16 ninth = model->elements[9].noteRange;
    ContextPtr range(OpenContext(kContextHitRange, {}, 0, model.get(), nullptr, second, ninth, {}));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->startMeasure, 1);
    EXPECT_EQ(range->endMeasure, 5);
    EXPECT_EQ(range->label, "Meas.1-3");

    ContextPtr single(OpenContext(kContextHitRange, {}, 0, model.get(), nullptr, ninth, ninth, {}));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->startMeasure, 5);
    EXPECT_EQ(single->endMeasure, 5);
    EXPECT_EQ(single->label, "Meas.3");

    ContextPtr early(OpenContext(kContextHitRange, {}, 0, model.get(), nullptr, second, second, {}));
    const int16_t id = single->id;
    // Merging keeps the target's id and widens its saved range to steps 1-5 taken from both
    // contexts. The voice mask becomes -1.
    MergeContext(early.get(), single.get());
    EXPECT_EQ(single->id, id);
    EXPECT_EQ(single->savedStart, 1);
    EXPECT_EQ(single->savedEnd, 5);
    EXPECT_EQ(single->voiceMask, -1);
}

// Stored user regions take ids after the model's sections, so with two sections the first region
// gets id 2.
TEST_F(OpenContextTest, UserRegionsTakeIdsAfterTheSections)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    spec.sections = {{"A", 0, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 1}}, {"B", 1, {0, 1, 0, 0, 0}, {0, 1, 0, 1, 1}}};
    ModelPtr model = Load(spec);
    ScoreContext* area = OpenScoreContextAt(false, 0, 1000, 2700, 11000, 1700, model.get());
    EXPECT_EQ(area, nullptr) << "no previous current context";
    std::string label;
    // Even with a null context and nothing current, the call stores a region labelled "Meas.1-2",
    // and that region becomes current with id 2.
    EXPECT_EQ(AddUserRegion(model.get(), nullptr, &label), 2);
    EXPECT_EQ(label, "Meas.1-2");
    ScoreContext* region = CurrentScoreContext();
    EXPECT_EQ(region->id, 2);

    // Index 2, past the two sections, opens the stored region itself: the same object becomes
    // current again. The returned whole-score context is freed here.
    OpenWholeScore(model.get()); // the region stays with the model
    ScoreContext* previous = OpenSection(model.get(), 2);
    EXPECT_EQ(CurrentScoreContext(), region);
    FreeScoreContext(previous);
    // Adding again while the region is current returns its id 2 instead of storing a second copy.
    EXPECT_EQ(AddUserRegion(model.get(), nullptr, &label), 2) << "already stored";
    // Fills the store with kMaxUserRegions - 1 more regions, ids 3 and up. These contexts are not
    // freed here.
    for (int i = 0; i < kMaxUserRegions - 1; ++i) {
        ScoreContext* more = OpenContext(kContextWholeScore, {}, 0, model.get(), nullptr, {}, {}, {});
        ASSERT_GE(AddUserRegion(model.get(), more, nullptr), 3);
    }
    ContextPtr extra(OpenContext(kContextWholeScore, {}, 0, model.get(), nullptr, {}, {}, {}));
    // Once the store is full the add returns -1, and the context keeps its temporary negative id,
    // so the ContextPtr still frees it.
    EXPECT_EQ(AddUserRegion(model.get(), extra.get(), nullptr), -1) << "at most 255 regions";
    EXPECT_LT(extra->id, 0);
}

// A call with true resets the scan and returns 0. Each call with false then returns 1 with the
// next name, until a final 0. The separator flag is set only at the first section of the second
// group.
TEST_F(OpenContextTest, SectionNamesWithSeparators)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    spec.sections = {{"Intro", 0, {}, {}}, {"Verse", 0, {}, {}}, {"Solo", 1, {}, {}}, {"Coda", 1, {}, {}}};
    ModelPtr model = Load(spec);
    // These starting values are arbitrary; the reset call replaces them.
    int index = 7;
    std::string name;
    bool separator = false;
    EXPECT_EQ(NextSectionName(model.get(), true, &name, &index, &separator), 0);
    std::vector<std::pair<std::string, bool>> seen;
    while (NextSectionName(model.get(), false, &name, &index, &separator) == 1)
        seen.emplace_back(name, separator);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"Intro", false}, {"Verse", false}, {"Solo", true}, {"Coda", false}}));
    EXPECT_EQ(NextSectionName(model.get(), false, &name, &index, &separator), 0);
}

// Page 1 repeats page 0's layout, so its first element has the same note rectangle as element 0.
// With rectangles alone, the match lands on page 0 at step 0. The two trailing page arguments
// limit it to page 1: steps 8-9, measure number 5.
TEST_F(OpenContextTest, ElementsOfLaterPagesAreNamedWithTheirPage)
{
    GridScore grid;
    grid.pages = 2; // both pages have the same layout
    ModelPtr model = LoadGrid(grid);
    const Rect16 start = model->elements[16].noteRange; // page 1's first element
    const Rect16 end = model->elements[17].noteRange;
    ASSERT_EQ(start, model->elements[0].noteRange);
    ContextPtr anyPage(OpenContext(kContextHitRange, {}, 1, model.get(), nullptr, start, end, {}));
    ASSERT_NE(anyPage, nullptr);
    EXPECT_EQ(anyPage->startMeasure, 0) << "without pages the first match wins";
    ContextPtr onPage(OpenContext(kContextHitRange, {}, 1, model.get(), nullptr, start, end, {}, 1, 1));
    ASSERT_NE(onPage, nullptr);
    EXPECT_EQ(onPage->startMeasure, 8);
    EXPECT_EQ(onPage->endMeasure, 9);
    EXPECT_EQ(onPage->startMeasureNumber, 5);
}

} // namespace
