// What the Play command does with the start delay, without the toolkit.
#pragma once

#include "app/playback_session.h"

namespace app {

enum class PlayPress {
    kPause, // the music plays: Play pauses it
    kStartNow, // no delay, or a pause resumes at once
    kWaitForDelay, // stopped with a delay: the music starts when it has passed
};

// `delayMs` is the start delay chosen in the Play button's popup.
PlayPress ActionForPlay(ShownPlayState shown, int delayMs);

} // namespace app
