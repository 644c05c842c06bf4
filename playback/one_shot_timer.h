// A timer that wakes the playback performance once after a span: the CD and
// audio-file players use it, because their devices report no positions by
// themselves. Each player's timer has an id of its own on the timer service.
#pragma once

#include <cstdint>
#include <functional>

namespace playback {

class TimerService;

class OneShotTimer {
public:
    explicit OneShotTimer(int timerId) : timerId_(timerId) {}
    ~OneShotTimer() { Cancel(); }
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    // The service the timer runs on and what it calls when it fires.
    void SetServices(TimerService* timers, std::function<void()> tick);

    // Sets the timer; its id, or 0 (after telling the user) when none can be set.
    uint32_t Start(uint32_t milliseconds);
    void Cancel();
    bool IsPending() const { return pending_; }

private:
    int timerId_;
    TimerService* timers_ = nullptr;
    std::function<void()> tick_;
    bool pending_ = false;
};

} // namespace playback
