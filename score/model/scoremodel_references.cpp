// Cross-checks of the indexes one table of the score data holds into
// another, once every sub-chunk is read (they may come in any order).
#include "score/model/scoremodel_readers.h"

#include <cstdlib>

namespace score::scoredata {

namespace {

// Walks a section path (page, system, staff, measure, element); true when
// every step names an existing child.
bool PathExists(const ScoreModel& model, const uint8_t (&path)[5])
{
    // An all-zero path is accepted without walking the tree, because it means the start of the
    // score and is also what a failed path is reset to below.
    if (path[0] == 0 && path[1] == 0 && path[2] == 0 && path[3] == 0 && path[4] == 0)
        return true; // the start of the score; callers check that the layout has it
    // Only the page index is checked against the model's page array; each later step is relative
    // to its parent and is bounded by that parent's child count.
    if (path[0] >= model.pages.size())
        return false;
    const PageRecord& page = model.pages[path[0]];
    if (path[1] >= page.systemCount)
        return false;
    const SystemRecord& system = page.systems[path[1]];
    if (path[2] >= system.staffCount)
        return false;
    const StaffRecord& staff = system.staves[path[2]];
    if (path[3] >= staff.measureCount)
        return false;
    return path[4] < staff.measures[path[3]].elementCount;
}

// Gives the size of the table that an element run at this level indexes into, or 0 for a level
// outside 0 to 5.
size_t RecordsAtLevel(const ScoreModel& model, int level)
{
    switch (level) {
    case kLevelPage: return model.pages.size();
    case kLevelSystem: return model.systems.size();
    case kLevelStaff: return model.staves.size();
    case kLevelMeasure: return model.layoutMeasures.size();
    case kLevelElement: return model.elements.size();
    case kLevelNote: return model.notes.size();
    default: return 0;
    }
}

// Chord numbers are 1-based, and 0 or a negative number carries the earlier chord on, so the
// absolute value is checked. With 4 chords, -4 and 4 pass but 5 fails.
bool ChordInRange(const ScoreModel& model, int chordNumber)
{
    return static_cast<size_t>(std::abs(chordNumber)) <= model.chords.size();
}

} // namespace

int CheckReferences(ScoreModel& model)
{
    Outcome outcome;
    // Each reset zeroes the field and records kScoreDataMissing; Outcome keeps only the first
    // code, so many resets still give one result.
    auto reset = [&](auto& field) {
        field = 0;
        outcome.Note(kScoreDataMissing);
    };

    // A bad start or end path becomes all zeros, which points to the start of the score.
    for (SectionEntry& section : model.sections) {
        if (!PathExists(model, section.start)) {
            for (uint8_t& index : section.start)
                index = 0;
            outcome.Note(kScoreDataMissing);
        }
        if (!PathExists(model, section.end)) {
            for (uint8_t& index : section.end)
                index = 0;
            outcome.Note(kScoreDataMissing);
        }
    }

    const size_t chordBoxes = model.chordBoxes.size();
    for (ChordBox& box : model.chordBoxes)
        if (!ChordInRange(model, box.chordNumber))
            reset(box.chordNumber);

    MeasureTable& table = model.measureTable;
    for (MeasureRecord& measure : table.measures) {
        if (!ChordInRange(model, measure.chordNumber))
            reset(measure.chordNumber);
        // Chord box 0 means none and is never checked; any other value must lie below the chord
        // box count.
        if (measure.chordBox != 0 && measure.chordBox >= chordBoxes)
            reset(measure.chordBox);
    }
    for (IntermediatePoint& point : table.intermediatePoints)
        if (point.chordBox != 0 && point.chordBox >= chordBoxes)
            reset(point.chordBox);

    // The layout may come before the tables it names.
    for (NoteRecord& note : model.notes)
        if (note.noteValueIndex != 0 && static_cast<size_t>(note.noteValueIndex) >= model.noteValues.size())
            reset(note.noteValueIndex);
    for (Hotspot& spot : model.hotspots)
        if (spot.definitionIndex != 0 && spot.definitionIndex >= model.hotspotDefs.size())
            reset(spot.definitionIndex);

    // Part numbers are 1-based, so a value equal to the part count is valid. With 3 parts, 3 stays
    // and 4 is reset.
    for (StaffRecord& staff : model.staves)
        if (staff.partNumber > model.parts.size())
            reset(staff.partNumber);

    for (PartEntry& part : model.parts) {
        if (part.previewPart > model.parts.size())
            reset(part.previewPart);
        // 0 keeps the context's timing source, so only nonzero indexes are bounded.
        if (part.firstTimingSource != 0 && part.firstTimingSource >= model.timingSources.size())
            reset(part.firstTimingSource);
        for (ElementRun& run : part.runs) {
            size_t records = RecordsAtLevel(model, run.level);
            // A level above 5 names no table, so the run is emptied.
            if (run.level > kLevelNote) {
                run.elementCount = 0;
                outcome.Note(kScoreDataMissing);
            } else if (size_t{run.firstElement} + run.elementCount > records) {
                run.elementCount = static_cast<uint16_t>(run.firstElement < records ? records - run.firstElement : 0);
                if (run.firstElement >= records)
                    run.firstElement = 0;
                outcome.Note(kScoreDataMissing);
            }
            if (run.measureIndexGiven && run.measureIndex >= table.measures.size())
                reset(run.measureIndex);
        }
    }

    // Source columns are checked only when the table has columns; otherwise they are left as read.
    if (!table.columns.empty())
        for (TimingSource& source : model.timingSources)
            if (source.column >= table.columns.size())
                reset(source.column);
    return outcome.Result();
}

} // namespace score::scoredata
