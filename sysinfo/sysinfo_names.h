// Names, keys and limits of the support report, and the small text helpers
// its blocks share.
#pragma once

#include "fonts/program_font_table.h"
#include "platform/ascii_text.h"
#include "platform/score_document_type.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sysinfo {

// What a line prints where this system has no source for the fact.
inline constexpr const char* kNotAvailable = "not available";

// The report's line end.
inline constexpr const char* kLineEnd = "\r\n";

// The viewer control's class, whose "InprocServer32" key names its file.
inline constexpr const char* kViewerControlClsid = "{1239CC52-59EF-4DFA-8C61-90FFA846DF7E}";
// The product's browser plug-in files and its shared plug-in list prefix.
inline constexpr const char* kBrowserPluginPattern = "npvelmor*.dll";
inline constexpr const char* kPluginIdPrefix = "@velmora.com/np";
inline constexpr std::size_t kPluginIdPrefixLength = 15;
// Registry views: the program's own, or the 64-bit one seen from 32 bits.
inline constexpr int kOwnRegistryView = 0;
inline constexpr int k64BitRegistryView = 0x100;

// The score file type's registration.
inline constexpr const char* kScoreExtension = ".mtd";
inline constexpr const char* kScoreProgId = platform::kScoreDocumentTypeName;
inline constexpr const char* kShellOpenCommand = "shell\\open\\command";

// Keys the report reads.
inline constexpr const char* kDefaultDealer = "velmora";
inline constexpr const char* kCustomerIdsKey = "Software\\Velmora\\Velmora";
inline constexpr const char* kProductFolderName = "Velmora";
inline constexpr const char* kSamplesSubfolder = "Velmora/Samples";

// The program's version (high: major, minor; low: patch, build), which the
// program's own files carry: they have no version resource of their own.
inline constexpr std::uint32_t kOwnVersion[2] = {
    static_cast<std::uint32_t>(VELMORA_VERSION_MAJOR) << 16 | VELMORA_VERSION_MINOR,
    static_cast<std::uint32_t>(VELMORA_VERSION_PATCH) << 16};

// The codec plug-in the report looks for beside the program.
inline constexpr const char* kCodecPluginFile = "vlcmp_sndfile.so";

// The download log: only its last lines are looked at, each up to a limit.
inline constexpr int kDownloadLogLinesShown = 250;
inline constexpr std::size_t kDownloadLogLineLength = 1024;

// Names that print as fixed-width fields keep the width that made them fit;
// longer ones print whole.
inline constexpr std::size_t kMaxKeyNameLength = 255;

// printf into a string (the report's formats are C formats).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

using platform::ascii::TrimBlanks;
// The lines of a system file (LF ends), without their ends.
std::vector<std::string_view> SplitLines(std::string_view text);
// The program a command line starts: the quoted text when it begins with a
// double quote (empty without a closing one), else the text before the
// first blank, else the whole command.
std::string CommandProgram(std::string_view command);

} // namespace sysinfo
