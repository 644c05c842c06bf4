// The Open dialog for sheet music without the toolkit: the folders its
// buttons jump to (the program folder, the user's own sheet music "Faves" and
// the sample sheet music "Samps"), the starting folder chosen once per
// process, the two check boxes that make the shown folder the new own or
// sample folder, and the last folder a file was opened from ("MTDPath").
#pragma once

#include "common/sheet_music_folders.h"
#include "playback/options_profile.h"

#include <filesystem>
#include <optional>
#include <string>

namespace app {

using common::FolderHasScoreFiles;
using common::kOwnMusicFolder;
using common::kSampleMusicFolder;

// Control ids of the dialog's own controls.
inline constexpr int kOpenProgramFolderButton = 1013;
inline constexpr int kOpenOwnFolderButton = 1045;
inline constexpr int kOpenSampleFolderButton = 1046;
inline constexpr int kOpenSampleFolderCheck = 1047;
inline constexpr int kOpenOwnFolderCheck = 1048;

// The file-type list: GTK's patterns are case-sensitive, so both cases.
std::string OpenMusicWildcard();

// What the two check boxes show for the folder on screen.
struct FolderChecks {
    bool enabled = false;
    std::optional<bool> own;      // none: leave the mark as it is
    std::optional<bool> sample;
};

class OpenMusicModel {
public:
    // Reads "Faves" and "Samps"; defaults below the documents folder when
    // they hold score files.
    OpenMusicModel(std::filesystem::path programFolder, std::filesystem::path desktopFolder,
                   playback::OptionsProfile profile = playback::OptionsProfile());
    // Saves the folders the user made default.
    ~OpenMusicModel();
    OpenMusicModel(const OpenMusicModel&) = delete;
    OpenMusicModel& operator=(const OpenMusicModel&) = delete;

    // Where the dialog starts: the last folder when it still is one; else, on the
    // process's first use, the first folder with score files among the given
    // path's folder, `currentFolder`, the own and sample folders, the desktop
    // and the program folder. Empty: the toolkit's own choice.
    std::filesystem::path StartFolder(const std::filesystem::path& path, const std::filesystem::path& currentFolder);
    // A file was chosen: its folder becomes the last folder.
    void FileChosen(const std::filesystem::path& file);

    // The folder a button jumps to; empty when it has none.
    std::filesystem::path ButtonTarget(int button) const;
    bool ButtonEnabled(int button) const { return !ButtonTarget(button).empty(); }

    // The shown folder changed (empty: not a file-system folder).
    FolderChecks ShownFolder(const std::filesystem::path& folder) const;
    // A check box was marked or cleared while `folder` was shown.
    void CheckBoxClicked(int box, bool marked, const std::filesystem::path& folder);

    const std::optional<std::filesystem::path>& OwnFolder() const { return own_; }
    const std::optional<std::filesystem::path>& SampleFolder() const { return sample_; }
    bool OwnChanged() const { return ownChanged_; }
    bool SampleChanged() const { return sampleChanged_; }

    // Forgets the process's first use (tests).
    static void ResetFirstUse();

private:
    std::filesystem::path programFolder_;
    std::filesystem::path desktopFolder_;
    playback::OptionsProfile profile_;
    std::optional<std::filesystem::path> own_;
    std::optional<std::filesystem::path> sample_;
    bool ownChanged_ = false;
    bool sampleChanged_ = false;
};

} // namespace app
