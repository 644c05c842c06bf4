// Reader of the measure and timing tables ("mmtd").
#include "score/model/scoremodel_readers.h"

#include <algorithm>

namespace score::scoredata {

namespace {

// Column indexes of a timing source are one byte.
constexpr size_t kMaxColumns = 256;
// The smallest intermediate time point: three one-byte numbers.
constexpr size_t kSmallestPoint = 3;

// How many bytes the four masks take depends on the part count. Up to two parts, one byte holds
// two bits each; up to four parts, two bytes hold four bits each; beyond that each mask is a
// varint. For example, byte 0xE4 with two parts gives stop 0, left-out 1, B 2, A 3.
void ReadMasks(ByteCursor& block, size_t partCount, MeasureRecord* measure)
{
    if (partCount <= 2) {
        uint8_t pairs = block.U8();
        measure->lyricStopMask = pairs & 3;
        measure->leftOutMask = (pairs >> 2) & 3;
        measure->lyricMaskB = (pairs >> 4) & 3;
        measure->lyricMaskA = (pairs >> 6) & 3;
    } else if (partCount <= 4) {
        uint8_t first = block.U8();
        uint8_t second = block.U8();
        measure->lyricStopMask = first & 15;
        measure->leftOutMask = first >> 4;
        measure->lyricMaskB = second & 15;
        measure->lyricMaskA = second >> 4;
    } else {
        measure->lyricStopMask = block.Varint32();
        measure->leftOutMask = block.Varint32();
        measure->lyricMaskB = block.Varint32();
        measure->lyricMaskA = block.Varint32();
    }
}

// The last measure whose start on `starts` is at or before `time` (0 when
// none); a plain bisection that stays in range even over unsorted starts.
size_t MeasureAtTime(const std::vector<uint32_t>& starts, uint32_t time)
{
    // For starts {0,100,250}, time 120 ends with `low` at 2 and gives measure 1. Time 300 gives 2,
    // and a time below the first start gives 0.
    size_t low = 0;
    size_t high = starts.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (starts[middle] <= time)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? 0 : low - 1;
}

} // namespace

int ReadMeasureTable(ByteCursor& in, ScoreModel& model)
{
    Outcome outcome;
    MeasureTable& table = model.measureTable;
    // The table is reset first, so every early return leaves only what was read so far.
    table = MeasureTable();

    ByteCursor headerBytes;
    uint8_t headerLength = in.U8();
    if (!in.Ok() || headerLength == 0)
        return kScoreDataShortRead;
    // This header's length byte does not count itself.
    headerBytes = in.Block(headerLength);
    if (!in.Ok())
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    table.valueX = header.U8();
    table.valueY = header.U8();
    table.valueZ = header.U8();
    uint16_t blockLength = header.U16();
    ByteCursor block = in.Block(blockLength);
    if (!in.Ok())
        return kScoreDataShortRead;

    // The four leading varints are end time, a value, the measure count and the column count. If
    // any is missing, the two stored values are zeroed and the chunk is reported missing.
    table.endTime = block.Varint32();
    table.valueW = block.Varint32();
    uint32_t measureCount = block.Varint32();
    uint64_t columnCount = block.Varint32();
    if (!block.Ok()) {
        table.endTime = 0;
        table.valueW = 0;
        return kScoreDataMissing;
    }

    // Measures: each takes at least two bytes, so the block bounds the table.
    size_t partCount = model.parts.size();
    // Flag bit MaskBit(partCount + 1) (MaskBit(4) for 3 parts) marks a measure stored without
    // masks. With more than 30 parts there is no such bit, and masks are always read.
    uint32_t emptyBit = partCount <= 30 ? MaskBit(static_cast<int>(partCount) + 1) : 0;
    // Each measure takes at least two bytes, so the reserve is capped by the block's size.
    table.measures.reserve(std::min<size_t>(measureCount, block.Remaining() / 2));
    for (uint32_t m = 0; m < measureCount; ++m) {
        MeasureRecord measure;
        measure.length = block.Varint32();
        measure.flags = block.Varint32();
        // The bit is cleared, so `flags` keeps only the other bits, and the masks keep their
        // default values.
        if (emptyBit != 0 && (measure.flags & emptyBit))
            measure.flags &= ~emptyBit;
        else
            ReadMasks(block, partCount, &measure);
        if (!block.Ok()) {
            outcome.Note(kScoreDataMissing);
            break;
        }
        table.measures.push_back(measure);
    }
    const size_t measures = table.measures.size();
    if (measures == 0)
        columnCount = 0;

    // Columns: one running total through all of them; missing values repeat
    // the last. More columns than the rest of the block could hold are cut,
    // as are columns no timing source can name.
    if (measures > 0) {
        // At least one byte per cell is needed, which bounds the column count. For example, 50
        // bytes left over 10 measures allow at most 6 columns. kMaxColumns applies because a
        // timing source names its column with one byte.
        uint64_t fitting = block.Remaining() / measures + 1;
        uint64_t kept = std::min<uint64_t>({columnCount, fitting, kMaxColumns});
        if (kept < columnCount)
            outcome.Note(kScoreDataDamaged);
        table.columns.assign(kept, std::vector<uint32_t>(measures, 0));
        // The total is not reset between columns, so each cell is the sum of every difference
        // before it in column-major order. Column 0 later serves as the measure start times.
        uint64_t total = 0;
        bool missing = false;
        for (uint64_t c = 0; c < kept; ++c) {
            for (size_t m = 0; m < measures; ++m) {
                if (!missing) {
                    uint32_t difference = block.Varint32();
                    if (block.Ok()) {
                        total += difference;
                        // The sum saturates at the 32-bit maximum instead of wrapping.
                        if (total > UINT32_MAX) {
                            total = UINT32_MAX;
                            outcome.Note(kScoreDataDamaged);
                        }
                    } else {
                        // After the first missing difference no more reads happen, and every later
                        // cell repeats the last total.
                        missing = true;
                        outcome.Note(kScoreDataMissing);
                    }
                }
                table.columns[c][m] = static_cast<uint32_t>(total);
            }
        }
    }

    // Ranges of range marks and verses.
    uint8_t rangeCount = block.U8();
    if (!block.Ok()) {
        outcome.Note(kScoreDataMissing);
        return outcome.Result();
    }
    for (int r = 0; r < rangeCount; ++r) {
        // Range bounds are read as signed 16 bits. A bound outside the measures fails the whole
        // chunk, while a reversed range is only noted and skipped.
        int first = static_cast<int16_t>(block.Varint16());
        int last = static_cast<int16_t>(block.Varint16());
        uint8_t mark = block.U8();
        uint8_t verse = block.U8();
        if (!block.Ok()) {
            outcome.Note(kScoreDataMissing);
            return outcome.Result();
        }
        if (first < 0 || last >= static_cast<int>(measures))
            return kScoreDataShortRead;
        if (last < first) {
            outcome.Note(kScoreDataDamaged);
            continue;
        }
        for (int m = first; m <= last; ++m) {
            table.measures[static_cast<size_t>(m)].rangeMark = mark;
            table.measures[static_cast<size_t>(m)].verse = verse;
        }
    }

    // Chord numbers and boxes of the measures that carry the chord bit.
    uint8_t chordBit = block.U8();
    if (!block.Ok()) {
        outcome.Note(kScoreDataMissing);
        return outcome.Result();
    }
    // A bit at or beyond the mask width cannot be tested, so it is treated as 0 and noted as
    // damage.
    if (chordBit >= kMaskBits) {
        chordBit = 0;
        outcome.Note(kScoreDataDamaged);
    }
    if (chordBit != 0) {
        const uint32_t bit = MaskBit(chordBit);
        int lastChord = 0;
        for (MeasureRecord& measure : table.measures) {
            if (measure.flags & bit) {
                measure.flags &= ~bit;
                int16_t number = static_cast<int16_t>(block.Varint16());
                uint16_t box = block.Varint16();
                if (!block.Ok()) {
                    outcome.Note(kScoreDataMissing);
                    return outcome.Result();
                }
                measure.chordNumber = number;
                measure.chordBox = box;
                lastChord = number;
            } else {
                // A measure without its own chord gets the last chord number negated. For example,
                // chord 3 on measure 0 gives -3 on measure 1; 0 before any chord.
                measure.chordNumber = static_cast<int16_t>(-lastChord);
            }
        }
    }

    // Intermediate time points.
    uint64_t pointCount = block.Varint32();
    if (!block.Ok()) {
        outcome.Note(kScoreDataMissing);
        return outcome.Result();
    }
    // Each point takes at least three bytes, so a larger count is cut to what the block can hold,
    // with damage noted.
    if (pointCount > block.Remaining() / kSmallestPoint) {
        pointCount = block.Remaining() / kSmallestPoint;
        outcome.Note(kScoreDataDamaged);
    }
    table.intermediatePoints.reserve(pointCount);
    for (uint64_t p = 0; p < pointCount; ++p) {
        IntermediatePoint point;
        point.time = block.Varint32();
        point.value = block.Varint16();
        point.chordBox = block.Varint16();
        if (!block.Ok()) {
            // A truncated point is kept as a default point. Its index therefore still matches its
            // place in the stored list, but it is flagged missing.
            point = IntermediatePoint();
            outcome.Note(kScoreDataMissing);
        }
        table.intermediatePoints.push_back(point);
    }
    // For each measure, the first one from it on whose length is not 0.
    std::vector<size_t> sounding(measures + 1, measures);
    for (size_t m = measures; m-- > 0;)
        sounding[m] = table.measures[m].length != 0 ? m : sounding[m + 1];
    for (size_t p = 0; p < table.intermediatePoints.size(); ++p) {
        IntermediatePoint& point = table.intermediatePoints[p];
        // A point needs a start-time column and must lie before the end time, else it is left
        // unattached.
        if (table.columns.empty() || point.time >= table.endTime) {
            outcome.Note(kScoreDataMissing);
            continue;
        }
        const std::vector<uint32_t>& starts = table.columns[0];
        // The measure holding the time by column 0, moved forward past zero-length measures.
        size_t m = sounding[MeasureAtTime(starts, point.time)];
        if (m == measures) {
            outcome.Note(kScoreDataMissing);
            continue;
        }
        // A point that moved forward to a later measure is pulled up to that measure's start time.
        point.time = std::max(point.time, starts[m]);
        // The index is stored one-based, so 0 means no point: point 0 is stored as 1, and only the
        // first point per measure is recorded.
        if (table.measures[m].firstIntermediatePoint == 0)
            table.measures[m].firstIntermediatePoint = static_cast<uint16_t>(p + 1);
    }

    // Bytes left after all sections are reported as damage.
    if (block.Ok() && !block.AtEnd())
        outcome.Note(kScoreDataDamaged);
    return outcome.Result();
}

} // namespace score::scoredata
