// The playback performance: fitting, the timelines, and the actions the
// scripts perform on the view while the player plays.
#include "playback/performance.h"

#include "playback/midi_score_walk.h"
#include "playback/performance_player.h"
#include "playback/performance_view.h"
#include "playback/performers.h"
#include "score/model/scorecontext.h"
#include "score/model/scoreservices.h"

#include <algorithm>

using score::PageRect;

namespace playback {

using score::ComputeExtents;
using score::CurrentScoreContext;
using score::Extents;
using score::ScoreContext;

namespace {

// How much of the view the system-fit zoom must fill before the page
// content is fitted instead.
constexpr double kPageContentShare = 0.95;
// The shortest time a note stays lit.
constexpr int32_t kMinimumHighlightMs = 100;
// A jump whose corners are this close outside the view does not scroll.
constexpr int32_t kJumpSlack = 2;

// Extents index of the largest vertical span of the systems on one page
// (800 included), the smallest system left and the smallest system top.
constexpr int kExtentPageSpan = 11;
constexpr int kExtentSmallestLeft = 12;
constexpr int kExtentSmallestTop = 13;

bool Contains(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t x, int64_t y)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Where the view scrolls to show `wanted` inside [low, high] with `visible`
// of it on screen.
int32_t ScrollTarget(int32_t wanted, int32_t low, int32_t high, int32_t visible)
{
    // The limit is computed in 64 bits so that high minus visible cannot overflow. A wanted value
    // under the limit is kept; otherwise the view stops at the limit, or at low when the visible
    // span is larger than [low, high]. Example: low 0, high 1000, visible 300 gives a limit of
    // 700, so 800 becomes 700; with high 200 the limit is -100, which gives 0.
    const int64_t last = int64_t{high} - visible;
    if (wanted < last)
        return wanted;
    return static_cast<int32_t>(last < low ? low : last);
}

} // namespace

CPerformance::CPerformance(PerformancePlayer* player) : player_(player) {}

CPerformance::~CPerformance()
{
    worker_.reset();
}

double CPerformance::Prepare(PrepareArguments& arguments, ScoreContext* context)
{
    if (!context)
        context = CurrentScoreContext();
    // Everything is cleared before the size check, so a view without size leaves empty timelines
    // and no slots.
    events_.Clear();
    pageStates_.Clear();
    slots_.clear();
    redraw_.clear();
    lastEventTime_ = 0;
    // A view without size has nothing to fit: no performance.
    if (arguments.viewWidth <= 0 || arguments.viewHeight <= 0)
        return 0.0;

    Extents extents;
    // Extents are computed only when the context's are stale; without any context they keep their
    // default values.
    if (context) {
        if (!context->extents.Valid())
            ComputeExtents(context);
        extents = context->extents;
    }
    ExtentSize fitted = PageExtent(extents, arguments.partLayout, arguments.wideLayout);
    fitted.width += 2 * arguments.margin;
    const int64_t viewWidth = arguments.viewWidth;
    const int64_t viewHeight = arguments.viewHeight;
    // Compares the aspect ratios by 64-bit cross-multiplication, and the relatively larger side
    // sets the zoom. Example: fitted 2000 by 500 in a 1000 by 1000 view gives 2000000000 >
    // 500000000, so the zoom is 2000 / 1000 = 2.0.
    double zoom = fitted.width * viewHeight > fitted.height * viewWidth
                      ? static_cast<double>(fitted.width) / static_cast<double>(viewWidth)
                      : static_cast<double>(fitted.height) / static_cast<double>(viewHeight);
    initialScroll_ = {extents.values[kExtentSmallestLeft] - arguments.margin, extents.values[kExtentSmallestTop]};

    int32_t mode = arguments.fitMode;
    const int32_t pageSpan = extents.values[kExtentPageSpan];
    // Choose switches to page content only when the system zoom is below the page zoom and above
    // 95% of it. Example: 1.92 against 2.0 (0.96) switches and raises the zoom to 2.0, while 1.9
    // (0.95) stays a system fit. Any choose that does not switch ends as a system fit.
    if (mode != kFitSystem) {
        const double pageZoom = static_cast<double>(pageSpan) / static_cast<double>(viewHeight);
        if (mode == kFitChoose && zoom < pageZoom && zoom / pageZoom > kPageContentShare)
            mode = kFitPageContent;
        if (mode > kFitSystem && zoom < pageZoom)
            zoom = pageZoom;
        if (mode == kFitChoose)
            mode = kFitSystem;
    }
    // A forced minimum zoom drops the initial x scroll, so the first scroll keeps the x the page
    // timeline found.
    if (arguments.minimumZoom > 0 && zoom < arguments.minimumZoom) {
        zoom = arguments.minimumZoom;
        initialScroll_.x = -1;
    }
    visible_ = {static_cast<int32_t>(static_cast<double>(viewWidth) * zoom),
                static_cast<int32_t>(static_cast<double>(viewHeight) * zoom)};
    // Page content centres the fitted width: half the spare visible width is taken off the initial
    // x, or x becomes 0 when the spare is not smaller. Example: visible 1200, fitted 1000 and x
    // 300 give d 100 and x 200.
    if (mode > kFitSystem) {
        const int32_t d = (visible_.width - fitted.width) / 2;
        if (d < initialScroll_.x)
            initialScroll_.x -= d;
        else
            initialScroll_.x = 0;
    } else if (mode == kFitSystem && visible_.height < pageSpan) {
        // The page is taller than the view, so the first y is left to the page timeline's first
        // system.
        initialScroll_.y = -1;
    }

    fitMode_ = mode;
    arguments.fitMode = mode;
    fitted_ = fitted;
    viewRect_ = arguments.viewRect;
    const PageTimelineRequest request{arguments.midiTiming, visible_.width, visible_.height, viewRect_,
                                      arguments.partKey};
    lastEventTime_ = BuildPageTimeline(context, request, events_, pageStates_, &arguments.firstScroll,
                                       &arguments.firstPageRect);
    // Only initial scroll values of 0 or more override what the page timeline wrote.
    if (initialScroll_.y >= 0)
        arguments.firstScroll.y = initialScroll_.y;
    if (initialScroll_.x >= 0)
        arguments.firstScroll.x = initialScroll_.x;

    // Compared unsigned, as players count; kept below the closing sentinel.
    const uint32_t end = std::max(arguments.endTime, static_cast<uint32_t>(lastEventTime_));
    const auto endTime = static_cast<int32_t>(std::min<uint32_t>(end, kTimelineLastTime - 1));

    // The minimum highlight is converted into the player's unit; without a player it is 0.
    const int32_t minimumHighlight = player_ ? player_->MsToTicks(kMinimumHighlightMs) : 0;
    const int32_t slotCount =
        BuildNoteTimeline(context, arguments.midiTiming, minimumHighlight, events_, slots_, endTime);
    redraw_.reserve(static_cast<size_t>(slotCount));
    // Each timeline gets a stop at the playing end and a closing one at the last timeline time.
    for (CScore* timeline : {&events_, &pageStates_}) {
        timeline->ScriptAt(endTime).Append(CStop());
        timeline->ScriptAt(kTimelineLastTime).Append(CStop());
    }
    return zoom;
}

void CPerformance::SetPageScale(int32_t width, int32_t height, double factor)
{
    visible_ = {static_cast<int32_t>(width * factor), static_cast<int32_t>(height * factor)};
    // Prepare returns its zoom without storing it; only this call sets zoom_.
    zoom_ = factor;
}

int64_t CPerformance::Start(PerformanceView* view, int32_t position, int pageToKeep)
{
    worker_.reset();
    view_ = view;
    // The kept image stays only when the caller's page is the one already shown.
    if (pageToKeep != shownPage_)
        shownPage_ = -1;
    prepared_.Release();
    const int64_t distance = events_.SeekTo(position);
    // The page states are sought one unit before the start (0 at the very start).
    pageStates_.SeekTo(position > 0 ? position - 1 : 0);
    // Marked as turned, so the first jump uses the initial scroll or scrolls without the
    // containment test.
    pageTurned_ = true;
    if (view)
        worker_ = std::make_unique<PageWorker>(*view, view->HandSelectionRegions());
    // Shows the page and system of the start position; nothing scrolls yet.
    const uint64_t stops = stops_;
    if (CScript* state = pageStates_.NextScript())
        state->Run(*this);
    if (stops != stops_)
        return 0;
    playing_ = true;
    // Runs whatever is already due at the player's position and arms the timer for the rest.
    AdvanceTo(int64_t{position} + distance);
    return distance;
}

void CPerformance::Stop()
{
    redraw_.clear();
    slots_.clear();
    playing_ = false;
    worker_.reset();
    ++stops_;
}

uint32_t CPerformance::OnPlayerTick()
{
    if (events_.AtEnd())
        return 0;
    return AdvanceTo(events_.NextTime());
}

uint32_t CPerformance::AdvanceTo(int64_t time)
{
    const int64_t position = player_ ? player_->GetPosition() : 0;
    // Each due script runs in time order; a script that stops the performance ends the loop
    // through playing_.
    while (time <= position && playing_) {
        CScript* script = events_.NextScript();
        if (!script)
            break;
        script->Run(*this);
        time = events_.NextTime();
    }
    // After a stop no timer is wanted.
    if (!playing_ || time <= position || events_.AtEnd() || !player_)
        return 0;
    return player_->StartTimer(static_cast<int32_t>(position), static_cast<int32_t>(time));
}

void CPerformance::EndPerformance()
{
    if (!view_)
        return;
    view_->DrawPlayingNotes(slots_, false);
    view_->StopPlayback();
}

void CPerformance::TurnPage(const PageRect& viewRect)
{
    // When the prefetch found the page already shown, the turn changes nothing.
    if (prepared_.Page() == kPreparedPageShown)
        return;
    // A page that does not come in time is turned to anyway: the view
    // draws it directly, and the late image is dropped.
    if (worker_ && !worker_->WaitDone(turnWait_))
        worker_->Cancel();
    // The page is read before the view takes the prepared image.
    const int page = prepared_.Page();
    if (view_)
        view_->ShowPreparedPage(prepared_);
    if (shownPage_ == -1)
        prepared_.Release();
    shownPage_ = page;
    // After a turn the next jump scrolls without testing whether its corners are already visible.
    pageTurned_ = true;
    viewRect_ = viewRect;
    // The new page is drawn fresh, so every lit slot and pending redraw is dropped.
    FreeSlots();
    redraw_.clear();
}

void CPerformance::PrefetchPage(int page)
{
    if (prepared_.Page() == page || (worker_ && worker_->IsRendering(page)))
        return;
    if (worker_)
        worker_->Cancel();
    prepared_.Release();
    // Asking for the page already on screen only marks it shown, so the next turn is skipped.
    if (page == shownPage_) {
        prepared_.MarkShown();
    } else if (worker_) {
        worker_->Request(page, &prepared_);
    } else {
        // Nothing renders: the turn draws the page directly.
        prepared_.Set(page, nullptr, nullptr, nullptr);
    }
}

void CPerformance::JumpTo(int x1, int y1, int x2, int y2)
{
    bool target = true;
    // The first jump after a turn, with a forced initial y, goes to the initial scroll instead of
    // a computed target. A jump without a turn is skipped when both corners fall inside the client
    // area widened by the slack. Example: scroll (100, 200) with an 800 by 600 client gives x 98
    // to 902 and y 198 to 802.
    if (initialScroll_.y >= 0 && pageTurned_) {
        scroll_ = initialScroll_;
        target = false;
    } else if (!pageTurned_) {
        int width = 0;
        int height = 0;
        if (view_)
            view_->ClientSizeInScoreUnits(&width, &height);
        const int64_t left = int64_t{scroll_.x} - kJumpSlack;
        const int64_t top = int64_t{scroll_.y} - kJumpSlack;
        const int64_t right = int64_t{scroll_.x} + width + kJumpSlack;
        const int64_t bottom = int64_t{scroll_.y} + height + kJumpSlack;
        if (Contains(left, top, right, bottom, x1, y1) && Contains(left, top, right, bottom, x2, y2))
            return;
    }
    pageTurned_ = false;
    if (target) {
        scroll_.x = ScrollTarget(x1, viewRect_.left, viewRect_.right, visible_.width);
        scroll_.y = ScrollTarget(y1, viewRect_.top, viewRect_.bottom, visible_.height);
    }
    if (playing_ && view_)
        view_->RestoreFromPageImage(scroll_.x, scroll_.y, viewRect_.right - scroll_.x, viewRect_.bottom - scroll_.y);
}

void CPerformance::LightNote(const PageRect& rect, int slot)
{
    if (slot >= 0 && static_cast<size_t>(slot) < slots_.size())
        slots_[static_cast<size_t>(slot)] = rect;
}

void CPerformance::UnlightNote(int slot)
{
    // An out-of-range slot is ignored. A lit slot (left 0 or more) is queued for redrawing unlit,
    // and left -1 marks the slot free.
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size())
        return;
    PageRect& lit = slots_[static_cast<size_t>(slot)];
    if (lit.left >= 0)
        redraw_.push_back(lit);
    lit.left = -1;
}

void CPerformance::ShowSlices()
{
    if (!view_)
        return;
    // The unlit rectangles are drawn first, then the whole slot table lit.
    if (!redraw_.empty()) {
        view_->DrawPlayingNotes(redraw_, false);
        redraw_.clear();
    }
    if (!slots_.empty())
        view_->DrawPlayingNotes(slots_, true);
}

void CPerformance::SetMeasure(int measure)
{
    if (view_)
        view_->SetPlayingMeasure(measure);
}

void CPerformance::ShowTempo(uint16_t tempo, uint16_t beat)
{
    ShowTempoOnDisplay(tempo, beat);
}

void CPerformance::FreeSlots()
{
    for (PageRect& slot : slots_)
        slot.left = -1;
}

CPerformance& ThePerformance()
{
    // Built on first use, with no player until SetPlayer.
    static CPerformance performance;
    return performance;
}

} // namespace playback
