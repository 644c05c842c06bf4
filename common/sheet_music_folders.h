// The user's default sheet-music folders below the documents folder, and
// whether a folder holds score files: what the Open dialogs' shortcut
// buttons start from.
#pragma once

#include <filesystem>

namespace common {

// Folder names below the documents folder that hold the default folders.
inline constexpr const char* kOwnMusicFolder = "Velmora";
inline constexpr const char* kSampleMusicFolder = "Samples";

// True when the folder holds a file ending ".mtd" (either case).
bool FolderHasScoreFiles(const std::filesystem::path& folder);

} // namespace common
