// The program's data folders. The shared (all-users) data folder and the
// low-integrity folder that a sandboxed browser may write are both the user's
// XDG data folder plus "Velmora": one folder, so nothing ever needs moving
// from one to the other.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace common {

// The longest path these routines build; longer results fail.
inline constexpr std::size_t kMaxDataPathLength = 4095;

// Shell folder numbers that callers ask for.
inline constexpr int kCsidlDesktop = 0x0000;
inline constexpr int kCsidlPersonal = 0x0005;          // the user's documents
inline constexpr int kCsidlDesktopDirectory = 0x0010;
inline constexpr int kCsidlFonts = 0x0014;
inline constexpr int kCsidlAppData = 0x001a;
inline constexpr int kCsidlLocalAppData = 0x001c;
inline constexpr int kCsidlCommonAppData = 0x0023;
inline constexpr int kCsidlCommonDocuments = 0x002e;

// True when the path exists and is a folder.
bool DirectoryExists(const std::filesystem::path& path);

// The folder the system keeps for a shell folder number; false for numbers
// the program does not use.
bool QuerySpecialFolderPath(int csidl, std::filesystem::path& path);

// Appends the product folder to `path` (a system folder); checks that both
// are folders, creating them (mode 0700) with `create`.
bool AppendProductFolder(std::filesystem::path& path, bool create);

// The shared and the low-integrity product folder (one folder here).
bool GetCommonDataFolder(std::filesystem::path& path, bool create);
bool GetLowIntegrityDataFolder(std::filesystem::path& path, bool create);

// The chosen product folder followed by `subfolder` (which is neither checked
// nor created). False when the product folder is missing and not created, or
// the path would be too long.
bool GetDataFolderPath(bool lowIntegrity, std::filesystem::path& path, const char* subfolder, bool create);

// Moves the files matching `pattern` (case-insensitive wildcards) in the
// low-integrity folder's `subfolder` into the same subfolder of the shared
// folder; returns how many were moved.
int MigrateLowIntegrityFiles(const char* pattern, const char* subfolder);

// The move itself between two product folders. A file already present in
// the destination is left alone on both sides.
int MoveMatchingFiles(const std::filesystem::path& sourceFolder, const std::filesystem::path& destinationFolder,
                      const char* pattern, const char* subfolder);

} // namespace common
