// The sink of timed MIDI data a performance is built into. The sequence
// builder knows only this interface, so one build serves playback (the MIDI
// stream) and "Save as MIDI file" (MidiFile).
#pragma once

#include <cstdint>

namespace playback {

// Times are MIDI ticks counted from the start of the performance.
inline constexpr int32_t kMidiTicksPerQuarter = 48;

// Channel message kinds (the status byte without its channel).
inline constexpr int kMidiNoteOff = 0x80;
inline constexpr int kMidiNoteOn = 0x90;
inline constexpr int kMidiKeyPressure = 0xA0;
inline constexpr int kMidiControlChange = 0xB0;
inline constexpr int kMidiProgramChange = 0xC0;
inline constexpr int kMidiChannelPressure = 0xD0;
inline constexpr int kMidiPitchBend = 0xE0;

inline constexpr int kMidiChannels = 16;
inline constexpr int kMidiPercussionChannel = 9;

// Calling order of one build: Begin; any number of ChannelEvent, Tempo,
// TimeSignature and AdvanceTo in non-decreasing time; End; Finish. Every
// operation answers false on failure; the caller then stops and calls Discard,
// after which the writer keeps nothing of the build.
class MidiDataWriter {
public:
    virtual ~MidiDataWriter() = default;

    // One channel message: `status` is the kind (0x80 to 0xE0), `channel` 0 to
    // 15 apart from it; program change and channel pressure use data1 only.
    virtual bool ChannelEvent(int32_t time, int status, int channel, int data1, int data2) = 0;
    virtual bool Tempo(uint32_t microsecondsPerQuarter, int32_t time) = 0;
    // `beatTicks` is the length of the beat the numerator counts.
    virtual bool TimeSignature(int numerator, int32_t beatTicks, int32_t time) = 0;
    // Time passes up to `time` without an event.
    virtual bool AdvanceTo(int32_t time) = 0;
    // A new performance; the counts let a writer size its storage.
    virtual bool Begin(int tempoChanges, int parts) = 0;
    virtual bool End(int32_t time) = 0;
    virtual bool Finish() = 0;
    virtual bool Discard() = 0;
};

// True when the arguments make a well-formed channel message: a writer never
// lets a value outside 0-127 reach a data byte.
inline bool IsValidChannelEvent(int status, int channel, int data1, int data2)
{
    bool oneDataByte = status == kMidiProgramChange || status == kMidiChannelPressure;
    return status >= kMidiNoteOff && status <= kMidiPitchBend && (status & 0x0F) == 0
        && channel >= 0 && channel < kMidiChannels
        && data1 >= 0 && data1 <= 127
        && (oneDataByte || (data2 >= 0 && data2 <= 127));
}

} // namespace playback
