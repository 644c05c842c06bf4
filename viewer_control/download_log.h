// The download log: one line per downloaded document the user saved, read
// by the desktop program's library (full and free ones) and listed in the
// system report. The file name and folder are the program's shared ones.
#pragma once

#include "common/download_log_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// "KND<TAB>YYYY-MM-DDTHH:MM:SSZ<TAB>"PATH"", without the line end. Nothing
// for a kind out of range or a path holding CR, LF, TAB or a double quote,
// which would forge lines or fields for the readers of the log.
std::optional<std::string> FormatDownloadLogLine(int32_t kind, int64_t unixSeconds, std::string_view path);

// Appends `line` and CR LF to `fileName` in the data folder, creating it
// (never replacing one) with `header` as its first line. False when the
// folder cannot be had or a write fails.
bool AppendDownloadLogLine(std::string_view line, const char* fileName, const char* header);

} // namespace viewer
