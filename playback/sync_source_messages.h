// The answers the sync-source prompt sends its owner: message numbers, not
// string ids (the string table's 8007-8009 are other texts).
#pragma once

namespace playback {

// Messages of the sync-source prompt to its owner.
inline constexpr int kMsgPlayWithMidi = 8007;
inline constexpr int kMsgChooseCdTrack = 8008;
inline constexpr int kMsgDiscInserted = 8009;
inline constexpr int kMsgPlayAudioFile = 8012;

} // namespace playback
