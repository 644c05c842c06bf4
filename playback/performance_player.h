// What the playback performance asks of whichever player it follows (the
// MIDI stream, a CD drive, an audio file, through the player selector).
// Positions and spans are in the player's unit: MIDI ticks (48 per quarter
// note) or 40 ms units for recordings.
#pragma once

#include <cstdint>

namespace playback {

class PerformancePlayer {
public:
    virtual ~PerformancePlayer() = default;
    virtual int32_t GetPosition() = 0;
    // Asks for one OnPlayerTick of the performance once the player has gone
    // from `from` to `to`; the timer's id, 0 when none was set. A player that
    // reports its position by itself sets nothing and answers 1.
    virtual uint32_t StartTimer(int32_t from, int32_t to) = 0;
    // A span of milliseconds in the player's unit.
    virtual int32_t MsToTicks(int32_t milliseconds) = 0;
};

} // namespace playback
