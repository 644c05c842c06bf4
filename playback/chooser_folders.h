// The audio-file Open dialog without its window: the folders its shortcut
// buttons go to (the program folder, the user's own sheet music "Faves", the
// sample sheet music "Samps"), found the first time they are needed, and the
// chooser's file-type list in the toolkit's form.
#pragma once

#include <filesystem>
#include <string>

namespace playback {

// Control ids of the dialog's own controls.
inline constexpr int kChooserProgramButton = 1013;
inline constexpr int kChooserDesktopButton = 1044;
inline constexpr int kChooserOwnButton = 1045;
inline constexpr int kChooserSampleButton = 1046;
inline constexpr int kChooserSampleCheck = 1047;
inline constexpr int kChooserOwnCheck = 1048;

struct ChooserFolders {
    std::filesystem::path program;
    std::filesystem::path desktop;
    std::filesystem::path favourites;
    std::filesystem::path samples;

    // The folder a shortcut button goes to; empty when it is not set.
    std::filesystem::path ButtonTarget(int button) const;
    bool ButtonEnabled(int button) const { return !ButtonTarget(button).empty(); }
};

// Fills the folders: "Faves" and "Samps" from the settings store when
// present, the program and desktop folders, and for a folder still unset the
// default below the documents folder when it holds score files.
void InitChooserFolders(ChooserFolders& folders);

// The host's filter ("description|patterns|...||", empty for none) as the
// toolkit's wildcard: the closing bars dropped and every pattern also in
// upper case, since the desktop's file dialog matches case-sensitively.
// Without types: every file.
std::string ChooserWildcard(const std::string& filter);

} // namespace playback
