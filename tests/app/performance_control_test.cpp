// The frame's hold on the performance, without a window: a speed chosen
// before the players exist reaches them when they are made, the players are
// made once, and the play state the frame shows follows theirs.
#include "app/performance_control.h"

#include "platform/audio/pcm_sink.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using namespace app;

class NoMessages : public playback::PlayerEventSink {
public:
    void PostPlayerMessage(unsigned, uintptr_t, intptr_t) override { }
};

class PerformanceControlTest : public ::testing::Test {
protected:
    PerformanceControlTest()
    {
        options_.openSink = [] {
            return platform::MakeNullPcmSink(
                2048, [] { return int64_t{0}; }, [](int64_t) {});
        };
        options_.reverb = false;
        options_.chorus = false;
        // The last position handed on is one for the whole program.
        TempoChanger::ResetLastPosition();
    }
    ~PerformanceControlTest() override { TempoChanger::ResetLastPosition(); }

    PerformanceControl::SessionFactory Factory()
    {
        return [this] {
            ++sessionsMade_;
            return std::make_unique<PlaybackSession>(&messages_, options_);
        };
    }

    testing_support::TempEnvironment env_;
    NoMessages messages_;
    platform::BuiltinSynthOptions options_;
    int sessionsMade_ = 0;
};

using Ratio = std::pair<uint32_t, uint32_t>;

TEST_F(PerformanceControlTest, ASpeedChosenBeforeThePlayersReachesThemWhenMade)
{
    const struct {
        int position;
        Ratio ratio;
    } cases[] = {
        {kTempoPositionNormal, {1024, 1024}},
        {4096, {2048, 1024}},
        {kTempoPositionMaximum, {4096, 1024}},
        {2048, {1024, 2048}},
    };
    for (const auto& c : cases) {
        TempoChanger::ResetLastPosition();
        sessionsMade_ = 0;
        PerformanceControl control(Factory());
        EXPECT_EQ(control.ChangeTempo(c.position), TempoChangeResult::kApplied) << c.position;
        EXPECT_EQ(control.Session(), nullptr) << "a speed alone makes no players";

        PlaybackSession& session = control.EnsureSession();
        EXPECT_EQ(session.TempoRatio(), c.ratio) << c.position;
        EXPECT_EQ(&control.EnsureSession(), &session);
        EXPECT_EQ(sessionsMade_, 1);
    }
}

TEST_F(PerformanceControlTest, ALaterSpeedGoesStraightToThePlayers)
{
    PerformanceControl control(Factory());
    PlaybackSession& session = control.EnsureSession();
    EXPECT_EQ(control.ChangeTempo(5120), TempoChangeResult::kApplied);
    EXPECT_EQ(session.TempoRatio(), (Ratio{3072, 1024}));
    EXPECT_EQ(control.ChangeTempo(5120), TempoChangeResult::kUnchanged) << "the same position is passed on once";
}

TEST_F(PerformanceControlTest, TheShownStateFollowsThePlayers)
{
    PerformanceControl control(Factory());
    // Without players Pause has nothing to pause and makes none.
    control.SetState(kShowPaused);
    control.PauseOrResume();
    EXPECT_EQ(control.State(), kShowPaused);
    EXPECT_EQ(sessionsMade_, 0);
    EXPECT_TRUE(control.AnythingPlaying());
    control.Stop();
    EXPECT_EQ(control.State(), kShowStopped);
    EXPECT_FALSE(control.AnythingPlaying());

    // Players that have stopped leave nothing to resume: the frame shows stopped.
    control.EnsureSession();
    control.SetState(kShowPaused);
    control.PauseOrResume();
    EXPECT_EQ(control.State(), kShowStopped);
    EXPECT_FALSE(control.AnythingPlaying());
}

} // namespace
