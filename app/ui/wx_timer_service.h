// The players' timer service on the toolkit's timers: each id a repeating
// wxTimer whose callback runs on the user-interface thread.
#pragma once

#include "playback/preview_timer.h"

#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>

namespace app {

class WxTimerService : public playback::TimerService {
public:
    WxTimerService() = default;
    ~WxTimerService() override;
    bool SetTimer(int id, uint32_t milliseconds, std::function<void()> callback) override;
    void KillTimer(int id) override;
    uint32_t NowMilliseconds() override;

private:
    class CallbackTimer : public wxTimer {
    public:
        void Notify() override
        {
            // The callback may set this timer again, replacing itself.
            if (auto call = callback)
                call();
        }
        std::function<void()> callback;
    };
    std::map<int, std::unique_ptr<CallbackTimer>> timers_;
};

} // namespace app
