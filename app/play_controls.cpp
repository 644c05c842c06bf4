// Play button, start delay and tempo commands.
#include "app/play_controls.h"

#include <algorithm>

namespace app {

namespace {

// This one position, at namespace scope, is shared by every TempoChanger. -1 stands for nothing
// passed yet.
int lastTempoPosition = -1;

} // namespace

MenuModel StartDelayMenu(int delayMs)
{
    MenuModel menu;
    // Any delay under a second ticks "No Delayed Start". A delay of a second or more that is not
    // 1, 2, 5 or 10 seconds ticks no item.
    menu.AppendCheck(kCmdNoDelay, "No Delayed Start", delayMs < 1000);
    menu.AppendCheck(kCmdDelay1, "1 Second Delay", delayMs == 1000);
    menu.AppendCheck(kCmdDelay2, "2 Second Delay", delayMs == 2000);
    menu.AppendCheck(kCmdDelay5, "5 Second Delay", delayMs == 5000);
    menu.AppendCheck(kCmdDelay10, "10 Second Delay", delayMs == 10000);
    return menu;
}

int StartDelayForChoice(int command)
{
    switch (command) {
    case kCmdDelay1: return 1000;
    case kCmdDelay2: return 2000;
    case kCmdDelay5: return 5000;
    case kCmdDelay10: return 10000;
    // kCmdNoDelay, a dismissed menu and any other command all give no delay.
    default: return 0;
    }
}

bool PlayButtonState::SetPlayState(int state)
{
    if (state == state_)
        return false;
    state_ = state;
    // Only state 2 shows the pause image; every other state shows play. Going from 0 to 1
    // therefore stores the state but returns false, because the image stays.
    return SetShowsPlay(state != 2);
}

bool PlayButtonState::SetShowsPlay(bool showsPlay)
{
    if (showsPlay == showsPlay_)
        return false;
    showsPlay_ = showsPlay;
    return true;
}

void TempoRatioOfPosition(int position, uint32_t* numerator, uint32_t* denominator)
{
    position = std::clamp(position, kTempoPositionMinimum, kTempoPositionMaximum);
    // Both branches give 1024/1024 at the normal position. For example, 3584 gives 1536/1024, 1.5
    // times the speed, and 2560 gives 1024/1536.
    if (position >= kTempoPositionNormal) {
        *numerator = static_cast<uint32_t>(position - 2048);
        *denominator = 1024;
    } else {
        *numerator = 1024;
        *denominator = static_cast<uint32_t>(4096 - position);
    }
}

TempoChangeResult TempoChanger::Change(int position)
{
    // The raw position is compared before clamping. It is recorded even when the target refuses
    // it, so passing a refused position again returns kUnchanged.
    if (position == lastTempoPosition)
        return TempoChangeResult::kUnchanged;
    lastTempoPosition = position;
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    TempoRatioOfPosition(position, &numerator, &denominator);
    return target_.SetTempoRatio(numerator, denominator) ? TempoChangeResult::kApplied : TempoChangeResult::kRefused;
}

int TempoChanger::StepPosition(TempoScale& scale, int shownValue, int step) const
{
    const int low = scale.PosToValue(scale.Minimum());
    const int high = scale.PosToValue(scale.Maximum());
    // The scale may map its ends in reverse, so the value's bounds are taken as the min and max of
    // both ends. The stepped value is then mapped back and kept within the position range.
    const int value = std::clamp(shownValue + step, std::min(low, high), std::max(low, high));
    return std::clamp(scale.ValueToPos(value), scale.Minimum(), scale.Maximum());
}

int TempoChanger::LastPosition()
{
    return lastTempoPosition;
}

void TempoChanger::ResetLastPosition()
{
    lastTempoPosition = -1;
}

} // namespace app
