// Why a score file could not be opened, in words for the user: every such
// message names the file and says what was wrong with it.
#pragma once

#include <filesystem>
#include <string>

namespace app {

// The file's name as a message shows it: valid UTF-8, no line breaks or
// other control characters (a file name may hold any bytes).
std::string DisplayFileName(const std::filesystem::path& path);

// "Failed to open document." (`failedText`), then the file and the reason
// for the system error `error` of the failed open: missing, not allowed, a
// folder or anything else that is not a regular file, or the system's text.
std::string OpenFailureMessage(const std::string& failedText, const std::filesystem::path& path, int error);

// The score reader's own message about the file's contents, led by the file's name.
std::string ReadFailureMessage(const std::filesystem::path& path, const std::string& readerText);

// A file that read without fault but holds no page of music.
std::string NoPagesMessage(const std::filesystem::path& path);

} // namespace app
