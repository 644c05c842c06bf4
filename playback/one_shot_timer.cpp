/*
 * Makes a repeating service timer fire once: Start cancels any pending timer and sets the player's
 * id, and the callback cancels itself before it calls the tick. When no timer can be set, the user
 * is told and 0 is returned.
 */
#include "playback/one_shot_timer.h"

#include "common/prompt.h"
#include "platform/resources.h"
#include "playback/preview_timer.h"

namespace playback {

void OneShotTimer::SetServices(TimerService* timers, std::function<void()> tick)
{
    Cancel();
    timers_ = timers;
    tick_ = std::move(tick);
}

uint32_t OneShotTimer::Start(uint32_t milliseconds)
{
    Cancel();
    const bool set = timers_ && timers_->SetTimer(timerId_, milliseconds, [this] {
        // One call per Start: the service's timers repeat.
        Cancel();
        if (tick_)
            tick_();
    });
    if (!set) {
        const char* text = platform::ResourceString(platform::kIdsNoTimer);
        common::ShowMessage(text ? text : "", "", common::kMbOk);
        return 0;
    }
    pending_ = true;
    return uint32_t(timerId_);
}

void OneShotTimer::Cancel()
{
    if (pending_ && timers_)
        timers_->KillTimer(timerId_);
    // Cleared in every case, so IsPending is false after Cancel even without a service.
    pending_ = false;
}

} // namespace playback
