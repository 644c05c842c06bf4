// The two timeline builders of a performance: pages and scrolling, then notes.
#include "playback/performance_timeline.h"

#include "playback/performers.h"
#include "score/model/scorecontext.h"
#include "score/model/scorecursor.h"
#include "score/model/scorelayout.h"

#include <algorithm>
#include <climits>
#include <memory>

using score::PageRect;

namespace playback {

using score::AdvanceCursor;
using score::ChordNotes;
using score::ElementRecord;
using score::EventItem;
using score::Extents;
using score::FreeScoreCursor;
using score::NewScoreCursor;
using score::NoteRecord;
using score::NoteValue;
using score::PageRecord;
using score::PositionMeasureNumber;
using score::PositionPage;
using score::PositionSystemIndex;
using score::ScoreContext;
using score::ScoreCursor;
using score::ScoreModel;
using score::ScorePosition;
using score::StaffRecord;
using score::SystemRecord;
using score::kLevelElement;
using score::kLevelMeasure;
using score::kLevelPage;
using score::kLevelSymbol;

namespace {

// Frees the cursor when a CursorPtr leaves scope, early returns included.
struct CursorFree {
    void operator()(ScoreCursor* cursor) const { FreeScoreCursor(cursor); }
};
using CursorPtr = std::unique_ptr<ScoreCursor, CursorFree>;

// Below a page's last system the view shows this much paper.
constexpr int32_t kPageBottomPaper = 360;
// Prefetch offset into the page before, and the shortest page that gets it.
constexpr uint64_t kPrefetchDelay = 25;
constexpr uint64_t kPrefetchMinimumPage = 50;
// A turn or a jump comes at most this early.
constexpr uint64_t kMostEarly = 12;
// An unlight due less than this before a new step joins that step.
constexpr int64_t kUnlightJoin = 3;
// Marks "no previous system yet" in previousTopLeft_, and as the final b it keeps the closing call
// from adding a jump.
constexpr int32_t kNoCorner = INT32_MAX;

int64_t StepTime(const ScoreCursor& cursor, bool midiTiming)
{
    return midiTiming ? cursor.tick : cursor.sourceTime;
}

int32_t AsTime(uint64_t time)
{
    return static_cast<int32_t>(std::min<uint64_t>(time, kTimelineLastTime - 1));
}

// The page walk: one object per build, holding what the steps carry over.
class PageTimelineBuilder {
public:
    PageTimelineBuilder(const ScoreContext& context, const PageTimelineRequest& request, CScore& events,
                        CScore& pageStates)
        : context_(context), request_(request), events_(events), pageStates_(pageStates)
    {
    }

    int32_t Build(ScrollPoint* firstScroll, PageRect* firstPageRect);

private:
    void BeginPage(uint32_t t, const ScorePosition& position, int page, PageRect* firstPageRect);
    void BeginSystem(uint32_t t, const ScorePosition& position, int page, ScrollPoint* firstScroll);
    void FitTallSystem(const SystemRecord& system, ScrollPoint* topLeft, ScrollPoint* bottomRight) const;
    void AdvanceNextPage();
    void AddSystemJump(uint32_t a, uint64_t b, ScrollPoint topLeft, ScrollPoint bottomRight, int nextPage);

    const ScoreContext& context_;
    const PageTimelineRequest& request_;
    CScore& events_;
    CScore& pageStates_;
    CursorPtr pageCursor_; // runs ahead to find the page after the current one
    // lastPage_ stays -1 until the first page. nextPage_ is the page the current systems prefetch.
    // lastSystem_ is reset at each page. pageStart_ is the time of the current page's first step.
    int lastPage_ = -1;
    int nextPage_ = -1;
    int lastSystem_ = -1;
    uint32_t pageStart_ = 0;
    uint32_t previousStep_ = 0;
    PageRect pageRect_;
    // The rectangle of the page the previous system stood on: its page state
    // keeps it even when written at the first step of the following page.
    PageRect lastPageRect_;
    ScrollPoint previousTopLeft_{kNoCorner, kNoCorner};
    ScrollPoint previousBottomRight_;
};

// Each element step is tested for a page change first and a system change second, so BeginSystem
// sees the new page's rectangle. previousStep_ is updated only after both, so the begin calls see
// the step before. Returns the time of the last step, or 0 when a cursor cannot be made.
int32_t PageTimelineBuilder::Build(ScrollPoint* firstScroll, PageRect* firstPageRect)
{
    CursorPtr cursor(NewScoreCursor(&context_));
    pageCursor_.reset(NewScoreCursor(&context_));
    if (!cursor || !pageCursor_)
        return 0;
    // The first system's "previous" bottom right is the visible size.
    previousBottomRight_ = {request_.visibleWidth, request_.visibleHeight};
    uint32_t t = 0;
    do {
        t = static_cast<uint32_t>(TimelineTime(StepTime(*cursor, request_.midiTiming)));
        const ScorePosition& position = cursor->position;
        const int page = PositionPage(position);
        if (page != lastPage_)
            BeginPage(t, position, page, firstPageRect);
        if (position.system && PositionSystemIndex(position) != lastSystem_)
            BeginSystem(t, position, page, firstScroll);
        previousStep_ = t;
    } while (AdvanceCursor(&context_, kLevelElement, cursor.get(), cursor.get(), 0) == 1);
    // The page state of the last system.
    AddSystemJump(t, kNoCorner, previousTopLeft_, previousTopLeft_, -1);
    return static_cast<int32_t>(t);
}

void PageTimelineBuilder::BeginPage(uint32_t t, const ScorePosition& position, int page, PageRect* firstPageRect)
{
    // The page spans from the view rectangle's top left to the page's right and bottom. The bottom
    // is cut to 360 below the last system, and a page with no record keeps right and bottom at 0.
    PageRect rect{request_.viewRect.left, request_.viewRect.top, 0, 0};
    if (const PageRecord* record = position.page) {
        rect.right = record->rect.right;
        rect.bottom = record->rect.bottom;
        if (record->systemCount > 0)
            rect.bottom = std::min<int32_t>(rect.bottom,
                                            record->systems[record->systemCount - 1].rect.bottom + kPageBottomPaper);
    }
    pageRect_ = rect;
    // BuildPageTimeline sets the bottom to 0, so only the first page is written here.
    if (firstPageRect && firstPageRect->bottom == 0)
        *firstPageRect = rect;
    // From the second page on, the prefetch goes on the event timeline relative to the previous
    // page's start, and the turn relative to the last step before this page. On the first page,
    // nextPage_ equals the page, so its first system moves the page cursor on to the page after
    // it.
    if (lastPage_ >= 0) {
        CPageDraw prefetch(page);
        events_.ScriptAt(AsTime(PrefetchTime(t, pageStart_))).Append(prefetch);
        CPageTurn turn(rect);
        events_.ScriptAt(AsTime(PageTurnTime(t, previousStep_))).Append(turn);
    } else {
        nextPage_ = page;
    }
    pageStart_ = t;
    lastSystem_ = -1;
}

void PageTimelineBuilder::FitTallSystem(const SystemRecord& system, ScrollPoint* topLeft,
                                        ScrollPoint* bottomRight) const
{
    const int32_t visibleHeight = request_.visibleHeight;
    // Works in stages, each only while the span is still taller than the view: the system's trims,
    // then the staves. With partKey 0 the span runs from the first staff's upper bound to the last
    // staff's lower bound.
    if (visibleHeight >= bottomRight->y - topLeft->y)
        return;
    topLeft->y += system.topTrim;
    bottomRight->y -= system.bottomTrim;
    if (visibleHeight >= bottomRight->y - topLeft->y || system.staffCount == 0 || !system.staves)
        return;
    if (request_.partKey == 0) {
        topLeft->y = system.staves[0].upperBound;
        bottomRight->y = system.staves[system.staffCount - 1].lowerBound;
        return;
    }
    // Only the staves of the followed part.
    bool found = false;
    // The followed part's staves are merged untrimmed and trimmed; the trimmed span is used only
    // when the untrimmed one is taller than the view. When no staff belongs to the part, the
    // trimmed system bounds stay.
    int32_t a = INT32_MAX, trimmedA = INT32_MAX, b = INT32_MIN, trimmedB = INT32_MIN;
    for (int i = 0; i < system.staffCount; ++i) {
        const StaffRecord& staff = system.staves[i];
        if (staff.partNumber != request_.partKey)
            continue;
        found = true;
        a = std::min<int32_t>(a, staff.rect.top);
        trimmedA = std::min<int32_t>(trimmedA, staff.rect.top + staff.topTrim);
        b = std::max<int32_t>(b, staff.rect.bottom);
        trimmedB = std::max<int32_t>(trimmedB, staff.rect.bottom - staff.bottomTrim);
    }
    if (!found)
        return;
    if (int64_t{b} - a > visibleHeight) {
        a = trimmedA;
        b = trimmedB;
    }
    topLeft->y = a;
    // The bottom is kept at least one below the top, so the span is never empty.
    bottomRight->y = a < b ? b : a + 1;
}

void PageTimelineBuilder::BeginSystem(uint32_t t, const ScorePosition& position, int page, ScrollPoint* firstScroll)
{
    const SystemRecord& system = *position.system;
    lastSystem_ = PositionSystemIndex(position);
    ScrollPoint topLeft{system.rect.left, system.rect.top};
    ScrollPoint bottomRight{system.rect.right, system.rect.bottom};
    FitTallSystem(system, &topLeft, &bottomRight);
    // A system wider than the view starts its scroll at the measure of its first step.
    if (request_.visibleWidth < bottomRight.x - topLeft.x && position.measure)
        topLeft.x = position.measure->rect.left;
    // BuildPageTimeline zeroes firstScroll, so the first system fills it.
    if (firstScroll && firstScroll->x == 0)
        *firstScroll = topLeft;
    // The jump and the previous system's state are written before lastPage_ and lastPageRect_ move
    // on, so that state still names the previous system's page.
    AddSystemJump(t, previousStep_, topLeft, bottomRight, nextPage_);
    lastPage_ = page;
    lastPageRect_ = pageRect_;
    // Once the page has begun, the page after it is what its systems
    // prefetch. Asked here, after the last system of the page before wrote
    // its state, a page with a single system does not leave it behind.
    if (nextPage_ == page)
        AdvanceNextPage();
}

void PageTimelineBuilder::AdvanceNextPage()
{
    // -1 when no page follows, and no further prefetch is written.
    if (AdvanceCursor(&context_, kLevelPage, pageCursor_.get(), pageCursor_.get(), 0) == 1)
        nextPage_ = PositionPage(pageCursor_->position);
    else
        nextPage_ = -1;
}

// a: the system's first step; b: the previous step (or the final marker).
void PageTimelineBuilder::AddSystemJump(uint32_t a, uint64_t b, ScrollPoint topLeft, ScrollPoint bottomRight,
                                        int nextPage)
{
    // A jump is written only when the system's first step is not earlier than the previous step;
    // the first system (both 0) jumps at time 0.
    if (a >= b) {
        CJumpToXY jump(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
        events_.ScriptAt(AsTime(SystemJumpTime(a, static_cast<uint32_t>(b)))).Append(jump);
    }
    // Just before this system begins: the state of the one before it, what
    // a start inside that system shows.
    if (lastPage_ >= 0 && a != 0 && previousTopLeft_.x != kNoCorner) {
        CScript& state = pageStates_.ScriptAt(AsTime(a - 1));
        state.Append(CPageDraw(lastPage_));
        state.Append(CPageTurn(lastPageRect_));
        state.Append(CJumpToXY(previousTopLeft_.x, previousTopLeft_.y, previousBottomRight_.x, previousBottomRight_.y));
        if (nextPage >= 0 && nextPage != lastPage_)
            state.Append(CPageDraw(nextPage));
    }
    previousTopLeft_ = topLeft;
    previousBottomRight_ = bottomRight;
}

// The note walk.
class NoteTimelineBuilder {
public:
    NoteTimelineBuilder(const ScoreContext& context, bool midiTiming, int32_t minimumHighlight, CScore& events,
                        std::vector<PageRect>& slots, int32_t endTime)
        : context_(context), midiTiming_(midiTiming), minimumHighlight_(minimumHighlight), events_(events),
          slots_(slots), endTime_(endTime < 0 ? kTimelineLastTime - 1 : endTime)
    {
    }

    int32_t Build();

private:
    void BeginPage(int page);
    // Moves the unlights due by `e` to the event timeline; with `atEnd`
    // every one still pending, the later ones at `e`.
    void UnlightDue(int64_t e, bool atEnd = false);
    void UnlightPending(CScript& script, int32_t at);
    int FindSlot(const PageRect& rect);
    void AddItem(const EventItem& item, int64_t e);
    int64_t ItemLength(const EventItem& item, int64_t e);

    const ScoreContext& context_;
    bool midiTiming_;
    int32_t minimumHighlight_;
    CScore& events_;
    std::vector<PageRect>& slots_;
    int32_t endTime_;
    CScore pending_; // unlights not yet due, by time
    // usedCount_ is one past the highest slot in use; every slot from it on is free. nextSearch_
    // is one past the last step time and is where pending unlights are searched from.
    int usedCount_ = 0;
    int lastPage_ = -1;
    int64_t nextSearch_ = 0;
};

int32_t NoteTimelineBuilder::Build()
{
    slots_.clear();
    CursorPtr cursor(NewScoreCursor(&context_));
    if (!cursor || !context_.model)
        return 0;
    const ScoreModel& model = *context_.model;
    // With a chord point the cursor starts at its measure's first intermediate time point (0 for a
    // measure outside the table). It follows time points only when no voice is masked.
    if (context_.chordPoint) {
        const size_t measure = static_cast<size_t>(std::max(0, cursor->measureIndex));
        cursor->nextTimePoint =
            measure < model.measureTable.measures.size() ? model.measureTable.measures[measure].firstIntermediatePoint : 0;
        cursor->timePointTickOffset = 0;
        if (context_.voiceMask == 0)
            cursor->followTimePoints = true;
    }
    int lastMeasure = PositionMeasureNumber(cursor->position);
    // The starting measure is shown at time 0.
    events_.ScriptAt(0).Append(CNewMeas(lastMeasure));
    do {
        const int page = PositionPage(cursor->position);
        if (page != lastPage_)
            BeginPage(page);
        int64_t e = StepTime(*cursor, midiTiming_);
        if (cursor->timePointTickOffset > 0) {
            // continue jumps to the AdvanceCursor condition, so a time point that is not followed
            // is skipped, not repeated.
            if (!cursor->followTimePoints)
                continue;
            // A recording's time of a time point already is its own.
            if (midiTiming_)
                e += cursor->timePointTickOffset;
        }
        e = TimelineTime(e);
        // Due unlights run before this step's notes, so the slots they free can be reused by those
        // notes.
        UnlightDue(e);
        nextSearch_ = e + 1;
        for (size_t i = 0; i < cursor->itemCount; ++i)
            AddItem(cursor->items[i], e);
        // One redraw follows all of a step's lights, unlights and tempo changes at that time.
        if (cursor->itemCount > 0)
            events_.ScriptAt(static_cast<int32_t>(e)).Append(CShowSlices());
        const int measure = PositionMeasureNumber(cursor->position);
        if (measure != lastMeasure) {
            events_.ScriptAt(static_cast<int32_t>(e)).Append(CNewMeas(measure));
            lastMeasure = measure;
        }
    } while (AdvanceCursor(&context_, kLevelElement, cursor.get(), cursor.get(), 0) == 1);
    // The last notes go dark at their own ends, at the latest when the
    // performance ends, rather than only when it stops.
    UnlightDue(endTime_, true);
    // Every slot starts free for playback; the returned count is the largest number of slots the
    // walk ever needed.
    for (PageRect& slot : slots_)
        slot.left = -1;
    return static_cast<int32_t>(slots_.size());
}

void NoteTimelineBuilder::BeginPage(int page)
{
    // The page turn frees every lit note: what was pending is dropped.
    lastPage_ = page;
    pending_.Clear();
    // The closing stop gives the emptied queue an end.
    pending_.ScriptAt(kTimelineLastTime).Append(CStop());
    for (int i = 0; i < usedCount_ && i < static_cast<int>(slots_.size()); ++i)
        slots_[static_cast<size_t>(i)].left = -1;
    usedCount_ = 0;
}

void NoteTimelineBuilder::UnlightDue(int64_t e, bool atEnd)
{
    // SeekTo's distance is added to the search start, giving the time of the first pending script
    // at or after it.
    int64_t p = pending_.SeekTo(static_cast<int32_t>(std::min<int64_t>(nextSearch_, kTimelineLastTime))) +
                std::min<int64_t>(nextSearch_, kTimelineLastTime);
    while ((p <= e || atEnd) && !pending_.AtEnd()) {
        CScript* script = pending_.NextScript();
        if (!script)
            break;
        // An unlight within three units of the step, or any later one at the end, is moved onto
        // the step and shares its redraw. Example: step 100 moves 98 to 100, while 96 keeps its
        // own time and gets its own redraw.
        if (p >= e - kUnlightJoin)
            p = e;
        UnlightPending(*script, static_cast<int32_t>(p));
        pending_.DropConsumed();
        if (p < e)
            events_.ScriptAt(static_cast<int32_t>(p)).Append(CShowSlices());
        p = pending_.NextTime();
    }
    // Keeps the queue to what is still pending.
    if (pending_.LowerBound() > 64)
        pending_.Compact();
}

void NoteTimelineBuilder::UnlightPending(CScript& script, int32_t at)
{
    // A copy keeps its own read cursor; the words are shared.
    CScript reading = script;
    reading.Rewind();
    CScript& target = events_.ScriptAt(at);
    // Reads up to the first word that is not a note unlight, so a script holding none adds
    // nothing.
    while (!reading.IsAtEnd()) {
        const uint16_t opcode = reading.ReadWord();
        if (opcode != kOpNoteUnLite)
            break;
        CNoteUnLite unlight;
        unlight.ReadOperands(reading);
        target.Append(unlight);
        const int slot = unlight.Slot();
        if (slot >= static_cast<int>(slots_.size()))
            continue;
        slots_[static_cast<size_t>(slot)].left = -1;
        // Freeing the top slot shrinks usedCount_ past every free slot below it. Example: with
        // usedCount_ 4 and slot 2 already free, unlighting slot 3 leaves usedCount_ at 2.
        if (slot == usedCount_ - 1) {
            --usedCount_;
            while (usedCount_ > 0 && slots_[static_cast<size_t>(usedCount_) - 1].left < 0)
                --usedCount_;
        }
    }
}

int NoteTimelineBuilder::FindSlot(const PageRect& rect)
{
    // Takes the first free slot below usedCount_, else usedCount_ itself, growing the table only
    // at its end. Example: [lit, free, lit] gives 1; three lit slots in a table of three push a
    // fourth and give 3.
    int index = usedCount_;
    for (int i = 0; i < usedCount_; ++i) {
        if (slots_[static_cast<size_t>(i)].left < 0) {
            index = i;
            break;
        }
    }
    if (index == static_cast<int>(slots_.size()))
        slots_.push_back(rect);
    else
        slots_[static_cast<size_t>(index)] = rect;
    if (index == usedCount_)
        ++usedCount_;
    return index;
}

int64_t NoteTimelineBuilder::ItemLength(const EventItem& item, int64_t e)
{
    // A recording uses the item's own duration, and a symbol its ticks. A chord uses the note
    // value of ChordNotes' first note, and it is 0 for no note or an index outside the table.
    if (!midiTiming_)
        return item.duration;
    if (item.level == kLevelSymbol)
        return item.ticks;
    int count = 0;
    const NoteRecord* note = ChordNotes(item, &count);
    if (!note)
        return 0;
    const std::vector<NoteValue>& values = context_.model->noteValues;
    const int64_t length = note->noteValueIndex >= 0 && static_cast<size_t>(note->noteValueIndex) < values.size()
                               ? values[static_cast<size_t>(note->noteValueIndex)].duration
                               : 0;
    // A tempo carried by the note's element is written at the step as a side effect of asking for
    // the length.
    if (const ElementRecord* element = note->parent; element && element->tempoBeatUnit != 0)
        events_.ScriptAt(static_cast<int32_t>(e)).Append(CTempoChange(element->tempo, element->tempoBeatUnit));
    return length;
}

void NoteTimelineBuilder::AddItem(const EventItem& item, int64_t e)
{
    const PageRect rect{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom};
    const int slot = FindSlot(rect);
    // A zero length lights nothing. Any other length is raised to the minimum highlight, and its
    // unlight waits in the pending queue until UnlightDue moves it.
    int64_t length = ItemLength(item, e);
    if (length == 0)
        return;
    length = std::max<int64_t>(length, static_cast<uint32_t>(minimumHighlight_));
    pending_.ScriptAt(TimelineTime(e + length)).Append(CNoteUnLite(slot));
    events_.ScriptAt(static_cast<int32_t>(e)).Append(CNoteLite(rect, slot));
}

} // namespace

int32_t TimelineTime(int64_t time)
{
    return static_cast<int32_t>(std::clamp<int64_t>(time, 0, kTimelineLastTime - 1));
}

ExtentSize PageExtent(const Extents& extents, bool partLayout, bool wideLayout)
{
    // Width is extents value 3 for a wide layout, else 2; height is value 5 for a part layout,
    // else 1.
    return {wideLayout ? extents.values[3] : extents.values[2], partLayout ? extents.values[5] : extents.values[1]};
}

uint32_t PrefetchTime(uint32_t pageStart, uint32_t previousPageStart)
{
    const uint64_t b = previousPageStart;
    // Example: with the previous page starting at 1000, a page starting at 1040 (under 1050)
    // prefetches at 1000, and one starting at 1200 prefetches at 1025.
    return static_cast<uint32_t>(pageStart < b + kPrefetchMinimumPage ? b : b + kPrefetchDelay);
}

uint32_t PageTurnTime(uint32_t pageStart, uint32_t previousStep)
{
    const uint64_t a = pageStart;
    // Three quarters of the way from the previous step to the page start, rounded up, then kept
    // between 12 before the start and 1 before it. Example: start 1200 with step 1190 gives 1193,
    // with step 1000 gives 1188, and with step 1200 gives 1199.
    uint64_t t = (a + 3 * uint64_t{previousStep} + 3) / 4;
    if (t + kMostEarly < a)
        t = a - kMostEarly;
    else if (t >= a)
        t = a > 0 ? a - 1 : 0;
    return static_cast<uint32_t>(t);
}

uint32_t SystemJumpTime(uint32_t systemStart, uint32_t previousStep)
{
    // Example: start 1200 with step 1190 gives 1195 (the middle), and with step 1000 gives 1188
    // (12 early). A start of 5 cannot go below 0.
    const uint64_t middle = (uint64_t{systemStart} + previousStep) / 2;
    // Never before the start of the performance.
    const uint64_t early = systemStart > kMostEarly ? systemStart - kMostEarly : 0;
    return static_cast<uint32_t>(std::max(middle, early));
}

int32_t BuildPageTimeline(const ScoreContext* context, const PageTimelineRequest& request, CScore& events,
                          CScore& pageStates, ScrollPoint* firstScroll, PageRect* firstPageRect)
{
    // The outputs are reset even when nothing is built; the zeroed values are what let BeginPage
    // and BeginSystem fill them once.
    if (firstScroll)
        *firstScroll = {};
    if (firstPageRect)
        firstPageRect->bottom = 0;
    if (!context || !context->model)
        return 0;
    PageTimelineBuilder builder(*context, request, events, pageStates);
    return builder.Build(firstScroll, firstPageRect);
}

int32_t BuildNoteTimeline(const ScoreContext* context, bool midiTiming, int32_t minimumHighlight, CScore& events,
                          std::vector<PageRect>& slots, int32_t endTime)
{
    slots.clear();
    if (!context || !context->model)
        return 0;
    NoteTimelineBuilder builder(*context, midiTiming, minimumHighlight, events, slots, endTime);
    return builder.Build();
}

int32_t ContextPlayingEnd(const ScoreContext* context, bool midiTiming)
{
    if (!context || !context->model)
        return 0;
    CursorPtr cursor(NewScoreCursor(context));
    if (!cursor)
        return 0;
    // Moves measure by measure to the cursor's last position and returns that position's clamped
    // time.
    while (AdvanceCursor(context, kLevelMeasure, cursor.get(), cursor.get(), 0) == 1) {
    }
    return TimelineTime(StepTime(*cursor, midiTiming));
}

} // namespace playback
