// Timing of a MIDI stream in device units.
#include "platform/midi/midi_stream_schedule.h"

#include <atomic>

namespace platform {

namespace {

constexpr uint32_t kEventBytes = sizeof(MidiStreamEvent);

} // namespace

MidiStreamSchedule::MidiStreamSchedule(int64_t unitsPerSecond) : unitsPerSecond_(unitsPerSecond) {}

void MidiStreamSchedule::SetTimeDivision(int ticksPerQuarter)
{
    // A non-positive division is ignored, so the default of 96 remains.
    if (ticksPerQuarter > 0)
        ticksPerQuarter_ = ticksPerQuarter;
}

// Scaling progress by new over old tempo keeps the fraction of the pending delta already run.
// Halfway through a delta at 500000, a change to 250000 halves both the cost and progress_, so the
// position is still halfway.
void MidiStreamSchedule::SetTempo(uint32_t microsecondsPerQuarter)
{
    if (microsecondsPerQuarter == 0 || microsecondsPerQuarter == tempo_)
        return;
    // The share of the pending delta already run stays the same.
    progress_ = progress_ * microsecondsPerQuarter / tempo_;
    tempo_ = microsecondsPerQuarter;
}

void MidiStreamSchedule::Append(MidiStreamBuffer& buffer)
{
    // A buffer that is queued again starts from its first event.
    buffer.offset = 0;
    buffer.done = false;
    buffers_.push_back(&buffer);
}

void MidiStreamSchedule::Clear()
{
    buffers_.clear();
    current_ = 0;
    progress_ = 0;
}

// An event's cost is delta * tempo * unitsPerSecond in progress_ units; 128 bits hold that
// product. It needs a current buffer with a full event at its offset.
__int128 MidiStreamSchedule::CostOfNext() const
{
    const MidiStreamBuffer& buffer = *buffers_[current_];
    const MidiStreamEvent& event = buffer.events[buffer.offset / kEventBytes];
    return static_cast<__int128>(event.delta) * tempo_ * unitsPerSecond_;
}

int64_t MidiStreamSchedule::UnitsUntilNext() const
{
    if (Finished())
        return -1;
    const MidiStreamBuffer& buffer = *buffers_[current_];
    // A buffer with no full event left is due at once, so that TakeDue can report it done.
    if (buffer.offset + kEventBytes > buffer.bytesRecorded)
        return 0;
    __int128 missing = CostOfNext() - progress_;
    if (missing <= 0)
        return 0;
    // Each unit is worth 1e6 * division progress units, and the division rounds up so an event is
    // never early. With nanoseconds, division 96, tempo 500000 and delta 96, the cost is 4.8e16
    // and one unit is 9.6e7, giving 5e8 ns, half a second.
    const __int128 perUnit = static_cast<__int128>(1'000'000) * ticksPerQuarter_;
    return static_cast<int64_t>((missing + perUnit - 1) / perUnit);
}

void MidiStreamSchedule::Advance(int64_t units)
{
    // Nothing accrues once every buffer has been played.
    if (units > 0 && !Finished())
        progress_ += static_cast<__int128>(units) * 1'000'000 * ticksPerQuarter_;
}

bool MidiStreamSchedule::TakeDue(Due* due)
{
    if (Finished())
        return false;
    MidiStreamBuffer& buffer = *buffers_[current_];
    *due = Due{};
    due->buffer = &buffer;
    if (buffer.offset + kEventBytes > buffer.bytesRecorded) {
        due->offset = buffer.bytesRecorded;
        due->bufferDone = true;
        ++current_;
        return true;
    }
    __int128 cost = CostOfNext();
    if (progress_ < cost)
        return false;
    // The surplus is kept, so one event's lateness is taken off the wait for the next and timing
    // does not drift.
    progress_ -= cost;
    MidiStreamEvent& event = buffer.events[buffer.offset / kEventBytes];
    due->offset = buffer.offset;
    due->hasEvent = true;
    // The owner may rescale tempo events while they play.
    due->event = std::atomic_ref<uint32_t>(event.event).load(std::memory_order_relaxed);
    buffer.offset += kEventBytes;
    if ((due->event & kMidiEventTypeMask) == kMidiEventTempo) {
        // The time already run past the event is time at the new tempo.
        uint32_t tempo = due->event & kMidiEventParameterMask;
        if (tempo != 0)
            tempo_ = tempo;
    }
    // The buffer is closed as soon as its last event is taken, so the caller reports done together
    // with that event.
    if (buffer.offset + kEventBytes > buffer.bytesRecorded) {
        due->bufferDone = true;
        ++current_;
    }
    return true;
}

} // namespace platform
