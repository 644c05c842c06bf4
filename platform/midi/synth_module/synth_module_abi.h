// The entry points of our synthesizer module (vlmidisynth.so), which holds
// the sound engine library so that the program loads it only at the first
// Play. Plain C types only: the module and the program need not share a
// standard library build.
#pragma once

#include <stdint.h>

extern "C" {

// Raised whenever an entry point or the settings change shape.
#define VLSYNTH_ABI_VERSION 1

#define VLSYNTH_OK 0
#define VLSYNTH_NO_MEMORY 1
#define VLSYNTH_NO_SOUNDFONT 2

// Not a MIDI status: releases every note (and the sustain pedal) on all channels.
#define VLSYNTH_ALL_NOTES_OFF 0xFFu

struct VlSynthSettings {
    double sampleRate;
    double gain;
    int32_t reverb;
    int32_t chorus;
    const char* soundFont;   // a file path, never null
};

typedef struct VlSynth VlSynth;

typedef int32_t (*VlSynthAbiVersionFunction)(void);
// VLSYNTH_OK and *synth set, or an error code and *synth null.
typedef int32_t (*VlSynthOpenFunction)(const VlSynthSettings* settings, VlSynth** synth);
typedef void (*VlSynthCloseFunction)(VlSynth* synth);
// A short MIDI message in the low three bytes (status first), or VLSYNTH_ALL_NOTES_OFF.
typedef void (*VlSynthApplyFunction)(VlSynth* synth, uint32_t message);
typedef void (*VlSynthSetGainFunction)(VlSynth* synth, float gain);
// Renders `frames` interleaved stereo 16-bit frames into `block`.
typedef void (*VlSynthRenderFunction)(VlSynth* synth, int32_t frames, int16_t* block);

}

#define VLSYNTH_ABI_VERSION_NAME "vlsynth_abi_version"
#define VLSYNTH_OPEN_NAME "vlsynth_open"
#define VLSYNTH_CLOSE_NAME "vlsynth_close"
#define VLSYNTH_APPLY_NAME "vlsynth_apply"
#define VLSYNTH_SET_GAIN_NAME "vlsynth_set_gain"
#define VLSYNTH_RENDER_NAME "vlsynth_render"
