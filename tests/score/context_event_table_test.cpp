// The event table: which layout nodes sound in each measure for a voice mask
// and a level, their durations, and the chord and lyric items.
#include "context_support_test.h"

using score::BuildEventTable;
using score::EventItem;
using score::EventTable;
using score::NoteRecord;
using score::ScoreModel;
using score::kLevelElement;
using score::kLevelMeasure;
using score::kLevelNote;
using score::kLevelSymbol;
using score::kLevelSystem;

namespace {

using namespace context_test;

// One event item boiled down to what the cases compare. The defaulted operator== compares all
// three fields.
struct ItemSummary {
    int level;
    int noteIndex; // index into the model's notes for note items, -1 otherwise
    uint32_t duration;
    bool operator==(const ItemSummary&) const = default;
};

std::vector<ItemSummary> Summaries(const ScoreModel& model, const std::vector<EventItem>& list)
{
    std::vector<ItemSummary> out;
    for (const EventItem& item : list) {
        int note = -1;
        // Note items point into the model's notes, so their index is the pointer difference from
        // the start.
        if (item.level == kLevelNote)
            note = static_cast<int>(static_cast<const NoteRecord*>(item.node) - model.notes.data());
        out.push_back({item.level, note, item.duration});
    }
    return out;
}

class EventTableTest : public ContextTest {};

// A grid score's measure table has one entry per element column: entry k of
// system 0 holds element k of each staff line.
TEST_F(EventTableTest, NoteLevelTablePerVoiceMask)
{
    ModelPtr model = LoadGrid(GridScore{});
    ASSERT_EQ(model->measureTable.measures.size(), 8u);
    struct Case {
        int64_t mask;
        std::vector<ItemSummary> first;
        std::vector<ItemSummary> last;
    };
    // Mask 0 selects every voice, bit 1 part 1 and bit 2 part 2. An item is written {level, note
    // index, duration}.
    const Case cases[] = {
        // All voices: part 1's notes, then part 2's. The last step has no
        // length on the time scale, so its notes take the least, 8.
        {0, {{5, 0, 96}, {5, 4, 96}}, {{5, 11, 8}, {5, 15, 8}}},
        {1, {{5, 0, 96}}, {{5, 11, 8}}},
        {2, {{5, 4, 96}}, {{5, 15, 8}}},
    };
    for (const Case& c : cases) {
        EventTable table;
        ASSERT_EQ(BuildEventTable(false, kLevelNote, table, c.mask, *model), 0);
        // One list per measure and one more, which stays empty.
        ASSERT_EQ(table.lists.size(), 9u) << "one list per measure and one more";
        EXPECT_EQ(Summaries(*model, table.lists[0]), c.first) << "mask " << c.mask;
        EXPECT_EQ(Summaries(*model, table.lists[7]), c.last) << "mask " << c.mask;
        EXPECT_TRUE(table.lists[8].empty());
        // Building again with the same mask and level returns 1 rather than 0.
        EXPECT_EQ(BuildEventTable(false, kLevelNote, table, c.mask, *model), 1) << "same mask and level";
    }
}

// Durations are the step time times the note value over 96, with a floor of 8: 40 × 48 / 96 = 20,
// while 40 × 2 / 96 falls below 8 and is raised to 8.
TEST_F(EventTableTest, NoteDurationsScaleWithTheMeasureTime)
{
    GridScore grid;
    grid.stepTime = 40; // a recording's 40 ms units
    grid.noteValues = {{48, 0, 60, 0}, {2, 0, 62, 0}};
    ModelPtr model = LoadGrid(grid);
    EventTable table;
    ASSERT_EQ(BuildEventTable(false, kLevelNote, table, 1, *model), 0);
    EXPECT_EQ(table.lists[0][0].duration, 20u) << "40 x 48 / 96";
    EXPECT_EQ(table.lists[1][0].duration, 8u) << "never below 8";
}

// One layout measure spans two element columns. Its single item sits in the even list, and its
// duration, 192, reaches the next measure. A system item covers four lists with a duration of 384,
// and the second system starts at list 4.
TEST_F(EventTableTest, HigherLevelsMergeItemsOfOneAncestor)
{
    ModelPtr model = LoadGrid(GridScore{});
    EventTable measures;
    ASSERT_EQ(BuildEventTable(false, kLevelMeasure, measures, 1, *model), 0);
    for (size_t m = 0; m < 8; m += 2) {
        ASSERT_EQ(measures.lists[m].size(), 1u) << "two elements, one layout measure";
        EXPECT_EQ(measures.lists[m][0].level, kLevelMeasure);
        EXPECT_TRUE(measures.lists[m + 1].empty());
    }
    EXPECT_EQ(measures.lists[0][0].node, &model->layoutMeasures[0]);
    EXPECT_EQ(measures.lists[0][0].duration, 192u) << "reaches the next measure's start";

    EventTable systems;
    ASSERT_EQ(BuildEventTable(false, kLevelSystem, systems, 1, *model), 0);
    ASSERT_EQ(systems.lists[0].size(), 1u);
    ASSERT_EQ(systems.lists[4].size(), 1u);
    EXPECT_EQ(systems.lists[0][0].node, &model->systems[0]);
    EXPECT_EQ(systems.lists[0][0].duration, 384u) << "reaches the next system's first step";
    EXPECT_EQ(systems.lists[4][0].node, &model->systems[1]);
}

TEST_F(EventTableTest, LeftOutVoicesAndMeasuresWithoutMaterial)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    // leftOutMask 2 marks part 2 as left out of measure 0.
    spec.measureTable->measures[0].leftOutMask = 2;
    spec.measureTable->measures[1].flags = 2; // part 1 has nothing at step 1
    ModelPtr model = Load(spec);

    EventTable all;
    ASSERT_EQ(BuildEventTable(false, kLevelNote, all, 0, *model), 0);
    // With all voices chosen, the left-out part contributes nothing to measure 0.
    EXPECT_EQ(Summaries(*model, all.lists[0]), (std::vector<ItemSummary>{{5, 0, 96}})) << "part 2 left out";

    EventTable second;
    ASSERT_EQ(BuildEventTable(false, kLevelNote, second, 2, *model), 0);
    ASSERT_EQ(second.lists[0].size(), 1u) << "kept, as an element, when the voice is chosen";
    EXPECT_EQ(second.lists[0][0].level, kLevelElement);
    // When the left-out voice is chosen on its own, it stays as an element item marked leftOut.
    EXPECT_EQ(second.lists[0][0].leftOut, 1);

    // Part 1's elements move on past step 1; its last one finds no step.
    EventTable first;
    ASSERT_EQ(BuildEventTable(false, kLevelElement, first, 1, *model), 0);
    EXPECT_TRUE(first.lists[1].empty());
    EXPECT_EQ(first.lists[2][0].node, &model->elements[1]);
    EXPECT_EQ(first.lists[4][0].node, &model->elements[3]);
    EXPECT_EQ(first.lists[7][0].node, &model->elements[10]);
    EXPECT_TRUE(first.lists[8].empty());
}

// A chord number of -1 carries the previous chord on. So chord 1 covers steps 0 and 1 (192 ticks),
// and chord 2 runs from step 2 to the end (576). Chord items are appended after the notes, and
// only when the first argument is true and the mask is 0.
TEST_F(EventTableTest, ChordItemsSpanContinuingMeasures)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    spec.chords = {{"C", 0, 0, 0, 0, {{1, 0, 0, 0, 60}}}, {"G", 0, 0, 0, 0, {{1, 0, 0, 0, 55}}}};
    spec.layout->pages[0].chordBoxes = {{1400, 1000, 400, 300, 1}, {6200, 1000, 400, 300, 2}};
    spec.measureTable->chordBit = 4;
    spec.measureTable->measures[0].chordNumber = 1;
    spec.measureTable->measures[0].chordBox = 0;
    spec.measureTable->measures[1].chordNumber = -1;
    spec.measureTable->measures[2].chordNumber = 2;
    spec.measureTable->measures[2].chordBox = 1;
    ModelPtr model = Load(spec);

    EventTable table;
    ASSERT_EQ(BuildEventTable(true, kLevelNote, table, 0, *model), 0);
    const EventItem& first = table.lists[0].back();
    EXPECT_EQ(first.level, kLevelSymbol);
    EXPECT_EQ(first.rect, model->chordBoxes[0].rect);
    EXPECT_EQ(first.ticks, 192u) << "step 1 continues the chord";
    EXPECT_EQ(first.duration, 192u);
    EXPECT_NE(table.lists[1].back().level, kLevelSymbol);
    const EventItem& second = table.lists[2].back();
    EXPECT_EQ(second.level, kLevelSymbol);
    EXPECT_EQ(second.ticks, 576u) << "runs to the end";
    EXPECT_EQ(second.duration, 576u);

    EventTable voice;
    ASSERT_EQ(BuildEventTable(true, kLevelNote, voice, 1, *model), 0);
    for (const auto& list : voice.lists)
        for (const EventItem& item : list)
            EXPECT_NE(item.level, kLevelSymbol) << "chord items only for all voices";
}

TEST_F(EventTableTest, LyricItemExtendsToTheNextSyllable)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    // The first measure gets one verse and lyric boxes on its first element. Measure 2's lyric
    // masks mark where part 1's next syllable falls.
    auto& measure = spec.layout->pages[0].systems[0].staves[0].measures[0];
    measure.extended = true;
    measure.verseCount = 1;
    measure.lyricBase = 400;
    measure.elements[0].lyricBoxes = true;
    spec.measureTable->measures[2].lyricMaskA = 1;
    spec.measureTable->measures[2].lyricMaskB = 1;
    ModelPtr model = Load(spec);

    EventTable table;
    ASSERT_EQ(BuildEventTable(false, kLevelNote, table, 1, *model), 0);
    ASSERT_EQ(table.lists[0].size(), 2u) << "the note, then its syllable";
    const EventItem& lyric = table.lists[0][1];
    EXPECT_EQ(lyric.level, kLevelSymbol);
    EXPECT_EQ(lyric.rect, model->elements[0].lyricBoxes[0].rect);
    // The syllable lasts from step 0 to the next syllable at step 2: 2 × 96 = 192 ticks.
    EXPECT_EQ(lyric.ticks, 192u) << "until the next syllable at step 2";
    EXPECT_EQ(lyric.duration, 192u);
}

TEST_F(EventTableTest, RunsNamingRecordsOutsideTheTablesAreDropped)
{
    ModelPtr model = LoadGrid(GridScore{});
    // These runs name an element index, a level and a step that lie outside the tables.
    model->parts[0].runs.push_back({0, 60000, 5, kLevelElement, true});
    model->parts[0].runs.push_back({0, 0, 3, 9, true});             // no such level
    model->parts[1].runs.push_back({100000, 0, 2, kLevelElement, true}); // a step past the table
    EventTable table;
    ASSERT_EQ(BuildEventTable(true, kLevelNote, table, 0, *model), 0);
    size_t items = 0;
    for (const auto& list : table.lists)
        items += list.size();
    // Sixteen is the grid's note items alone, so none of the three runs added an item.
    EXPECT_EQ(items, 16u);
}

} // namespace
