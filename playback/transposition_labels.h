// Texts of the instruments dialog's transposition controls: the half-step
// label, the slider's tooltip, and the piece's key and note range moved by
// the chosen number of half steps; the notes of the range test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace playback {

inline constexpr int kMinTransposition = -12;
inline constexpr int kMaxTransposition = 12;

// "Half Step Adjust: +3".
std::string HalfStepAdjustText(int halfSteps);
// "Default playback", "1 semitone higher", "3 semitones lower", ...
std::string TranspositionTooltip(int halfSteps);
// A note's name and octave ("Eb4" for 63); notes below 0 count down into
// octave -2 and lower rather than indexing outside the name table.
std::string NoteNameWithOctave(int note);
// "Eb4-Bb5"; nothing when the piece gives no range (either note below 1).
std::optional<std::string> TransposedRange(int lowest, int highest, int halfSteps);
// The key text ("Bb major") with its tonic moved; nothing when the text is
// empty or its tonic is not understood.
std::optional<std::string> TransposedKey(std::string_view keyText, int halfSteps);

// The note of a range test tone: the output adds the transposition in force,
// so the one the dialog opened with is taken off again.
inline int TestToneNote(int sliderPosition, int rangeNote, int transpositionAtOpen)
{
    return sliderPosition + rangeNote - transpositionAtOpen;
}

// How long the range test button was held; a press without a usable time
// counts as a second.
inline constexpr uint32_t kDefaultHeldMs = 1000;
inline uint32_t DoorbellHeldTime(uint32_t pressTime, uint32_t now)
{
    return pressTime != 0 && pressTime < now ? now - pressTime : kDefaultHeldMs;
}

} // namespace playback
