// The Linux uninstaller: the manifest's entries and the settings.
#include "app/desktop/uninstall.h"

#include "app/desktop/first_run.h"
#include "common/viewer_identity.h"
#include "common/file_names.h"
#include "fonts/program_fonts.h"
#include "common/prompt.h"
#include "common/registry_key.h"
#include "common/settings.h"
#include "platform/app_profile.h"
#include "platform/com/com_registry.h"
#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/file_access.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "score/fonts/fontfiles.h"

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using score::RemoveDataFolderFonts;

namespace app {

namespace fs = std::filesystem;
using platform::ascii::TrimBlanks;

namespace {

// mimeapps.list is a short list of types; a larger file is left alone.
constexpr size_t kMaxMimeAppsSize = 4 * 1024 * 1024;

// Lexically normal, without a trailing separator.
fs::path Normal(const fs::path& path)
{
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

// A file the program writes itself: its fixed name in a folder `relative`
// below one of the user's roots; with `sameAs`, a copy of that file.
struct OwnFile {
    fs::path root;
    fs::path relative;
    std::string name;
    fs::path sameAs;
};

bool IsCopiedProgramFont(const platform::Environment& environment, const std::string& name)
{
    return !environment.ProgramDataDir().empty() && platform::ascii::EndsWithNoCase(name, ".ttf") &&
           !platform::ascii::EqualsNoCase(name, kMusicFontFile) &&
           platform::IsRegularFile(environment.ProgramDataDir() / name);
}

// The one-level menu folder of the first run's shortcut, by its path.
std::optional<std::string> MenuFolderName(const platform::Environment& environment, const fs::path& folder)
{
    const std::string name = folder.filename().string();
    if (environment.DataHome().empty() || folder.parent_path() != Normal(environment.DataHome() / kApplicationsFolder) ||
        SafeFolderName(name) != name)
        return std::nullopt;
    return name;
}

// Which of the program's own files `listed` names, whatever else it may be.
std::optional<OwnFile> OwnFileAt(const platform::Environment& environment, const fs::path& listed)
{
    if (!listed.is_absolute())
        return std::nullopt;
    const fs::path path = Normal(listed);
    const fs::path folder = path.parent_path();
    const std::string name = path.filename().string();
    const fs::path data = environment.DataHome();
    std::vector<OwnFile> fixed = {
        {data, kMimePackagesFolder, kMimePackageFile, {}},
        {data, kApplicationsFolder, kDesktopEntryFile, {}},
        {data, kIconsFolder, std::string(kIconName) + kIconFileExtension, {}},
        {data, kApplicationsFolder, kShortcutFile, {}},
        {environment.Desktop(), {}, kShortcutFile, {}},
    };
    if (const std::string link = InternetShortcutFile(); !link.empty()) {
        fixed.push_back({data, kApplicationsFolder, link, {}});
        fixed.push_back({environment.Desktop(), {}, link, {}});
    }
    for (const ProgramFont& font : kProgramFonts)
        fixed.push_back({environment.Fonts(), {}, font.fileName, {}});
    for (const OwnFile& own : fixed)
        if (!own.root.empty() && own.root.is_absolute() && name == own.name &&
            folder == Normal(own.relative.empty() ? own.root : own.root / own.relative))
            return own;
    if (name == kShortcutFile)
        if (const std::optional<std::string> menu = MenuFolderName(environment, folder))
            return OwnFile{data, fs::path(kApplicationsFolder) / *menu, name, {}};
    const fs::path fonts = environment.Fonts();
    if (!fonts.empty() && fonts.is_absolute() && folder == Normal(fonts) && IsCopiedProgramFont(environment, name))
        return OwnFile{fonts, {}, name, environment.ProgramDataDir() / name};
    return std::nullopt;
}

// The real folder `relative` below `root`, unless a link below the root
// leads out of it (links at or above the root are the user's own layout).
std::optional<fs::path> RealFolder(const fs::path& root, const fs::path& relative)
{
    std::error_code error;
    const fs::path realRoot = fs::canonical(root, error);
    if (error)
        return std::nullopt;
    const fs::path real = fs::canonical(relative.empty() ? root : root / relative, error);
    if (error || real != (relative.empty() ? realRoot : Normal(realRoot / relative)))
        return std::nullopt;
    return real;
}

// An open folder, closed on leaving.
class FolderHandle {
public:
    explicit FolderHandle(const fs::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~FolderHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

bool SameContents(int folder, const std::string& name, const fs::path& original)
{
    const int copy = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int source = platform::OpenForReading(original);
    bool same = copy >= 0 && source >= 0;
    struct stat copyInfo;
    struct stat sourceInfo;
    same = same && ::fstat(copy, &copyInfo) == 0 && ::fstat(source, &sourceInfo) == 0 &&
           S_ISREG(copyInfo.st_mode) && copyInfo.st_size == sourceInfo.st_size;
    char copyBytes[16384];
    char sourceBytes[sizeof copyBytes];
    while (same) {
        const ssize_t got = ::read(copy, copyBytes, sizeof copyBytes);
        if (got <= 0) {
            same = got == 0;
            break;
        }
        ssize_t have = 0;
        while (have < got) {
            const ssize_t more = ::read(source, sourceBytes + have, static_cast<size_t>(got - have));
            if (more <= 0)
                break;
            have += more;
        }
        same = have == got && std::memcmp(copyBytes, sourceBytes, static_cast<size_t>(got)) == 0;
    }
    if (copy >= 0)
        ::close(copy);
    if (source >= 0)
        ::close(source);
    return same;
}

// Removes the program's own file, a plain file in its own real folder; a
// link or anything else at that name is the user's and stays.
void RemoveOwnFile(const OwnFile& own)
{
    const std::optional<fs::path> folder = RealFolder(own.root, own.relative);
    if (!folder)
        return;
    const FolderHandle handle(*folder);
    struct stat info;
    if (handle.Get() < 0 || ::fstatat(handle.Get(), own.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return;
    if (!own.sameAs.empty() && !SameContents(handle.Get(), own.name, own.sameAs))
        return;
    ::unlinkat(handle.Get(), own.name.c_str(), 0);
}

// Removes the first run's menu folder when it is still empty.
void RemoveMenuFolder(const platform::Environment& environment, const fs::path& listed)
{
    if (!listed.is_absolute())
        return;
    const std::optional<std::string> name = MenuFolderName(environment, Normal(listed));
    if (!name || !RealFolder(environment.DataHome(), fs::path(kApplicationsFolder) / *name))
        return;
    const std::optional<fs::path> parent = RealFolder(environment.DataHome(), kApplicationsFolder);
    if (!parent)
        return;
    const FolderHandle handle(*parent);
    if (handle.Get() >= 0)
        ::unlinkat(handle.Get(), name->c_str(), AT_REMOVEDIR); // fails unless empty
}

// Removes the key of the saved sign-in values, a fixed name in its own
// folder below the data folder, and that folder when nothing else is in it.
// The values it opens go with the program's settings.
void RemoveProtectKey(const platform::Environment& environment)
{
    const fs::path data = environment.DataHome();
    if (data.empty() || !data.is_absolute())
        return;
    const fs::path folder = fs::path(platform::kProtectKeyFolder).lexically_normal();
    RemoveOwnFile(OwnFile{data, folder, platform::kProtectKeyFile, {}});
    if (!RealFolder(data, folder))
        return;
    const std::optional<fs::path> parent = RealFolder(data, folder.parent_path());
    if (!parent)
        return;
    const FolderHandle handle(*parent);
    if (handle.Get() >= 0)
        ::unlinkat(handle.Get(), folder.filename().c_str(), AT_REMOVEDIR); // fails unless empty
}

// The line without our desktop entry in its list: unchanged when the line
// is not our type's default, empty when ours was all it named.
std::string WithoutOurDefault(const std::string& line, bool* ours)
{
    *ours = false;
    const size_t equals = line.find('=');
    if (equals == std::string::npos || TrimBlanks(std::string_view(line).substr(0, equals)) != kScoreMimeType)
        return line;
    const std::string_view value = TrimBlanks(std::string_view(line).substr(equals + 1));
    std::vector<std::string_view> kept;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string_view::npos)
            end = value.size();
        const std::string_view item = TrimBlanks(value.substr(start, end - start));
        if (item == kDesktopEntryFile)
            *ours = true;
        else if (!item.empty())
            kept.push_back(item);
        start = end + 1;
    }
    if (!*ours || kept.empty())
        return *ours ? std::string() : line;
    std::string rewritten = line.substr(0, equals + 1);
    for (size_t i = 0; i < kept.size(); ++i)
        rewritten += std::string(kept[i]) + (i + 1 < kept.size() || value.ends_with(';') ? ";" : "");
    return rewritten;
}

// Takes our desktop entry out of the score type's default, leaving every
// other line as it was; a linked file's target is rewritten in place.
void RemoveMimeDefault(const fs::path& file)
{
    std::string text;
    if (!platform::ReadWholeFile(file, text, kMaxMimeAppsSize))
        return;
    std::string kept;
    bool inDefaults = false;
    bool removed = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string whole = text.substr(start, end - start);
        const bool newline = whole.ends_with('\n');
        const std::string line = newline ? whole.substr(0, whole.size() - 1) : whole;
        start = end;
        if (!line.empty() && line[0] == '[') {
            inDefaults = TrimBlanks(line) == kDefaultApplicationsGroup;
        } else if (inDefaults) {
            bool ours = false;
            const std::string rest = WithoutOurDefault(line, &ours);
            if (ours) {
                removed = true;
                if (!rest.empty())
                    kept += rest + (newline ? "\n" : "");
                continue;
            }
        }
        kept += whole;
    }
    bool changed = false;
    if (removed)
        WriteFileIfChanged(file, kept, &changed);
}

// The document-type keys the registration makes, and no others.
bool IsOurRegistryKey(const std::string& key)
{
    const std::string classes = std::string(kUserClassesKey) + "\\";
    return platform::ascii::EqualsNoCase(key, classes + kDocumentTypeName) ||
           platform::ascii::EqualsNoCase(key, classes + kScoreExtension);
}

} // namespace

namespace {

int UnattendedUninstallDialog(bool)
{
    return kUninstallCancel;
}

UninstallDialog currentUninstallDialog = UnattendedUninstallDialog;

} // namespace

UninstallDialog SetUninstallDialog(UninstallDialog dialog)
{
    UninstallDialog previous = currentUninstallDialog;
    currentUninstallDialog = dialog ? dialog : UnattendedUninstallDialog;
    return previous == UnattendedUninstallDialog ? nullptr : previous;
}

bool ConfirmUninstall(UninstallState* state)
{
    const int answer = currentUninstallDialog(HasDealerSignIn());
    // Only the two uninstall buttons uninstall; anything else (Escape, a
    // closed window) keeps the program.
    if (answer != kUninstallBoth && answer != kUninstallPlayerOnly)
        return false;
    state->marked = true;
    state->removeViewer = answer == kUninstallBoth;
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
    common::DealerSettings dealer;
    if (!dealer.Open(common::DealerStore::kViewerKey, common::settings_keys::kDealers[0]))
        return false;
    const std::optional<std::string> customer = dealer.Text(common::DealerValue::kCustomerId);
    return customer && !customer->empty();
}

void UninstallProduct(const platform::Environment& environment, const UninstallState& state, ProgramRunner& runner)
{
    // The control registered for the viewer's class is asked to remove
    // itself, as a registration tool would; found before any key goes.
    const std::optional<fs::path> control =
        state.removeViewer ? platform::com::FindClassModule(common::viewer_identity::kClsidQuillpad) : std::nullopt;
    InstallManifest manifest(environment.DataHome() / common::file_names::kProductFolder / kInstallManifestFile);
    manifest.Load();
    // The manifest says what was made; only the program's own names in its
    // own folders are taken from it.
    std::vector<fs::path> folders;
    for (const InstallManifest::Entry& entry : manifest.Entries()) {
        switch (entry.kind) {
        case InstallManifest::Kind::kFile:
            if (const std::optional<OwnFile> own = OwnFileAt(environment, entry.value))
                RemoveOwnFile(*own);
            break;
        case InstallManifest::Kind::kFolder:
            folders.emplace_back(entry.value);
            break;
        case InstallManifest::Kind::kMimeDefault:
            if (entry.value == MimeDefaultLine())
                RemoveMimeDefault(environment.ConfigHome() / kMimeAppsFile);
            break;
        case InstallManifest::Kind::kRegistryKey: {
            if (!IsOurRegistryKey(entry.value))
                break;
            platform::RegKey root;
            if (platform::RegKey::Open(platform::Hive::CurrentUser, "", platform::RegAccess::ReadWrite, root) ==
                platform::kRegSuccess)
                root.DeleteTree(entry.value);
            break;
        }
        }
    }
    // Folders after their files, and only when empty.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        RemoveMenuFolder(environment, *folder);
    // After our own desktop entry went, so that the control takes the font
    // it shares with the program too. A control that does not load stays
    // registered: its files are the package manager's.
    if (control)
        platform::com::CallModuleExport(*control, platform::com::kDllUnregisterServerName);

    platform::RegKey root;
    if (platform::RegKey::Open(platform::Hive::CurrentUser, "", platform::RegAccess::ReadWrite, root) ==
        platform::kRegSuccess) {
        root.DeleteTree(platform::AppProfile::Current().KeyPath());
        if (state.removeViewer) {
            root.DeleteTree(common::settings_keys::kViewerKey);
            root.DeleteTree(common::settings_keys::kLegacyMachineKey);
        }
    }
    // The keys above ours go too once nothing else is in them.
    const std::string viewerKey = common::settings_keys::kViewerKey;
    for (const std::string& emptied : {std::string(common::settings_keys::kProductKeyRoot),
                                       std::string(kUserClassesKey), viewerKey.substr(0, viewerKey.rfind('\\'))})
        platform::DeleteEmptyKeys(platform::Hive::CurrentUser, emptied);
    RemoveProtectKey(environment);
    std::error_code error;
    fs::remove(manifest.File(), error);
    RemoveDataFolderFonts(fonts::ProgramFontResource);
    RefreshDesktopDatabasesAfterRemoval(environment, runner);
}

} // namespace app
