// What a MIDI build reads of a score: the start tempo of a context, the voice
// set's pair rule chosen by the "For TAB, Play" option, and the walk of a
// score cursor over the context that turns each step into a MidiBuildStep.
#pragma once

#include "playback/midi_build_input.h"

#include <cstdint>
#include <functional>

namespace score {
struct ScoreContext;
class ScoreModel;
} // namespace score

namespace playback {

struct MidiGenerationSettings;

inline constexpr int kDefaultStartTempo = 80;
inline constexpr int kDefaultStartBeat = 48;

// Receives the start tempo for the tempo display (the main window's message
// 8022: tempo in the low 16 bits, and the beat). Set by the application;
// none means no display listens.
using TempoDisplayHandler = std::function<void(uint16_t tempo, uint16_t beat)>;
void SetTempoDisplayHandler(TempoDisplayHandler handler);
// Tells the tempo display, when one listens.
void ShowTempoOnDisplay(uint16_t tempo, uint16_t beat);

// While it lives the tempo display hears nothing: a build that is not for
// playing (the MIDI export) leaves the window's tempo as the user set it.
class QuietTempoDisplay {
public:
    QuietTempoDisplay();
    ~QuietTempoDisplay();
    QuietTempoDisplay(const QuietTempoDisplay&) = delete;
    QuietTempoDisplay& operator=(const QuietTempoDisplay&) = delete;

private:
    TempoDisplayHandler saved_;
};

// The tempo (beats per minute) and beat length (ticks) in force at the start
// of `context`: its tempo list's mark, else the tempo its timing implies,
// else 80 at a quarter-note beat. Tells the tempo display. Either output may
// be null.
void ComputeStartTempo(const score::ScoreContext* context, int* tempo, int* beat);

// Whether the voice set keeps the first voice of a staff pair (notation)
// rather than the second (tablature), for a "For TAB, Play" choice.
bool StaffPairRule(const score::ScoreModel& model, int tabPlayback);

// Walks `context` as the builder's passes do (level-4 steps, following chord
// changes inside measures unless chords are never played) and fills `input`
// with the voices of the voice set for `voiceMask` (all others when
// `otherInstruments`) and every step's notes, tempo mark and chord. The start
// tempo is left to the caller. False when no cursor or voice set can be made.
bool CollectMidiBuildInput(const score::ScoreContext* context, uint32_t voiceMask, bool allVoices, bool otherInstruments,
                           const MidiGenerationSettings& options, MidiBuildInput* input);

} // namespace playback
