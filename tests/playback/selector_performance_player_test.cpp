// The performance follows the player selector's current player; with none
// current it reads position 0, asks for no timer and lights nothing longer.
#include "performance_fakes.h"

#include "playback/midi_playback_controller.h"
#include "playback/midi_settings.h"
#include "playback/midi_stream.h"
#include "playback/player_selector.h"
#include "playback/selector_performance_player.h"
#include "player_test_support.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::CMidiStream;
using playback::CPerformance;
using playback::MidiPlaybackController;
using playback::PlayerSelector;
using playback::PrepareArguments;
using playback::PropPageMIDI;
using playback::SelectorPerformancePlayer;

using score::ScoreContext;

namespace {

using namespace performance_test;

TEST(SelectorPerformancePlayerTest, WithoutACurrentPlayerNothingIsAsked)
{
    testing_support::TempEnvironment environment;
    testing_support::RecordingDevices devices;
    CMidiStream stream{&devices};
    testing_support::VirtualTimers timers;
    PropPageMIDI settings;
    MidiPlaybackController controller{stream, timers, settings};
    PlayerSelector selector{stream, controller};
    testing_support::RecordingOwner owner{&stream};
    // Init is given no recordings and finds no drive, so the selector never has a current player.
    ASSERT_EQ(selector.Init(&owner, false), 0);

    SelectorPerformancePlayer player(selector);
    // With nothing current, the adapter gives neutral answers: position 0, timer id 0 even for a
    // negative first argument, and 0 ticks for 100 ms.
    EXPECT_EQ(player.GetPosition(), 0);
    EXPECT_EQ(player.StartTimer(-5, 10), 0u);
    EXPECT_EQ(player.MsToTicks(100), 0);

    ContextGuard guard;
    ModelPtr model = LoadGrid(scoregen::GridScore{});
    ScoreContext* context = ContextGuard::Whole(model.get());
    CPerformance performance(&player);
    FakeView view(&performance);
    PrepareArguments arguments;
    arguments.viewWidth = 12000;
    arguments.viewHeight = 9000;
    arguments.viewRect = {0, 0, 12240, 15840};
    arguments.minimumZoom = 1.0;
    // Prepare must return a positive value before Start is called.
    ASSERT_GT(performance.Prepare(arguments, context), 0.0);
    performance.Start(&view, 0, -1);
    EXPECT_TRUE(performance.IsPlaying());
    // Starting from 0 asks the view to show index 0 exactly once.
    EXPECT_EQ(view.shown, (std::vector<int>{0}));
    // The 0 matches the timer id of 0 that StartTimer gave above.
    EXPECT_EQ(performance.OnPlayerTick(), 0u) << "no timer from a selector without a player";
    performance.Stop();
}

} // namespace
