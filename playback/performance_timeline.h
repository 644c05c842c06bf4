// The timelines of a performance, built from a score context before playback
// starts: the event timeline (page prefetches and turns, scrolling to each
// system, notes lit and unlit, measure numbers, tempo changes) and the
// page-state timeline (for any start time, the page to show and the system
// to scroll to). Times are the player's unit: MIDI ticks, or the context's
// timing source (40 ms units of a recording).
#pragma once

#include "playback/performance_actions.h"
#include "playback/timeline.h"

#include <cstdint>
#include <vector>

namespace score {
struct Extents;
struct ScoreContext;
} // namespace score

namespace playback {

struct ScrollPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ScrollPoint&) const = default;
};

struct ExtentSize {
    int32_t width = 0;
    int32_t height = 0;
};

// What the view's zoom is fitted to: the widest staff line (from its
// system's left with `wideLayout`, else from its first measure's left) and
// the tallest system without its trims (the tallest measure without the
// staff's trims with `partLayout`).
ExtentSize PageExtent(const score::Extents& extents, bool partLayout, bool wideLayout);

// Building blocks of the page timeline, times compared unsigned as players
// count. The next page is prefetched 25 units into the page before it (at
// its start when that page lasts under 50); the turn comes a quarter of the
// way from the old page's last step (`previousStep`) to the new page's first
// (`pageStart`), but 1 to 12 units before it; the scroll to a system half
// way from the previous step, at most 12 units early.
uint32_t PrefetchTime(uint32_t pageStart, uint32_t previousPageStart);
uint32_t PageTurnTime(uint32_t pageStart, uint32_t previousStep);
uint32_t SystemJumpTime(uint32_t systemStart, uint32_t previousStep);

struct PageTimelineRequest {
    bool midiTiming = true;
    int32_t visibleWidth = 0; // score units
    int32_t visibleHeight = 0;
    score::PageRect viewRect;        // its left and top start every page rectangle
    int32_t partKey = 0;      // 1-based part the view follows through tall systems; 0 all
};

// Writes the page and scroll scripts of both timelines. Returns the time of
// the last cursor step, 0 (and writes nothing) when no cursor can be made.
// `firstScroll` gets the first system's top-left corner, `firstPageRect`
// the rectangle of the first page.
int32_t BuildPageTimeline(const score::ScoreContext* context, const PageTimelineRequest& request, CScore& events,
                          CScore& pageStates, ScrollPoint* firstScroll, score::PageRect* firstPageRect);

// Writes the measure, highlight, slice and tempo scripts to the event
// timeline and fills `slots` with the highlight slots (all free afterwards).
// A note stays lit at least `minimumHighlight`; one still lit at `endTime`
// (the performance's end; none when negative) goes dark there. Returns the
// slot count.
int32_t BuildNoteTimeline(const score::ScoreContext* context, bool midiTiming, int32_t minimumHighlight, CScore& events,
                          std::vector<score::PageRect>& slots, int32_t endTime = -1);

// The time a whole context ends (after its last step) in the chosen unit.
int32_t ContextPlayingEnd(const score::ScoreContext* context, bool midiTiming);

// A cursor time as a timeline time: below the closing sentinels, never negative.
int32_t TimelineTime(int64_t time);

} // namespace playback
