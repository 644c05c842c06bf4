// What one build takes from the score: the voices and, step by step, what a
// score cursor walking the context at level 4 reports (its time, length,
// tempo mark, the voices' sounding notes and the chord symbol). The walk
// over the score context fills it; the builder's two passes read it.
#pragma once

#include <cstdint>
#include <vector>

namespace playback {

// A sounding note as the voice set collects it. Pitch 0 is a rhythm slash,
// 254 an unpitched note, 255 a silent (tied) note.
struct MidiStepNote {
    int pitch = 0;
    int velocity = 100;
    int duration = 0;   // ticks; 1 means the part's short length
};

inline constexpr int kRhythmSlashPitch = 0;
inline constexpr int kUnpitchedPitch = 254;
inline constexpr int kSilentPitch = 255;

// One step of a cursor walking the context at level 4, following
// intermediate time points.
struct MidiBuildStep {
    int32_t tick = 0;             // the cursor's tick (at a time point: its measure's)
    int32_t length = 0;           // the cursor's length: its measure's; 0 for a grace-note measure
    int tempo = 0;                // the cursor's tempo mark (0: none), beats per minute
    int beat = 0;                 // and its beat unit in ticks
    bool timePoint = false;       // an intermediate time point (a chord change inside a measure)
    int32_t timePointOffset = 0;  // its tick offset in the measure
    int zeroLengthRun = 1;        // CountMeasuresOfLength(context, cursor, 0)
    std::vector<std::vector<MidiStepNote>> voices;   // CollectSoundingNotes, per voice of the set
    std::vector<uint8_t> chord;   // CollectChordSymbol's notes (empty: no new chord)
};

struct MidiBuildInput {
    std::vector<int> voiceInstruments;   // part index of each voice of the voice set
    std::vector<MidiBuildStep> steps;    // in cursor order
    int startTempo = 0;                  // ComputeStartTempo's tempo and beat (0: unknown)
    int startBeat = 0;
    int32_t firstMeasureTicks = 0;       // length of the first bar (0: the first step's length)
    uint32_t voiceMask = 0;
    bool allVoices = false;
};

} // namespace playback
