// The timing of a MIDI stream, free of any device: the queued buffers, the
// tempo and how far time has run since the last event, in whatever time unit
// the device counts (audio frames, nanoseconds). Exact integer arithmetic,
// so the position never drifts from the tempo map.
#pragma once

#include "platform/midi/midi_output.h"

#include <cstdint>
#include <vector>

namespace platform {

class MidiStreamSchedule {
public:
    explicit MidiStreamSchedule(int64_t unitsPerSecond);

    void SetTimeDivision(int ticksPerQuarter);
    // A new tempo; the part of a tick already run keeps its share.
    void SetTempo(uint32_t microsecondsPerQuarter);
    uint32_t Tempo() const { return tempo_; }

    void Append(MidiStreamBuffer& buffer);
    // Forgets the queue and the time run.
    void Clear();
    const std::vector<MidiStreamBuffer*>& Buffers() const { return buffers_; }
    // Every queued buffer has been played.
    bool Finished() const { return current_ >= buffers_.size(); }

    // Units until the next event is due: 0 when it is due now, -1 when none is left.
    int64_t UnitsUntilNext() const;
    void Advance(int64_t units);

    struct Due {
        MidiStreamBuffer* buffer = nullptr;
        uint32_t offset = 0;        // of the event in the buffer; its bytes when there is no event
        bool hasEvent = false;
        uint32_t event = 0;
        bool bufferDone = false;    // this was the buffer's last event (or it had none)
    };
    // The next due event, taken off the queue; a tempo event is applied.
    bool TakeDue(Due* due);

private:
    __int128 CostOfNext() const;

    int64_t unitsPerSecond_;
    int ticksPerQuarter_ = 96;
    uint32_t tempo_ = 500000;
    // Time run since the last event, in units of 1 / (unitsPerSecond * 1e6 * division)
    // seconds, so that an event's cost (delta * tempo * unitsPerSecond) is exact.
    __int128 progress_ = 0;
    std::vector<MidiStreamBuffer*> buffers_;
    size_t current_ = 0;
};

} // namespace platform
