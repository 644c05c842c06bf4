// The measure and timing tables: masks, columns, ranges, chord numbers and
// intermediate time points.
#include "scoredata_support_test.h"

#include <gtest/gtest.h>

using score::MeasureRecord;
using score::MeasureTable;

namespace {

using namespace mtdwriter;
using scoredata_test::Measure;
using scoredata_test::Part;
using scoredata_test::ReadSpec;

// Builds a spec whose parts are named P0, P1 and so on in order; a count of zero leaves the part
// list empty.
ScoreDataSpec WithParts(int parts)
{
    ScoreDataSpec spec;
    for (int i = 0; i < parts; ++i)
        spec.parts.push_back(Part("P" + std::to_string(i)));
    return spec;
}

// Checks that the measure table's header values, its two columns of measure starts and its measure
// records come back from the written bytes as they went in.
TEST(ScoreDataTiming, ColumnsCarryOneRunningTotal)
{
    ScoreDataSpec spec = WithParts(1);
    MeasureTableSpec table;
    table.valueX = 1;
    table.valueY = 2;
    table.valueZ = 3;
    table.valueW = 77;
    table.endTime = 25;
    table.measures = {Measure(192, 1), Measure(96, 1), Measure(192, 1)};
    // The second column starts at 20, the value the first column ends at.
    table.columns = {{10, 15, 20}, {20, 27, 34}};
    spec.measureTable = table;
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const MeasureTable& model = read.model->measureTable;
    EXPECT_EQ(model.columns, (std::vector<std::vector<uint32_t>>{{10, 15, 20}, {20, 27, 34}}));
    EXPECT_EQ(model.endTime, 25u);
    EXPECT_EQ(model.valueW, 77u);
    EXPECT_EQ(model.valueX, 1);
    EXPECT_EQ(model.valueZ, 3);
    // No range is given, so the middle measure shows the default mark and verse of 1 alongside its
    // length of 96.
    ASSERT_EQ(model.measures.size(), 3u);
    EXPECT_EQ(model.measures[1].length, 96u);
    EXPECT_EQ(model.measures[1].rangeMark, 1);
    EXPECT_EQ(model.measures[1].verse, 1);
}

// The four per-measure masks are written in a width that depends on how many parts the score has.
// For fewer than five parts the values fit in the low bits. From five parts on they use bit 4
// (value 0x10), so the coding must carry more than four bits per mask. 31 is the largest part
// count tried.
TEST(ScoreDataTiming, MasksAreCodedByThePartCount)
{
    for (int parts : {1, 2, 3, 4, 5, 31}) {
        ScoreDataSpec spec = WithParts(parts);
        MeasureTableSpec table;
        table.endTime = 10;
        MeasureSpec measure = Measure(192, 1);
        measure.lyricStopMask = 1;
        measure.leftOutMask = 2;
        measure.lyricMaskB = 3;
        measure.lyricMaskA = 1;
        if (parts >= 5) {
            measure.lyricStopMask = 0x11;
            measure.leftOutMask = 0x10;
            measure.lyricMaskB = 0x01;
            measure.lyricMaskA = 0x11;
        }
        // The second measure is built with the empty mark, which reading strips; its flags and
        // mask A then read back as zero.
        table.measures = {measure, Measure(192, 0, true)};
        table.columns = {{0, 5}};
        spec.measureTable = table;
        auto read = ReadSpec(spec);
        ASSERT_EQ(read.result, 0) << parts;
        const MeasureRecord& first = read.model->measureTable.measures[0];
        EXPECT_EQ(first.lyricStopMask, measure.lyricStopMask) << parts;
        EXPECT_EQ(first.leftOutMask, measure.leftOutMask) << parts;
        EXPECT_EQ(first.lyricMaskB, measure.lyricMaskB) << parts;
        EXPECT_EQ(first.lyricMaskA, measure.lyricMaskA) << parts;
        const MeasureRecord& empty = read.model->measureTable.measures[1];
        EXPECT_EQ(empty.flags, 0u) << parts; // the empty mark is removed
        EXPECT_EQ(empty.lyricMaskA, 0u) << parts;
    }
}

// A range reads as first measure, last measure, mark and verse, with zero-based inclusive indices.
// Here {1, 2, 3, 2} gives measures 1 and 2 mark 3 and verse 2, while measures 0 and 3 keep 1.
TEST(ScoreDataTiming, RangesSetMarkAndVerse)
{
    ScoreDataSpec spec = WithParts(1);
    MeasureTableSpec table;
    table.endTime = 40;
    table.measures.assign(4, Measure(192, 1));
    table.columns = {{0, 10, 20, 30}};
    table.ranges = {{1, 2, 3, 2}};
    spec.measureTable = table;
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const auto& measures = read.model->measureTable.measures;
    EXPECT_EQ(measures[0].verse, 1);
    EXPECT_EQ(measures[1].rangeMark, 3);
    EXPECT_EQ(measures[2].verse, 2);
    EXPECT_EQ(measures[3].rangeMark, 1);
}

// With four measures, valid indices are 0 to 3. An index outside that span reads as -2, and a last
// index before the first reads as 8.
TEST(ScoreDataTiming, BadRanges)
{
    struct Case {
        const char* what;
        RangeSpec range;
        int result;
    } cases[] = {
        {"first below zero", {-1, 1, 1, 1}, -2},
        {"last at the measure count", {0, 4, 1, 1}, -2},
        {"last before first", {2, 1, 1, 1}, 8},
    };
    for (const Case& c : cases) {
        ScoreDataSpec spec = WithParts(1);
        MeasureTableSpec table;
        table.endTime = 40;
        table.measures.assign(4, Measure(192, 1));
        table.columns = {{0, 10, 20, 30}};
        table.ranges = {c.range};
        spec.measureTable = table;
        EXPECT_EQ(ReadSpec(spec).result, c.result) << c.what;
    }
}

// A measure with no chord number of its own takes the negative of the last number set before it.
// With numbers 1 and 2 on measures 0 and 2, measures 1 and 3 read -1 and -2.
TEST(ScoreDataTiming, ChordNumbersContinueAsNegatives)
{
    ScoreDataSpec spec = WithParts(2);
    spec.chords = {{"C", 1, 0, 1, 0, {}}, {"F", 4, 0, 4, 0, {}}};
    MeasureTableSpec table;
    table.endTime = 40;
    table.measures = {Measure(192, 1), Measure(192, 1), Measure(192, 3), Measure(192, 1)};
    table.measures[0].chordNumber = 1;
    table.measures[2].chordNumber = 2;
    table.columns = {{0, 10, 20, 30}};
    // The chord number travels with flag bit 5, which reading strips, so measure 2's flags come
    // back as the 3 it was built with.
    table.chordBit = 5;
    spec.measureTable = table;
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const auto& measures = read.model->measureTable.measures;
    EXPECT_EQ(measures[0].chordNumber, 1);
    EXPECT_EQ(measures[1].chordNumber, -1);
    EXPECT_EQ(measures[2].chordNumber, 2);
    EXPECT_EQ(measures[3].chordNumber, -2);
    EXPECT_EQ(measures[2].flags, 3u); // the chord bit is removed
}

// A chord bit of 40 cannot be a bit of the 32-bit flags. The read reports 8 but still yields a
// model, and no measure gets a chord number.
TEST(ScoreDataTiming, ChordBitOfThirtyTwoOrMoreReadsNoChords)
{
    ScoreDataSpec spec = WithParts(1);
    MeasureTableSpec table;
    table.endTime = 20;
    table.measures = {Measure(192, 1), Measure(192, 1)};
    table.columns = {{0, 10}};
    table.chordBit = 40;
    spec.measureTable = table;
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 8);
    ASSERT_TRUE(read.model);
    EXPECT_EQ(read.model->measureTable.measures[1].chordNumber, 0);
}

// Points read as time, value and chord box. firstIntermediatePoint is a one-based index into
// intermediatePoints, and 0 means none.
TEST(ScoreDataTiming, IntermediatePointsAttachToTheirMeasures)
{
    ScoreDataSpec spec = WithParts(1);
    spec.chords = {{"C", 1, 0, 1, 0, {}}};
    LayoutSpec layout;
    layout.pages.resize(1);
    layout.pages[0].chordBoxes = {{20, 20, 20, 20, 1}, {40, 20, 20, 20, 1}};
    spec.layout = layout;
    MeasureTableSpec table;
    table.endTime = 40;
    table.measures = {Measure(192, 1), Measure(0, 1), Measure(192, 1), Measure(192, 1)};
    // Measure 1 has length 0, and its start equals measure 2's start of 10.
    table.columns = {{0, 10, 10, 25}};
    // 12 lies in the empty measure 1 and moves on to measure 2; 5 in measure 0;
    // 50 is past the end.
    table.points = {{5, 1, 0}, {12, 2, 1}, {20, 3, 1}, {50, 4, 0}};
    spec.measureTable = table;
    auto read = ReadSpec(spec);
    // The point at 50 lies past the end time of 40, so the read reports 5. All four points are
    // still kept.
    EXPECT_EQ(read.result, 5);
    ASSERT_TRUE(read.model);
    const MeasureTable& model = read.model->measureTable;
    EXPECT_EQ(model.measures[0].firstIntermediatePoint, 1);
    EXPECT_EQ(model.measures[1].firstIntermediatePoint, 0);
    EXPECT_EQ(model.measures[2].firstIntermediatePoint, 2);
    EXPECT_EQ(model.measures[3].firstIntermediatePoint, 0);
    ASSERT_EQ(model.intermediatePoints.size(), 4u);
    EXPECT_EQ(model.intermediatePoints[1].value, 2);
    EXPECT_EQ(model.intermediatePoints[2].chordBox, 1);
}

// Measure 0 is empty, so the point at 3 has no measure of its own. It moves to measure 1 and its
// time is raised from 3 to measure 1's start of 10.
TEST(ScoreDataTiming, PointBeforeANonEmptyMeasureIsRaisedToItsStart)
{
    ScoreDataSpec spec = WithParts(1);
    MeasureTableSpec table;
    table.endTime = 30;
    table.measures = {Measure(0, 1), Measure(192, 1)};
    table.columns = {{0, 10}};
    table.points = {{3, 0, 0}};
    spec.measureTable = table;
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(read.model->measureTable.intermediatePoints[0].time, 10u);
    EXPECT_EQ(read.model->measureTable.measures[1].firstIntermediatePoint, 1);
}

// Each case damages one part of an otherwise valid table and checks the result code. Whatever the
// damage, a model must come back, and every column must hold one start per measure read.
TEST(ScoreDataTiming, DamagedTables)
{
    struct Case {
        const char* what;
        void (*damage)(MeasureTableSpec&);
        int result;
    } cases[] = {
        {"missing column values repeat the last", [](MeasureTableSpec& t) { t.blockCutTo = 10; }, 5},
        {"bytes left at the end", [](MeasureTableSpec& t) { t.trailer = {1, 2}; }, 8},
        {"more measures announced than present", [](MeasureTableSpec& t) { t.announcedMeasures = 60000; }, 5},
        {"huge column count", [](MeasureTableSpec& t) { t.announcedColumns = 0xFFFFFFF0u; }, 8},
        {"huge point count", [](MeasureTableSpec& t) { t.announcedPoints = 0x0FFFFFFFu; }, 8},
    };
    for (const Case& c : cases) {
        ScoreDataSpec spec = WithParts(1);
        MeasureTableSpec table;
        table.endTime = 40;
        table.measures.assign(4, Measure(192, 1));
        table.columns = {{0, 10, 20, 30}};
        c.damage(table);
        spec.measureTable = table;
        auto read = ReadSpec(spec);
        EXPECT_EQ(read.result, c.result) << c.what;
        ASSERT_TRUE(read.model) << c.what;
        for (const auto& column : read.model->measureTable.columns)
            EXPECT_EQ(column.size(), read.model->measureTable.measures.size()) << c.what;
    }
}

// Cutting the block partway through the starts keeps the first two, 0 and 10. The remaining
// measures repeat the last value read, and the result is 5.
TEST(ScoreDataTiming, ColumnsCutShortRepeatTheLastValue)
{
    ScoreDataSpec spec = WithParts(1);
    MeasureTableSpec table;
    table.endTime = 40;
    table.measures.assign(4, Measure(192, 1));
    table.columns = {{0, 10, 20, 30}};
    spec.measureTable = table;
    // End time, W, count, columns: 4 bytes; measures 4 bytes each; then two starts.
    spec.measureTable->blockCutTo = 4 + 16 + 2;
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    EXPECT_EQ(read.model->measureTable.columns[0], (std::vector<uint32_t>{0, 10, 10, 10}));
}

} // namespace
