// Which version of a library is installed, as two 32-bit numbers: the high
// one (major << 16 | minor) is the result, the low one (patch << 16 | build)
// goes to the caller when asked. 0 when the version cannot be read. Version
// 5.0 is 0x50000.
//
// A shared library's version is the one its real file name carries after
// ".so." (libfoo.so.6.0.1 is 6.0, low 0x10000). Names that are no files here,
// the system libraries callers know by their Windows names, are answered from
// what the window layer registers at start-up: the toolkit's versions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace common {

// Names callers ask for; the toolkit registers its versions under them.
inline constexpr const char* kCommonControlsLibrary = "comctl32.dll";
inline constexpr const char* kCommonDialogLibrary = "comdlg32.dll";
inline constexpr const char* kShellLibrary = "shell32.dll";
inline constexpr const char* kToolkitLibrary = "wxWidgets";
inline constexpr const char* kDesktopToolkitLibrary = "GTK";

// The version of the shared library at `path` (a symbolic link counts as the
// file it names). 0, and `low` untouched, when it is no shared library or its
// name carries no version.
std::uint32_t GetFileVersionNumbers(const std::filesystem::path& path, std::uint32_t* low = nullptr);

// The version of the library called `name` (a file name, no folders; letter
// case ignored for registered names): a registered version, else the file of
// that name in the program's folder, the folders of LD_LIBRARY_PATH or the
// system's library folders. 0 for an empty name, a name with a folder part or
// one found nowhere.
std::uint32_t GetDllFileVersion(std::string_view name, std::uint32_t* low = nullptr);

// Registers (or replaces) the version answered for `name`. Start-up only,
// before other threads run.
void RegisterLibraryVersion(std::string_view name, std::uint32_t high, std::uint32_t low);

// Packs a version: MakeVersionHigh(6, 0) == 0x60000.
constexpr std::uint32_t MakeVersionHigh(unsigned major, unsigned minor)
{
    return (major & 0xFFFFu) << 16 | (minor & 0xFFFFu);
}

} // namespace common
