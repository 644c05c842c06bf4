// Small routines around files, folders and the system: line reading, folder
// tests, the folder chooser and two system facts.
#pragma once

#include "common/sync_event.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

class wxWindow;

namespace common {

// Reads one line from the file's current position into `buffer`, which holds
// `bufferSize` bytes: at most bufferSize - 1 bytes are read, so the
// terminator always fits. The line ends at the first CR or LF (CR LF counts
// as one end) and the file position moves just past that end; a block without
// a line end is returned whole and the position stays after it. False at the
// end of the file, on a read error, with no buffer, a buffer too small for a
// byte, or a file that cannot be positioned.
bool ReadLineFromFile(int fd, char* buffer, std::size_t bufferSize, std::size_t* length = nullptr);

// True when a file can be created in the folder and "TEST" written to it (the
// probe file is removed again).
bool IsFolderWritable(const std::filesystem::path& folder);

// True when both paths exist and name the same file or folder.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// True when the path is given, exists and is a folder.
bool IsFolder(const char* path);
bool IsFolder(const std::filesystem::path& path);

// True when the event is set now; a manual-reset event stays set.
bool IsEventSignaled(SyncEvent& event);

// True when the registry names the current appearance scheme with an empty
// name ("Control Panel\Appearance", value "Current" shorter than 2 bytes).
bool IsAppearanceSchemeUnnamed();

// The folder chooser: the window layer installs the dialog that asks; without
// one nothing is chosen. `folder` is the initial selection and, on true, the
// chosen folder.
using FolderChooser = std::function<bool(wxWindow* owner, std::filesystem::path& folder, const std::string& title)>;
void SetFolderChooser(FolderChooser chooser);
bool BrowseForFolder(wxWindow* owner, std::filesystem::path& folder, const std::string& title);

} // namespace common
