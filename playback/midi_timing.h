// The arithmetic of MIDI building: tempo, note lengths, grace-note leads and
// note numbers. Products such as 60,000,000 x 48 do not fit 32 bits, so
// everything is worked in 64 bits and checked before it reaches a MIDI byte.
#pragma once

#include <cstdint>
#include <optional>

namespace playback {

// Quarter notes per minute, to the nearest, of a tempo given as
// beats per minute x beat length in ticks.
int64_t QuarterNotesPerMinute(int64_t tempoTimesBeat);

// Microseconds per quarter note of the same product, to the nearest, kept
// within what a tempo event can carry (1 to 0xFFFFFF); nothing for a product
// of 0 or less.
std::optional<uint32_t> MicrosecondsPerQuarter(int64_t tempoTimesBeat);

// A time in milliseconds as ticks at `quartersPerMinute`, to the nearest, at
// least 1.
int32_t MillisecondsToTicks(int64_t milliseconds, int64_t quartersPerMinute);

// The shortest a short note of a program sounds, in ticks at the start tempo:
// the larger of two fifths of its decay and its minimum time.
int32_t ShortNoteTicks(int program, int64_t quartersPerMinute);

// The tempo a recording's timing implies for a passage: `ticks` of music over
// `sourceTime` units of 40 ms. 80 when it cannot be told.
int EstimatedTempo(int64_t ticks, int64_t sourceTime);

// How early a grace note sounds: two thirds of the gap since the previous
// event at most, else `measures` x (tempo x grace setting / 20).
int64_t GraceLeadTicks(int64_t gap, int64_t quartersPerMinute, int graceSetting, int measures);

// A note moved into 0-127 by whole octaves, as a player would play a note
// beyond the instrument's range.
int FoldNoteIntoMidiRange(int64_t note);

// A note velocity limited to 1-127.
int ClampVelocity(int velocity);

// The note a player sounds for a note-on of `note` on `channel` under the
// piece's transposition: every melodic channel moves, the percussion channel
// never does, and the result stays in 0-127 (moved by octaves). Note-ons that
// end notes go through the same function, so each note ends where it sounds.
int TransposedNote(int channel, int note, int transposition);

} // namespace playback
