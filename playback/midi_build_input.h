// What one build takes from the score: the voices and, step by step, what a
// score cursor walking the context at level 4 reports (its time, length,
// tempo mark, the voices' sounding notes and the chord symbol). The walk
// over the score context fills it; the builder's two passes read it.
#pragma once

#include <cstdint>
#include <vector>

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

struct MidiBuildStep {
    int32_t tick = 0;             // the cursor's MIDI time
    int32_t length = 0;           // the length of its measure; 0 for a grace-note measure
    int tempo = 0;                // tempo mark at the step (0: none), beats per minute
    int beat = 0;                 // and its beat unit in ticks
    bool timePoint = false;       // an intermediate time point (a chord change inside a measure)
    int32_t timePointOffset = 0;  // its tick offset in the measure
    int zeroLengthRun = 1;        // 1 + the directly following measures of length 0
    std::vector<std::vector<MidiStepNote>> voices;   // notes per voice of the voice set
    std::vector<uint8_t> chord;   // notes of the chord symbol sounding from this step
};

struct MidiBuildInput {
    std::vector<int> voiceInstruments;   // instrument number of each voice of the voice set
    std::vector<MidiBuildStep> steps;    // in cursor order
    int startTempo = 0;                  // tempo and beat at the start of the context (0: unknown)
    int startBeat = 0;
    uint32_t voiceMask = 0;
    bool allVoices = false;
};
