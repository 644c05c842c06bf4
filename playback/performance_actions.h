// What a playback script can ask of the running performance. The playback
// performance implements it; tests record the calls.
#pragma once

#include <cstdint>

struct PageRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const PageRect&) const = default;
};

class PerformanceActions {
public:
    virtual ~PerformanceActions() = default;
    // The lit notes are drawn unlit and the view ends playback.
    virtual void EndPerformance() = 0;
    virtual void TurnPage(const PageRect& viewRect) = 0;
    virtual void PrefetchPage(int page) = 0;
    virtual void JumpTo(int x1, int y1, int x2, int y2) = 0;
    virtual void LightNote(const PageRect& rect, int slot) = 0;
    virtual void UnlightNote(int slot) = 0;
    virtual void ShowSlices() = 0;
    virtual void SetMeasure(int measure) = 0;
    // Tempo and beat for the tempo display (message 8022 to the main window).
    virtual void ShowTempo(uint16_t tempo, uint16_t beat) = 0;
};
