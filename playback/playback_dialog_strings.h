// String resources and message numbers of the playback dialogs.
#pragma once

namespace playback {

inline constexpr unsigned kIdsResetInstrumentsQuestion = 1013;
inline constexpr unsigned kIdsSelectCdTrack = 1026;
inline constexpr unsigned kIdsPartColumn = 1402;
inline constexpr unsigned kIdsOriginalInstrumentColumn = 1403;
inline constexpr unsigned kIdsCurrentInstrumentColumn = 1404;
inline constexpr unsigned kIdsSongPlayTime = 1405;        // "Current Song Play Time: ~%02d:%02d"
inline constexpr unsigned kIdsPerformanceEntry = 1406;    // "    %s (Track %d)"
inline constexpr unsigned kIdsHalfStepAdjust = 9017;      // "Half Step Adjust: %+d"
// General MIDI program names: this base plus the program; also the instrument
// menu's command ids.
inline constexpr unsigned kIdsFirstInstrumentName = 33000;

// Messages of the sync-source prompt to its owner.
inline constexpr int kMsgPlayWithMidi = 8007;
inline constexpr int kMsgChooseCdTrack = 8008;
inline constexpr int kMsgDiscInserted = 8009;
inline constexpr int kMsgPlayAudioFile = 8012;

} // namespace playback
