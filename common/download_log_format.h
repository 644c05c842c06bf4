// The download log's lines: the viewer control writes them, the library and
// the system report read them, so the format is written down once.
//   first line: the header
//   then:       KND<TAB>YYYY-MM-DDTHH:MM:SSZ<TAB>"PATH"
#pragma once

#include <cstddef>

namespace common {

// The first line of a new log.
inline constexpr const char* kDownloadLogHeader = "# Vldown.log Rev 1.0";
// The kind codes of the log's first column, by document kind 0 to 3.
inline constexpr const char* kDownloadLogKinds[] = {"Ful", "Smp", "Try", "Fre"};
inline constexpr std::size_t kDownloadLogKindLength = 3;
inline constexpr int kDownloadLogKindFull = 0;
inline constexpr int kDownloadLogKindFree = 3;
inline constexpr char kDownloadLogSeparator = '\t';
inline constexpr char kDownloadLogPathQuote = '"';

} // namespace common
