// The score cursor: steps, ticks and source times, time points and chord
// symbols, sounding notes with dynamics, ramps and accents, tempo marks and
// voice sets.
#include "context_support_test.h"

#include <thread>

using score::AdvanceCursor;
using score::ApplyTempoMarks;
using score::CollectChordSymbol;
using score::CollectSoundingNotes;
using score::ContextEndTime;
using score::ContextStartTime;
using score::CountMeasuresOfLength;
using score::CreateVoiceSet;
using score::CurrentMeasureEndTick;
using score::CurrentMeasureStartTick;
using score::CurrentScoreContext;
using score::ElementRecord;
using score::FreeScoreContext;
using score::FreeScoreCursor;
using score::FreeVoiceSet;
using score::NewScoreCursor;
using score::OpenContext;
using score::OpenWholeScore;
using score::PositionElementIndex;
using score::PositionMeasureCount;
using score::PositionMeasureIndex;
using score::PositionMeasureNumber;
using score::PositionOf;
using score::PositionPage;
using score::PositionStaffCount;
using score::PositionStaffIndex;
using score::PositionSystemCount;
using score::PositionSystemIndex;
using score::ResetScoreCursor;
using score::ScoreContext;
using score::ScoreCursor;
using score::ScoreModel;
using score::ScorePosition;
using score::SoundingNote;
using score::VoiceEntry;
using score::VoiceSet;
using score::kContextHitRange;
using score::kEveryMeasure;
using score::kLevelMeasure;
using score::kLevelNote;
using score::kLevelSymbol;
using score::kLevelSystem;

namespace {

using namespace context_test;

// Cursor tests run with no current context before or after.
class CursorTest : public ContextTest {
protected:
    // Makes the whole score current, frees the context it replaced, and returns the new one. That
    // context stays with the current slot until ClearCurrent.
    ScoreContext* Whole(ScoreModel* model)
    {
        FreeScoreContext(OpenWholeScore(model));
        return CurrentScoreContext();
    }
};

// One stop of a walk: step index, tick, step length in ticks, and time in the timing source.
struct Step {
    int measure;
    int64_t tick;
    uint32_t length;
    int64_t sourceTime;
    bool operator==(const Step&) const = default;
};

// The reset position counts as the first stop, so the result is never empty. Stops follow while
// AdvanceCursor returns 1. `end` gets the cursor as the last, failing advance left it.
std::vector<Step> Walk(const ScoreContext* context, int level = kEveryMeasure, Step* end = nullptr)
{
    std::vector<Step> steps;
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    do
        steps.push_back({cursor.measureIndex, cursor.tick, cursor.length, cursor.sourceTime});
    while (AdvanceCursor(context, level, &cursor, &cursor, 0) == 1);
    if (end)
        *end = {cursor.measureIndex, cursor.tick, cursor.length, cursor.sourceTime};
    return steps;
}

// Step 3 loses its flags, so the walk passes it: 8 steps give 7 stops, and stop 3 is step 4. Ticks
// start at 12 and add 96 for every step, step 3 included, so step 4 starts at 12 + 384 = 396.
// Source times add the offset of 1000: step 2 is at 1192 and step 4 at 1384.
TEST_F(CursorTest, WalkCountsTicksFromTwelveAndPassesEmptySteps)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    spec.measureTable->measures[3].flags = 0; // nothing sounds at step 3
    spec.timingSources.resize(1);
    spec.timingSources[0].offset = 1000;
    ModelPtr model = Load(spec);
    ScoreContext* context = Whole(model.get());
    Step end;
    const std::vector<Step> steps = Walk(context, kEveryMeasure, &end);
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0], (Step{0, 12, 96, 1000}));
    EXPECT_EQ(steps[2], (Step{2, 12 + 2 * 96, 96, 1192}));
    EXPECT_EQ(steps[3], (Step{4, 12 + 4 * 96, 96, 1384})) << "step 3's length still counts";
    // After the last step the tick is 12 + 768 = 780 with length 0. The source time is 768 = 8 ×
    // 96, with no offset added.
    EXPECT_EQ(end.tick, 12 + 8 * 96);
    EXPECT_EQ(end.length, 0u);
    EXPECT_EQ(end.sourceTime, 768) << "the end time at the last measure";

    // By layout measures and by systems.
    EXPECT_EQ(Walk(context, kLevelMeasure).size(), 4u);
    // Four layout measures and two systems in one page of the grid.
    EXPECT_EQ(Walk(context, kLevelSystem).size(), 2u);
}

// A hit range over element 0 alone holds one step. The first advance returns 0 but still moves the
// tick one step on, to 108.
TEST_F(CursorTest, OneStepContextEndsAtOnce)
{
    ModelPtr model = LoadGrid(GridScore{});
    ScoreContext* context = OpenContext(kContextHitRange, {}, 0, model.get(), nullptr, model->elements[0].noteRange,
                                        model->elements[0].noteRange, {});
    ASSERT_NE(context, nullptr);
    MakeCurrent(context, kContextHitRange);
    // A heap cursor for the context; FreeScoreCursor releases it below.
    ScoreCursor* cursor = NewScoreCursor(context);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(AdvanceCursor(context, kEveryMeasure, cursor, cursor, 0), 0);
    EXPECT_EQ(cursor->tick, 12 + 96);
    EXPECT_EQ(ContextStartTime(), 0);
    EXPECT_EQ(ContextEndTime(), 96) << "the start of step 0 plus its first item's duration";
    FreeScoreCursor(cursor);
}

// With 1 as the last argument, the measure walk only goes forward. After the first stop it passes
// measures 2-4, three advances, and halts at the repeat. The plain walk follows the repeat for 8
// stops.
TEST_F(CursorTest, RepeatsGoingBackAreStepsOnlyWhenNotForwardOnly)
{
    GridScore grid;
    grid.plays = 2;
    ModelPtr model = LoadGrid(grid);
    ScoreContext* context = Whole(model.get());
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    int forwardSteps = 0;
    while (AdvanceCursor(context, kLevelMeasure, &cursor, &cursor, 1) == 1)
        ++forwardSteps;
    EXPECT_EQ(forwardSteps, 3) << "the repeat back to the start is passed over";
    EXPECT_EQ(Walk(context, kLevelMeasure).size(), 8u);
}

// Transposition 2 lowers each pitch by 2 (60 → 58, 64 → 62), and 255 marks a silent note. Part 2's
// levels come from its dynamics list: 110, then 50 from step 4. Part 1's ramp goes from 60 at tick
// 96 to 100 at tick 480. That is 40 over 384 ticks, or 10 for each 96-tick step: 60, 70, 80, 90,
// 100.
TEST_F(CursorTest, SoundingNotesFollowDynamicsRampsAccentsAndTransposition)
{
    GridScore grid;
    grid.noteShapes.push_back({3, 6, 200, 160});  // 2: unpitched head
    grid.noteShapes.push_back({3, 11, 200, 160}); // 3: rhythm slash
    grid.noteValues = {{96, 0, 60, 0}, {96, 2, 64, 0}, {96, 0, 0, 1}, {96, 8 | 4, 67, 0},
                       {96, 0, 40, 2}, {96, 0, 62, 3}, {96, 0, 62, 0}, {96, 0, 62, 0}};
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
    spec.timingSources.resize(1);
    spec.timingSources[0].transposition = 2;
    spec.dynamics = {scoredata_test::DynamicsList(2, {{0, 110}, {4, 50}})};
    spec.ramps = {scoredata_test::RampList(1, {{96, 480, 60, 100}})};
    spec.layout->pages[0].accents = {{4, {4}}}; // part 2's first note
    ModelPtr model = Load(spec);
    ScoreContext* context = Whole(model.get());

    // Mask 0, no inversion and no pair rule: one voice for each of the two parts.
    VoiceSet* set = CreateVoiceSet(model.get(), 0, false, false);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->voices.size(), 2u);
    struct Expected {
        SoundingNote first;
        SoundingNote second;
    };
    // Part 1 plays C, E, a rest, a tied G; part 2 an unpitched note, a rhythm
    // slash and two Ds, with an accent on its first note.
    const Expected expected[] = {
        {{58, 100, 96}, {254, 127, 96}}, // no ramp yet; the accent on 110 is cut to 127
        {{62, 60, 96}, {0, 85, 96}},     // the ramp begins at 60; the slash drops 25
        {{255, 70, 96}, {60, 110, 96}},  // a rest is silent
        {{255, 80, 96}, {60, 110, 96}},  // tied
        {{58, 90, 96}, {254, 50, 96}},
        {{62, 100, 96}, {0, 25, 96}},
        {{255, 100, 96}, {60, 50, 96}},  // the ramp is over
    };
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    // Checks seven steps and advances after each one, so the eighth step is collected by none of
    // them.
    for (const Expected& e : expected) {
        CollectSoundingNotes(context, &cursor, set);
        ASSERT_EQ(set->voices[0].notes.notes.size(), 1u) << "step " << cursor.measureIndex;
        ASSERT_EQ(set->voices[1].notes.notes.size(), 1u);
        const SoundingNote& a = set->voices[0].notes.notes[0];
        const SoundingNote& b = set->voices[1].notes.notes[0];
        EXPECT_EQ(std::make_tuple(a.pitch, a.velocity, a.duration),
                  std::make_tuple(e.first.pitch, e.first.velocity, e.first.duration))
            << "step " << cursor.measureIndex;
        EXPECT_EQ(std::make_tuple(b.pitch, b.velocity, b.duration),
                  std::make_tuple(e.second.pitch, e.second.velocity, e.second.duration))
            << "step " << cursor.measureIndex;
        ASSERT_EQ(AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0), 1);
    }
    FreeVoiceSet(set);
}

// A time point at source time 144 falls inside step 1 (96-192), 48 ticks in. It sits on chord box
// 1, which holds G. From there the chord lasts to the score's end at 768, so it runs 624.
TEST_F(CursorTest, TimePointsReportChordChangesInsideAMeasure)
{
    GridScore grid;
    grid.parts = 1;
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
    spec.chords = {{"C", 0, 0, 0, 0, {{5, 0, 3, 0, 48}, {4, 0, 2, 0, 52}, {6, 1, 0, 0, 40}}},
                   {"G", 0, 0, 0, 0, {{6, 0, 3, 0, 43}, {5, 0, 2, 0, 47}}}};
    spec.layout->pages[0].chordBoxes = {{1400, 1000, 400, 300, 1}, {2600, 1000, 400, 300, 2}};
    spec.measureTable->chordBit = 3;
    spec.measureTable->measures[0].chordNumber = 1;
    spec.measureTable->measures[0].chordBox = 0;
    spec.measureTable->points = {{144, 0, 1}};
    ModelPtr model = Load(spec);
    // The reader links step 1 to the point through its first intermediate point.
    ASSERT_EQ(model->measureTable.measures[1].firstIntermediatePoint, 1);
    ScoreContext* context = Whole(model.get());

    VoiceSet* set = CreateVoiceSet(model.get(), 0, false, true);
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    // Only a cursor that follows time points stops at them.
    cursor.followTimePoints = true;
    // The result is false here, yet C's two sounding notes are still filled in; the test checks
    // both.
    EXPECT_FALSE(CollectChordSymbol(context, &cursor, set));
    ASSERT_EQ(set->chord.notes.size(), 2u) << "the muted string is left out";
    EXPECT_EQ(set->chord.notes[0].pitch, 48);

    ASSERT_EQ(AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0), 1);
    EXPECT_EQ(cursor.measureIndex, 1);
    EXPECT_FALSE(CollectChordSymbol(context, &cursor, set));
    EXPECT_TRUE(set->chord.notes.empty()) << "a continuing chord sounds nothing new";

    // The second advance stops at the time point, not at step 2. The cursor's items then point at
    // its own timePointItem: one symbol-level item with chord box 1's rectangle.
    ASSERT_EQ(AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0), 1);
    ASSERT_EQ(cursor.itemCount, 1u);
    EXPECT_EQ(cursor.items, &cursor.timePointItem);
    EXPECT_EQ(cursor.items[0].level, kLevelSymbol);
    EXPECT_EQ(cursor.items[0].rect, model->chordBoxes[1].rect);
    EXPECT_EQ(cursor.timePointTickOffset, 48);
    EXPECT_EQ(cursor.sourceTime, 144);
    EXPECT_EQ(cursor.items[0].duration, 768u - 144u) << "the chord lasts to the end";
    EXPECT_EQ(cursor.items[0].ticks, 624u);
    EXPECT_TRUE(CollectChordSymbol(context, &cursor, set));
    ASSERT_EQ(set->chord.notes.size(), 2u);
    EXPECT_EQ(set->chord.notes[0].pitch, 43);

    // A copy walks on by itself: its item is its own.
    ScoreCursor copy;
    // Advancing from `cursor` into `copy` leaves `cursor` at the point, its items still aimed at
    // its own item rather than the copy's.
    ASSERT_EQ(AdvanceCursor(context, kEveryMeasure, &cursor, &copy, 0), 1);
    EXPECT_EQ(copy.measureIndex, 2);
    EXPECT_EQ(cursor.items, &cursor.timePointItem);

    // Without following, the walk never stops at the point.
    ScoreCursor plain;
    ResetScoreCursor(context, &plain);
    int steps = 1;
    while (AdvanceCursor(context, kEveryMeasure, &plain, &plain, 0) == 1) {
        EXPECT_NE(plain.items, &plain.timePointItem);
        ++steps;
    }
    EXPECT_EQ(steps, 8);
    FreeVoiceSet(set);
}

// Opening the whole score writes the tempo marks and ramps into the elements. Element 1 gets 60,
// elements 4-8 climb to 120, and the other elements stay 0.
TEST_F(CursorTest, TempoMarksAndRampsAreWrittenIntoTheElements)
{
    GridScore grid;
    grid.parts = 1;
    grid.systemsPerPage = 5;
    grid.elementsPerMeasure = 1;
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
    spec.version = std::array<uint8_t, 2>{0, 1};
    spec.ramps = {scoredata_test::RampList(0, {{1, 1, 48, 60}, {4, 8, 48, 120}})};
    ModelPtr model = Load(spec);
    ASSERT_EQ(model->measureTable.measures.size(), 10u);
    ScoreContext* context = Whole(model.get());
    std::vector<int> tempos;
    for (const ElementRecord& element : model->elements)
        tempos.push_back(element.tempo);
    EXPECT_EQ(tempos, (std::vector<int>{0, 60, 0, 0, 68, 83, 98, 113, 120, 0}));

    VoiceSet* set = CreateVoiceSet(model.get(), 0, false, false);
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    std::vector<std::pair<int, int>> marks;
    // Elements 1 and 4 carry a mark and show beat unit 48. Element 2 carries none, so its tempo is
    // 0.
    do {
        CollectSoundingNotes(context, &cursor, set);
        marks.emplace_back(cursor.tempo, cursor.tempo ? cursor.beatUnit : 0);
    } while (AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0) == 1);
    EXPECT_EQ(marks[1], std::make_pair(60, 48));
    EXPECT_EQ(marks[2], std::make_pair(0, 0));
    EXPECT_EQ(marks[4], std::make_pair(68, 48));
    FreeVoiceSet(set);
}

TEST_F(CursorTest, OlderFilesNameTempoMarksByMeasureNumber)
{
    GridScore grid;
    grid.parts = 1;
    grid.systemsPerPage = 5;
    grid.elementsPerMeasure = 1;
    for (uint8_t minor : {0, 1}) {
        mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
        spec.version = std::array<uint8_t, 2>{0, minor};
        spec.ramps = {scoredata_test::RampList(0, {{3, 3, 48, 90}, {6, 8, 48, 150}})};
        ModelPtr model = Load(spec);
        Whole(model.get());
        // Format 0.0 counts measure 3 from 1: index 2; later formats name the index.
        EXPECT_EQ(model->elements[minor == 0 ? 2 : 3].tempo, 90) << "minor " << int{minor};
        EXPECT_EQ(model->elements[minor == 0 ? 3 : 2].tempo, 0) << "minor " << int{minor};
        EXPECT_EQ(model->elements[8].tempo, 150);
        EXPECT_EQ(model->layoutMeasures[0].measureNumber, 1);
        // Frees this model's current context before the next format is loaded.
        ClearCurrent();
    }
}

// The beat unit halves from 48 to 24 ticks, so the running 120 becomes 240: the same speed,
// counted in the new unit.
TEST_F(CursorTest, ABeatChangeConvertsTheRunningTempo)
{
    GridScore grid;
    grid.parts = 1;
    grid.systemsPerPage = 3;
    grid.elementsPerMeasure = 1;
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
    spec.ramps = {scoredata_test::RampList(0, {{0, 0, 48, 120}, {2, 4, 24, 240}})};
    ModelPtr model = Load(spec);
    Whole(model.get());
    EXPECT_EQ(model->elements[0].tempo, 120);
    EXPECT_EQ(model->elements[2].tempo, 240) << "120 at 48 ticks is 240 at 24";
    EXPECT_EQ(model->elements[2].tempoBeatUnit, 24);
    // A null model returns -3.
    EXPECT_EQ(ApplyTempoMarks(nullptr), -3);
}

// Parts 0-2 get pair roles 2, 1 and 3, and part 3 gets none. Only part 3 is named by the dynamics
// list. Each voice starts at level 100, and only part 3 links list 0.
TEST_F(CursorTest, VoiceSetsFollowStaffPairs)
{
    GridScore grid;
    grid.parts = 4;
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
    spec.parts[0].staffPairRole = 2;
    spec.parts[1].staffPairRole = 1;
    spec.parts[2].staffPairRole = 3;
    spec.dynamics = {scoredata_test::DynamicsList(0x8, {{0, 90}})};
    ModelPtr model = Load(spec);
    struct Case {
        uint32_t mask;
        bool invert;
        bool pairRule;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {0, false, true, {0, 3}},      // the pair keeps its first voice; role 3 is left out
        {0, false, false, {1, 3}},     // or its second
        {0x3, false, true, {0}},
        {0x1, false, true, {0}},       // one voice of a pair alone stays
        {0x1, true, true, {2, 3}},     // inverted: a half-chosen pair goes, role 3 stays
        {0xC, true, false, {0, 1}},
        {0, true, false, {1, 3}},      // no mask is never inverted
    };
    for (const Case& c : cases) {
        VoiceSet* set = CreateVoiceSet(model.get(), c.mask, c.invert, c.pairRule);
        ASSERT_NE(set, nullptr);
        std::vector<int> parts;
        for (const VoiceEntry& entry : set->voices) {
            parts.push_back(entry.partIndex);
            EXPECT_EQ(entry.dynamicLevel, 100);
            EXPECT_EQ(entry.dynamicsList, entry.partIndex == 3 ? 0 : -1);
        }
        EXPECT_EQ(parts, c.parts) << "mask " << c.mask << " invert " << c.invert;
        FreeVoiceSet(set);
    }
    // A null model yields no voice set.
    EXPECT_EQ(CreateVoiceSet(nullptr, 0, false, false), nullptr);
}

// Steps 1 and 2 have length 0. The count starts at 1 for the cursor's own step and adds each
// following step of the given length. Length 0 matches steps 1 and 2, giving 3. Length 96 stops at
// once on step 1, giving 1.
TEST_F(CursorTest, CountsFollowingMeasuresOfOneLength)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    spec.measureTable->measures[1].length = 0;
    spec.measureTable->measures[2].length = 0;
    ModelPtr model = Load(spec);
    ScoreContext* context = Whole(model.get());
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    EXPECT_EQ(CountMeasuresOfLength(context, &cursor, 0), 3);
    EXPECT_EQ(CountMeasuresOfLength(context, &cursor, 96), 1);
    // At the last step nothing follows, and a null context also leaves the count at 1.
    cursor.measureIndex = 7;
    EXPECT_EQ(CountMeasuresOfLength(context, &cursor, 96), 1) << "nothing follows the last";
    EXPECT_EQ(CountMeasuresOfLength(nullptr, &cursor, 96), 1);
}

// Note 13 lies on page 0, in system 1 of 2, on staff 1 of 2, in that system's measure 0 of 2,
// which is measure number 3, at element 1. A measure-level position has no element (-1) and no
// note. A default position reports page -1.
TEST_F(CursorTest, PositionAccessors)
{
    ModelPtr model = LoadGrid(GridScore{});
    const ScorePosition position = PositionOf(&model->notes[13], kLevelNote);
    EXPECT_EQ(PositionPage(position), 0);
    EXPECT_EQ(PositionSystemCount(position), 2);
    EXPECT_EQ(PositionSystemIndex(position), 1);
    EXPECT_EQ(PositionStaffCount(position), 2);
    EXPECT_EQ(PositionStaffIndex(position), 1);
    EXPECT_EQ(PositionMeasureCount(position), 2);
    EXPECT_EQ(PositionMeasureIndex(position), 0);
    EXPECT_EQ(PositionMeasureNumber(position), 3);
    EXPECT_EQ(PositionElementIndex(position), 1);
    const ScorePosition measure = PositionOf(&model->layoutMeasures[1], kLevelMeasure);
    EXPECT_EQ(PositionElementIndex(measure), -1);
    EXPECT_EQ(measure.note, nullptr);
    EXPECT_EQ(PositionPage(ScorePosition{}), -1);
}

// The page worker walks the current context while the user-interface thread
// does too: each cursor keeps its own time-point item, so both see the same.
TEST_F(CursorTest, TwoThreadsWalkingOneContextSeeTheSameSteps)
{
    // Three pages make 24 steps. A point at every third step, halfway in (m·96 + 48), adds 8 time
    // points. Two threads each walk 50 rounds and must record the same stops.
    GridScore grid;
    grid.pages = 3;
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
    spec.chords = {{"C", 0, 0, 0, 0, {{5, 0, 3, 0, 48}}}};
    spec.layout->pages[0].chordBoxes = {{1400, 1000, 400, 300, 1}};
    spec.measureTable->chordBit = 3;
    for (uint32_t m = 0; m < 24; m += 3)
        spec.measureTable->points.push_back({m * 96 + 48, 0, 0});
    ModelPtr model = Load(spec);
    ScoreContext* context = Whole(model.get());
    const uint16_t firstPoint = model->measureTable.measures[0].firstIntermediatePoint;
    const auto walk = [context, firstPoint](std::vector<std::pair<int64_t, uint32_t>>* steps) {
        for (int round = 0; round < 50; ++round) {
            steps->clear();
            ScoreCursor cursor;
            ResetScoreCursor(context, &cursor);
            cursor.followTimePoints = true;
            // Starting from step 0's first point lets the walk stop at that point.
            cursor.nextTimePoint = firstPoint; // as the MIDI build starts its walk
            do
                steps->emplace_back(cursor.sourceTime, cursor.itemCount ? cursor.items[0].duration : 0);
            while (AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0) == 1);
        }
    };
    std::vector<std::pair<int64_t, uint32_t>> first, second;
    std::thread worker(walk, &second);
    walk(&first);
    worker.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 24u + 8u) << "every step and every time point";
    EXPECT_EQ(CurrentMeasureStartTick(), 0);
    EXPECT_EQ(CurrentMeasureEndTick(), 96);
}

} // namespace
