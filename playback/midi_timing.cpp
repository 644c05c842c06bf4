// MIDI building arithmetic, in 64 bits.
#include "playback/midi_timing.h"

#include "playback/midi_data_writer.h"
#include "playback/midi_file_writer.h"
#include "playback/part_instruments.h"

#include <algorithm>

namespace playback {

namespace {
// Microseconds in a minute, which is multiplied by the ticks per quarter below.
constexpr int64_t kMicrosecondsPerMinute = 60000000;
constexpr int kDefaultTempo = 80;
}

// Rounds to the nearest: with 48 ticks per quarter, a product of 2880 gives (2880 + 24) / 48 = 60.
int64_t QuarterNotesPerMinute(int64_t tempoTimesBeat)
{
    return (tempoTimesBeat + kMidiTicksPerQuarter / 2) / kMidiTicksPerQuarter;
}

std::optional<uint32_t> MicrosecondsPerQuarter(int64_t tempoTimesBeat)
{
    if (tempoTimesBeat <= 0)
        return std::nullopt;
    // Adding half the divisor rounds to the nearest: a product of 5760 gives 2,880,000,000 / 5760
    // = 500,000 at 48 ticks per quarter.
    int64_t value = (kMicrosecondsPerMinute * kMidiTicksPerQuarter + tempoTimesBeat / 2) / tempoTimesBeat;
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 1, kMidiMaxTempo));
}

int32_t MillisecondsToTicks(int64_t milliseconds, int64_t quartersPerMinute)
{
    // The 30,000 rounds to the nearest: 500 ms at 120 quarters per minute and 48 ticks gives 48;
    // zero or less comes out as 1.
    int64_t ticks = (milliseconds * quartersPerMinute * kMidiTicksPerQuarter + 30000) / 60000;
    return static_cast<int32_t>(std::clamp<int64_t>(ticks, 1, INT32_MAX));
}

int32_t ShortNoteTicks(int program, int64_t quartersPerMinute)
{
    const InstrumentData& data = InstrumentDataFor(program);
    // Two fifths of the decay, truncated: a piano's 180 ms decay gives 72 ms, above its 15 ms
    // minimum.
    int64_t milliseconds = std::max<int64_t>(data.decayMs * 2 / 5, data.minimumMs);
    return MillisecondsToTicks(milliseconds, quartersPerMinute);
}

int EstimatedTempo(int64_t ticks, int64_t sourceTime)
{
    int64_t e = sourceTime * kMidiTicksPerQuarter;
    if (e <= 0 || ticks <= 0)
        return kDefaultTempo;
    // 1500 is the number of 40 ms units in a minute: 96 ticks over 25 units at 48 ticks per
    // quarter give 144,600 / 1200 = 120.
    int64_t tempo = (ticks * 1500 + e / 2) / e;
    if (tempo <= 0)
        return kDefaultTempo;
    return static_cast<int>(std::min<int64_t>(tempo, INT32_MAX));
}

int64_t GraceLeadTicks(int64_t gap, int64_t quartersPerMinute, int graceSetting, int measures)
{
    int64_t byGap = gap > 0 ? gap * 2 / 3 : 0;
    // The inner division truncates before the multiplication by measures; a negative result is
    // lifted to 0 below.
    int64_t byTempo = int64_t{measures} * ((quartersPerMinute * graceSetting) / 20);
    return std::max<int64_t>(0, std::min(byGap, byTempo));
}

int FoldNoteIntoMidiRange(int64_t note)
{
    // Moves by just enough whole octaves: 130 becomes 118 and -1 becomes 11.
    if (note > 127)
        note -= (note - 127 + 11) / 12 * 12;
    else if (note < 0)
        note += (-note + 11) / 12 * 12;
    return static_cast<int>(note);
}

int ClampVelocity(int velocity)
{
    return std::clamp(velocity, 1, 127);
}

int TransposedNote(int channel, int note, int transposition)
{
    // Percussion notes are only clamped, never transposed or folded.
    if (channel == kMidiPercussionChannel)
        return std::clamp(note, 0, 127);
    return FoldNoteIntoMidiRange(int64_t{note} + transposition);
}

} // namespace playback
