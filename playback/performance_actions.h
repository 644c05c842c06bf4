// What a playback script can ask of the running performance. The playback
// performance implements it; tests record the calls.
#pragma once

#include "score/page_rect.h"

#include <cstdint>

namespace playback {

class PerformanceActions {
public:
    virtual ~PerformanceActions() = default;
    // The lit notes are drawn unlit and the view ends playback.
    virtual void EndPerformance() = 0;
    virtual void TurnPage(const score::PageRect& viewRect) = 0;
    virtual void PrefetchPage(int page) = 0;
    virtual void JumpTo(int x1, int y1, int x2, int y2) = 0;
    virtual void LightNote(const score::PageRect& rect, int slot) = 0;
    virtual void UnlightNote(int slot) = 0;
    virtual void ShowSlices() = 0;
    virtual void SetMeasure(int measure) = 0;
    // Tempo and beat for the tempo display (message 8022 to the main window).
    virtual void ShowTempo(uint16_t tempo, uint16_t beat) = 0;
};

} // namespace playback
