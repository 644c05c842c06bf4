// The Play button's picture, the start delay, the tempo commands, the MIDI
// device menu and the device-count watch.
#include "app/device_menu.h"
#include "app/play_controls.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PlayButtonStateTest, ImageFollowsPlayState)
{
    struct Step {
        int state;
        bool imageChanges;
        int image;
    } steps[] = {
        {2, true, app::kImagePause},  {2, false, app::kImagePause}, {1, true, app::kImagePlay},
        {2, true, app::kImagePause}, {0, true, app::kImagePlay},   {0, false, app::kImagePlay},
        {1, false, app::kImagePlay},
    };
    app::PlayButtonState button;
    EXPECT_TRUE(button.ShowsPlay());
    for (const Step& step : steps) {
        EXPECT_EQ(button.SetPlayState(step.state), step.imageChanges) << step.state;
        EXPECT_EQ(button.PlayState(), step.state);
        EXPECT_EQ(button.Image(), step.image);
    }
}

TEST(StartDelayTest, MenuChecksAndChoices)
{
    // 5000 ms checks only the five-second item. 999 ms checks no-delay, and 1500 ms matches no
    // item, so the one-second item stays unchecked.
    const app::MenuModel menu = app::StartDelayMenu(5000);
    ASSERT_EQ(menu.Count(), 5);
    for (const app::MenuItemModel& item : menu.Items())
        EXPECT_EQ(item.checked, item.id == app::kCmdDelay5) << item.label;
    const app::MenuModel shortDelay = app::StartDelayMenu(999);
    EXPECT_TRUE(shortDelay.Find(app::kCmdNoDelay)->checked);
    const app::MenuModel oddDelay = app::StartDelayMenu(1500);
    EXPECT_FALSE(oddDelay.Find(app::kCmdDelay1)->checked);
    EXPECT_EQ(app::StartDelayForChoice(app::kCmdDelay10), 10000);
    EXPECT_EQ(app::StartDelayForChoice(app::kCmdDelay2), 2000);
    // A dismissed menu answers 0, which forgets an earlier delay.
    EXPECT_EQ(app::StartDelayForChoice(0), 0);
    EXPECT_EQ(app::StartDelayForChoice(app::kCmdNoDelay), 0);
}

// Records every ratio it is handed and answers with `accept`, so a test can make the players
// refuse.
class RecordingTempo : public app::TempoTarget {
public:
    std::vector<std::pair<uint32_t, uint32_t>> ratios;
    bool accept = true;
    bool SetTempoRatio(uint32_t numerator, uint32_t denominator) override
    {
        ratios.emplace_back(numerator, denominator);
        return accept;
    }
};

TEST(TempoTest, PositionsGiveRatios)
{
    struct Case {
        int position;
        uint32_t numerator;
        uint32_t denominator;
    } cases[] = {{3072, 1024, 1024}, {6144, 4096, 1024}, {0, 1024, 4096}, {2048, 1024, 2048}, {4096, 2048, 1024}};
    for (const Case& c : cases) {
        uint32_t numerator = 0;
        uint32_t denominator = 0;
        app::TempoRatioOfPosition(c.position, &numerator, &denominator);
        EXPECT_EQ(numerator, c.numerator) << c.position;
        EXPECT_EQ(denominator, c.denominator) << c.position;
    }
}

TEST(TempoTest, SamePositionTwiceReachesPlayersOnce)
{
    // The last position is shared across the program, so it is reset before the first Change is
    // compared with it.
    app::TempoChanger::ResetLastPosition();
    RecordingTempo target;
    app::TempoChanger changer(target);
    EXPECT_EQ(changer.Change(4096), app::TempoChangeResult::kApplied);
    EXPECT_EQ(changer.Change(4096), app::TempoChangeResult::kUnchanged);
    target.accept = false;
    // A refused change still reaches the target, making two recorded calls, and 3072 is kept as
    // the last position.
    EXPECT_EQ(changer.Change(3072), app::TempoChangeResult::kRefused);
    EXPECT_EQ(target.ratios.size(), 2u);
    EXPECT_EQ(app::TempoChanger::LastPosition(), 3072);
}

TEST(TempoTest, FasterAtTheTopStaysAtTheTop)
{
    app::TempoChanger::ResetLastPosition();
    RecordingTempo target;
    app::TempoChanger changer(target);
    app::TempoScale scale;
    scale.SetBaseTempo(100);
    const int top = scale.PosToValue(app::kTempoPositionMaximum);
    // A step up from the top value stays at the maximum position, and Change with that same
    // position again reaches the target only once.
    EXPECT_EQ(changer.StepPosition(scale, top, +1), app::kTempoPositionMaximum);
    changer.Change(app::kTempoPositionMaximum);
    changer.Change(changer.StepPosition(scale, top, +1));
    EXPECT_EQ(target.ratios.size(), 1u);
    // A step down from the piece's tempo goes below the middle.
    EXPECT_LT(changer.StepPosition(scale, 100, -1), app::kTempoPositionNormal);
    EXPECT_GT(changer.StepPosition(scale, 100, +1), app::kTempoPositionNormal);
}

TEST(MidiDeviceMenuTest, ItemsAndChoice)
{
    const std::vector<std::string> names = {"Synth A", "Port B", "Port C"};
    // An option naming a device that is not there falls back to the default.
    app::MidiDeviceMenu rebuilt = app::BuildMidiDeviceMenu(names, 7, 1);
    EXPECT_EQ(rebuilt.deviceIndex, 0);
    EXPECT_TRUE(rebuilt.changeDevice);
    EXPECT_EQ(rebuilt.device, app::kMidiDefaultDevice);
    ASSERT_EQ(rebuilt.menu.Count(), 4);
    EXPECT_EQ(rebuilt.menu.Items()[0].id, app::kCmdMidiDeviceDefault);
    EXPECT_EQ(rebuilt.menu.Items()[3].id, app::kCmdMidiDeviceFirst + 2);
    EXPECT_EQ(rebuilt.menu.Items()[3].label, "Port C");

    app::MidiDeviceMenu kept = app::BuildMidiDeviceMenu(names, 2, 1);
    // Option 2 names an existing device, so no change is asked for.
    EXPECT_FALSE(kept.changeDevice);

    EXPECT_EQ(app::DeviceForCommand(app::kCmdMidiDeviceDefault, 3), app::kMidiDefaultDevice);
    EXPECT_EQ(app::DeviceForCommand(app::kCmdMidiDeviceFirst + 2, 3), 2);
    // A command past the three devices maps to the default device, and device -1 maps to the
    // default command.
    EXPECT_EQ(app::DeviceForCommand(app::kCmdMidiDeviceFirst + 3, 3), app::kMidiDefaultDevice);
    EXPECT_EQ(app::CommandForDevice(-1), app::kCmdMidiDeviceDefault);
    EXPECT_EQ(app::CommandForDevice(4), app::kCmdMidiDeviceFirst + 4);
}

TEST(MidiDeviceMenuTest, AtMostThirtyTwoDevicesAllWithPrompts)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("Port " + std::to_string(i));
    // Forty names are capped at kMaxMidiDeviceItems device items after the default item, the last
    // one taking kCmdMidiDeviceLast. Ids past that range get no prompt.
    const app::MidiDeviceMenu rebuilt = app::BuildMidiDeviceMenu(names, 0, -1);
    ASSERT_EQ(rebuilt.menu.Count(), 1 + app::kMaxMidiDeviceItems);
    EXPECT_EQ(rebuilt.menu.Items().back().id, app::kCmdMidiDeviceLast);
    for (int id = app::kCmdMidiDeviceFirst; id <= app::kCmdMidiDeviceLast; ++id) {
        EXPECT_EQ(app::MidiDevicePrompt(id), "Select this MIDI playback device") << id;
        EXPECT_EQ(rebuilt.menu.Find(id)->prompt, "Select this MIDI playback device") << id;
    }
    EXPECT_EQ(app::MidiDevicePrompt(app::kCmdMidiDeviceLast + 1), "");
}

// Logs each host call as a string, so a test can compare the exact order of calls.
class FakeWatchHost : public app::DeviceWatchHost {
public:
    int count = 1;
    std::vector<std::string> calls;
    int CountMidiOutDevices() override { return count; }
    void CloseMidiStream() override { calls.push_back("close"); }
    void ReportNoMidiDevices() override { calls.push_back("report"); }
    void RebuildMidiDeviceMenu() override { calls.push_back("rebuild"); }
    void StartTimer(int id, int ms) override { calls.push_back("start " + std::to_string(id) + " " + std::to_string(ms)); }
    void KillTimer(int id) override { calls.push_back("kill " + std::to_string(id)); }
};

TEST(MidiDeviceCountWatchTest, CountChanges)
{
    FakeWatchHost host;
    app::MidiDeviceCountWatch watch(host, 1);
    // A device change starts the change timer for 5000 ms. A timer with another id is ignored. The
    // change timer is killed, and with the count still 1, nothing else happens.
    watch.OnDevicesChanged();
    EXPECT_FALSE(watch.OnTimer(99));
    EXPECT_TRUE(watch.OnTimer(app::kTimerDeviceChange));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"start 1541 5000", "kill 1541"}));

    host.calls.clear();
    host.count = 0; // the only device unplugged
    watch.OnTimer(app::kTimerDeviceChange);
    // When the count drops to 0, the stream is closed and the loss reported before the menu is
    // rebuilt, and Count follows the host.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"kill 1541", "close", "report", "rebuild"}));
    EXPECT_EQ(watch.Count(), 0);

    host.calls.clear();
    host.count = 2;
    watch.OnTimer(app::kTimerDeviceChange);
    // A count that rises to 2 only rebuilds the menu, with no close and no report.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"kill 1541", "rebuild"}));
}

} // namespace
