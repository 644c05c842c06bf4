// Score contexts, the current context and the event table.
#include "score/model/scorecontext.h"

#include "platform/resources.h"
#include "score/model/scorecursor.h"
#include "score/model/scoreservices.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

namespace score {

namespace {

// Changed only by the user-interface thread; the page worker only reads it.
std::atomic<ScoreContext*> currentContext{nullptr};
// Source of temporary context ids: NewScoreContext decrements it, so the first context gets -2,
// the next -3, and so on down to -32768. FreeScoreContext deletes only contexts whose id is
// negative.
std::atomic<int> temporaryIdCounter{-1};

// Installed as the model release hook. If the current context points at the model being released,
// the shared pointer is cleared before the context is freed, so it never holds a deleted context.
void DropCurrentContextOf(ScoreModel* model)
{
    ScoreContext* current = currentContext.load();
    if (current && current->model == model) {
        currentContext.store(nullptr);
        FreeScoreContext(current);
    }
}

// Its one instance is a namespace-scope constant, so the hook is registered during this file's
// static initialization, with no call needed from elsewhere.
struct ReleaseHookInstaller {
    ReleaseHookInstaller() { SetScoreModelReleaseHook(DropCurrentContextOf); }
};
const ReleaseHookInstaller installer;

const std::string& FullScoreLabel()
{
    // Function-local static: the resource text is loaded on the first call only, and every
    // whole-score context copies the same string.
    static const std::string label = platform::ResourceText(platform::kIdsFullScore);
    return label;
}

// Builds the default label of a context from measure numbers: 3 and 3 give "Meas.3", and 3 and 7
// give "Meas.3-7". Two ints with the prefix and dash take at most 28 characters, so the 32-byte
// buffer holds any pair.
std::string MeasureLabel(int first, int last)
{
    char text[32];
    if (first == last)
        std::snprintf(text, sizeof text, "Meas.%d", first);
    else
        std::snprintf(text, sizeof text, "Meas.%d-%d", first, last);
    return text;
}

int MeasureCount(const ScoreModel& model)
{
    // The number of measure records. Event tables and lyric text size their per-measure vectors
    // from it.
    return static_cast<int>(model.measureTable.measures.size());
}

// The element of a level 4 or 5 node.
ElementRecord* ElementOfNode(const void* node, int level)
{
    // Element nodes are returned as they are and note nodes give their parent element. Any other
    // level, or a null node, gives null.
    if (!node)
        return nullptr;
    if (level == kLevelElement)
        return const_cast<ElementRecord*>(static_cast<const ElementRecord*>(node));
    if (level == kLevelNote)
        return static_cast<const NoteRecord*>(node)->parent;
    return nullptr;
}

// Builds the whole chain from node upward with PositionOf and picks the wanted level. Levels below
// `level` are not filled in by PositionOf, so BuildEventTable calls this only when the wanted
// level number is lower than the node's.
const void* AncestorAt(const void* node, int level, int wanted)
{
    ScorePosition position = PositionOf(node, level);
    return position.Node(wanted);
}

// Edges are inclusive: a rectangle equal to outer counts as inside. ScanPart uses this to test an
// item against the area being opened.
bool Inside(const Rect16& inner, const Rect16& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The rectangle by which a range's first and last element are named.
Rect16 KeyRect(const EventItem& item)
{
    // Any item with an element, including a note item through its parent, is keyed by the
    // element's noteRange. So all notes of one element match the same start or end rectangle, and
    // other items use their own rect.
    if (const ElementRecord* element = item.Element())
        return element->noteRange;
    return item.rect;
}

} // namespace

const void* ScorePosition::Node(int level) const
{
    // Maps a level constant to the stored pointer; an unknown level yields null.
    switch (level) {
    case kLevelPage: return page;
    case kLevelSystem: return system;
    case kLevelStaff: return staff;
    case kLevelMeasure: return measure;
    case kLevelElement: return element;
    case kLevelNote: return note;
    default: return nullptr;
    }
}

// Fills the position from `level` upward: each case derives the next level from the parent pointer
// of the one below and falls through. A note gives note, element, measure, staff, system and page;
// a system node gives only system and page. The `level == ...` tests store the node itself only at
// the level it was passed in at. From the measure upward, a null parent leaves every higher level
// null. A null node or an unknown level returns the position as constructed.
ScorePosition PositionOf(const void* node, int level)
{
    ScorePosition position;
    if (!node)
        return position;
    switch (level) {
    case kLevelNote:
        position.note = const_cast<NoteRecord*>(static_cast<const NoteRecord*>(node));
        position.element = position.note->parent;
        [[fallthrough]];
    case kLevelElement:
        if (!position.element)
            position.element = const_cast<ElementRecord*>(static_cast<const ElementRecord*>(node));
        position.measure = position.element ? position.element->parent : nullptr;
        [[fallthrough]];
    case kLevelMeasure:
        if (!position.measure && level == kLevelMeasure)
            position.measure = const_cast<LayoutMeasure*>(static_cast<const LayoutMeasure*>(node));
        position.staff = position.measure ? position.measure->parent : nullptr;
        [[fallthrough]];
    case kLevelStaff:
        if (!position.staff && level == kLevelStaff)
            position.staff = const_cast<StaffRecord*>(static_cast<const StaffRecord*>(node));
        position.system = position.staff ? position.staff->parent : nullptr;
        [[fallthrough]];
    case kLevelSystem:
        if (!position.system && level == kLevelSystem)
            position.system = const_cast<SystemRecord*>(static_cast<const SystemRecord*>(node));
        position.page = position.system ? position.system->parent : nullptr;
        [[fallthrough]];
    case kLevelPage:
        if (!position.page && level == kLevelPage)
            position.page = const_cast<PageRecord*>(static_cast<const PageRecord*>(node));
        break;
    default:
        break;
    }
    return position;
}

// These accessors return -1 for a missing index and 0 for a missing count. BuildEventTable clamps
// the page with max(0, ...), while OpenContext stores the -1 measure number as it is.
int PositionPage(const ScorePosition& position)
{
    return position.page ? position.page->pageIndex : -1;
}
int PositionSystemCount(const ScorePosition& position)
{
    return position.page ? position.page->systemCount : 0;
}
int PositionSystemIndex(const ScorePosition& position)
{
    return position.system ? position.system->indexInPage : -1;
}
int PositionStaffCount(const ScorePosition& position)
{
    return position.system ? position.system->staffCount : 0;
}
int PositionStaffIndex(const ScorePosition& position)
{
    return position.staff ? position.staff->indexInSystem : -1;
}
int PositionMeasureCount(const ScorePosition& position)
{
    return position.staff ? position.staff->measureCount : 0;
}
int PositionMeasureIndex(const ScorePosition& position)
{
    return position.measure ? position.measure->indexInStaff : -1;
}
int PositionMeasureNumber(const ScorePosition& position)
{
    return position.measure ? position.measure->measureNumber : -1;
}
int PositionElementIndex(const ScorePosition& position)
{
    return position.element ? position.element->indexInMeasure : -1;
}

ElementRecord* EventItem::Element() const
{
    // Goes through ElementOfNode, so a note item reports its parent element, and an item at any
    // other level or with no node reports null.
    return ElementOfNode(node, level);
}

const TimingSource* ScoreContext::Source() const
{
    // The index is bounds-checked against the model's timing sources; a missing model, a negative
    // index or one past the end all give null.
    if (!model || timingSource < 0 || static_cast<size_t>(timingSource) >= model->timingSources.size())
        return nullptr;
    return &model->timingSources[static_cast<size_t>(timingSource)];
}

ScoreModelState& ModelState(ScoreModel& model)
{
    // The per-model state lives in the model's extension slot and is created on first use. An
    // extension of another type fails the cast and is replaced.
    if (auto* state = dynamic_cast<ScoreModelState*>(model.extension.get()))
        return *state;
    // nextRegionId starts from the model's first region id. The reference is taken before the move
    // because only the owning pointer changes hands; the object itself stays where it is.
    auto state = std::make_unique<ScoreModelState>();
    state->nextRegionId = model.firstRegionId;
    ScoreModelState& result = *state;
    model.extension = std::move(state);
    return result;
}

// An out-of-range column falls back to column 0. An index past the end of column 0 gives endTime,
// so with starts {0, 480, 960} index 3 yields endTime; other columns repeat their last start. An
// empty table or a negative index gives 0.
uint32_t MeasureStart(const ScoreModel& model, int column, int index)
{
    const MeasureTable& table = model.measureTable;
    if (column < 0 || static_cast<size_t>(column) >= table.columns.size())
        column = 0;
    if (table.columns.empty() || index < 0)
        return 0;
    const std::vector<uint32_t>& starts = table.columns[static_cast<size_t>(column)];
    if (static_cast<size_t>(index) < starts.size())
        return starts[static_cast<size_t>(index)];
    if (column == 0)
        return table.endTime;
    return starts.empty() ? 0 : starts.back();
}

const void* LayoutNode(const ScoreModel& model, int level, uint32_t index)
{
    // The generic lambda serves each record vector. An index past the end of the chosen vector, or
    // an unknown level, gives null.
    auto pick = [index](const auto& records) -> const void* {
        return index < records.size() ? &records[index] : nullptr;
    };
    switch (level) {
    case kLevelPage: return pick(model.pages);
    case kLevelSystem: return pick(model.systems);
    case kLevelStaff: return pick(model.staves);
    case kLevelMeasure: return pick(model.layoutMeasures);
    case kLevelElement: return pick(model.elements);
    case kLevelNote: return pick(model.notes);
    default: return nullptr;
    }
}

ScoreContext* NewScoreContext(ScoreModel* model)
{
    // With nothrow new, an allocation failure returns null instead of throwing. A voiceMask of -1
    // and a timingSource of 0 are the defaults until OpenContext or SetVoiceMask set them.
    auto* context = new (std::nothrow) ScoreContext;
    if (!context)
        return nullptr;
    context->model = model;
    context->voiceMask = -1;
    context->timingSource = 0;
    // fetch_sub returns the old value, so with the counter at -1 this id is -2 and the counter is
    // left at -2. After the reset below, the counter is -1 again, so the next context also gets
    // -2.
    int id = temporaryIdCounter.fetch_sub(1) - 1;
    if (id < -32768) { // keep the 16-bit id negative
        temporaryIdCounter.store(-1);
        id = -2;
    }
    context->id = static_cast<int16_t>(id);
    return context;
}

// Only contexts with a negative id, which is how NewScoreContext numbers them, are deleted; null
// or a non-negative id returns at once. The current pointer is cleared first when it holds this
// context.
void FreeScoreContext(ScoreContext* context)
{
    if (!context || context->id >= 0)
        return;
    if (currentContext.load() == context)
        currentContext.store(nullptr);
    delete context;
}

ScoreContext* CurrentScoreContext()
{
    return currentContext.load();
}

void InvalidateExtents(ScoreContext* context)
{
    // Resets the context's cached extents to a default-constructed value; SetVoiceMask calls this
    // after every rebuild of the table.
    if (context)
        context->extents = Extents{};
}

// Returns 1 when the table already holds a build for the same mask, level and chord setting, 0
// after rebuilding, and -1 when allocation fails. Each part that passes the mask walks its element
// runs, using up one measure per element, and adds items for elements, their notes or their
// ancestors, plus lyric syllables. Chord symbols are added at the end when they are asked for with
// an all-parts mask.
int BuildEventTable(bool chordItems, int level, EventTable& table, int64_t voiceMask, ScoreModel& model)
{
    if (table.voiceMask == voiceMask && table.level == level && table.chordItems == chordItems &&
        !table.lists.empty())
        return 1;
    try {
        const MeasureTable& measures = model.measureTable;
        const int measureCount = MeasureCount(model);
        // Gives one list per measure plus one spare. Every list is cleared, and the spare at index
        // measureCount is never filled because the walk stops at j >= measureCount.
        table.lists.assign(static_cast<size_t>(measureCount) + 1, {});
        table.voiceMask = voiceMask;
        table.level = level;
        table.chordItems = chordItems;
        // A negative mask leaves the lists empty but recorded, so an identical call later returns
        // 1 without rebuilding.
        if (voiceMask < 0)
            return 0;
        // Mask 0 selects every part and drops left-out measures. A non-zero mask selects only its
        // parts and keeps left-out items, with their flag set.
        const uint32_t mask = static_cast<uint32_t>(voiceMask);
        // A measure's duration is the next measure's start minus its own; the last measure gets 0.
        const auto duration = [&](int j) -> uint32_t {
            if (j + 1 >= measureCount)
                return 0;
            return MeasureStart(model, 0, j + 1) - MeasureStart(model, 0, j);
        };

        for (size_t part = 0; part < model.parts.size(); ++part) {
            // Parts whose MaskBit is 0 are skipped, as are parts outside a non-zero mask.
            const uint32_t bit = MaskBit(static_cast<int>(part));
            if (bit == 0 || (mask != 0 && !(mask & bit)))
                continue;
            // j is the measure the next element lands in. It restarts at 0 for each part, and a
            // run with an explicit index moves it there, clamped to measureCount.
            int j = 0;
            // lastAncestor and lastMerged track the ancestor item being built when a coarser level
            // is asked for, so consecutive elements under one ancestor produce one item.
            const void* lastAncestor = nullptr;
            EventItem* lastMerged = nullptr;
            int lastMergedMeasure = 0;
            for (const ElementRun& run : model.parts[part].runs) {
                if (run.measureIndexGiven)
                    j = run.measureIndex > static_cast<uint32_t>(measureCount) ? measureCount
                                                                               : static_cast<int>(run.measureIndex);
                for (uint32_t e = run.firstElement; e < uint32_t{run.firstElement} + run.elementCount; ++e) {
                    // Measures whose flags lack this part's bit hold no element of it and are
                    // passed over.
                    while (j < measureCount && !(measures.measures[static_cast<size_t>(j)].flags & bit))
                        ++j;
                    // Out of measures: the rest of this run is dropped, though a later run with an
                    // explicit index can continue.
                    if (j >= measureCount)
                        break;
                    const MeasureRecord& measure = measures.measures[static_cast<size_t>(j)];
                    const bool leftOut = (measure.leftOutMask & bit) != 0;
                    const void* node = LayoutNode(model, run.level, e);
                    // A missing node, or a left-out measure under mask 0, still uses up the
                    // measure but adds no item.
                    if (!node || (mask == 0 && leftOut)) {
                        ++j;
                        continue;
                    }
                    std::vector<EventItem>& list = table.lists[static_cast<size_t>(j)];
                    const uint32_t d = duration(j);
                    ElementRecord* element = ElementOfNode(node, run.level);
                    // Written only when it changes: another thread may be reading the layout.
                    if (element && run.level == kLevelElement && element->chordNumber != measure.chordNumber)
                        element->chordNumber = measure.chordNumber;

                    // When the asked-for level is coarser than the run's, items are made for the
                    // ancestor instead. When the ancestor changes, the previous merged item is
                    // stretched up to this measure's start. For example, an ancestor first met in
                    // measure 2 and replaced in measure 5 ends with duration MeasureStart(5) -
                    // MeasureStart(2).
                    if (level < run.level) {
                        const void* ancestor = AncestorAt(node, run.level, level);
                        // Same ancestor as the last element: no new item. The chord number above
                        // is still written, but the lyric step below is skipped.
                        if (ancestor && ancestor == lastAncestor) {
                            ++j;
                            continue;
                        }
                        if (lastMerged && ancestor)
                            lastMerged->duration = MeasureStart(model, 0, j) - MeasureStart(model, 0, lastMergedMeasure);
                        lastAncestor = ancestor;
                        if (ancestor) {
                            EventItem item;
                            item.node = ancestor;
                            item.level = static_cast<uint8_t>(level);
                            // The rectangle is read through the node pointer, so this relies on
                            // every layout record starting with its Rect16; the element branch
                            // below does the same.
                            item.rect = *static_cast<const Rect16*>(ancestor);
                            item.duration = d;
                            item.leftOut = leftOut;
                            // A missing page gives -1, which is clamped to 0 so it fits the
                            // unsigned field.
                            item.pageIndex = static_cast<uint16_t>(std::max(0, PositionPage(PositionOf(ancestor, level))));
                            list.push_back(item);
                            lastMerged = &list.back();
                            lastMergedMeasure = j;
                        }
                    } else if (level == kLevelNote && run.level == kLevelElement && element->noteCount > 0 && !leftOut) {
                        const uint16_t page = static_cast<uint16_t>(std::max(0, PositionPage(PositionOf(element, kLevelElement))));
                        for (int n = 0; n < element->noteCount; ++n) {
                            const NoteRecord& note = element->notes[n];
                            EventItem item;
                            item.node = &note;
                            item.level = kLevelNote;
                            item.rect = note.rect;
                            item.pageIndex = page;
                            uint32_t noteDuration = d;
                            // A negative note value index is clamped to 0. An index past the
                            // table, or a zero measure length, keeps the whole measure duration.
                            const size_t value = static_cast<size_t>(std::max<int16_t>(0, note.noteValueIndex));
                            if (measure.length != 0 && value < model.noteValues.size())
                                noteDuration = static_cast<uint32_t>(uint64_t{d} * model.noteValues[value].duration /
                                                                     measure.length);
                            // The 64-bit product avoids overflow, and the result is never below 8.
                            item.duration = std::max<uint32_t>(noteDuration, 8);
                            list.push_back(item);
                        }
                        // Only an item just pushed by the ancestor branch may be stretched later;
                        // any other push clears the pointer.
                        lastMerged = nullptr;
                    } else {
                        EventItem item;
                        item.node = node;
                        item.level = run.level;
                        item.rect = *static_cast<const Rect16*>(node);
                        item.duration = d;
                        item.leftOut = leftOut;
                        item.pageIndex = static_cast<uint16_t>(std::max(0, PositionPage(PositionOf(node, run.level))));
                        list.push_back(item);
                        lastMerged = nullptr;
                    }

                    // The lyric syllable the element carries in this measure's verse.
                    if (run.level == kLevelElement && element->lyricBoxes && measure.verse != 0 && element->parent &&
                        element->parent->verseCount >= measure.verse) {
                        // Verse numbers are 1-based, so verse 2 reads lyricBoxes[1], and the
                        // parent must have at least that many verses. The item has no node, so
                        // ScanPart skips it.
                        EventItem lyric;
                        lyric.level = kLevelSymbol;
                        lyric.rect = element->lyricBoxes[measure.verse - 1].rect;
                        // The page is taken from whatever item this list holds last.
                        lyric.pageIndex = list.empty() ? 0 : list.back().pageIndex;
                        // ticks sums measure lengths from this measure until one that stops this
                        // part's lyrics or starts its next syllable (both lyric masks set). With
                        // lengths of 4 and a stop in measure j+3, ticks is 12 and duration is
                        // MeasureStart(j+3) - MeasureStart(j). With no stop, duration ends at the
                        // last measure's start.
                        uint64_t ticks = measure.length;
                        int k = j + 1;
                        for (; k < measureCount; ++k) {
                            const MeasureRecord& next = measures.measures[static_cast<size_t>(k)];
                            if ((next.lyricStopMask & bit) || ((next.lyricMaskA & bit) && (next.lyricMaskB & bit)))
                                break;
                            ticks += next.length;
                        }
                        const int endIndex = k < measureCount ? k : measureCount - 1;
                        lyric.ticks = static_cast<uint32_t>(std::min<uint64_t>(ticks, UINT32_MAX));
                        lyric.duration = MeasureStart(model, 0, endIndex) - MeasureStart(model, 0, j);
                        list.push_back(lyric);
                        lastMerged = nullptr;
                    }
                    // Every element that reached a measure moves j one measure on.
                    ++j;
                }
            }
        }

        // Chord symbols are added only for an all-parts build that asked for them: one per measure
        // with a positive chord number, a non-empty list and a chord box in range.
        if (chordItems && voiceMask == 0) {
            for (int j = 0; j < measureCount; ++j) {
                const MeasureRecord& measure = measures.measures[static_cast<size_t>(j)];
                std::vector<EventItem>& list = table.lists[static_cast<size_t>(j)];
                if (measure.chordNumber <= 0 || list.empty() || measure.chordBox >= model.chordBoxes.size())
                    continue;
                const ChordBox& box = model.chordBoxes[measure.chordBox];
                EventItem item;
                item.level = kLevelSymbol;
                item.rect = box.rect;
                item.pageIndex = box.pageIndex;
                const uint32_t start = MeasureStart(model, 0, j);
                const uint32_t next = MeasureStart(model, 0, j + 1);
                const size_t point = measure.firstIntermediatePoint;
                // Intermediate point indices are 1-based. With a point, the symbol lasts until the
                // point's time, and its ticks scale by that share of the measure. For example,
                // start 1000, next start 1960, point 1480 and length 4 give duration 480 and ticks
                // 2. A zero-length measure span keeps the full length.
                if (point != 0 && point <= measures.intermediatePoints.size()) {
                    const uint32_t time = measures.intermediatePoints[point - 1].time;
                    item.duration = time > start ? time - start : 0;
                    item.ticks = next != start ? static_cast<uint32_t>(uint64_t{item.duration} * measure.length /
                                                                       (next - start))
                                               : measure.length;
                } else {
                    // Without a point, the symbol runs on through following measures while they
                    // have no intermediate point and a negative chord number, adding their
                    // lengths. It ends at the start of the measure that stops it, or at endTime.
                    uint64_t ticks = measure.length;
                    int k = j + 1;
                    for (; k < measureCount; ++k) {
                        const MeasureRecord& following = measures.measures[static_cast<size_t>(k)];
                        if (following.firstIntermediatePoint != 0 || following.chordNumber >= 0)
                            break;
                        ticks += following.length;
                    }
                    const uint32_t end = k < measureCount ? MeasureStart(model, 0, k) : measures.endTime;
                    item.ticks = static_cast<uint32_t>(std::min<uint64_t>(ticks, UINT32_MAX));
                    item.duration = end > start ? end - start : 0;
                }
                list.push_back(item);
            }
        }
    } catch (const std::bad_alloc&) {
        // Allocation failure anywhere in the build reports -1; SetVoiceMask then treats the table
        // as not rebuilt, and OpenContext returns null.
        return -1;
    }
    return 0;
}

namespace {

// A span of one part in measure indices, with the nodes and levels whose positions mark its first
// and last item.
struct PartRange {
    int startMeasure = 0;
    int endMeasure = 0;
    const void* startNode = nullptr;
    int startLevel = 0;
    const void* endNode = nullptr;
    int endLevel = 0;
};

// ScanPart's result: the ranges found in order, whether the last one is still being extended, and
// whether any range has been closed.
struct PartScan {
    std::vector<PartRange> ranges;
    bool open = false;
    bool ended = false;
};

// One part's ranges for an opening of `kind`.
PartScan ScanPart(const EventTable& table, int kind, const Rect16& rect, int pageIndex, const Rect16& startElement,
                  const Rect16& endElement, int startPage, int endPage, bool* partial)
{
    // Walks the table's lists in measure order, skipping symbols, left-out items and items without
    // a node; area scans see only items on pageIndex. The kind decides which items are selected:
    // the first selected item opens a range, later ones extend it, and an unselected item closes
    // it. After a close, only the first range's start node, seen again, opens another range.
    PartScan scan;
    // firstRangeMeasure is where a first-group scan opened its range. endElementMeasure is a
    // measure where the end element was seen unselected; a later item in that measure closes a
    // named-end range.
    int firstRangeMeasure = -1;
    int endElementMeasure = -1;
    // When start equals end, a hit range is one element, and the scan returns at its first match.
    const bool singleElement = startElement == endElement;
    const auto close = [&scan] {
        scan.open = false;
        scan.ended = true;
    };
    for (size_t m = 0; m < table.lists.size(); ++m) {
        const int measure = static_cast<int>(m);
        for (const EventItem& item : table.lists[m]) {
            if (item.level == kLevelSymbol || item.leftOut || !item.node)
                continue;
            if (kind == kContextArea && item.pageIndex != pageIndex)
                continue;
            // Pages repeat their layout: an element is named by its page too.
            const bool isStart = KeyRect(item) == startElement && (startPage < 0 || item.pageIndex == startPage);
            const bool isEnd = KeyRect(item) == endElement && (endPage < 0 || item.pageIndex == endPage);
            bool selected = false;
            switch (kind) {
            case kContextArea: {
                const ElementRecord* element = item.Element();
                // An area selects items whose key rectangle, or whose element's first note, lies
                // wholly inside rect.
                selected = Inside(KeyRect(item), rect) ||
                           (element && element->noteCount > 0 && Inside(element->notes[0].rect, rect));
                break;
            }
            case kContextWholeScore: selected = true; break;
            case kContextSectionSecondGroup:
            // These kinds select from the start element until the range closes.
            case kContextHitRange: selected = isStart || scan.open; break;
            // The first group also takes every item in the measure its range opened in.
            case kContextSectionFirstGroup: selected = isStart || measure == firstRangeMeasure || scan.open; break;
            default: break;
            }
            // Kinds with a named end close their range at the end element.
            const bool namedEnd = kind == kContextSectionSecondGroup || kind == kContextSectionFirstGroup ||
                                  kind == kContextHitRange;
            if (!selected) {
                if (scan.open)
                    close();
                if (namedEnd && isEnd)
                    endElementMeasure = measure;
                continue;
            }
            // partial is set when the area does not cover the full inner height of a selected
            // item's system; OpenContext then refuses to merge several parts.
            if (kind == kContextArea && partial) {
                const ScorePosition position = PositionOf(item.node, item.level);
                if (position.system &&
                    !(rect.top <= position.system->inner.top && rect.bottom >= position.system->inner.bottom))
                    *partial = true;
            }
            PartRange fresh{measure, measure, item.node, item.level, item.node, item.level};
            if (scan.ranges.empty()) {
                scan.ranges.push_back(fresh);
                scan.open = true;
                if (kind == kContextSectionFirstGroup)
                    firstRangeMeasure = measure;
                if (kind == kContextHitRange && singleElement) {
                    close();
                    return scan;
                }
            } else if (scan.open) {
                PartRange& range = scan.ranges.back();
                // For the whole score and the first group, meeting the open range's start node
                // again begins a new range; OpenContext later gives the first range the last one's
                // end.
                if ((kind == kContextWholeScore || kind == kContextSectionFirstGroup) &&
                    item.node == range.startNode) {
                    scan.ranges.push_back(fresh); // a repeat
                } else {
                    range.endMeasure = measure;
                    range.endNode = item.node;
                    range.endLevel = item.level;
                }
            } else if (item.node == scan.ranges.front().startNode) {
                scan.ranges.push_back(fresh);
                scan.open = true;
            } else {
                continue;
            }
            // Named-end kinds close on the end element, or on any item of the measure where the
            // end element was seen unselected.
            if (namedEnd && scan.open && (isEnd || measure == endElementMeasure))
                close();
        }
    }
    return scan;
}

} // namespace

namespace {
void ChoosePartSource(ScoreContext* context);
}

ScoreContext* OpenContext(int kind, const Rect16& rect, int pageIndex, ScoreModel* model, int* matchedVoices,
                          const Rect16& startElement, const Rect16& endElement, const std::string& name)
{
    // Page numbers of -1 let the start and end elements match on any page.
    return OpenContext(kind, rect, pageIndex, model, matchedVoices, startElement, endElement, name, -1, -1);
}

ScoreContext* OpenContext(int kind, const Rect16& rect, int pageIndex, ScoreModel* model, int* matchedVoices,
                          const Rect16& startElement, const Rect16& endElement, const std::string& name,
                          int startPage, int endPage)
{
    // matchedVoices reports how many parts matched, even when the call returns null.
    if (matchedVoices)
        *matchedVoices = 0;
    if (!model)
        return nullptr;
    struct Match {
        int part;
        PartRange range;
    };
    std::vector<Match> matches;
    bool partial = false;
    // Two passes happen only for a first-group opening. Pass 0 accepts a part only when its range
    // was closed; pass 1 runs only if pass 0 matched nothing, and it also accepts ranges left
    // open.
    for (int pass = 0; pass < 2 && matches.empty(); ++pass) {
        const bool acceptOpen = pass == 1;
        if (pass == 1 && kind != kContextSectionFirstGroup)
            break;
        for (size_t part = 0; part < model->parts.size(); ++part) {
            const uint32_t bit = MaskBit(static_cast<int>(part));
            // From the first part whose MaskBit is 0, no further parts are scanned.
            if (bit == 0)
                break;
            // A scratch table per call: the page worker may read the model's own table.
            EventTable scratch;
            // Each part is scanned at element level with only its own bit and no chord items. An
            // allocation failure fails the whole open.
            if (BuildEventTable(false, kLevelElement, scratch, bit, *model) < 0)
                return nullptr;
            PartScan scan =
                ScanPart(scratch, kind, rect, pageIndex, startElement, endElement, startPage, endPage, &partial);
            if (scan.ranges.empty())
                continue;
            if (kind == kContextSectionFirstGroup && !acceptOpen && !scan.ended)
                continue;
            if (kind == kContextWholeScore || kind == kContextSectionFirstGroup) {
                // Walks backward, copying each range's end from the one after it, so the front
                // range ends where the last one ends: ranges 0-3, 4-7 and 8-9 leave the front one
                // as 0-9. With one range, the loop runs zero times.
                for (size_t r = scan.ranges.size() - 1; r-- > 0;) {
                    scan.ranges[r].endMeasure = scan.ranges[r + 1].endMeasure;
                    scan.ranges[r].endNode = scan.ranges[r + 1].endNode;
                    scan.ranges[r].endLevel = scan.ranges[r + 1].endLevel;
                }
            }
            // Only each part's first range is kept.
            matches.push_back({static_cast<int>(part), scan.ranges.front()});
        }
    }
    if (matchedVoices)
        *matchedVoices = static_cast<int>(matches.size());
    if (matches.empty())
        return nullptr;

    PartRange range;
    int64_t mask = 0;
    // One matching part opens a context on that part alone. Several parts are merged only for the
    // whole score, the first group, or an area that covered whole systems: earliest start, latest
    // end, and mask 0 for all parts. Any other kind matched in several parts gives null.
    if (matches.size() == 1) {
        range = matches.front().range;
        mask = MaskBit(matches.front().part);
    } else if (kind == kContextWholeScore || kind == kContextSectionFirstGroup || (kind == kContextArea && !partial)) {
        range = matches.front().range;
        for (const Match& match : matches) {
            if (match.range.startMeasure < range.startMeasure) {
                range.startMeasure = match.range.startMeasure;
                range.startNode = match.range.startNode;
                range.startLevel = match.range.startLevel;
            }
            if (match.range.endMeasure > range.endMeasure) {
                range.endMeasure = match.range.endMeasure;
                range.endNode = match.range.endNode;
                range.endLevel = match.range.endLevel;
            }
        }
        mask = 0;
    } else {
        return nullptr;
    }

    // savedStart and savedEnd keep the matched span; FitRange later works from them when the mask
    // changes.
    ScoreContext* context = NewScoreContext(model);
    if (!context)
        return nullptr;
    context->startMeasure = range.startMeasure;
    context->endMeasure = range.endMeasure;
    context->savedStart = range.startMeasure;
    context->savedEnd = range.endMeasure;
    context->start = PositionOf(range.startNode, range.startLevel);
    context->end = PositionOf(range.endNode, range.endLevel);
    context->voiceMask = mask;
    // A position without a measure gives -1 here.
    context->startMeasureNumber = static_cast<int16_t>(PositionMeasureNumber(context->start));
    context->endMeasureNumber = static_cast<int16_t>(PositionMeasureNumber(context->end));
    // The whole-score label is the shared resource text; otherwise a given name wins over the
    // default measure label.
    if (kind == kContextWholeScore) {
        context->label = FullScoreLabel();
        context->sharedLabel = true;
    } else if (!name.empty()) {
        context->label = name;
    } else {
        context->label = MeasureLabel(context->startMeasureNumber, context->endMeasureNumber);
    }
    // Runs last because it reads the voice mask just set.
    ChoosePartSource(context);
    return context;
}

// Swaps in the new current context and returns the one it replaced; the new one's mask, the
// model's event table and its lyric text are then rebuilt. A null context, or one without a model,
// only swaps the pointer.
ScoreContext* SetCurrentContext(ScoreContext* context, int kind)
{
    ScoreContext* previous = currentContext.exchange(context);
    ResetLastHitAction();
    if (!context || !context->model)
        return previous;
    ScoreModelState& state = ModelState(*context->model);
    int64_t mask = 0;
    // Whole-score kinds keep the mask the model's event table already has, and other kinds use the
    // context's own. A negative mask becomes 0, which selects all parts.
    switch (kind) {
    case kContextWholeScore:
    case kContextSectionFirstGroup:
    case kContextWholeScoreAlias:
        mask = state.eventTable.voiceMask < 0 ? 0 : state.eventTable.voiceMask;
        break;
    case kContextArea:
    case kContextSectionSecondGroup:
    case kContextUserRegion:
    case kContextHitRange:
        mask = context->voiceMask < 0 ? 0 : context->voiceMask;
        break;
    default:
        break;
    }
    SetVoiceMask(context, mask);
    // Mode 1 appends a hyphen to each syllable followed by code 1, and the line mask passed is 1.
    BuildLyricText(1, 1, *context->model);
    return previous;
}

namespace {

// Fits the context's range to the measures that hold items for its mask.
void FitRange(ScoreContext* context, const EventTable& table)
{
    // The model's table has a spare last list, which the search includes even though it never
    // holds items.
    const int last = static_cast<int>(table.lists.size()) - 1;
    if (last < 0)
        return;
    const auto nonEmpty = [&table](int m) { return m >= 0 && m <= static_cast<int>(table.lists.size()) - 1 &&
                                                   !table.lists[static_cast<size_t>(m)].empty(); };
    // Start searches forward from savedStart for a measure with items; if none is found, it
    // searches backward, stopping at 0. End starts at savedEnd, or at start if that is later, and
    // moves back to a measure with items, but not below start. With lists empty, filled, empty and
    // a saved range of 0-2, both become 1.
    int start = std::clamp(context->savedStart, 0, last);
    while (start <= last && !nonEmpty(start))
        ++start;
    if (start > last) {
        start = std::clamp(context->savedStart, 0, last);
        while (start > 0 && !nonEmpty(start))
            --start;
    }
    int end = std::clamp(std::max(context->savedEnd, start), 0, last);
    while (end > start && !nonEmpty(end))
        --end;
    context->startMeasure = start;
    context->endMeasure = end;
    // The positions come from the first item in each boundary measure; when that measure is empty,
    // the old positions stay.
    if (nonEmpty(start)) {
        const EventItem& item = table.lists[static_cast<size_t>(start)].front();
        context->start = PositionOf(item.node, item.level);
    }
    if (nonEmpty(end)) {
        const EventItem& item = table.lists[static_cast<size_t>(end)].front();
        context->end = PositionOf(item.node, item.level);
    }
}

int SingleVoice(int64_t mask)
{
    // Returns the voice of a mask with exactly one bit set, and -1 for zero, a negative mask or
    // several bits. bits & (bits - 1) clears the lowest set bit, so it is non-zero only when more
    // than one bit is set. Only the low 32 bits are looked at, and the loop finds the voice whose
    // MaskBit has that bit.
    if (mask <= 0)
        return -1;
    const uint32_t bits = static_cast<uint32_t>(mask);
    if (bits & (bits - 1))
        return -1;
    int voice = 0;
    while (!(bits & MaskBit(voice)))
        ++voice;
    return voice;
}

// A single voice whose part names a timing source follows it.
void ChoosePartSource(ScoreContext* context)
{
    // The context keeps its timing source unless the mask names one part whose firstTimingSource
    // is non-zero and within range.
    const ScoreModel& model = *context->model;
    const int voice = SingleVoice(context->voiceMask);
    if (voice >= 0 && static_cast<size_t>(voice) < model.parts.size()) {
        const int source = model.parts[static_cast<size_t>(voice)].firstTimingSource;
        if (source != 0 && static_cast<size_t>(source) < model.timingSources.size())
            context->timingSource = source;
    }
}

} // namespace

Extents* SetVoiceMask(ScoreContext* context, int64_t voiceMask)
{
    if (!context || !context->model)
        return nullptr;
    ScoreModel& model = *context->model;
    ScoreModelState& state = ModelState(model);
    // The model's shared table is rebuilt at note level with chord items. A result of 1 (already
    // built) or -1 (allocation failure) counts as not rebuilt.
    const bool rebuilt = BuildEventTable(true, kLevelNote, state.eventTable, voiceMask, model) == 0;
    if (rebuilt)
        InvalidateExtents(context);
    // A rebuilt table also refits: the context may have been opened for another table.
    if (rebuilt || context->voiceMask != voiceMask) {
        // The context takes the table's mask. Its range is then refitted from savedStart and
        // savedEnd, its timing source is chosen again and tempo marks are applied.
        context->voiceMask = state.eventTable.voiceMask;
        FitRange(context, state.eventTable);
        ChoosePartSource(context);
        ApplyTempoMarksFor(context);
    }
    // Returns the context's extents, which are cleared if the table was rebuilt.
    return &context->extents;
}

// Copies source over target while keeping target's id, so FreeScoreContext treats target as
// before, and widens the saved span to cover both: 2-5 and 4-9 give 2-9. voiceMask -1 makes the
// next SetVoiceMask refit, and FitRange runs now against the source model's table.
void MergeContext(const ScoreContext* source, ScoreContext* target)
{
    if (!source || !target || source == target)
        return;
    const int savedStart = std::min(source->savedStart, target->savedStart);
    const int savedEnd = std::max(source->savedEnd, target->savedEnd);
    const int16_t id = target->id;
    *target = *source;
    target->id = id;
    target->savedStart = savedStart;
    target->savedEnd = savedEnd;
    target->voiceMask = -1;
    if (source->model)
        FitRange(target, ModelState(*source->model).eventTable);
}

ScoreContext* OpenWholeScore(ScoreModel* model)
{
    // Returns the previously current context, not the new one, since it passes on what
    // SetCurrentContext returns; it returns null when the open fails.
    ScoreContext* context = OpenContext(kContextWholeScore, Rect16{}, 0, model, nullptr, Rect16{}, Rect16{}, {});
    if (!context)
        return nullptr;
    return SetCurrentContext(context, kContextWholeScore);
}

ScoreContext* OpenScoreContextAt(bool returnNew, int pageIndex, int left, int bottom, int right, int top,
                                 ScoreModel* model)
{
    // Each coordinate is clamped to 0..65535, and the corners may come in either order. The
    // smaller x and y go first and the larger second, so left 500 and right -20 become 0 and 500.
    const auto fit = [](int value) { return static_cast<uint16_t>(std::clamp(value, 0, 65535)); };
    Rect16 rect{fit(std::min(left, right)), fit(std::min(top, bottom)), fit(std::max(left, right)),
                fit(std::max(top, bottom))};
    ScoreContext* context = OpenContext(kContextArea, rect, pageIndex, model, nullptr, Rect16{}, Rect16{}, {});
    // With returnNew, the new context is handed back without becoming current. Otherwise it
    // becomes current, and the replaced context is returned.
    if (!context || returnNew)
        return context;
    return SetCurrentContext(context, kContextArea);
}

ScoreModel* GetCurrentSource(int* sourceIndex)
{
    // Without a current context, the index is 0 and the model null.
    ScoreContext* context = currentContext.load();
    if (sourceIndex)
        *sourceIndex = context ? context->timingSource : 0;
    return context ? context->model : nullptr;
}

// Splits each selected lyric line's byte stream into text lines of at most 200 characters, and
// records per measure references to the syllables placed there. Nothing is done when the mode and
// line mask match the last build; mask 0 selects every line.
void BuildLyricText(int mode, int64_t lineMask, ScoreModel& model)
{
    LyricText& lyric = ModelState(model).lyricText;
    if (lyric.lineMask == lineMask && lyric.mode == mode)
        return;
    lyric.lineMask = lineMask;
    lyric.mode = mode;
    const int measureCount = MeasureCount(model);
    lyric.measures.assign(static_cast<size_t>(measureCount), {});
    lyric.lines.assign(model.lyricLines.size(), {});
    // A syllable followed by code 2 or 4 may fill a line up to 200 characters; others flush at
    // 185. With 180 characters held, an 8-byte syllable followed by code 3 starts a new line, but
    // followed by code 2 it fits.
    constexpr size_t kLineLimit = 200;
    constexpr size_t kSoftLimit = 185;

    for (size_t line = 0; line < model.lyricLines.size(); ++line) {
        const uint32_t bit = MaskBit(static_cast<int>(line));
        if (bit == 0 || (lineMask != 0 && !(static_cast<uint32_t>(lineMask) & bit)))
            continue;
        const std::string& stream = model.lyricLines[line].text;
        std::vector<LyricTextLine>& lines = lyric.lines[line];
        LyricTextLine current;
        bool verseStart = false;
        int measure = -1;
        // Empty text is never pushed. The kind is the reason, plus 1 if a verse started before
        // this line.
        const auto flush = [&](int reason) {
            if (current.text.empty())
                return;
            current.kind = static_cast<uint8_t>(reason + (verseStart ? 1 : 0));
            lines.push_back(std::move(current));
            current = {};
            verseStart = false;
        };
        size_t i = 0;
        bool ended = false;
        while (i < stream.size() && !ended) {
            const uint8_t code = static_cast<uint8_t>(stream[i]);
            // Bytes below 6 are codes: 5 ends the stream, 0 closes the line and marks a verse
            // start, 2 closes it, 4 closes it with reason 2, and 3 adds a space. Code 1 is only
            // looked at after a syllable.
            if (code < 6) {
                ++i;
                switch (code) {
                case 5: ended = true; break;
                case 0: flush(0); verseStart = true; break;
                case 2: flush(0); break;
                case 3: current.text += ' '; break;
                case 4: flush(2); break;
                default: break;
                }
                continue;
            }
            // A syllable: text bytes up to the next code.
            size_t end = i;
            while (end < stream.size() && static_cast<uint8_t>(stream[end]) >= 6)
                ++end;
            std::string syllable = stream.substr(i, end - i);
            // At the end of the stream, the following code counts as 5.
            const uint8_t following = end < stream.size() ? static_cast<uint8_t>(stream[end]) : 5;
            if (following == 1 && mode == 1)
                syllable += '-';
            // The measure that takes the syllable; continuation references on the way.
            int next = measure + 1;
            int found = -1;
            for (; next < measureCount; ++next) {
                const MeasureRecord& record = model.measureTable.measures[static_cast<size_t>(next)];
                if ((record.lyricMaskA & bit) && (record.lyricMaskB & bit)) {
                    found = next;
                    break;
                }
            }
            if (found < 0) {
                ended = true;
                break;
            }
            const size_t limit = (following == 2 || following == 4) ? kLineLimit : kSoftLimit;
            if (current.text.size() + syllable.size() > limit)
                flush(4);
            // streamStart is the stream offset of the text line's first syllable.
            if (current.text.empty())
                current.streamStart = static_cast<uint32_t>(i);
            const uint16_t startOffset = static_cast<uint16_t>(current.text.size());
            // The append is cut so the line never passes 200 characters.
            current.text += syllable.substr(0, kLineLimit - std::min(kLineLimit, current.text.size()));
            LyricReference reference;
            // textLine is the index this text line will get when flushed; start and end are the
            // syllable's offsets within it.
            reference.textLine = static_cast<uint16_t>(lines.size());
            reference.start = startOffset;
            reference.end = static_cast<uint16_t>(current.text.size());
            reference.lyricLine = static_cast<uint8_t>(line);
            lyric.measures[static_cast<size_t>(found)].push_back(reference);
            measure = found;
            // Measures that only continue this syllable.
            for (int k = found + 1; k < measureCount; ++k) {
                const MeasureRecord& record = model.measureTable.measures[static_cast<size_t>(k)];
                if ((record.lyricMaskA & bit) && (record.lyricMaskB & bit))
                    break;
                // Following measures with only the second mask bit get a copy marked as a
                // continuation, up to the next measure that takes a syllable.
                if (record.lyricMaskB & bit) {
                    LyricReference continuation = reference;
                    continuation.continuation = 1;
                    lyric.measures[static_cast<size_t>(k)].push_back(continuation);
                }
            }
            i = end;
        }
        // Whatever text remains is pushed with reason 2.
        flush(2);
    }
}

} // namespace score
