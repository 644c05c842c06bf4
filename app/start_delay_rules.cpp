// What the Play command does with the start delay.
#include "app/start_delay_rules.h"

namespace app {

PlayPress ActionForPlay(ShownPlayState shown, int delayMs)
{
    if (shown == kShowPlaying)
        return PlayPress::kPause;
    // Only a start from the top waits: a paused piece goes on at once.
    if (delayMs <= 0 || shown != kShowStopped)
        return PlayPress::kStartNow;
    return PlayPress::kWaitForDelay;
}

} // namespace app
