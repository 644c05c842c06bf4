// The MIDI stream player: what it writes into its blocks, and how it plays
// them through the built-in synthesizer in virtual time (a gated sink): the
// position reports against the tempo map, tempo ratios, pause and resume,
// stop and replay, transposition and a device that falls back.
#include "playback/midi_stream.h"
#include "player_test_support.h"
#include "support/scripted_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <map>
#include <set>

using playback::CMidiStream;
using playback::kDefaultMidiTempo;
using playback::kMciNotifyMessage;
using playback::kMciNotifySuccessful;
using playback::kMidiControlChange;
using playback::kMidiNoteOff;
using playback::kMidiNoteOn;
using playback::kMidiProgramChange;
using playback::kPlayPaused;
using playback::kPlayPlaying;
using playback::kPlayReady;
using playback::kPlayStopped;
using playback::kPlayUnavailable;

namespace {

using testing_support::GatedSynthDevices;
using testing_support::PostedMessage;
using testing_support::RecordingDevices;
using testing_support::RecordingOwner;
using testing_support::SinkGate;

constexpr double kFramesPerSecond = 44100.0;
constexpr int64_t kBlock = 64;

// A tempo map: tempo changes at ticks, for the expected frame of a tick.
struct TempoMap {
    std::map<uint32_t, uint32_t> tempos;   // tick -> microseconds per quarter

    double FrameOf(double tick, double ratio = 1.0) const
    {
        double frames = 0;
        uint32_t at = 0;
        uint32_t tempo = kDefaultMidiTempo;
        for (auto [changeTick, changeTempo] : tempos) {
            if (changeTick >= tick)
                break;
            frames += (changeTick - at) * tempo / 48.0 / 1e6 * kFramesPerSecond / ratio;
            at = changeTick;
            tempo = changeTempo;
        }
        return frames + (tick - at) * tempo / 48.0 / 1e6 * kFramesPerSecond / ratio;
    }
};

// A short piece: a note every 12 ticks on channels 0 and 9, a tempo change at tick 96.
TempoMap WritePiece(CMidiStream& stream, int quarters = 4)
{
    TempoMap map;
    map.tempos = {{0, 500000}, {96, 300000}};
    EXPECT_TRUE(stream.Begin(2, 2));
    EXPECT_TRUE(stream.Tempo(500000, 0));
    EXPECT_TRUE(stream.ChannelEvent(0, kMidiProgramChange, 0, 0, 0));
    int32_t time = 0;
    for (; time < quarters * 48; time += 12) {
        if (time == 96) {
            EXPECT_TRUE(stream.Tempo(300000, time));
        }
        EXPECT_TRUE(stream.ChannelEvent(time, kMidiNoteOn, 0, 60 + time / 12 % 12, 100));
        EXPECT_TRUE(stream.ChannelEvent(time, kMidiNoteOn, 9, 38, 90));
        EXPECT_TRUE(stream.ChannelEvent(time + 10, kMidiNoteOn, 0, 60 + time / 12 % 12, 0));
        EXPECT_TRUE(stream.ChannelEvent(time + 10, kMidiNoteOn, 9, 38, 0));
    }
    EXPECT_TRUE(stream.End(time + 24));
    EXPECT_TRUE(stream.Finish());
    return map;
}

std::vector<uint32_t> TicksOf(const std::vector<PostedMessage>& positions)
{
    std::vector<uint32_t> ticks;
    for (const PostedMessage& posted : positions)
        ticks.push_back(static_cast<uint32_t>(posted.value));
    return ticks;
}

// Every report sounds in the first block that starts at or after its tick's time.
void ExpectOnTheMap(const std::vector<PostedMessage>& positions, const std::function<double(uint32_t)>& frameOf)
{
    for (const PostedMessage& posted : positions) {
        double exact = frameOf(static_cast<uint32_t>(posted.value));
        EXPECT_GE(static_cast<double>(posted.frame), exact - 1) << "tick " << posted.value;
        EXPECT_LT(static_cast<double>(posted.frame), exact + kBlock + 1) << "tick " << posted.value;
    }
}

double Energy(const std::vector<int16_t>& samples, size_t fromFrame, size_t toFrame)
{
    double sum = 0;
    for (size_t i = fromFrame * 2; i < std::min(samples.size(), toFrame * 2); ++i)
        sum += std::abs(static_cast<double>(samples[i]));
    return sum;
}

class MidiStreamPlayTest : public ::testing::Test {
protected:
    SinkGate gate;
    GatedSynthDevices devices{gate};
    CMidiStream stream{&devices};
    RecordingOwner owner{&stream};
};

TEST_F(MidiStreamPlayTest, PositionsFollowTheTempoMapAndTheEndIsNotified)
{
    TempoMap map = WritePiece(stream);
    EXPECT_EQ(stream.GetLength(), 4u * 48 + 24);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    EXPECT_EQ(stream.GetState(), kPlayPlaying);
    ASSERT_TRUE(owner.WaitForEnds(1));
    std::vector<PostedMessage> positions = owner.Positions();
    // One report per tick that holds events, the sequence's last event excepted.
    std::vector<uint32_t> expected;
    for (uint32_t tick = 0; tick < 4 * 48; tick += 12) {
        expected.push_back(tick);
        expected.push_back(tick + 10);
    }
    EXPECT_EQ(TicksOf(positions), expected);
    ExpectOnTheMap(positions, [&](uint32_t tick) { return map.FrameOf(tick); });
    PostedMessage end = owner.Messages().back();
    EXPECT_EQ(end.message, kMciNotifyMessage);
    EXPECT_EQ(end.status, kMciNotifySuccessful);
    EXPECT_FALSE(stream.IsStaleNotice(end.value));
    EXPECT_GT(Energy(gate.Samples(), 0, static_cast<size_t>(gate.Written())), 0.0);
}

TEST_F(MidiStreamPlayTest, TempoRatioChangedMidPlayMovesTheRestOfTheMap)
{
    TempoMap map = WritePiece(stream);
    // Stop the virtual clock at 0.25 s (tick 57.6 at 500000), change speed there.
    const int64_t held = 11008;   // a whole number of blocks
    gate.Hold(held);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    ASSERT_TRUE(gate.WaitAtGate(held));
    ASSERT_EQ(stream.SetTempoRatio(3, 2), 0);
    gate.FreeRun();
    ASSERT_TRUE(owner.WaitForEnds(1));
    // The block the engine was writing when the gate held it still plays at
    // the old speed; from its end on everything plays 1.5 times as fast.
    const double changed = held + kBlock;
    double changedTick = changed / map.FrameOf(1);
    ExpectOnTheMap(owner.Positions(), [&](uint32_t tick) {
        if (tick <= changedTick)
            return map.FrameOf(tick);
        return changed + (map.FrameOf(tick) - map.FrameOf(changedTick)) / 1.5;
    });
    // The later tempo event was rescaled too, from its unscaled value.
    EXPECT_EQ(stream.TempoRatioNumerator(), 3u);
    std::vector<platform::MidiStreamEvent> events = stream.Events();
    auto tempo = std::find_if(events.begin() + 1, events.end(), [](const platform::MidiStreamEvent& event) {
        return (event.event & platform::kMidiEventTypeMask) == platform::kMidiEventTempo;
    });
    ASSERT_NE(tempo, events.end());
    EXPECT_EQ(tempo->event & platform::kMidiEventParameterMask, 200000u);
}

TEST_F(MidiStreamPlayTest, PauseHoldsThePositionReleasesTheNotesAndResumeGoesOn)
{
    // Sustained organ notes from tick 0 to 84, released at tick 2880 (30 s):
    // only the release on pause silences them before that.
    constexpr uint32_t kRelease = 2880;
    ASSERT_TRUE(stream.Begin(1, 1));
    ASSERT_TRUE(stream.Tempo(500000, 0));
    ASSERT_TRUE(stream.ChannelEvent(0, kMidiProgramChange, 0, 19, 0));
    for (int32_t time = 0; time < 96; time += 12)
        ASSERT_TRUE(stream.ChannelEvent(time, kMidiNoteOn, 0, 48 + time / 12, 100));
    for (int32_t time = 0; time < 96; time += 12)
        ASSERT_TRUE(stream.ChannelEvent(kRelease, kMidiNoteOn, 0, 48 + time / 12, 0));
    ASSERT_TRUE(stream.End(kRelease + 10));
    ASSERT_TRUE(stream.Finish());

    const int64_t held = 44096;   // about 1 s: the last note-on (tick 84) has sounded
    gate.Hold(held);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    ASSERT_TRUE(gate.WaitAtGate(held));
    gate.FreeRun();
    uint32_t paused = stream.Pause();
    EXPECT_EQ(stream.GetState(), kPlayPaused);
    EXPECT_EQ(paused, 84u);
    EXPECT_EQ(stream.GetPosition(), 84u);
    size_t reportsBeforeResume = owner.Positions().size();
    EXPECT_EQ(owner.Ends(), 0u);

    ASSERT_EQ(stream.Resume(), 0);
    EXPECT_EQ(stream.GetState(), kPlayPlaying);
    ASSERT_TRUE(owner.WaitForEnds(1));
    std::vector<PostedMessage> positions = owner.Positions();
    ASSERT_EQ(positions.size(), reportsBeforeResume + 1);
    EXPECT_EQ(positions.back().value, static_cast<intptr_t>(kRelease));
    // The notes sounded before the pause, and had died away long before
    // their own release came round.
    std::vector<int16_t> samples = gate.Samples();
    auto releasedAt = static_cast<size_t>(positions.back().frame);
    EXPECT_GT(Energy(samples, static_cast<size_t>(held - 4410), static_cast<size_t>(held)), 4410 * 2 * 100.0);
    EXPECT_LT(Energy(samples, releasedAt - 4410, releasedAt), 4410 * 2 * 2.0);
}

TEST_F(MidiStreamPlayTest, StopAndReplayRepeatTheSameReportsAndOldNoticesAreStale)
{
    WritePiece(stream);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    ASSERT_TRUE(owner.WaitForEnds(1));
    intptr_t firstPlay = stream.PlayGeneration();
    std::vector<uint32_t> first = TicksOf(owner.Positions());
    EXPECT_EQ(stream.Stop(), 0);
    EXPECT_EQ(stream.GetState(), kPlayStopped);
    EXPECT_EQ(stream.GetPosition(), 0u);
    owner.Clear();

    // A stop while playing is notified, and that notice is stale for the next play.
    gate.Hold(gate.Written() + 4096);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    ASSERT_TRUE(gate.WaitAtGate(gate.Written()));
    gate.FreeRun();
    ASSERT_EQ(stream.Stop(), 0);
    ASSERT_TRUE(owner.WaitForEnds(1));
    intptr_t stoppedNotice = owner.Messages().back().value;
    owner.Clear();

    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    EXPECT_TRUE(stream.IsStaleNotice(stoppedNotice));
    EXPECT_TRUE(stream.IsStaleNotice(firstPlay));
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_EQ(TicksOf(owner.Positions()), first);
    EXPECT_FALSE(stream.IsStaleNotice(owner.Messages().back().value));
    // The device was opened once and kept for the replays.
    EXPECT_EQ(devices.opens, 1);
}

TEST_F(MidiStreamPlayTest, RestartWhilePlayingPostsNoEndNotice)
{
    WritePiece(stream, 200);   // a minute: it cannot end before the restart
    gate.Hold(2048);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    ASSERT_TRUE(gate.WaitAtGate(2048));
    gate.FreeRun();
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    ASSERT_TRUE(owner.WaitForEnds(1));
    std::vector<PostedMessage> messages = owner.Messages();
    EXPECT_EQ(owner.Ends(), 1u);
    EXPECT_FALSE(stream.IsStaleNotice(messages.back().value));
}

// On a sink paced like a sound card (the null sink on a virtual clock) the
// engine sleeps a period at a time, yet each report is posted once its
// frame has been heard and before the next block's time, as it was when the
// engine woke for every block.
class HeardAtReport : public playback::PlayerEventSink {
public:
    HeardAtReport(const CMidiStream& stream, const std::atomic<int64_t>& now, const std::atomic<int64_t>& sleeps)
        : stream_(stream), now_(now), sleeps_(sleeps)
    {
        playback::MusicPlayer::SetOwnerWindow(this);
    }
    ~HeardAtReport() override { playback::MusicPlayer::ClearOwnerWindow(); }

    void PostPlayerMessage(unsigned message, uintptr_t status, intptr_t value) override
    {
        std::lock_guard lock(mutex_);
        posted_.push_back({message, status, value, stream_.ReportFrame()});
        // The sink started at virtual time 0: what it has played by now.
        heard_.push_back(now_.load() * 44100 / 1'000'000'000);
        sleepsSoFar_.push_back(sleeps_.load());
        changed_.notify_all();
    }
    bool WaitForEnd()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, testing_support::kEngineWaitLimit,
            [&] { return !posted_.empty() && posted_.back().message == kMciNotifyMessage; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PostedMessage> posted_;
    std::vector<int64_t> heard_; // frames played when each message was posted
    std::vector<int64_t> sleepsSoFar_; // the engine's sleeps by then

private:
    const CMidiStream& stream_;
    const std::atomic<int64_t>& now_;
    const std::atomic<int64_t>& sleeps_;
};

TEST(MidiStreamPacedPlay, ReportsArePostedWhenTheirFramesAreHeardWithAWakePerPeriod)
{
    std::atomic<int64_t> now{0};
    std::atomic<int64_t> sleeps{0};
    platform::BuiltinSynthOptions options;
    options.reverb = false;
    options.chorus = false;
    options.openSink = [&] {
        return platform::MakeNullPcmSink(
            2048, [&] { return now.load(); },
            [&](int64_t deadline) {
                ++sleeps;
                now = deadline;
            });
    };
    platform::SystemMidiOutDevices devices(options);
    CMidiStream stream(&devices);
    HeardAtReport owner(stream, now, sleeps);
    TempoMap map = WritePiece(stream);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    ASSERT_TRUE(owner.WaitForEnd());
    std::lock_guard lock(owner.mutex_);
    std::vector<PostedMessage> positions;
    for (size_t i = 0; i < owner.posted_.size(); ++i) {
        const PostedMessage& posted = owner.posted_[i];
        if (posted.message != playback::kPlayPositionMessage)
            continue;
        positions.push_back(posted);
        EXPECT_GE(owner.heard_[i], posted.frame) << "tick " << posted.value;
        EXPECT_LT(owner.heard_[i], posted.frame + kBlock) << "tick " << posted.value;
    }
    ASSERT_EQ(positions.size(), 32u);
    // The engine fed the sink from its opening on: the play starts where Play found it.
    const int64_t start = positions.front().frame;
    ExpectOnTheMap(positions, [&](uint32_t tick) { return static_cast<double>(start) + map.FrameOf(tick); });
    // Woken once a period (a quarter of the buffer) and once a report, not once a block.
    // The engine goes on after the end: counted up to the end notice.
    const int64_t endFrame = owner.posted_.back().frame;
    const int64_t wakeBound = endFrame / 512 + static_cast<int64_t>(positions.size()) + 4;
    EXPECT_LE(owner.sleepsSoFar_.back(), wakeBound);
    EXPECT_GT(endFrame / kBlock, 4 * wakeBound);
}

// Plays into a null sink on the test's clock until `fails` answers true; that
// write and the next fail, as a device that went wrong mid-play.
class FailingSink final : public platform::PcmSink {
public:
    FailingSink(std::unique_ptr<platform::PcmSink> inner, std::function<bool()> fails)
        : inner_(std::move(inner)), fails_(std::move(fails))
    {
    }
    bool Write(const int16_t* samples, int frames) override
    {
        if (failed_ || fails_())
            return !(failed_ = true);
        const bool written = inner_->Write(samples, frames);
        written_ = inner_->FramesWritten();
        return written;
    }
    bool WaitForRoom(int frames, int64_t wake) override { return inner_->WaitForRoom(frames, wake); }
    int64_t Delay() override { return inner_->Delay(); }
    void Drain() override { inner_->Drain(); }
    void Drop() override { inner_->Drop(); }
    bool IsPaced() const override { return true; }

private:
    std::unique_ptr<platform::PcmSink> inner_;
    std::function<bool()> fails_;
    bool failed_ = false;
};

// Counts the position reports as they are posted (on the engine's thread).
class CountingHeardAtReport : public HeardAtReport {
public:
    using HeardAtReport::HeardAtReport;
    void PostPlayerMessage(unsigned message, uintptr_t status, intptr_t value) override
    {
        HeardAtReport::PostPlayerMessage(message, status, value);
        if (message == playback::kPlayPositionMessage)
            ++positions;
    }
    std::atomic<int> positions{0};
};

// When the device fails, the null sink that takes over keeps the time and the
// frame count: the reports still come as their frames are heard (a device's
// buffer early at most, the frames it never played), never held back.
TEST(MidiStreamPacedPlay, ReportsGoOnWhenTheDeviceFailsMidPlay)
{
    struct Case {
        const char* what;
        int failAfterPositions;   // -1: at the first block
    };
    const Case cases[] = {
        {"at the first block", -1},
        {"after the first note", 1},
        {"after the tempo change", 17},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::atomic<int64_t> now{0};
        std::atomic<int64_t> sleeps{0};
        std::atomic<int> fallbacks{0};
        auto nullSink = [&](int64_t framesBefore) {
            return platform::MakeNullPcmSink(
                platform::kNullSinkBufferFrames, [&] { return now.load(); },
                [&](int64_t deadline) {
                    ++sleeps;
                    now = deadline;
                },
                framesBefore);
        };
        platform::BuiltinSynthOptions options;
        options.reverb = false;
        options.chorus = false;
        CountingHeardAtReport* counting = nullptr;
        options.openSink = [&] {
            return std::make_unique<FailingSink>(
                nullSink(0), [&] { return counting->positions.load() > test.failAfterPositions; });
        };
        options.openFallbackSink = [&](int64_t framesBefore) {
            ++fallbacks;
            return nullSink(framesBefore);
        };
        platform::SystemMidiOutDevices devices(options);
        CMidiStream stream(&devices);
        CountingHeardAtReport owner(stream, now, sleeps);
        counting = &owner;
        WritePiece(stream);
        ASSERT_EQ(stream.Play(0, 0, -1), 0);
        ASSERT_TRUE(owner.WaitForEnd());
        EXPECT_EQ(fallbacks.load(), 1);
        std::lock_guard lock(owner.mutex_);
        std::vector<PostedMessage> positions;
        for (size_t i = 0; i < owner.posted_.size(); ++i) {
            const PostedMessage& posted = owner.posted_[i];
            if (posted.message != playback::kPlayPositionMessage)
                continue;
            if (!positions.empty()) {
                EXPECT_GT(posted.value, positions.back().value);
                EXPECT_GT(posted.frame, positions.back().frame);
            }
            positions.push_back(posted);
            EXPECT_GE(owner.heard_[i], posted.frame - platform::kNullSinkBufferFrames - kBlock)
                << "tick " << posted.value;
            EXPECT_LT(owner.heard_[i], posted.frame + kBlock) << "tick " << posted.value;
        }
        EXPECT_EQ(positions.size(), 32u);
    }
}

// Writing into blocks.

TEST(MidiStreamWrite, BlocksHold1360EventsAndFlagTheFirstOfEachTick)
{
    RecordingDevices devices;
    CMidiStream stream(&devices);
    ASSERT_TRUE(stream.Begin(0, 1));
    for (int i = 0; i < 1360; ++i)
        ASSERT_TRUE(stream.ChannelEvent(i / 2, kMidiControlChange, 0, 7, 100));
    EXPECT_EQ(stream.BlockCount(), 1u);
    ASSERT_TRUE(stream.ChannelEvent(679, kMidiControlChange, 0, 7, 101));   // same tick: no flag
    EXPECT_EQ(stream.BlockCount(), 2u);
    ASSERT_TRUE(stream.ChannelEvent(680, kMidiControlChange, 0, 7, 102));
    std::vector<platform::MidiStreamEvent> events = stream.Events();
    ASSERT_EQ(events.size(), 1362u);
    EXPECT_TRUE(events[0].event & platform::kMidiEventCallback);    // first of the first block
    EXPECT_FALSE(events[1].event & platform::kMidiEventCallback);   // same tick
    EXPECT_TRUE(events[2].event & platform::kMidiEventCallback);
    EXPECT_EQ(events[2].delta, 1u);
    EXPECT_FALSE(events[1360].event & platform::kMidiEventCallback);
    EXPECT_TRUE(events[1361].event & platform::kMidiEventCallback);
    EXPECT_EQ(events[1361].event & 0xFFFFFF, 0xB0u | 7u << 8 | 102u << 16);
}

TEST(MidiStreamWrite, TranspositionSparesPercussionAndDropsNotesOutOfRange)
{
    RecordingDevices devices;
    CMidiStream stream(&devices);
    stream.SetTransposition(5);
    ASSERT_TRUE(stream.Begin(0, 1));
    struct Case {
        int status, channel, note, written;   // -1: dropped
    } cases[] = {
        {kMidiNoteOn, 0, 60, 65}, {kMidiNoteOn, 0, 60, 65},   // on and its velocity-0 off
        {kMidiNoteOff, 3, 60, 65},                             // a real note-off follows too
        {kMidiNoteOn, 9, 38, 38},                              // percussion
        {kMidiNoteOn, 10, 60, 65}, {kMidiNoteOn, 15, 60, 65},  // channels above 9
        {kMidiNoteOn, 1, 125, -1}, {kMidiNoteOff, 1, 125, -1}, // off the top: note and note-off dropped
        {kMidiControlChange, 0, 7, 7},                         // not a note
    };
    for (const Case& c : cases)
        ASSERT_TRUE(stream.ChannelEvent(0, c.status, c.channel, c.note, 64));
    std::vector<int> written;
    for (const platform::MidiStreamEvent& event : stream.Events())
        written.push_back(static_cast<int>(event.event >> 8 & 0xFF));
    std::vector<int> expected;
    for (const Case& c : cases)
        if (c.written >= 0)
            expected.push_back(c.written);
    EXPECT_EQ(written, expected);

    stream.SetTransposition(-5);
    EXPECT_EQ(stream.SendShortMsg(kMidiNoteOn, 9, 38, 100), 0);
    EXPECT_EQ(stream.SendShortMsg(kMidiNoteOn, 12, 60, 100), 0);
    EXPECT_EQ(stream.SendShortMsg(kMidiNoteOn, 0, 2, 100), 0);   // would be -3: not sent
    EXPECT_EQ(devices.calls.messages, (std::vector<uint32_t>{0x9 | 0x90 | 38 << 8 | 100 << 16,
                                                              0x9C | 55 << 8 | 100 << 16}));
}

TEST(MidiStreamWrite, TempoRatiosRescaleFromTheUnscaledTemposWithinCapacity)
{
    RecordingDevices devices;
    CMidiStream stream(&devices);
    EXPECT_EQ(stream.MsToTicks(100), 6u);   // no tempo: 750000
    ASSERT_TRUE(stream.Begin(1, 1));
    ASSERT_TRUE(stream.Tempo(500000, 0));
    ASSERT_TRUE(stream.Tempo(400000, 10));   // beyond the capacity: plays, never rescaled
    ASSERT_TRUE(stream.End(20));
    ASSERT_TRUE(stream.Finish());
    EXPECT_EQ(stream.MsToTicks(100), 10u);
    EXPECT_EQ(stream.SetTempoRatio(0, 1), platform::kMidiInvalidParam);
    EXPECT_EQ(stream.SetTempoRatio(1, 0), platform::kMidiInvalidParam);
    EXPECT_EQ(stream.TempoRatioNumerator(), 1u);
    EXPECT_EQ(stream.SetTempoRatio(3, 2), 0);
    EXPECT_EQ(stream.SetTempoRatio(3, 2), 0);   // never accumulates
    std::vector<platform::MidiStreamEvent> events = stream.Events();
    EXPECT_EQ(events[0].event & 0xFFFFFF, 333333u);
    EXPECT_EQ(events[1].event & 0xFFFFFF, 400000u);
    // The stream opened by Play starts at the scaled first tempo.
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    EXPECT_EQ(devices.calls.tempos, (std::vector<uint32_t>{333333}));
    EXPECT_EQ(stream.Play(100, 0, -1), platform::kMidiInvalidParam);
    EXPECT_EQ(stream.Play(0, 2000, -1), 0);
    EXPECT_EQ(stream.Play(0, 2000, 3), platform::kMidiInvalidParam);
}

TEST(MidiStreamWrite, StatesFollowBuildPlayPauseStopAndReset)
{
    RecordingDevices devices;
    CMidiStream stream(&devices);
    EXPECT_EQ(stream.GetState(), kPlayReady);
    EXPECT_EQ(stream.Play(0, 0, -1), 1);   // nothing to play
    ASSERT_TRUE(stream.Begin(1, 1));
    ASSERT_TRUE(stream.ChannelEvent(0, kMidiNoteOn, 0, 60, 100));
    ASSERT_TRUE(stream.End(48));
    EXPECT_FALSE(stream.HoldsSequence());
    ASSERT_TRUE(stream.Finish());
    EXPECT_TRUE(stream.HoldsSequence());
    EXPECT_EQ(stream.GetState(), kPlayReady);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    EXPECT_EQ(stream.GetState(), kPlayPlaying);
    EXPECT_EQ(devices.calls.queued, 1);
    EXPECT_EQ(stream.Pause(), 0u);   // nothing heard yet
    EXPECT_EQ(stream.GetState(), kPlayPaused);
    ASSERT_EQ(stream.Resume(), 0);
    EXPECT_EQ(devices.calls.queued, 1);   // resumed without queueing again
    EXPECT_EQ(stream.Stop(), 0);
    EXPECT_EQ(stream.GetState(), kPlayStopped);
    stream.Reset();
    EXPECT_EQ(stream.GetState(), kPlayUnavailable);
    EXPECT_FALSE(stream.HoldsSequence());
    EXPECT_EQ(stream.BlockCount(), 0u);
}

TEST(MidiStreamDevice, ADeviceThatCannotOpenFallsBackToTheBuiltInSynthesizer)
{
    RecordingDevices devices;
    devices.failing = 1;
    CMidiStream stream(&devices);
    stream.SetDevice(1);
    ASSERT_TRUE(stream.Begin(0, 1));
    ASSERT_TRUE(stream.ChannelEvent(0, kMidiNoteOn, 0, 60, 100));
    ASSERT_TRUE(stream.End(10));
    ASSERT_TRUE(stream.Finish());
    testing_support::ScriptedPrompt prompt;
    prompt.Expect("does not exist", common::kIdOk);
    ASSERT_EQ(stream.Play(0, 0, -1), 0);
    EXPECT_EQ(devices.opened, (std::vector<int>{1, -1}));
    EXPECT_EQ(stream.GetDevice(), platform::kMidiBuiltinDevice);
    ASSERT_EQ(prompt.ShownBoxes().size(), 1u);
    EXPECT_EQ(prompt.ShownBoxes()[0].caption, "Problem with MIDI player");
    // The names of the devices, "[Unknown]" where a name cannot be read.
    EXPECT_EQ(stream.GetMidiOutDeviceNames(), (std::vector<std::string>{"Port 0", "[Unknown]"}));
}

TEST(MidiStreamDevice, SettingTheSameDeviceKeepsTheSingleMessageOutputOpen)
{
    RecordingDevices devices;
    CMidiStream stream(&devices);
    ASSERT_EQ(stream.SendShortMsg(kMidiNoteOn, 0, 60, 100), 0);
    stream.SetDevice(-1);
    EXPECT_EQ(devices.calls.closes, 0);
    stream.SetDevice(0);
    EXPECT_EQ(devices.calls.closes, 1);
    ASSERT_EQ(stream.SendShortMsg(kMidiNoteOn, 0, 60, 100), 0);
    EXPECT_EQ(devices.opened, (std::vector<int>{-1, 0}));
}

} // namespace
