// The Linux uninstaller: the manifest's entries and the settings.
#include "app/uninstall.h"

#include "common/file_names.h"
#include "common/prompt.h"
#include "common/registry_key.h"
#include "platform/app_profile.h"
#include "platform/environment.h"
#include "platform/registry.h"

#include <fstream>
#include <sstream>

namespace app {

namespace fs = std::filesystem;

namespace {

// Whether `path` lies below `root` (both made absolute and normal, no "..").
bool IsBelow(const fs::path& path, const fs::path& root)
{
    // An empty root or a relative path is never counted as below.
    if (root.empty() || !path.is_absolute())
        return false;
    const fs::path normal = path.lexically_normal();
    const fs::path base = root.lexically_normal();
    // Each element of the root must match the path's element at the same place; the path must then
    // have at least one element more, so the root itself is not below itself.
    auto p = normal.begin();
    for (auto r = base.begin(); r != base.end(); ++r, ++p) {
        if (r->empty())
            continue; // a trailing separator
        if (p == normal.end() || *p != *r)
            return false;
    }
    // For example root /d/a gives true for /d/a/f, false for /d/a, and false for /d/a/../f, which
    // normalizes to /d/f.
    return p != normal.end();
}

bool IsOurs(const platform::Environment& environment, const fs::path& path)
{
    // Only paths under the data, config, desktop or fonts folders are ever removed.
    for (const fs::path& root : {environment.DataHome(), environment.ConfigHome(), environment.Desktop(),
                                 environment.Fonts()})
        if (IsBelow(path, root))
            return true;
    return false;
}

void RemoveMimeDefault(const fs::path& file, const std::string& entry)
{
    std::ifstream in(file);
    if (!in)
        return;
    std::ostringstream kept;
    std::string line;
    bool inDefaults = false;
    bool removed = false;
    while (std::getline(in, line)) {
        // A group header switches tracking on only for the default-applications group and off for
        // any other.
        if (!line.empty() && line[0] == '[')
            inDefaults = line == kDefaultApplicationsGroup;
        else if (inDefaults && line == entry) {
            removed = true;
            continue;
        }
        // Every kept line is written with a newline, including a last line that had none.
        kept << line << '\n';
    }
    in.close();
    bool changed = false;
    // The file is rewritten only when an entry was actually dropped.
    if (removed)
        WriteFileIfChanged(file, kept.str(), &changed);
}

} // namespace

bool ConfirmUninstall(UninstallState* state)
{
    std::string text = kUninstallConfirmation;
    if (HasDealerSignIn())
        text += std::string("\n\n") + kUninstallWarning;
    // The third button is the default; any answer but Yes or No leaves the state unmarked and
    // returns false.
    const int answer = common::ShowMessage(text, kUninstallTitle,
                                           common::kMbYesNoCancel | common::kMbIconQuestion | common::kMbDefaultButton3);
    if (answer != common::kIdYes && answer != common::kIdNo)
        return false;
    state->marked = true;
    // Yes uninstalls with the viewer's settings, No without them.
    state->removeViewer = answer == common::kIdYes;
    return true;
}

bool RequestUninstall(UninstallRequest request, UninstallState* state)
{
    switch (request) {
    case UninstallRequest::kNone:
        return false;
    case UninstallRequest::kAll:
        *state = UninstallState{true, true, false};
        return true;
    case UninstallRequest::kOnly:
        *state = UninstallState{true, false, false};
        return true;
    case UninstallRequest::kUninstaller:
        *state = UninstallState{true, true, true};
        // The uninstaller request asks about the viewer only when a dealer sign-in exists;
        // otherwise it removes it without asking.
        if (HasDealerSignIn())
            state->removeViewer = common::ShowMessage(kUninstallViewerQuestion, kUninstallTitle,
                                                      common::kMbYesNo | common::kMbIconQuestion |
                                                          common::kMbDefaultButton2) == common::kIdYes;
        return true;
    case UninstallRequest::kConfirm:
        return ConfirmUninstall(state);
    }
    return false;
}

bool HasDealerSignIn()
{
    CRegistryKey key;
    // Only the first dealer's key is checked; a missing key or an empty customer id means no
    // sign-in.
    if (!key.Open(kRegistryStore, settings_keys::kDealers[0]))
        return false;
    const std::optional<std::string> customer = key.QueryString(settings_keys::kCustomerId);
    return customer && !customer->empty();
}

void UninstallProduct(const platform::Environment& environment, const UninstallState& state, ProgramRunner& runner)
{
    InstallManifest manifest(environment.DataHome() / file_names::kProductFolder / kInstallManifestFile);
    // Entries are handled in the manifest's order, folders deferred to the end.
    manifest.Load();
    std::vector<fs::path> folders;
    for (const InstallManifest::Entry& entry : manifest.Entries()) {
        std::error_code error;
        switch (entry.kind) {
        case InstallManifest::Kind::kFile: {
            const fs::path path = entry.value;
            // symlink_status looks at a link itself, so a link is removed, not its target, and
            // directories are never removed here.
            const fs::file_status status = fs::symlink_status(path, error);
            if (IsOurs(environment, path) && (fs::is_regular_file(status) || fs::is_symlink(status)))
                fs::remove(path, error);
            break;
        }
        case InstallManifest::Kind::kFolder:
            if (IsOurs(environment, entry.value))
                folders.emplace_back(entry.value);
            break;
        case InstallManifest::Kind::kMimeDefault:
            RemoveMimeDefault(environment.ConfigHome() / kMimeAppsFile, entry.value);
            break;
        case InstallManifest::Kind::kRegistryKey: {
            // Only below the user's classes: the manifest names what start-up registered.
            if (entry.value.rfind(std::string(kUserClassesKey) + "\\", 0) != 0)
                break;
            platform::RegKey root;
            if (platform::RegKey::Open(platform::Hive::CurrentUser, "", platform::RegAccess::ReadWrite, root) ==
                platform::kRegSuccess)
                root.DeleteTree(entry.value);
            break;
        }
        }
    }
    // Folders last, deepest first, and only when empty.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::error_code error;
        // A folder that still holds anything, or is not a plain directory, is left in place.
        if (fs::is_directory(fs::symlink_status(*folder, error)) && fs::is_empty(*folder, error))
            fs::remove(*folder, error);
    }

    // Settings go after the files: the profile's key, the viewer's keys only when asked, then the
    // product's root key.
    platform::RegKey root;
    if (platform::RegKey::Open(platform::Hive::CurrentUser, "", platform::RegAccess::ReadWrite, root) ==
        platform::kRegSuccess) {
        root.DeleteTree(platform::AppProfile::Current().KeyPath());
        if (state.removeViewer) {
            root.DeleteTree(settings_keys::kViewerKey);
            root.DeleteTree(settings_keys::kLegacyMachineKey);
        }
        root.DeleteSubKey(settings_keys::kProductKeyRoot);
    }
    std::error_code error;
    // The manifest itself goes last, after every entry it names has been handled, and the desktop
    // databases are then refreshed.
    fs::remove(manifest.File(), error);
    RefreshDesktopDatabases(environment, runner);
}

} // namespace app
