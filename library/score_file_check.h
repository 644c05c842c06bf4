// Whether a file is a readable score: the quick test of its container header
// against the file's size, then a read by the score reader (whole, or of the
// score's description alone).
#pragma once

#include <filesystem>

namespace score {
class MtdFile;
} // namespace score

namespace library {

// Files shorter than this are never scores.
inline constexpr long long kMinScoreFileBytes = 256;

// Reads the file into `score` when its header fits; true when the reader
// took it whole.
bool ValidateScoreFile(score::MtdFile& score, const std::filesystem::path& path);

// The same test, reading only what describes the score (page table, page
// size, fonts, piece information) and passing over the pages: what a library
// record is made from. `firstPage` tells whether the pages begin with one;
// a page that does not unpack is found when the score is opened.
bool ReadScoreFileDescription(score::MtdFile& score, const std::filesystem::path& path, bool* firstPage);

} // namespace library
