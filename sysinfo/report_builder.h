// The support report: one text of CR LF lines describing the computer, the
// program's settings and folders, its devices and the last downloads, which
// the System Information dialog shows, copies and mails, and `mtdtool
// sysinfo` prints.
#pragma once

#include "sysinfo/fact_source.h"
#include "sysinfo/sysinfo.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace sysinfo {

// Empties `report` and writes the whole report into it. Always 1.
int BuildReport(std::string& report, const FactSource& facts, const ReportContext& context);

// Appends a byte count as "%d GB" (8 GiB and up), "%d MB" (above 160 MiB),
// "%d KB" (above 1024 bytes) or "%d Bytes".
void FormatByteSize(std::uint64_t count, std::string& text);

// The total and free space of the file system holding `root`, as byte-size
// texts ("???" each when it cannot be read). Nonzero on success; 0 without
// a root.
int GetDiskSpaceText(const FactSource& facts, const std::filesystem::path* root, std::string* total,
                     std::string* free);

// The number of score files (".mtd", any letter case) in `folder`.
int CountMtdFiles(std::filesystem::path folder);

// The report's link to the download log, one place for every reader and
// writer: the product data folder's log file.
bool GetDownloadLogPath(std::filesystem::path& path);

} // namespace sysinfo
