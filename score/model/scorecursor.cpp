// Score cursor, voice sets and tempo marks.
#include "score/model/scorecursor.h"

#include <algorithm>
#include <new>

namespace score {

namespace {

// Measures are indexed 0 to this count minus one; the helpers below treat anything outside that
// range as no measure.
int MeasureCount(const ScoreModel& model)
{
    return static_cast<int>(model.measureTable.measures.size());
}

// An out-of-range index yields 0, so tick sums that run past the last measure add nothing for it.
uint32_t MeasureLength(const ScoreModel& model, int index)
{
    if (index < 0 || index >= MeasureCount(model))
        return 0;
    return model.measureTable.measures[static_cast<size_t>(index)].length;
}

// The event list for measure `index`, taken from the model's working tables. None when the model
// has no ScoreModelState extension or the index is past the table. The table holds one list more
// than there are measures, so index == measure count can still give a list.
const std::vector<EventItem>* ListOf(const ScoreContext* context, int index)
{
    if (!context->model)
        return nullptr;
    const auto* state = dynamic_cast<const ScoreModelState*>(context->model->extension.get());
    return state ? state->eventTable.List(index) : nullptr;
}

// The timing-source fields fall back to 0 when the context names no source, so times then stay on
// column 0 with no offset and no transposition.
int SourceColumn(const ScoreContext* context)
{
    const TimingSource* source = context->Source();
    return source ? source->column : 0;
}

int64_t SourceOffset(const ScoreContext* context)
{
    const TimingSource* source = context->Source();
    return source ? source->offset : 0;
}

int SourceTransposition(const ScoreContext* context)
{
    const TimingSource* source = context->Source();
    return source ? source->transposition : 0;
}

// Start of the measure after `index` in the first column, the end time after the last.
int64_t NextStart(const ScoreModel& model, int index)
{
    // For the last measure there is no following start, so the table's end time stands in for it.
    if (index + 1 >= MeasureCount(model))
        return model.measureTable.endTime;
    return MeasureStart(model, 0, index + 1);
}

// A zero divisor skips the division rather than failing; e.g. Scale(6, 4, 3) = 8, Scale(6, 4, 0) =
// 24.
int64_t Scale(int64_t value, int64_t numerator, int64_t divisor)
{
    return divisor == 0 ? value * numerator : value * numerator / divisor;
}

// A 1-based index into the measure table's intermediate points, 0 when the measure has none;
// AdvanceCursor reads 0 as no pending point.
uint16_t FirstPointOf(const ScoreModel& model, int index)
{
    if (index < 0 || index >= MeasureCount(model))
        return 0;
    return model.measureTable.measures[static_cast<size_t>(index)].firstIntermediatePoint;
}

// Whether `next` lies earlier in the layout than `old`: a repeat going back.
bool GoesBack(const ScorePosition& old, const ScorePosition& next)
{
    // Page order decides first, then system order within the page, then measure order within the
    // staff; equal positions do not count as going back.
    const int oldPage = PositionPage(old);
    const int newPage = PositionPage(next);
    if (newPage != oldPage)
        return newPage < oldPage;
    const int oldSystem = PositionSystemIndex(old);
    const int newSystem = PositionSystemIndex(next);
    if (newSystem != oldSystem)
        return newSystem < oldSystem;
    return PositionMeasureIndex(next) < PositionMeasureIndex(old);
}

} // namespace

// Returns the first note of the item with the note count in `*count`. Level-98 items and
// time-point items (no node) give none and 0. A note-level item gives just itself, count 1. A
// higher level is followed through first children; e.g. a system item goes to its first staff,
// that staff's first measure, that measure's first element, and returns that element's notes.
const NoteRecord* ChordNotes(const EventItem& item, int* count)
{
    int found = 0;
    const NoteRecord* first = nullptr;
    if (item.node && item.level != kLevelSymbol) {
        if (item.level == kLevelNote) {
            first = static_cast<const NoteRecord*>(item.node);
            found = 1;
        } else {
            // Down through first children to the notes of the first element.
            ScorePosition position = PositionOf(item.node, item.level);
            // Each missing level is filled from the first child of the level above, starting from
            // whichever deepest node the position holds.
            const ElementRecord* element = position.element;
            if (!element) {
                const LayoutMeasure* measure = position.measure;
                if (!measure) {
                    const StaffRecord* staff = position.staff;
                    if (!staff) {
                        const SystemRecord* system = position.system;
                        if (!system && position.page && position.page->systemCount > 0)
                            system = position.page->systems;
                        if (system && system->staffCount > 0)
                            staff = system->staves;
                    }
                    if (staff && staff->measureCount > 0)
                        measure = staff->measures;
                }
                if (measure && measure->elementCount > 0)
                    element = measure->elements;
            }
            if (element && element->noteCount > 0) {
                first = element->notes;
                found = element->noteCount;
            }
        }
    }
    // The count is written even when no notes are found, so callers can loop on it without
    // checking the pointer.
    if (count)
        *count = found;
    return first;
}

// Puts the cursor at the context's first measure and position and returns its page index. A
// missing page gives 0 instead of -1. The source time is the timing source's offset plus the
// measure start on its column. `items` points into the model's event table, so it stays usable
// only while that table is not rebuilt.
int ResetScoreCursor(const ScoreContext* context, ScoreCursor* cursor)
{
    if (!context || !cursor)
        return 0;
    ScoreCursor fresh;
    fresh.measureIndex = context->startMeasure;
    fresh.position = context->start;
    fresh.pageIndex = std::max(0, PositionPage(context->start));
    if (context->model) {
        fresh.length = MeasureLength(*context->model, fresh.measureIndex);
        fresh.sourceTime = SourceOffset(context) + MeasureStart(*context->model, SourceColumn(context), fresh.measureIndex);
    }
    if (const std::vector<EventItem>* list = ListOf(context, fresh.measureIndex)) {
        fresh.itemCount = list->size();
        fresh.items = list->data();
    }
    *cursor = fresh;
    return cursor->pageIndex;
}

ScoreCursor* NewScoreCursor(const ScoreContext* context)
{
    // Returns none when allocation fails. A null context leaves the cursor default-built, since
    // the reset returns early.
    auto* cursor = new (std::nothrow) ScoreCursor;
    if (cursor)
        ResetScoreCursor(context, cursor);
    return cursor;
}

void FreeScoreCursor(ScoreCursor* cursor)
{
    delete cursor;
}

// Moves `to` one step past `from` and returns 1, or sets `to` to the context's end and returns 0.
// A step is either the next intermediate time point inside the current measure or the next measure
// that passes the `changeLevel` filter. `from` and `to` may be the same cursor, and callers loop
// until 0.
int AdvanceCursor(const ScoreContext* context, int changeLevel, ScoreCursor* from, ScoreCursor* to, int mode)
{
    if (!context || !context->model || !from || !to)
        return 0;
    const ScoreModel& model = *context->model;
    const MeasureTable& table = model.measureTable;
    const ScorePosition old = from->position;
    // When `from` points at its own time-point item, a plain copy would leave `to` pointing into
    // `from`. The pointer is therefore moved to `to`'s own copy.
    if (from != to) {
        const bool ownItem = from->items == &from->timePointItem;
        *to = *from;
        if (ownItem)
            to->items = &to->timePointItem;
    }
    // The tick offset is only set again when this call produces a time-point step.
    from->timePointTickOffset = 0;

    // An intermediate time point inside the current measure.
    const int n = from->nextTimePoint;
    // nextTimePoint is 1-based, with 0 meaning none pending.
    if (n != 0 && static_cast<size_t>(n) <= table.intermediatePoints.size()) {
        const IntermediatePoint& point = table.intermediatePoints[static_cast<size_t>(n) - 1];
        const int m = to->measureIndex;
        const int64_t next = NextStart(model, m);
        const int64_t measureStart = MeasureStart(model, 0, m);
        // A point at or after the next measure's start does not belong to this measure. The
        // pending index is then dropped and the walk moves on to measures.
        if (point.time < next) {
            const int64_t offset = SourceOffset(context);
            // The source time never moves backwards, even when the point lies before the measure
            // start on the source's scale.
            to->sourceTime = std::max<int64_t>(to->sourceTime, offset + point.time);
            EventItem& item = to->timePointItem;
            item = EventItem{};
            item.level = kLevelSymbol;
            if (point.chordBox < model.chordBoxes.size()) {
                item.rect = model.chordBoxes[point.chordBox].rect;
                item.pageIndex = model.chordBoxes[point.chordBox].pageIndex;
            }
            const uint32_t length = MeasureLength(model, m);
            const bool last = m + 1 >= MeasureCount(model);
            // The next point bounds this one's duration when it exists and falls inside this
            // measure, or in any case when this is the last measure.
            const bool followsInside = static_cast<size_t>(n) < table.intermediatePoints.size() &&
                                       (table.intermediatePoints[static_cast<size_t>(n)].time < next || last);
            int64_t duration = 0;
            int64_t ticks = 0;
            if (followsInside) {
                duration = int64_t{table.intermediatePoints[static_cast<size_t>(n)].time} - point.time;
                // Time is turned into ticks in proportion to the measure; e.g. a duration of 240
                // in a measure spanning 960 first-column units with length 1920 gives 480 ticks.
                ticks = Scale(duration, length, next - measureStart == 0 ? 1 : next - measureStart);
            } else {
                // Otherwise the point lasts until the next measure with its own time point or
                // chord number. Skipped measures add their lengths; e.g. two following 960-tick
                // measures without either give a span of 2880 from a 960-tick start.
                int64_t spanLength = length;
                int k = m + 1;
                for (; k < MeasureCount(model); ++k) {
                    const MeasureRecord& following = table.measures[static_cast<size_t>(k)];
                    if (following.firstIntermediatePoint != 0 || following.chordNumber >= 0)
                        break;
                    spanLength += following.length;
                }
                const int64_t end = k < MeasureCount(model) ? MeasureStart(model, 0, k) : table.endTime;
                duration = end - (to->sourceTime - offset);
                const int64_t divisor = end - measureStart;
                ticks = Scale(duration, spanLength, divisor == 0 ? 1 : divisor);
            }
            item.duration = static_cast<uint32_t>(std::clamp<int64_t>(duration, 0, UINT32_MAX));
            item.ticks = static_cast<uint32_t>(std::clamp<int64_t>(ticks, 0, UINT32_MAX));
            const int64_t divisor = next - measureStart == 0 ? 1 : next - measureStart;
            // At least 1, so a point right at the measure start is still told apart from no
            // offset; e.g. 480 units in, length 1920, span 960 gives 960.
            const int64_t tickOffset = std::max<int64_t>(1, Scale(int64_t{point.time} - measureStart, length, divisor));
            from->timePointTickOffset = tickOffset;
            to->timePointTickOffset = tickOffset;
            to->items = &to->timePointItem;
            to->itemCount = 1;
            // The index moves to the following point, so the next call tries that one before
            // moving to another measure.
            from->nextTimePoint = static_cast<uint16_t>(n + 1);
            to->nextTimePoint = from->nextTimePoint;
            return 1;
        }
        from->nextTimePoint = 0;
        to->nextTimePoint = 0;
    }

    // The next measure that makes a step.
    const int end = std::min(context->endMeasure, MeasureCount(model) - 1);
    int m = to->measureIndex;
    int64_t tick = to->tick;
    // Each measure passed adds its length to `tick`, even measures skipped for having no items or
    // for failing the level filter.
    while (m < end) {
        tick += MeasureLength(model, m);
        ++m;
        const std::vector<EventItem>* list = ListOf(context, m);
        if (!list || list->empty())
            continue;
        const EventItem& first = list->front();
        const ScorePosition position = PositionOf(first.node, first.level);
        // Unless every measure counts, a measure is skipped when it shares the node at
        // `changeLevel` with the old position. At measure level it is also skipped when it holds
        // the same measure slot in the same system. In mode 1 a jump back to an earlier layout
        // place is skipped too.
        if (changeLevel != kEveryMeasure) {
            if (changeLevel >= 0 && changeLevel <= kLevelNote && position.Node(changeLevel) == old.Node(changeLevel))
                continue;
            if (changeLevel == kLevelMeasure && position.system == old.system && position.measure && old.measure &&
                position.measure->indexInStaff == old.measure->indexInStaff)
                continue;
            if (mode == 1 && GoesBack(old, position))
                continue;
        }
        to->measureIndex = m;
        to->position = position;
        to->tick = tick;
        // Pending time points are only picked up for cursors that ask to follow them.
        if (to->followTimePoints)
            to->nextTimePoint = FirstPointOf(model, m);
        to->length = MeasureLength(model, m);
        to->sourceTime = SourceOffset(context) + MeasureStart(model, SourceColumn(context), m);
        to->items = list->data();
        to->itemCount = list->size();
        return 1;
    }

    // The end of the context.
    for (int k = m + 1; k < MeasureCount(model) + 1; ++k) {
        const std::vector<EventItem>* list = ListOf(context, k);
        if (list && !list->empty()) {
            to->position = PositionOf(list->front().node, list->front().level);
            break;
        }
    }
    to->measureIndex = m;
    // The final measure's length is counted as well, so `tick` ends at the close of the context.
    to->tick = tick + MeasureLength(model, m);
    to->length = 0;
    const std::vector<EventItem>* lastList = ListOf(context, context->endMeasure);
    // The end time follows the same rule as ContextEndTime.
    if (context->endMeasure >= MeasureCount(model) - 1 || !lastList || lastList->empty())
        to->sourceTime = table.endTime;
    else
        to->sourceTime = MeasureStart(model, SourceColumn(context), context->endMeasure) + SourceOffset(context) +
                         lastList->front().duration;
    // Null items with a zero count mark the cursor as finished.
    to->items = nullptr;
    to->itemCount = 0;
    return 0;
}

// Counts the cursor's measure plus the run of directly following measures whose length equals
// `length`. The cursor's own measure is counted without checking its length, so the result is
// never below 1; null input also gives 1.
int CountMeasuresOfLength(const ScoreContext* context, const ScoreCursor* cursor, uint32_t length)
{
    if (!context || !context->model || !cursor)
        return 1;
    const ScoreModel& model = *context->model;
    int count = 1;
    for (int m = cursor->measureIndex + 1; m >= 0 && m < MeasureCount(model); ++m) {
        if (MeasureLength(model, m) != length)
            break;
        ++count;
    }
    return count;
}

VoiceSet* NewVoiceSet(int count, uint32_t mask)
{
    // A set cannot hold more voices than a mask has bits.
    if (count < 0 || count > kMaskBits)
        return nullptr;
    auto* set = new (std::nothrow) VoiceSet;
    if (!set)
        return nullptr;
    set->voiceMask = mask;
    set->voices.resize(static_cast<size_t>(count));
    return set;
}

// Resets each entry's playback state and rebuilds entryOfPart, which maps a part index to its
// entry, or -1 for parts not in the set. An entry takes the first dynamics list and the first ramp
// list, other than the tempo list, whose voice mask has its part's bit. The ramp bounds start from
// that list's first item.
void InitVoiceSet(const ScoreModel* model, VoiceSet* set)
{
    if (!model || !set)
        return;
    set->entryOfPart.assign(model->parts.size(), -1);
    set->lastTimePoint = 0;
    set->chord.notes.clear();
    for (size_t e = 0; e < set->voices.size(); ++e) {
        VoiceEntry& entry = set->voices[e];
        const int part = entry.partIndex;
        // Only bit 0 of the entry flags comes from the model's note flag; the other bits are kept.
        entry.flags = (entry.flags & ~1u) | (model->noteFlag & 1u);
        entry.dynamicLevel = 100;
        entry.rampOffset = 0;
        entry.nextDynamicsItem = 0;
        entry.nextRampItem = 0;
        entry.dynamicsList = -1;
        entry.rampList = -1;
        entry.rampStart = entry.rampEnd = 0;
        entry.notes.notes.clear();
        entry.notes.partIndex = part;
        entry.notes.flags = model->noteFlag & 1u;
        if (part >= 0 && static_cast<size_t>(part) < model->parts.size())
            set->entryOfPart[static_cast<size_t>(part)] = static_cast<int>(e);
        // A part with no mask bit gets no dynamics or ramp list and keeps level 100 with no
        // offset.
        const uint32_t bit = MaskBit(part);
        if (bit == 0)
            continue;
        for (size_t l = 0; l < model->dynamicsLists.size(); ++l)
            if (model->dynamicsLists[l].voiceMask & bit) {
                entry.dynamicsList = static_cast<int>(l);
                break;
            }
        for (size_t l = 0; l < model->rampLists.size(); ++l)
            if (static_cast<int>(l) != model->tempoListIndex && (model->rampLists[l].voiceMask & bit)) {
                entry.rampList = static_cast<int>(l);
                if (!model->rampLists[l].items.empty()) {
                    entry.rampStart = model->rampLists[l].items.front().start;
                    entry.rampEnd = model->rampLists[l].items.front().end;
                }
                break;
            }
    }
}

// Chooses parts from `voiceMask`, where 0 means all parts and `invert` takes the complement, then
// builds a set of them in ascending part order.
VoiceSet* CreateVoiceSet(const ScoreModel* model, uint32_t voiceMask, bool invert, bool pairRule)
{
    if (!model)
        return nullptr;
    const int count = std::min<int>(static_cast<int>(model->parts.size()), kMaskBits);
    const uint32_t full = count >= kMaskBits ? 0xFFFFFFFFu : (uint32_t{1} << count) - 1;
    // Inverting an empty mask would select nothing, so an empty mask always means every part.
    if (voiceMask == 0)
        invert = false;
    uint32_t selected = voiceMask == 0 ? full : (invert ? full & ~voiceMask : full & voiceMask);
    for (int voice = 0; voice < count; ++voice) {
        const uint8_t role = model->parts[static_cast<size_t>(voice)].staffPairRole;
        // A role-2 part followed by a role-1 part is treated as a pair. When inverting, a pair
        // with only one side selected loses both. Otherwise a pair with both sides selected keeps
        // one: the first when `pairRule` is set, else the second. E.g. mask 0b11 with pairRule
        // gives 0b01.
        if (role == 2 && voice + 1 < count && model->parts[static_cast<size_t>(voice) + 1].staffPairRole == 1) {
            const uint32_t first = MaskBit(voice);
            const uint32_t second = MaskBit(voice + 1);
            const bool hasFirst = selected & first;
            const bool hasSecond = selected & second;
            if (invert && hasFirst != hasSecond)
                selected &= ~(first | second);
            else if (!invert && hasFirst && hasSecond)
                selected &= pairRule ? ~second : ~first;
            ++voice;
            continue;
        }
        // Role-3 parts are dropped from a direct selection but can come in through an inverted
        // one.
        if (!invert && role == 3)
            selected &= ~MaskBit(voice);
    }
    std::vector<int> voices;
    for (int voice = 0; voice < count; ++voice)
        if (selected & MaskBit(voice))
            voices.push_back(voice);
    VoiceSet* set = NewVoiceSet(static_cast<int>(voices.size()), selected);
    if (!set)
        return nullptr;
    for (size_t e = 0; e < voices.size(); ++e)
        set->voices[e].partIndex = voices[e];
    InitVoiceSet(model, set);
    return set;
}

void FreeVoiceSet(VoiceSet* set)
{
    delete set;
}

// Growing replaces the list with an empty one of that capacity, so existing notes are not kept.
// Only false for a null list or a failed allocation; a list already large enough is left
// untouched.
bool EnsureNoteList(size_t capacity, NoteList* list)
{
    if (!list)
        return false;
    if (list->notes.capacity() < capacity) {
        try {
            std::vector<SoundingNote> fresh;
            fresh.reserve(capacity);
            list->notes.swap(fresh);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return true;
}

// Sounds each unmuted string of the chord, at most kMaxStrings of them, at velocity 100. The pitch
// is lowered by `transposition` and clamped to 0–127.
void ChordSymbolNotes(const ChordSymbol& chord, NoteList* list, int transposition)
{
    if (!list)
        return;
    list->notes.clear();
    const int strings = std::min<int>(chord.stringCount, kMaxStrings);
    for (int s = 0; s < strings; ++s) {
        const ChordString& string = chord.strings[s];
        if (string.muted != 0)
            continue;
        SoundingNote note;
        note.pitch = static_cast<uint8_t>(std::clamp(string.pitch - transposition, 0, 127));
        note.velocity = 100;
        list->notes.push_back(note);
    }
}

// Rebuilds each entry's notes for the cursor's current step, with velocities from the dynamics
// level, the ramp offset and accents. The set is re-initialised when the model's part count has
// changed. Ramp and dynamics indexes only move forward, so calls are expected in playing order.
void CollectSoundingNotes(const ScoreContext* context, ScoreCursor* cursor, VoiceSet* set)
{
    if (!context || !context->model || !cursor || !set)
        return;
    const ScoreModel& model = *context->model;
    if (set->entryOfPart.size() != model.parts.size())
        InitVoiceSet(&model, set);
    for (VoiceEntry& entry : set->voices)
        entry.notes.notes.clear();

    // Ramps at the start of the measure.
    const int64_t t = MeasureStart(model, SourceColumn(context), cursor->measureIndex);
    for (VoiceEntry& entry : set->voices) {
        if (entry.rampList < 0 || static_cast<size_t>(entry.rampList) >= model.rampLists.size())
            continue;
        const std::vector<RampItem>& items = model.rampLists[static_cast<size_t>(entry.rampList)].items;
        // Ramps that have ended before `t` are passed over for good.
        while (entry.nextRampItem < items.size() && items[entry.nextRampItem].end < t)
            ++entry.nextRampItem;
        entry.rampOffset = 0;
        if (entry.nextRampItem < items.size() && items[entry.nextRampItem].start <= t) {
            const RampItem& ramp = items[entry.nextRampItem];
            entry.rampStart = ramp.start;
            entry.rampEnd = ramp.end;
            int64_t value = ramp.first;
            const int64_t span = int64_t{ramp.end} - ramp.start;
            // Linear interpolation rounded to nearest; e.g. a ramp 0–100 from 60 to 100 at t 25
            // gives 60 + (25*40 + 50)/100 = 70. The offset is stored relative to the current
            // dynamic level.
            if (span != 0)
                value = ramp.first + ((t - ramp.start) * (int64_t{ramp.last} - ramp.first) + span / 2) / span;
            entry.rampOffset = static_cast<int>(value - entry.dynamicLevel);
        }
    }

    // A tempo mark on the step's element.
    cursor->tempo = 0;
    if (cursor->itemCount > 0 && cursor->items) {
        if (const ElementRecord* element = cursor->items[0].Element(); element && element->tempoBeatUnit != 0) {
            cursor->beatUnit = element->tempoBeatUnit;
            cursor->tempo = element->tempo;
        }
    }

    const int transposition = SourceTransposition(context);
    for (size_t i = 0; i < cursor->itemCount && cursor->items; ++i) {
        int count = 0;
        const NoteRecord* notes = ChordNotes(cursor->items[i], &count);
        for (int n = 0; n < count; ++n) {
            const NoteRecord& note = notes[n];
            const ElementRecord* element = note.parent;
            const StaffRecord* staff = element && element->parent ? element->parent->parent : nullptr;
            // Staff part numbers are 1-based, and 0 means no part, so those notes are ignored, as
            // are parts outside the set.
            if (!staff || staff->partNumber == 0)
                continue;
            const size_t part = staff->partNumber - 1u;
            if (part >= set->entryOfPart.size() || set->entryOfPart[part] < 0)
                continue;
            VoiceEntry& entry = set->voices[static_cast<size_t>(set->entryOfPart[part])];
            if (entry.dynamicsList >= 0 && static_cast<size_t>(entry.dynamicsList) < model.dynamicsLists.size()) {
                const std::vector<DynamicsItem>& items = model.dynamicsLists[static_cast<size_t>(entry.dynamicsList)].items;
                // Dynamics items up to and including the cursor's measure are applied in order,
                // and the last one wins.
                while (entry.nextDynamicsItem < items.size() &&
                       items[entry.nextDynamicsItem].measureIndex <= static_cast<uint32_t>(std::max(0, cursor->measureIndex))) {
                    entry.dynamicLevel = items[entry.nextDynamicsItem].level;
                    ++entry.nextDynamicsItem;
                }
            }
            const size_t valueIndex = static_cast<size_t>(std::max<int16_t>(0, note.noteValueIndex));
            const NoteValue value = valueIndex < model.noteValues.size() ? model.noteValues[valueIndex] : NoteValue{};
            const uint8_t headKind =
                value.shapeIndex < model.noteShapes.size() ? model.noteShapes[value.shapeIndex].headKind : 0;
            int velocity = entry.dynamicLevel + entry.rampOffset;
            // Accent levels 3, 4 and 5 add 20, 25 and 30; other levels add nothing.
            if (note.accentLevel == 3)
                velocity += 20;
            else if (note.accentLevel == 4)
                velocity += 25;
            else if (note.accentLevel == 5)
                velocity += 30;
            SoundingNote sounding;
            // A zero pitch or flag 8 makes a silent note. Head kinds 6 and 13 make an unpitched
            // note, and head kind 11 makes pitch 0 with the velocity lowered by 25 when above 25.
            // Any other note is transposed and kept within 1–127.
            if (value.pitch == 0 || (value.flags & 8)) {
                sounding.pitch = kSilentNotePitch;
            } else if (headKind == 6 || headKind == 13) {
                sounding.pitch = kUnpitchedNotePitch;
            } else if (headKind == 11) {
                sounding.pitch = 0;
                if (velocity > 25)
                    velocity -= 25;
            } else {
                sounding.pitch = static_cast<uint8_t>(std::clamp(value.pitch - transposition, 1, 127));
            }
            sounding.velocity = static_cast<int16_t>(std::clamp(velocity, -128, 127));
            sounding.duration = value.duration;
            entry.notes.notes.push_back(sounding);
        }
    }
}

// Fills the set's chord list from the chord of the current step and returns whether that step is a
// time point. A time point takes its chord from the point's chord box; a measure step takes the
// measure's chord number.
bool CollectChordSymbol(const ScoreContext* context, const ScoreCursor* cursor, VoiceSet* set)
{
    if (!context || !context->model || !cursor || !set)
        return false;
    const ScoreModel& model = *context->model;
    set->chord.notes.clear();
    set->chord.flags = static_cast<uint8_t>(model.chordFlag & 1u);
    const bool timePoint = cursor->itemCount == 1 && cursor->items && !cursor->items[0].node &&
                           cursor->items[0].level == kLevelSymbol;
    int chordNumber = 0;
    if (timePoint) {
        // AdvanceCursor has already moved nextTimePoint one past the point it produced, so this
        // gives that point's 1-based index.
        const int passed = cursor->nextTimePoint - 1; // 1-based index of the point just passed
        if (passed >= 1 && static_cast<size_t>(passed) <= model.measureTable.intermediatePoints.size()) {
            const uint16_t box = model.measureTable.intermediatePoints[static_cast<size_t>(passed) - 1].chordBox;
            if (box < model.chordBoxes.size())
                chordNumber = model.chordBoxes[box].chordNumber;
        }
    } else if (cursor->measureIndex >= 0 &&
               static_cast<size_t>(cursor->measureIndex) < model.measureTable.measures.size()) {
        chordNumber = model.measureTable.measures[static_cast<size_t>(cursor->measureIndex)].chordNumber;
    }
    // Chord numbers are 1-based; 0 or less means no chord.
    if (chordNumber > 0 && static_cast<size_t>(chordNumber) <= model.chords.size())
        ChordSymbolNotes(model.chords[static_cast<size_t>(chordNumber) - 1], &set->chord, SourceTransposition(context));
    set->lastTimePoint = cursor->nextTimePoint;
    return timePoint;
}

// Writes beat units and tempos from the model's tempo list into the elements met while walking the
// context. Returns -3 without a context or model and 0 otherwise. An empty list, or one holding a
// single point mark, leaves the elements unchanged.
int ApplyTempoMarksFor(const ScoreContext* context)
{
    if (!context || !context->model)
        return -3;
    ScoreModel& model = *context->model;
    const RampList* tempoList = model.TempoList();
    if (!tempoList || tempoList->items.empty() ||
        (tempoList->items.size() == 1 && tempoList->items[0].start == tempoList->items[0].end))
        return 0;
    std::vector<RampItem> items = tempoList->items;
    bool byElements = false;
    // Any mark spanning a range means tempos change within it, so every measure is visited;
    // otherwise only measure changes are.
    for (const RampItem& item : items)
        byElements = byElements || item.start != item.end;
    const int changeLevel = byElements ? kEveryMeasure : kLevelMeasure;

    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    // Point marks here give a measure number rather than an index and are converted by walking the
    // layout. A number the walk never reaches, and every mark after it, maps to the context's end
    // measure.
    if (model.minorVersion == 0 && !model.layoutMeasures.empty() && model.layoutMeasures.front().measureNumber > 0) {
        // Older files name the marks' measures by number.
        ScoreCursor walk = cursor;
        bool more = true;
        for (RampItem& item : items) {
            if (item.start != item.end)
                continue;
            while (more && PositionMeasureNumber(walk.position) != static_cast<int64_t>(item.start))
                more = AdvanceCursor(context, kLevelMeasure, &walk, &walk, 0) == 1;
            const uint32_t index = more ? static_cast<uint32_t>(walk.measureIndex)
                                        : static_cast<uint32_t>(std::max(0, context->endMeasure));
            item.start = item.end = index;
        }
    }

    // A beat unit of 48 at tempo 120 applies until the first mark ends.
    int64_t beat = 48;
    int64_t tempo = 120;
    for (bool more = true; more; more = AdvanceCursor(context, changeLevel, &cursor, &cursor, 0) == 1) {
        const int64_t f = cursor.measureIndex;
        const RampItem* item = nullptr;
        // The mark governing measure `f` is the first whose end is not before it. Measures before
        // that mark's start are left alone.
        for (const RampItem& candidate : items)
            if (candidate.end >= f) {
                item = &candidate;
                break;
            }
        if (!item || f < item->start || cursor.itemCount == 0 || !cursor.items)
            continue;
        ElementRecord* element = cursor.items[0].Element();
        if (!element || item->first == 0 || item->last == 0)
            continue;
        const int64_t g = item->first;
        const int64_t h = item->last;
        element->tempoBeatUnit = static_cast<uint8_t>(g);
        // At a mark's end measure its last value is written and becomes the base for later ramps.
        if (f == item->end) {
            element->tempo = static_cast<uint8_t>(std::clamp<int64_t>(h, 0, 255));
            beat = g;
            tempo = h;
        } else {
            // At a ramp's start the running tempo is converted to the new beat unit, rounded; e.g.
            // beat 48 at 120 into unit 24 gives (12 + 5760)/24 = 240.
            if (f == item->start)
                tempo = (g / 2 + beat * tempo) / g;
            const int64_t span = int64_t{item->end} - item->start;
            // Interpolates at the middle of measure `f`, rounded; e.g. start 0, end 4, base 100,
            // target 140, f 1 gives 100 + (3*40/4 + 1)/2 = 115. The base `tempo` is not changed
            // inside the ramp.
            const int64_t value = tempo + ((2 * f - 2 * item->start + 1) * (h - tempo) / span + 1) / 2;
            element->tempo = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
            beat = g;
        }
    }
    return 0;
}

// Only applies when `model` belongs to the current context; otherwise -3.
int ApplyTempoMarks(ScoreModel* model)
{
    ScoreContext* context = CurrentScoreContext();
    if (!model || !context || context->model != model)
        return -3;
    return ApplyTempoMarksFor(context);
}

int64_t ContextStartTime(const ScoreContext* context)
{
    if (!context || !context->model)
        return 0;
    // The same source time ResetScoreCursor gives a cursor at the context's start.
    return SourceOffset(context) + MeasureStart(*context->model, SourceColumn(context), context->startMeasure);
}

// The end is the end measure's start plus the duration of its list's first item. When the end
// measure is the last one, or has no items, the model's end time is used instead, without the
// source offset.
int64_t ContextEndTime(const ScoreContext* context)
{
    if (!context || !context->model)
        return 0;
    const ScoreModel& model = *context->model;
    const std::vector<EventItem>* list = ListOf(context, context->endMeasure);
    if (context->endMeasure >= MeasureCount(model) - 1 || !list || list->empty())
        return model.measureTable.endTime;
    return SourceOffset(context) + MeasureStart(model, SourceColumn(context), context->endMeasure) +
           list->front().duration;
}

int64_t ContextStartTime()
{
    return ContextStartTime(CurrentScoreContext());
}

int64_t ContextEndTime()
{
    return ContextEndTime(CurrentScoreContext());
}

// The current context's start time, the same as ContextStartTime().
int64_t CurrentMeasureStartTick()
{
    return ContextStartTime(CurrentScoreContext());
}

// The start of the measure after the current context's first measure. When the first measure is
// the last one, the model's end time is used instead.
int64_t CurrentMeasureEndTick()
{
    const ScoreContext* context = CurrentScoreContext();
    if (!context || !context->model)
        return 0;
    const ScoreModel& model = *context->model;
    if (context->startMeasure + 1 >= MeasureCount(model))
        return model.measureTable.endTime;
    return SourceOffset(context) + MeasureStart(model, SourceColumn(context), context->startMeasure + 1);
}

} // namespace score
