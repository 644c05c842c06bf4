// The texts that name a piece's recordings, from its piece information: one
// recording's description (album, artist, title, UPC, disc and tracks), the
// list of all of them for the seek-CD prompt, and the recording key.
#pragma once

#include "app/piece_info_model.h"

#include <cstdint>
#include <string>

namespace score {
class ScoreModel;
} // namespace score

namespace app {

inline constexpr int kMaxRecordings = 10;

// Recording n (0 to 9): empty when the piece names no such recording. Every
// part starts on a line of its own.
std::string DescribeRecording(const PieceInfoLookup& info, const score::ScoreModel* model, int n);
// The descriptions of recordings 0 on, up to the first that is missing, one
// empty line apart; the product text, or "(Unknown)", when there is none.
// With several, the first's leading line break is dropped.
std::string RecordingList(const PieceInfoLookup& info, const score::ScoreModel* model);
// What stands for a recording that is not described: the product text, or
// "(Unknown)".
std::string UndescribedRecording(const PieceInfoLookup& info);
// How many recordings the piece describes.
int RecordingCount(const PieceInfoLookup& info);
// The key of the piece's recording ("Iuid"): its leading digits, 0 without.
uint32_t RecordingKey(const PieceInfoLookup& info);
// The model holds a timing source of a recording (one with an identity).
bool HasRecordingSource(const score::ScoreModel* model);

} // namespace app
