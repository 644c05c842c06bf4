// Play with the start delay: playing music pauses, a pause resumes at once,
// and only a stopped piece waits for a delay.
#include "app/start_delay_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace app;

TEST(StartDelayRules, PlayPausesResumesOrWaits)
{
    struct Case {
        ShownPlayState shown;
        int delayMs;
        PlayPress action;
    } cases[] = {
        {kShowPlaying, 0, PlayPress::kPause},
        {kShowPlaying, 5000, PlayPress::kPause},
        {kShowPaused, 5000, PlayPress::kStartNow},
        {kShowStopped, 0, PlayPress::kStartNow},
        {kShowStopped, -1, PlayPress::kStartNow},
        {kShowStopped, 2000, PlayPress::kWaitForDelay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.shown << " delay " << c.delayMs);
        EXPECT_EQ(ActionForPlay(c.shown, c.delayMs), c.action);
    }
}

} // namespace
