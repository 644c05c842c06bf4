// String resources of the players and the MIDI playback controller.
#pragma once

namespace playback {

inline constexpr unsigned kIdsCdDriveProblem = 11000;      // "Problem with CD Drive "
inline constexpr unsigned kIdsNoTimer = 11001;             // "Can't play music: no timer available."
inline constexpr unsigned kIdsMidiPlayerProblem = 11002;   // "Problem with MIDI player"
// Texts of MCI error numbers: this base plus the number.
inline constexpr unsigned kMciErrorTextBase = 930000;

} // namespace playback
