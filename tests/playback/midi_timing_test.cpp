// Arithmetic of MIDI building: no product overflows, nothing leaves MIDI range.
#include "playback/midi_timing.h"

#include <gtest/gtest.h>

#include <climits>

using playback::ClampVelocity;
using playback::EstimatedTempo;
using playback::FoldNoteIntoMidiRange;
using playback::GraceLeadTicks;
using playback::MicrosecondsPerQuarter;
using playback::MillisecondsToTicks;
using playback::QuarterNotesPerMinute;
using playback::ShortNoteTicks;
using playback::TransposedNote;

namespace {

TEST(MidiTimingTest, TempoOfBeatsAndBeatLengths)
{
    struct Case {
        int64_t tempo, beat;
        int64_t quarters;
        uint32_t microseconds;
    };
    const Case cases[] = {
        {80, 48, 80, 750000},
        {120, 72, 180, 333333},     // dotted-quarter beat
        {120, 48, 120, 500000},
        {60, 96, 120, 500000},      // half-note beat
        {1, 1, 0, 0xFFFFFF},        // 2,880,000,000 us does not fit three bytes
        {1, 48, 1, 0xFFFFFF},
        {400, 48, 400, 150000},
        {INT32_MAX, 48, int64_t{INT32_MAX}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tempo) + " x " + std::to_string(c.beat));
        EXPECT_EQ(QuarterNotesPerMinute(c.tempo * c.beat), c.quarters);
        EXPECT_EQ(MicrosecondsPerQuarter(c.tempo * c.beat), c.microseconds);
    }
    EXPECT_EQ(MicrosecondsPerQuarter(0), std::nullopt);
    EXPECT_EQ(MicrosecondsPerQuarter(-48), std::nullopt);
}

TEST(MidiTimingTest, MillisecondsToTicks)
{
    EXPECT_EQ(MillisecondsToTicks(500, 120), 48);
    EXPECT_EQ(MillisecondsToTicks(72, 80), 5);   // (72 x 80 x 48 + 30000) / 60000 = 5.1
    EXPECT_EQ(MillisecondsToTicks(0, 80), 1);    // at least one tick
    EXPECT_EQ(MillisecondsToTicks(60000, INT32_MAX), INT32_MAX);
    // Piano: 2/5 of 180 ms beats its 15 ms minimum; at 80 that is 72 ms, 5 ticks.
    EXPECT_EQ(ShortNoteTicks(0, 80), 5);
    // Flute: its 40 ms minimum beats 2/5 of its 20 ms decay.
    EXPECT_EQ(ShortNoteTicks(73, 120), 4);
    EXPECT_EQ(ShortNoteTicks(128, 80), 6);    // drums: 100 ms
}

TEST(MidiTimingTest, EstimatedTempoFromRecordingTime)
{
    // 8 quarter notes (384 ticks) in 4 seconds (100 units of 40 ms): 120 per minute.
    EXPECT_EQ(EstimatedTempo(384, 100), 120);
    EXPECT_EQ(EstimatedTempo(384, 0), 80);
    EXPECT_EQ(EstimatedTempo(0, 100), 80);
    EXPECT_EQ(EstimatedTempo(384, -100), 80);
    EXPECT_EQ(EstimatedTempo(1, 100000), 80);   // rounds to 0
    EXPECT_GT(EstimatedTempo(INT32_MAX, 1), 0);
}

TEST(MidiTimingTest, GraceLead)
{
    // A grace note before a quarter at 120 with the slider at 1: 6 ticks early.
    EXPECT_EQ(GraceLeadTicks(48, 120, 1, 1), 6);
    // Never earlier than two thirds of the gap to the previous event.
    EXPECT_EQ(GraceLeadTicks(6, 120, 1, 1), 4);
    EXPECT_EQ(GraceLeadTicks(0, 120, 1, 1), 0);
    EXPECT_EQ(GraceLeadTicks(-10, 120, 1, 1), 0);
    EXPECT_EQ(GraceLeadTicks(480, 120, 8, 2), 96);
    EXPECT_EQ(GraceLeadTicks(480, 120, 0, 1), 0);
}

TEST(MidiTimingTest, NotesFoldIntoMidiRangeByOctaves)
{
    const std::vector<std::pair<int64_t, int>> cases = {
        {0, 0}, {60, 60}, {127, 127}, {128, 116}, {139, 127}, {140, 116},
        {-1, 11}, {-12, 0}, {-13, 11}, {-200, 4}, {300, 120},
    };
    for (const auto& [note, folded] : cases) {
        SCOPED_TRACE(note);
        int result = FoldNoteIntoMidiRange(note);
        EXPECT_EQ(result, folded);
        EXPECT_GE(result, 0);
        EXPECT_LE(result, 127);
        EXPECT_EQ(((note - result) % 12 + 12) % 12, 0);
    }
}

TEST(MidiTimingTest, VelocityLimits)
{
    EXPECT_EQ(ClampVelocity(0), 1);
    EXPECT_EQ(ClampVelocity(-4), 1);
    EXPECT_EQ(ClampVelocity(64), 64);
    EXPECT_EQ(ClampVelocity(127), 127);
    EXPECT_EQ(ClampVelocity(255), 127);
}

} // namespace

namespace {

TEST(MidiTimingTest, PlayerTranspositionSparesThePercussionChannel)
{
    struct Case {
        int channel, note, transposition, sounding;
    };
    const Case cases[] = {
        {0, 60, 2, 62}, {8, 60, -3, 57}, {10, 60, 5, 65}, {15, 60, -12, 48},
        {9, 37, 5, 37}, {9, 42, -7, 42},
        {0, 126, 3, 117}, {12, 1, -2, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransposedNote(c.channel, c.note, c.transposition), c.sounding)
            << "channel " << c.channel << " note " << c.note;
}

} // namespace
