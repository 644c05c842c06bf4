// The program's own fonts: the notation font Cantrel and the text fonts Zeph
// and Zephlore, carried by the program as resources and made usable at
// start-up (FontInstaller) or installed for the user (InstallFontToWindows).
#pragma once

#include "fonts/program_font_table.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace score {

inline constexpr size_t kMaxFontsFolderPath = 248;
inline constexpr const char* kTemporaryFontPrefix = "~te";

// The program's resource module as far as fonts go: the bytes of a resource
// of type "TRUETYPE" by name, empty when there is none. The program passes
// fonts::ProgramFontResource; tests pass their own.
using FontResources = std::function<std::span<const uint8_t>(std::string_view name)>;

// Makes the program fonts usable for this run.
class FontInstaller {
public:
    FontInstaller() = default;
    // Removes the fonts added from temporary files and deletes those files.
    ~FontInstaller();
    FontInstaller(const FontInstaller&) = delete;
    FontInstaller& operator=(const FontInstaller&) = delete;

    // Handles font 0, or fonts 0 to 2 with `all`: usable already, found as a
    // file in the data folder or beside the program, or written from its
    // resource into the data folder (else a temporary file) and added. True
    // when at least one handled font is usable afterwards.
    bool Install(const FontResources& resources, const std::filesystem::path& programFolder, bool all);

    // The index being handled, 0 after a file was written, -1 after a failure.
    int Status() const { return status_; }
    // The temporary font files this installer wrote, in order; each lives as
    // long as the installer.
    const std::vector<std::filesystem::path>& TemporaryFiles() const { return temporaryFiles_; }

private:
    bool WriteFromResource(const FontResources& resources, int index, std::filesystem::path* written);

    int status_ = 0;
    std::vector<std::filesystem::path> temporaryFiles_;
};

// Installs program font `index` for the user: writes it into the user's
// fonts folder (a file already there counts) and makes fontconfig see it.
// False for an index outside 0 to 2 or when it cannot be installed.
bool InstallFontToWindows(const FontResources& resources, int index);
// Removes what InstallFontToWindows wrote: the font's file in the user's
// fonts folder, only while it holds exactly the resource's bytes (a font the
// user put there under that name stays). True when a file went.
bool RemoveInstalledFont(const FontResources& resources, int index);
// Removes the fonts FontInstaller wrote into the program's data folder (those
// still holding the resources' bytes), and that folder once empty.
void RemoveDataFolderFonts(const FontResources& resources);

} // namespace score
