// Whether a file is a readable score: the quick test of its container header
// against the file's size, then a whole read by the score reader.
#pragma once

#include <filesystem>

class MtdFile;

// Files shorter than this are never scores.
inline constexpr long long kMinScoreFileBytes = 256;

// Reads the file into `score` when its header fits; true when the reader
// took it whole.
bool ValidateScoreFile(MtdFile& score, const std::filesystem::path& path);
