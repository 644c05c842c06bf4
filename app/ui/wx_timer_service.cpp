// Repeating toolkit timers by id.
#include "app/ui/wx_timer_service.h"

#include <chrono>

namespace app {

WxTimerService::~WxTimerService()
{
    // Each timer is stopped before the map destroys it, so no callback runs during teardown.
    for (auto& [id, timer] : timers_)
        timer->Stop();
}

bool WxTimerService::SetTimer(int id, uint32_t milliseconds, std::function<void()> callback)
{
    // One timer per id: the map entry is made on first use and reused afterwards.
    auto& timer = timers_[id];
    if (!timer)
        timer = std::make_unique<CallbackTimer>();
    // Stopping before the callback is replaced keeps the old callback from firing with the new
    // one's timing.
    timer->Stop();
    timer->callback = std::move(callback);
    // A zero interval becomes one millisecond.
    return timer->Start(static_cast<int>(milliseconds == 0 ? 1 : milliseconds), wxTIMER_CONTINUOUS);
}

void WxTimerService::KillTimer(int id)
{
    auto found = timers_.find(id);
    // The timer is stopped but kept, so a later SetTimer with the same id reuses it.
    if (found != timers_.end())
        found->second->Stop();
}

uint32_t WxTimerService::NowMilliseconds()
{
    using namespace std::chrono;
    // The steady clock's count is cut to 32 bits and so wraps after 2^32 milliseconds.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace app
