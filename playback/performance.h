// CPerformance: the one playback performance. Before playback it fits the
// page to the view and builds the event and page-state timelines from the
// current score context; while the player plays, each position report runs
// the scripts that have fallen due: page prefetches and turns, scrolling,
// notes lit and unlit, the measure number and the tempo.
#pragma once

#include "playback/page_worker.h"
#include "playback/performance_actions.h"
#include "playback/performance_timeline.h"
#include "playback/prepared_page.h"
#include "playback/timeline.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace score {
struct ScoreContext;
} // namespace score

namespace playback {

class PerformancePlayer;
class PerformanceView;

// Fit modes of Prepare.
inline constexpr int32_t kFitChoose = 0; // a system, or the page content when that is nearly as large
inline constexpr int32_t kFitSystem = 1;
inline constexpr int32_t kFitPageContent = 2;

struct PrepareArguments {
    bool midiTiming = true;   // times are MIDI ticks, else the recording's 40 ms units
    int32_t viewWidth = 0;    // the view's client size in score units at its zoom
    int32_t viewHeight = 0;
    score::PageRect viewRect;        // the page area the view may scroll over
    int32_t partKey = 0;      // 1-based part followed through tall systems; 0 all
    bool partLayout = false;  // fit the height of one part's measures
    bool wideLayout = false;  // fit the width from the system's left (clefs included)
    int32_t fitMode = kFitSystem; // read and written
    ScrollPoint firstScroll;  // written
    score::PageRect firstPageRect;   // written
    int32_t margin = 0;       // added on both sides of the fitted width
    double minimumZoom = 0;   // 0 none
    uint32_t endTime = 0;     // the player's length; raised to the last event
};

class CPerformance : public PerformanceActions {
public:
    explicit CPerformance(PerformancePlayer* player = nullptr);
    ~CPerformance() override;
    CPerformance(const CPerformance&) = delete;
    CPerformance& operator=(const CPerformance&) = delete;

    void SetPlayer(PerformancePlayer* player) { player_ = player; }
    // The window thread waits this long for a page image at a turn.
    void SetTurnWait(std::chrono::milliseconds wait) { turnWait_ = wait; }

    // Builds both timelines from `context` (the current context when null)
    // and returns the factor by which the view multiplies its zoom; 0 (and
    // nothing to play) for a view without size.
    double Prepare(PrepareArguments& arguments, score::ScoreContext* context = nullptr);
    void SetPageScale(int32_t width, int32_t height, double factor);
    // Starts following the player from `position`. `pageToKeep` is the page
    // whose image the view shows and may keep (-1 none). Returns the
    // distance to the first event.
    int64_t Start(PerformanceView* view, int32_t position, int pageToKeep);
    void Stop();
    // The player reached a new position: runs what fell due. Returns the
    // player's timer id for the next event, 0 when none is needed.
    uint32_t OnPlayerTick();

    const std::vector<score::PageRect>& GetHighlights() const { return slots_; }
    ScrollPoint GetScrollPosition() const { return scroll_; }
    bool IsPlaying() const { return playing_; }

    // The actions the scripts perform.
    void EndPerformance() override;
    void TurnPage(const score::PageRect& viewRect) override;
    void PrefetchPage(int page) override;
    void JumpTo(int x1, int y1, int x2, int y2) override;
    void LightNote(const score::PageRect& rect, int slot) override;
    void UnlightNote(int slot) override;
    void ShowSlices() override;
    void SetMeasure(int measure) override;
    void ShowTempo(uint16_t tempo, uint16_t beat) override;

    // For the view, the tool and tests.
    const CScore& Events() const { return events_; }
    const CScore& PageStates() const { return pageStates_; }
    PreparedPage& Prepared() { return prepared_; }
    int ShownPage() const { return shownPage_; }
    int32_t LastEventTime() const { return lastEventTime_; }
    int32_t FitMode() const { return fitMode_; }
    double Zoom() const { return zoom_; }
    score::PageRect ViewRect() const { return viewRect_; }
    ExtentSize VisibleSize() const { return visible_; }
    ExtentSize FittedExtent() const { return fitted_; }
    const PageWorker* Worker() const { return worker_.get(); }

private:
    uint32_t AdvanceTo(int64_t time);
    void FreeSlots();

    PerformancePlayer* player_ = nullptr;
    CScore events_;
    CScore pageStates_;
    PerformanceView* view_ = nullptr;
    PreparedPage prepared_;
    int shownPage_ = -1;
    int32_t lastEventTime_ = 0;
    bool playing_ = false;
    int32_t fitMode_ = kFitSystem;
    ScrollPoint initialScroll_{-1, -1};
    bool pageTurned_ = false;
    ExtentSize visible_;
    ExtentSize fitted_;
    ScrollPoint scroll_;
    score::PageRect viewRect_;
    std::vector<score::PageRect> slots_;
    std::vector<score::PageRect> redraw_;
    std::unique_ptr<PageWorker> worker_;
    double zoom_ = 1.0;
    std::chrono::milliseconds turnWait_ = PageWorker::kTurnWait;
    // Counts stops: a script that stops the performance while Start runs
    // leaves it stopped.
    uint64_t stops_ = 0;
};

// The program's one performance.
CPerformance& ThePerformance();

} // namespace playback
