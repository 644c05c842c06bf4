// The driving side of an engine port and the engine's message ring.
#include "platform/midi/engine_port.h"

namespace platform {

EnginePort::EnginePort(int64_t unitsPerSecond, MidiStreamClient* client)
    : client_(client), schedule_(unitsPerSecond)
{
}

void EnginePort::StartEngine()
{
    // Called from a derived constructor, because the pure virtual EngineLoop cannot run before the
    // derived object exists.
    thread_ = std::thread([this] { EngineLoop(); });
}

void EnginePort::StopEngine()
{
    if (!thread_.joinable())
        return;
    // quit_ is set before the wake, so the engine's WaitWhile, which checks QuitRequested after
    // reading the counter, cannot sleep through it.
    quit_.store(true, std::memory_order_release);
    Wake();
    thread_.join();
}

void EnginePort::Wake()
{
    // A counter rather than a flag: the engine waits on the value it read, so any bump made since
    // then makes that wait return at once and no wake is lost.
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
}

// Wakes the engine, then blocks until the engine reports `running` through engineRunning_; it
// gives up when there is no thread or a quit is under way.
void EnginePort::WaitForEngine(bool running)
{
    Wake();
    bool now = engineRunning_.load(std::memory_order_acquire);
    while (now != running && thread_.joinable() && !quit_.load(std::memory_order_acquire)) {
        engineRunning_.wait(now, std::memory_order_acquire);
        now = engineRunning_.load(std::memory_order_acquire);
    }
}

int EnginePort::ShortMessage(uint32_t message)
{
    // Single-producer ring: head and tail only grow and are reduced modulo 4096 when indexing, so
    // head - tail counts the waiting messages even after size_t wraps. When 4096 are waiting, the
    // message is refused with kMidiNotReady.
    size_t head = ringHead_.load(std::memory_order_relaxed);
    if (head - ringTail_.load(std::memory_order_acquire) >= kRingSize)
        return kMidiNotReady;
    ring_[head % kRingSize] = message;
    // The release store publishes the slot written above before the engine can see the new head.
    ringHead_.store(head + 1, std::memory_order_release);
    Wake();
    return kMidiNoError;
}

int EnginePort::Reset()
{
    // Goes through the ring like any other message, so it too can fail with kMidiNotReady.
    return ShortMessage(kEngineAllNotesOff);
}

bool EnginePort::TakeMessage(uint32_t* message)
{
    size_t tail = ringTail_.load(std::memory_order_relaxed);
    if (tail == ringHead_.load(std::memory_order_acquire))
        return false;
    *message = ring_[tail % kRingSize];
    // The slot is freed only after the message has been copied out.
    ringTail_.store(tail + 1, std::memory_order_release);
    return true;
}

bool EnginePort::HasMessages() const
{
    return ringTail_.load(std::memory_order_relaxed) != ringHead_.load(std::memory_order_acquire);
}

int EnginePort::SetTimeDivision(int ticksPerQuarter)
{
    if (ticksPerQuarter <= 0)
        return kMidiInvalidParam;
    // driverRunning_ is the driving thread's own flag, so the schedule is changed here only while
    // the engine is not playing it.
    if (driverRunning_)
        return kMidiStillPlaying;
    schedule_.SetTimeDivision(ticksPerQuarter);
    return kMidiNoError;
}

int EnginePort::SetTempo(uint32_t microsecondsPerQuarter)
{
    if (microsecondsPerQuarter == 0 || microsecondsPerQuarter > kMidiEventParameterMask)
        return kMidiInvalidParam;
    if (driverRunning_) {
        // While the stream plays, the tempo is left for the engine to pick up in FollowRunRequest,
        // and the schedule is not touched from this thread.
        pendingTempo_.store(microsecondsPerQuarter, std::memory_order_release);
        Wake();
    } else {
        schedule_.SetTempo(microsecondsPerQuarter);
    }
    return kMidiNoError;
}

void EnginePort::TakePendingTempo()
{
    // Exchanging with 0 takes the value exactly once; 0 means nothing is pending, and SetTempo
    // never stores it.
    uint32_t tempo = pendingTempo_.exchange(0, std::memory_order_acq_rel);
    if (tempo != 0)
        schedule_.SetTempo(tempo);
}

int EnginePort::Queue(MidiStreamBuffer& buffer)
{
    if (driverRunning_)
        return kMidiStillPlaying;
    // A buffer that is already queued, or that records more bytes than it has room for, is
    // refused; Append then resets its offset and done flag.
    if (buffer.queued || buffer.bytesRecorded > buffer.bufferLength || !buffer.events)
        return kMidiInvalidParam;
    buffer.queued = true;
    schedule_.Append(buffer);
    return kMidiNoError;
}

int EnginePort::Restart()
{
    // Marked running at once, before the engine answers, so Queue and SetTimeDivision refuse until
    // Pause or Stop.
    driverRunning_ = true;
    runRequested_.store(true, std::memory_order_release);
    Wake();
    return kMidiNoError;
}

int EnginePort::Pause()
{
    if (!driverRunning_)
        return kMidiNoError;
    runRequested_.store(false, std::memory_order_release);
    // Waits until the engine holds, so from here only this thread uses the schedule; a tempo sent
    // while the stream ran is then applied here.
    WaitForEngine(false);
    driverRunning_ = false;
    TakePendingTempo();
    return kMidiNoError;
}

int EnginePort::Stop()
{
    // After Pause the engine no longer reads the schedule, so this thread can copy and clear the
    // buffer list; buffers already reported done are not reported again.
    Pause();
    // The engine holds; what it did not play comes back as done.
    std::vector<MidiStreamBuffer*> buffers = schedule_.Buffers();
    schedule_.Clear();
    for (MidiStreamBuffer* buffer : buffers) {
        buffer->queued = false;
        if (!buffer->done) {
            buffer->done = true;
            if (client_)
                client_->OnStreamBufferDone(*buffer);
        }
    }
    // The all-notes-off travels through the ring, and the engine sends it when it next wakes.
    return Reset();
}

} // namespace platform
