// What the built-in synthesizer and the sequencer ports share: an engine
// thread that plays the stream, and the hand-over between it and the thread
// that drives the port. The engine never allocates and never takes a lock:
// commands reach it through atomics and a fixed ring of single messages.
#pragma once

#include "platform/midi/midi_output.h"
#include "platform/midi/midi_stream_schedule.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace platform {

// Not a MIDI status: tells the engine to release every note.
inline constexpr uint32_t kEngineAllNotesOff = 0xFF;

class EnginePort : public MidiOutPort {
public:
    int ShortMessage(uint32_t message) override;
    int Reset() override;
    int SetTimeDivision(int ticksPerQuarter) override;
    int SetTempo(uint32_t microsecondsPerQuarter) override;
    int Queue(MidiStreamBuffer& buffer) override;
    int Restart() override;
    int Pause() override;
    int Stop() override;

protected:
    EnginePort(int64_t unitsPerSecond, MidiStreamClient* client);
    // Derived destructors call it first: the engine must be gone before what it uses.
    void StopEngine();
    void StartEngine();
    virtual void EngineLoop() = 0;

    // Engine side.
    bool QuitRequested() const { return quit_.load(std::memory_order_acquire); }
    bool RunRequestedNow() const { return runRequested_.load(std::memory_order_acquire); }
    // Follows a run or hold request; true while the stream runs. `onHold`
    // runs when a hold is taken over (notes off, pending reports dropped).
    template <typename OnHold>
    bool FollowRunRequest(OnHold onHold)
    {
        bool run = runRequested_.load(std::memory_order_acquire);
        if (run != engineRunning_.load(std::memory_order_relaxed)) {
            if (!run)
                onHold();
            else
                TakePendingTempo();
            engineRunning_.store(run, std::memory_order_release);
            engineRunning_.notify_all();
        }
        if (run)
            TakePendingTempo();
        return run;
    }
    // Takes the next single message; false when there is none.
    bool TakeMessage(uint32_t* message);
    bool HasMessages() const;
    // Sleeps until the driving thread asks for something, when `idle` still
    // holds once the wake counter is read.
    template <typename Idle>
    void WaitWhile(Idle idle)
    {
        uint32_t seen = wake_.load(std::memory_order_acquire);
        if (idle() && !QuitRequested())
            wake_.wait(seen, std::memory_order_acquire);
    }

    MidiStreamClient* client_;
    MidiStreamSchedule schedule_;

private:
    void Wake();
    void WaitForEngine(bool running);
    void TakePendingTempo();

    static constexpr size_t kRingSize = 4096;
    std::array<uint32_t, kRingSize> ring_{};
    std::atomic<size_t> ringHead_{0};   // written by the driving thread
    std::atomic<size_t> ringTail_{0};   // written by the engine

    std::atomic<bool> quit_{false};
    std::atomic<bool> runRequested_{false};
    std::atomic<bool> engineRunning_{false};
    std::atomic<uint32_t> pendingTempo_{0};
    std::atomic<uint32_t> wake_{0};
    bool driverRunning_ = false;   // driving thread's view: Restart without Pause or Stop since
    std::thread thread_;
};

} // namespace platform
