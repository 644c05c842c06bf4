// The stream timing in device units: due times follow the tempo map exactly,
// tempo changes keep the share of a tick already run, empty buffers finish.
#include "platform/midi/midi_stream_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::MidiStreamBuffer;
using platform::MidiStreamEvent;
using platform::MidiStreamSchedule;

constexpr int64_t kRate = 44100;

MidiStreamBuffer BufferOf(std::vector<MidiStreamEvent>& events)
{
    MidiStreamBuffer buffer;
    buffer.events = events.data();
    buffer.bytesRecorded = buffer.bufferLength = static_cast<uint32_t>(events.size() * sizeof(MidiStreamEvent));
    return buffer;
}

// Runs the schedule in steps of `step` units and returns the unit at which each event was taken.
std::vector<int64_t> TakeTimes(MidiStreamSchedule& schedule, int64_t step, int64_t limit)
{
    std::vector<int64_t> times;
    MidiStreamSchedule::Due due;
    for (int64_t now = 0; now <= limit && !schedule.Finished(); now += step) {
        while (schedule.TakeDue(&due))
            if (due.hasEvent)
                times.push_back(now);
        schedule.Advance(step);
    }
    return times;
}

TEST(MidiStreamSchedule, EventsFallDueOnTheTempoMapInWholeUnits)
{
    // 48 ticks per quarter at 500000 us: one tick is 10416.67 us = 459.375 frames.
    std::vector<MidiStreamEvent> events = {{0, 0, 0x90}, {48, 0, 0x80}, {1, 0, 0x90}, {47, 0, 0x80}};
    MidiStreamBuffer buffer = BufferOf(events);
    MidiStreamSchedule schedule(kRate);
    schedule.SetTimeDivision(48);
    schedule.SetTempo(500000);
    schedule.Append(buffer);
    EXPECT_EQ(TakeTimes(schedule, 1, kRate * 2), (std::vector<int64_t>{0, 22050, 22510, 44100}));
    EXPECT_TRUE(schedule.Finished());
}

TEST(MidiStreamSchedule, TempoEventsAndLiveChangesFollowTheMap)
{
    // A tempo event halves the tick length after one quarter.
    std::vector<MidiStreamEvent> events = {
        {0, 0, 0x90}, {48, 0, platform::kMidiEventTempo | 250000}, {48, 0, 0x80}, {48, 0, 0x90}};
    MidiStreamBuffer buffer = BufferOf(events);
    MidiStreamSchedule schedule(kRate);
    schedule.SetTimeDivision(48);
    schedule.SetTempo(500000);
    schedule.Append(buffer);
    MidiStreamSchedule::Due due;
    int64_t now = 0;
    std::vector<int64_t> times;
    while (!schedule.Finished()) {
        while (schedule.TakeDue(&due))
            times.push_back(now);
        if (now == 22050 + 5512)   // half way to the third event: play twice as fast from here
            schedule.SetTempo(125000);
        schedule.Advance(1);
        ++now;
    }
    // 22050 to the tempo event, 11025 more at 250000, but the second half of
    // that runs at 125000: 5512.5 + 2756.25.
    ASSERT_EQ(times.size(), 4u);
    EXPECT_EQ(times[1], 22050);
    EXPECT_NEAR(static_cast<double>(times[2]), 22050 + 5512.5 + 2756.25, 1.0);
    EXPECT_NEAR(static_cast<double>(times[3]), times[2] + 5512.5, 1.0);
}

TEST(MidiStreamSchedule, UnitsUntilNextCountsWholeUnitsAndEmptyBuffersFinish)
{
    std::vector<MidiStreamEvent> events = {{1, 0, 0x90}};
    std::vector<MidiStreamEvent> none;
    MidiStreamBuffer buffer = BufferOf(events);
    MidiStreamBuffer empty;
    empty.events = events.data();
    MidiStreamSchedule schedule(1'000'000'000);
    schedule.SetTimeDivision(48);
    schedule.SetTempo(480000);   // 10 ms per tick
    schedule.Append(empty);
    schedule.Append(buffer);
    MidiStreamSchedule::Due due;
    ASSERT_TRUE(schedule.TakeDue(&due));
    EXPECT_FALSE(due.hasEvent);
    EXPECT_TRUE(due.bufferDone);
    EXPECT_EQ(due.buffer, &empty);
    EXPECT_EQ(schedule.UnitsUntilNext(), 10'000'000);
    schedule.Advance(9'999'999);
    EXPECT_FALSE(schedule.TakeDue(&due));
    EXPECT_EQ(schedule.UnitsUntilNext(), 1);
    schedule.Advance(1);
    ASSERT_TRUE(schedule.TakeDue(&due));
    EXPECT_TRUE(due.bufferDone);
    EXPECT_EQ(schedule.UnitsUntilNext(), -1);
}

} // namespace
