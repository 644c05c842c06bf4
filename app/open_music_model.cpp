// The Open dialog's folder rules; see open_music_model.h.
#include "app/open_music_model.h"

#include "app/options/open_folder_settings.h"
#include "common/file_routines.h"
#include "common/settings.h"
#include "platform/environment.h"
#include "platform/resources.h"

#include <system_error>

using playback::OptionsProfile;
using common::IsSameFile;

namespace app {

namespace fs = std::filesystem;

namespace {

// The process's first use has chosen its folder; later uses start where the
// last one ended when no last folder is stored.
bool firstUseDone = false;
// Holds the folder chosen by the first use, then the folder of each chosen file. It is shared by
// every OpenMusicModel in the process until ResetFirstUse.
fs::path processFolder;

fs::path WithoutTrailingSeparator(std::string text)
{
    // Only one trailing separator is removed, and a lone "/" keeps it: "C:\Music\" becomes
    // "C:\Music".
    if (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return fs::path(text);
}

std::optional<fs::path> ExistingFolderValue(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    fs::path folder = WithoutTrailingSeparator(*text);
    std::error_code ec;
    // A stored folder that no longer exists counts as unset, so the defaults below may take its
    // place. Errors from the existence check count as absent.
    if (!fs::exists(folder, ec))
        return std::nullopt;
    return folder;
}

} // namespace

std::string OpenMusicWildcard()
{
    // The filter is a series of description|pattern pairs. The first pair lists .mtd and .fsx in
    // lower and upper case, and the second matches every file.
    return platform::ResourceText(platform::kIdsScoreFileType) + " (*.mtd)|*.mtd;*.MTD;*.fsx;*.FSX|"
        + platform::ResourceText(platform::kIdsAllFilesFilter) + "|*";
}

OpenMusicModel::OpenMusicModel(fs::path programFolder, fs::path desktopFolder, OptionsProfile profile)
    : programFolder_(std::move(programFolder)), desktopFolder_(std::move(desktopFolder)), profile_(std::move(profile))
{
    const common::ViewerSettings settings;
    own_ = ExistingFolderValue(settings.Folder(common::MusicFolder::kOwn));
    sample_ = ExistingFolderValue(settings.Folder(common::MusicFolder::kSamples));
    // Defaults fill only folders that are unset or missing, and only when they hold score files:
    // the own folder under Documents, and the sample folder inside it.
    if (!own_ || !sample_) {
        const fs::path& documents = platform::Environment::Current().Documents();
        if (!documents.empty()) {
            const fs::path ownDefault = documents / kOwnMusicFolder;
            const fs::path sampleDefault = ownDefault / kSampleMusicFolder;
            if (!own_ && FolderHasScoreFiles(ownDefault))
                own_ = ownDefault;
            if (!sample_ && FolderHasScoreFiles(sampleDefault))
                sample_ = sampleDefault;
        }
    }
}

OpenMusicModel::~OpenMusicModel()
{
    // A folder is written back only when a check box changed it during this model's life and a
    // value is held.
    if (!ownChanged_ && !sampleChanged_)
        return;
    const common::ViewerSettings settings;
    if (ownChanged_ && own_)
        settings.SetFolder(common::MusicFolder::kOwn, own_->string());
    if (sampleChanged_ && sample_)
        settings.SetFolder(common::MusicFolder::kSamples, sample_->string());
}

void OpenMusicModel::ResetFirstUse()
{
    // Resets the process-wide state, so the next StartFolder chooses a folder again.
    firstUseDone = false;
    processFolder.clear();
}

fs::path OpenMusicModel::StartFolder(const fs::path& path, const fs::path& currentFolder)
{
    // On the first call of the process only, the first candidate that holds score files is taken.
    // If none does, processFolder keeps its earlier value, which is empty after a reset.
    if (!firstUseDone) {
        firstUseDone = true;
        // The current folder is passed over when it is the program or desktop folder, so the
        // search goes on to the own and sample folders.
        const bool currentIsOurs = IsSameFile(currentFolder, programFolder_) || IsSameFile(currentFolder, desktopFolder_);
        const fs::path candidates[] = {
            path.has_parent_path() ? path.parent_path() : fs::path(),
            currentIsOurs ? fs::path() : currentFolder,
            own_.value_or(fs::path()),
            sample_.value_or(fs::path()),
            desktopFolder_,
            programFolder_,
        };
        for (const fs::path& candidate : candidates) {
            if (FolderHasScoreFiles(candidate)) {
                processFolder = candidate;
                break;
            }
        }
    }
    // A stored last folder that is still a directory takes precedence over the process folder on
    // every call, including the first.
    const fs::path last = OpenFolderSettings(profile_).LastFolder();
    std::error_code ec;
    if (!last.empty() && fs::is_directory(last, ec))
        return last;
    return processFolder;
}

void OpenMusicModel::FileChosen(const fs::path& file)
{
    const fs::path folder = file.parent_path();
    // Both the stored setting and the process folder follow the chosen file, so the next
    // StartFolder starts there.
    OpenFolderSettings(profile_).SetLastFolder(folder);
    processFolder = folder;
}

fs::path OpenMusicModel::ButtonTarget(int button) const
{
    switch (button) {
    case kOpenProgramFolderButton:
        return programFolder_;
    case kOpenOwnFolderButton:
        return own_.value_or(fs::path());
    case kOpenSampleFolderButton:
        return sample_.value_or(fs::path());
    // An unknown button gives an empty path, as does the own or sample button when that folder is
    // unset.
    default:
        return {};
    }
}

FolderChecks OpenMusicModel::ShownFolder(const fs::path& folder) const
{
    FolderChecks checks;
    // No folder, or the desktop (compared both literally and through IsSameFile), clears both
    // check boxes and leaves `enabled` at its default.
    if (folder.empty() || folder == desktopFolder_ || IsSameFile(folder, desktopFolder_)) {
        checks.own = false;
        checks.sample = false;
        return checks;
    }
    checks.enabled = true;
    if (own_)
        checks.own = IsSameFile(*own_, folder);
    if (sample_)
        checks.sample = IsSameFile(*sample_, folder);
    return checks;
}

void OpenMusicModel::CheckBoxClicked(int box, bool marked, const fs::path& folder)
{
    if (folder.empty())
        return;
    // Any box other than kOpenOwnFolderCheck is treated as the sample box.
    std::optional<fs::path>& target = box == kOpenOwnFolderCheck ? own_ : sample_;
    bool& changed = box == kOpenOwnFolderCheck ? ownChanged_ : sampleChanged_;
    // Unmarking only drops a pending change; own_ and sample_ keep their value, so nothing is
    // written for that box.
    if (!marked) {
        changed = false;
        return;
    }
    // Marking the folder that is already held records no change, so the destructor does not write
    // it.
    if (target && *target == folder)
        return;
    changed = true;
    target = folder;
}

} // namespace app
