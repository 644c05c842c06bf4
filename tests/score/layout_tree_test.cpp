// The layout tree read from "mmbd": rectangles, parents, measure numbering,
// note, lyric and chord boxes, hot spots, accents and damaged layouts.
#include "scoredata_support_test.h"

#include <gtest/gtest.h>

using score::ElementRecord;
using score::LayoutMeasure;
using score::NoteRecord;
using score::PageRecord;
using score::Rect16;
using score::ScoreModel;
using score::StaffRecord;
using score::SystemRecord;

namespace {

using namespace mtdwriter;
using scoredata_test::ReadSpec;
using scoredata_test::SmallScore;

// Values are cast to uint16_t, so anything outside 0 to 65535 would wrap.
Rect16 R(int left, int top, int right, int bottom)
{
    return Rect16{static_cast<uint16_t>(left), static_cast<uint16_t>(top), static_cast<uint16_t>(right),
                  static_cast<uint16_t>(bottom)};
}

// Compares each side separately and labels any failure with what, so the message names the
// rectangle and the side that differ.
void ExpectRect(const Rect16& actual, const Rect16& expected, const char* what)
{
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

// A staff of `measures` empty measures of width 2000.
StaffSpec PlainStaff(uint32_t linesTop, int measures)
{
    // With linesTop 2000, the lines run from 2000 to 2400 and the staff rectangle from 1800 to
    // 2600; the upper and lower bounds match that rectangle.
    StaffSpec staff;
    staff.linesTop = linesTop;
    staff.linesBottom = linesTop + 400;
    staff.top = linesTop - 200;
    staff.bottom = linesTop + 600;
    staff.upperBound = staff.top;
    staff.lowerBound = staff.bottom;
    staff.partNumber = 0; // these scores have no parts
    for (int m = 0; m < measures; ++m)
        staff.measures.push_back({2000, {}});
    return staff;
}

TEST(LayoutTree, SmallScoreRectanglesAndParents)
{
    auto read = ReadSpec(SmallScore());
    ASSERT_EQ(read.result, 0);
    const ScoreModel& model = *read.model;
    ASSERT_EQ(model.pages.size(), 1u);
    const PageRecord& page = model.pages[0];
    // Every record's parent points one level up, from the note through element, measure, staff and
    // system to the page and the model.
    EXPECT_EQ(page.parent, &model);
    ExpectRect(page.rect, R(0, 0, 12240, 15840), "page");
    ASSERT_EQ(page.systemCount, 1);
    const SystemRecord& system = page.systems[0];
    EXPECT_EQ(system.parent, &page);
    ExpectRect(system.rect, R(1000, 1800, 10800, 4600), "system");
    ExpectRect(system.inner, R(1440, 2000, 10800, 4400), "system inner");
    ASSERT_EQ(system.staffCount, 2);
    const StaffRecord& staff = system.staves[0];
    EXPECT_EQ(staff.parent, &system);
    ExpectRect(staff.rect, R(1440, 1800, 10800, 2600), "staff");
    ExpectRect(staff.lines, R(1440, 2000, 10800, 2400), "staff lines");
    EXPECT_EQ(system.staves[1].partNumber, 2);
    EXPECT_EQ(system.staves[1].indexInSystem, 1);
    ASSERT_EQ(staff.measureCount, 2);
    const LayoutMeasure& measure = staff.measures[1];
    EXPECT_EQ(measure.parent, &staff);
    ExpectRect(measure.rect, R(5840, 1800, 9840, 2600), "measure");
    // The hit rectangle keeps the measure's width but has the height of the staff lines (2000 to
    // 2400), while the measure rectangle spans the whole staff (1800 to 2600).
    ExpectRect(measure.hitRect, R(5840, 2000, 9840, 2400), "measure hit");
    EXPECT_EQ(measure.indexInStaff, 1);
    ASSERT_EQ(measure.elementCount, 1);
    const ElementRecord& element = measure.elements[0];
    EXPECT_EQ(element.parent, &measure);
    // The element starts at the measure's left edge and takes the staff's full height.
    ExpectRect(element.rect, R(5840, 1800, 6840, 2600), "element");
    ExpectRect(element.noteRange, R(6020, 2000, 6280, 2400), "note range");
    ASSERT_EQ(element.noteCount, 1);
    const NoteRecord& note = element.notes[0];
    EXPECT_EQ(note.parent, &element);
    EXPECT_EQ(note.noteValueIndex, 1);
    ExpectRect(note.rect, R(6020, 1980, 6280, 2220), "note");

    // Records sit in flat arrays in the model, and the page points into them: its four notes begin
    // at the start of model.notes.
    EXPECT_EQ(page.noteCount, 4u);
    EXPECT_EQ(page.firstNote, model.notes.data());
    ASSERT_EQ(page.signCount, 2);
    ExpectRect(page.firstSign[0].rect, R(1440, 2000, 1700, 2400), "clef");
    ASSERT_EQ(page.chordBoxCount, 1);
    ExpectRect(page.chordBoxes[0].rect, R(1000, 600, 1400, 900), "chord box");
    EXPECT_EQ(page.chordBoxes[0].chordNumber, 1);
    ASSERT_EQ(page.hotspotCount, 1);
    ExpectRect(page.hotspots[0].rect, R(2000, 800, 2400, 1000), "hot spot");
}

TEST(LayoutTree, EachPagesRecordsFollowThePreviousPages)
{
    // The second page copies the first but has two systems, no hot spots and two chord boxes.
    ScoreDataSpec spec = SmallScore();
    LayoutPageSpec second = spec.layout->pages[0];
    second.hotspots.clear();
    second.chordBoxes = {{500, 500, 200, 200, 1}, {900, 500, 200, 200, -1}};
    second.systems.push_back(second.systems[0]);
    spec.layout->pages.push_back(second);
    spec.parts[1].runs[0].elementCount = 6; // the second part's elements run on over both pages
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const ScoreModel& model = *read.model;
    ASSERT_EQ(model.pages.size(), 2u);
    const PageRecord& page = model.pages[1];
    EXPECT_EQ(page.pageIndex, 1);
    EXPECT_EQ(page.systemCount, 2);
    // Each page's slices follow the previous page's: page 0 used one system, four notes, two signs
    // and one chord box, so page 1 starts at systems[1], notes[4], staffSigns[2] and
    // chordBoxes[1].
    EXPECT_EQ(page.systems, &model.systems[1]);
    EXPECT_EQ(page.systems[1].indexInPage, 1);
    EXPECT_EQ(page.firstNote, &model.notes[4]);
    // Two copies of a four-note system give eight notes and four signs.
    EXPECT_EQ(page.noteCount, 8u);
    EXPECT_EQ(page.firstSign, &model.staffSigns[2]);
    EXPECT_EQ(page.signCount, 4);
    ASSERT_EQ(page.chordBoxCount, 2);
    EXPECT_EQ(page.chordBoxes, &model.chordBoxes[1]);
    EXPECT_EQ(page.chordBoxes[1].chordNumber, -1);
    EXPECT_EQ(page.chordBoxes[1].pageIndex, 1);
    EXPECT_EQ(page.hotspotCount, 0);
    // Every system continues the numbering: two measures per staff.
    EXPECT_EQ(page.systems[0].staves[1].measures[0].measureNumber, 3);
    // Page 0 holds measures 1 and 2, and page 1's systems hold 3 and 4, then 5 and 6, so the
    // second measure of page 1's second system is 6.
    EXPECT_EQ(page.systems[1].staves[0].measures[1].measureNumber, 6);
    // Five parent steps lead from a note through element, measure, staff and system to its page.
    EXPECT_EQ(page.systems[1].staves[0].measures[1].elements[0].notes[0].parent->parent->parent->parent->parent,
              &page);
}

TEST(LayoutTree, StavesOfASystemNumberTheirMeasuresAlike)
{
    // Two systems of two staves each, with three empty measures per staff and numbering from 1.
    ScoreDataSpec spec;
    LayoutSpec layout;
    layout.firstMeasureNumber = 1;
    LayoutPageSpec page;
    for (int s = 0; s < 2; ++s) {
        SystemSpec system;
        system.innerLeft = 1000;
        system.innerRight = 11000;
        system.staves = {PlainStaff(2000 + 4000 * s, 3), PlainStaff(3000 + 4000 * s, 3)};
        page.systems.push_back(system);
    }
    layout.pages = {page};
    spec.layout = layout;
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    std::vector<int> numbers;
    for (const LayoutMeasure& measure : read.model->layoutMeasures)
        numbers.push_back(measure.measureNumber);
    // The measures are stored system by system, then staff by staff: both staves of the first
    // system read 1 to 3, and the second system goes on with 4 to 6.
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));
}

TEST(LayoutTree, OneNoteAtTenPointsOnAStaffAtTwoThousandTwips)
{
    ScoreDataSpec spec;
    // The expected bottom adds the shape's 160 and the 60 held in the note value's third field to
    // the expected top of 2180.
    spec.noteShapes = {{3, 0, 200, 160}};
    spec.noteValues = {{48, 0, 60, 0}};
    LayoutSpec layout;
    LayoutPageSpec page;
    SystemSpec system;
    StaffSpec staff = PlainStaff(2200, 0);
    staff.top = 2000;
    LayoutMeasureSpec measure{2000, {}};
    ElementSpec element;
    element.column = 100;
    element.width = 500;
    element.notes = {{200, 0}};
    measure.elements = {element};
    staff.measures = {measure};
    system.staves = {staff};
    page.systems = {system};
    layout.pages = {page};
    spec.layout = layout;
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    ASSERT_EQ(read.model->notes.size(), 1u);
    EXPECT_EQ(read.model->notes[0].rect.top, 2180);
    EXPECT_EQ(read.model->notes[0].rect.bottom, 2180 + 160 + 60);
}

TEST(LayoutTree, TwoNotesOfAnElementUseTheSmallerOffsets)
{
    ScoreDataSpec spec = SmallScore();
    // With two notes in the element, the second note's top is the staff top 1800 plus its offset
    // 400, and its bottom adds 160 and 20.
    spec.layout->pages[0].systems[0].staves[0].measures[0].elements[0].notes = {{200, 0}, {400, 0}};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const ElementRecord& element = read.model->elements[0];
    ASSERT_EQ(element.noteCount, 2);
    EXPECT_EQ(element.notes[1].rect.top, 1800 + 400);
    EXPECT_EQ(element.notes[1].rect.bottom, 1800 + 400 + 160 + 20);
}

TEST(LayoutTree, LyricBoxesStackUpFromTheBase)
{
    ScoreDataSpec spec = SmallScore();
    // A line height of 240 and a lyric base of 600 under the staff lines, whose bottom is 2400,
    // give a base of 3000.
    spec.layout->lyricLineHeight = 240;
    LayoutMeasureSpec& measure = spec.layout->pages[0].systems[0].staves[0].measures[0];
    measure.extended = true;
    measure.verseCount = 2;
    measure.lyricBase = 600;
    measure.elements[0].lyricBoxes = true;
    ElementSpec plain;
    plain.column = 100;
    plain.width = 800;
    plain.notes = {{300, 0}};
    measure.elements.push_back(plain);
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const ScoreModel& model = *read.model;
    ASSERT_EQ(model.lyricBoxes.size(), 2u);
    const ElementRecord& first = model.elements[0];
    ASSERT_NE(first.lyricBoxes, nullptr);
    EXPECT_EQ(first.parent->verseCount, 2);
    // Verse 2's box runs from 2760 to 3000 and verse 1's from 2520 to 2760, with the first box 20
    // taller at the top, so it starts at 2500.
    const int base = 2400 + 600;
    // Verse 1 is the highest line; the one-note element adds 20 to the first box.
    EXPECT_EQ(first.lyricBoxes[0].rect.bottom, base - 240);
    EXPECT_EQ(first.lyricBoxes[0].rect.top, base - 240 - 240 - 20);
    EXPECT_EQ(first.lyricBoxes[1].rect.bottom, base);
    EXPECT_EQ(first.lyricBoxes[1].rect.top, base - 240);
    EXPECT_EQ(first.lyricBoxes[0].rect.left, first.rect.left);
    // The following element without boxes stretches them to its notes.
    const ElementRecord& second = model.elements[1];
    EXPECT_EQ(second.lyricBoxes, nullptr);
    // Both boxes reach 40 past the right edge of the following element's note range.
    EXPECT_EQ(first.lyricBoxes[0].rect.right, second.noteRange.right + 40);
    EXPECT_EQ(first.lyricBoxes[1].rect.right, second.noteRange.right + 40);
}

TEST(LayoutTree, NoteRangeRunsFromTheMeasuresLeftmostNote)
{
    ScoreDataSpec spec = SmallScore();
    LayoutMeasureSpec& measure = spec.layout->pages[0].systems[0].staves[0].measures[0];
    ElementSpec second;
    second.column = 300;
    second.width = 900;
    second.notes = {{100, 0}};
    measure.elements.push_back(second);
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const ElementRecord& first = read.model->elements[0];
    const ElementRecord& next = read.model->elements[1];
    // The second element starts where the first ends, and its note range keeps the left edge of
    // the first element's note.
    EXPECT_EQ(next.rect.left, first.rect.right);
    EXPECT_EQ(next.noteRange.left, first.noteRange.left);
    EXPECT_EQ(next.noteRange.right, next.notes[0].rect.right);
}

TEST(LayoutTree, DisplacedNotesMoveAndBadIndexesAreIgnored)
{
    ScoreDataSpec spec = SmallScore();
    ElementSpec& element = spec.layout->pages[0].systems[0].staves[0].measures[0].elements[0];
    element.notes = {{200, 0}, {300, 0}};
    // Note index 1 is moved by 600; index 5 names no note, so it is skipped and the read returns 5
    // but keeps the model.
    element.displaced = {{1, 600}, {5, 100}};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    ASSERT_TRUE(read.model);
    const ElementRecord& moved = read.model->elements[0];
    EXPECT_EQ(moved.notes[1].rect.left, 1840 + 600);
    EXPECT_EQ(moved.notes[1].rect.right, 1840 + 600 + 240);
    EXPECT_EQ(moved.notes[0].rect.left, 2020);
    // The note range follows the moved note to its new right edge, 1840 + 600 + 240.
    EXPECT_EQ(moved.noteRange.right, 1840 + 600 + 240);
}

TEST(LayoutTree, HotspotWithAnUnknownDefinitionIsDroppedButConsumed)
{
    ScoreDataSpec spec = SmallScore();
    // The first hot spot uses an unknown definition and is dropped, but its bytes are still read,
    // so the second one comes through with a box of 400 by 200 from its position.
    spec.layout->pages[0].hotspots = {{1, 100, 100}, {0, 3000, 400}};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    ASSERT_TRUE(read.model);
    const PageRecord& page = read.model->pages[0];
    ASSERT_EQ(page.hotspotCount, 1);
    ExpectRect(page.hotspots[0].rect, R(3000, 400, 3400, 600), "kept hot spot");
}

TEST(LayoutTree, HotspotCountWithoutItsBlockBecomesZero)
{
    ScoreDataSpec spec = SmallScore();
    // With the hot spot block left out, the count drops to zero while the rest of the page, such
    // as its system, is still read; the result is 5.
    spec.layout->pages[0].omitHotspotBlock = true;
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    EXPECT_EQ(read.model->pages[0].hotspotCount, 0);
    EXPECT_EQ(read.model->pages[0].systemCount, 1);
}

TEST(LayoutTree, AccentsReachTheirNotes)
{
    ScoreDataSpec spec = SmallScore();
    // Level 4 goes to notes 0 and 3 and level 3 to note 1, while note 2 keeps 0; afterwards, index
    // 4 in a four-note page returns 5.
    spec.layout->pages[0].accents = {{4, {0, 3}}, {3, {1}}};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const ScoreModel& model = *read.model;
    EXPECT_EQ(model.notes[0].accentLevel, 4);
    EXPECT_EQ(model.notes[1].accentLevel, 3);
    EXPECT_EQ(model.notes[2].accentLevel, 0);
    EXPECT_EQ(model.notes[3].accentLevel, 4);

    spec.layout->pages[0].accents = {{5, {4}}};
    read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
}

TEST(LayoutTree, StaffSignsBelowTheStaffAndKeySignatures)
{
    ScoreDataSpec spec = SmallScore();
    // The first sign's box ends at the staff bottom, 2600, and is 800 tall; its own y of 1600 is
    // not used. The key signature keeps kind 227, and its box runs from its y of 2000 down to the
    // staff bottom.
    spec.layout->pages[0].systems[0].staves[0].signs = {{1440, 1600, 16 | 6}, {1700, 2000, 224 + 3}};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const PageRecord& page = read.model->pages[0];
    ExpectRect(page.firstSign[0].rect, R(1440, 2600 - 800, 1600, 2600), "clef below");
    ExpectRect(page.firstSign[1].rect, R(1700, 2000, 2000, 2600), "key signature");
    EXPECT_EQ(page.firstSign[1].kind, 227);
}

// Each case lowers one declared total, and the read must still succeed with a positive result, cut
// the stored records to fit, and keep every link in the tree within them.
TEST(LayoutTree, TotalsTooSmallLowerTheCountsAndKeepTheTreeWhole)
{
    struct Case {
        const char* what;
        void (*shrink)(LayoutTotals&);
        size_t notes;
        size_t measures;
    } cases[] = {
        {"notes", [](LayoutTotals& t) { t.notes = 3; }, 3, 4},
        {"measures", [](LayoutTotals& t) { t.measures = 3; }, 3, 3},
        {"staves", [](LayoutTotals& t) { t.staves = 1; }, 2, 2},
        {"negative elements", [](LayoutTotals& t) { t.elements = -4; }, 0, 4},
    };
    for (const Case& c : cases) {
        ScoreDataSpec spec = SmallScore();
        c.shrink(spec.layout->totals);
        auto read = ReadSpec(spec);
        EXPECT_GT(read.result, 0) << c.what;
        ASSERT_TRUE(read.model) << c.what;
        const ScoreModel& model = *read.model;
        EXPECT_EQ(model.notes.size(), c.notes) << c.what;
        EXPECT_EQ(model.layoutMeasures.size(), c.measures) << c.what;
        // Walking the tree reaches exactly the records stored.
        size_t notes = 0;
        size_t measures = 0;
        for (const PageRecord& page : model.pages)
            for (int s = 0; s < page.systemCount; ++s)
                for (int t = 0; t < page.systems[s].staffCount; ++t) {
                    const StaffRecord& staff = page.systems[s].staves[t];
                    measures += staff.measureCount;
                    for (int m = 0; m < staff.measureCount; ++m)
                        for (int e = 0; e < staff.measures[m].elementCount; ++e) {
                            const ElementRecord& element = staff.measures[m].elements[e];
                            EXPECT_EQ(element.parent, &staff.measures[m]) << c.what;
                            notes += element.noteCount;
                        }
                }
        EXPECT_EQ(notes, model.notes.size()) << c.what;
        EXPECT_EQ(measures, model.layoutMeasures.size()) << c.what;
        // The page's note count must shrink along with the stored notes.
        EXPECT_EQ(model.pages[0].noteCount, model.notes.size()) << c.what;
    }
}

TEST(LayoutTree, TablesReadAfterTheLayoutStillBoundItsIndexes)
{
    ScoreDataSpec spec = SmallScore();
    ScoreDataSpec fewer;
    fewer.noteShapes = {{3, 0, 200, 160}};
    fewer.noteValues = {{48, 0, 60, 0}};
    // A second note-value table with one entry is read after the layout, so note value index 1
    // from the small score falls outside it; each such index becomes 0, and the read returns 5.
    spec.extraSubChunks = {Chunk::Make("mmnd", ScoreDataSubChunk(fewer, "mmnd"))};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    ASSERT_TRUE(read.model);
    ASSERT_EQ(read.model->noteValues.size(), 1u);
    for (const NoteRecord& note : read.model->notes)
        EXPECT_EQ(note.noteValueIndex, 0);
}

// Result -2 means no model; results 5 and 8 keep a model, as the check at the end of the loop
// requires.
TEST(LayoutTree, DamagedLayouts)
{
    struct Case {
        const char* what;
        void (*damage)(ScoreDataSpec&);
        int result;
    } cases[] = {
        {"system length past the sub-chunk",
         [](ScoreDataSpec& s) { s.layout->pages[0].systems[0].declaredLength = 60000; }, -2},
        {"bytes left after the staves", [](ScoreDataSpec& s) { s.layout->pages[0].systems[0].trailer = {7, 7}; }, 5},
        {"header length zero", [](ScoreDataSpec& s) { s.patches = {{"mmbd", 0, {0}}}; }, -2},
        {"header length two", [](ScoreDataSpec& s) { s.layout->headerLength = 2; }, 8},
        {"page record length two",
         [](ScoreDataSpec& s) {
             // Starts again from an empty spec with a single default page, so the record length is
             // the only damage.
             s = ScoreDataSpec();
             s.layout = LayoutSpec();
             s.layout->pages.resize(1);
             s.layout->pageRecordLength = 2;
         },
         8},
        {"note value outside the table",
         [](ScoreDataSpec& s) { s.layout->pages[0].systems[0].staves[0].measures[0].elements[0].notes[0].value = 9; }, 5},
        {"coordinate too large for 16 bits", [](ScoreDataSpec& s) { s.layout->pages[0].right = 65000 * 20; }, 8},
        {"chord box naming no chord", [](ScoreDataSpec& s) { s.layout->pages[0].chordBoxes[0].chordNumber = 4; }, 5},
        {"staff naming no part", [](ScoreDataSpec& s) { s.layout->pages[0].systems[0].staves[1].partNumber = 7; }, 5},
        {"accent block length one",
         [](ScoreDataSpec& s) {
             s = ScoreDataSpec();
             s.layout = LayoutSpec();
             s.layout->pages.resize(1);
             s.patches = {{"mmbd", 27 + 19, {0, 1}}}; // after the header and the page record
         },
         8},
        {"sub-chunk cut short", [](ScoreDataSpec& s) { s.truncate = {{"mmbd", 40}}; }, -2},
    };
    for (const Case& c : cases) {
        ScoreDataSpec spec = SmallScore();
        c.damage(spec);
        auto read = ReadSpec(spec);
        EXPECT_EQ(read.result, c.result) << c.what;
        EXPECT_EQ(read.model != nullptr, c.result >= 0) << c.what;
    }
}

} // namespace
