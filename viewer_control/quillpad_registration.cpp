// Registration and removal of the viewer control in the user's settings store
// and data folder.
#include "viewer_control/quillpad_registration.h"

#include "app/desktop/registration.h"
#include "app/desktop/web_links.h"
#include "platform/com/com_registry.h"
#include "platform/environment.h"
#include "platform/registry.h"
#include "score/fonts/fontfiles.h"

#include <system_error>

using score::InstallFontToWindows;
using score::RemoveInstalledFont;

namespace viewer {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegAccess;
using platform::RegKey;
using platform::kRegSuccess;
using namespace platform::com;

namespace {

// Returns the key's default value, or an empty string when it cannot be read as text, so a missing
// default and an empty one look the same here.
std::string DefaultOf(const RegKey& key)
{
    std::string text;
    if (key.QueryString("", text) != kRegSuccess)
        return std::string();
    return text;
}

// Creates `path` below `parent` and sets its default value (when given).
bool SetKeyDefault(const RegKey& parent, std::string_view path, std::string_view value, bool setValue = true)
{
    RegKey key;
    if (parent.CreateSubKey(path, key) != kRegSuccess)
        return false;
    // With `setValue` false only the key is created: creating it counts as success, and any
    // default it already has stays untouched.
    return !setValue || key.SetString("", value) == kRegSuccess;
}

// A key of a document type shared with the desktop program: made when
// missing, its default value written only when it has none, so that the
// program's own entries stay.
bool EnsureSharedKey(std::string_view path, std::string_view defaultValue, RegKey& key)
{
    if (RegKey::Create(Hive::ClassesRoot, path, key) != kRegSuccess)
        return false;
    // HasValue tells an unset default from an empty one, which DefaultOf cannot do; an existing
    // default, even an empty one, is kept.
    if (!key.HasValue(""))
        return key.SetString("", defaultValue) == kRegSuccess;
    return true;
}

bool OnlyDefault(const RegKey& key, std::string_view expected)
{
    std::uint32_t subKeys = 0, values = 0;
    // True only when the key has no subkeys and exactly one value, the default, equal to
    // `expected`; a failed QueryInfo also gives false, so callers then leave the key alone.
    return key.QueryInfo(&subKeys, &values) == kRegSuccess && subKeys == 0 && values == 1 && key.HasValue("") &&
           DefaultOf(key) == expected;
}

// Deletes a root-level key when it holds nothing but the default we wrote.
bool DeleteIfOnlyOurs(std::string_view path, std::string_view ourDefault)
{
    RegKey key;
    // A key that cannot be opened counts as removed and gives true, so the caller may go on to the
    // key that names it.
    if (RegKey::Open(Hive::ClassesRoot, path, RegAccess::Read, key) != kRegSuccess)
        return true;   // gone already
    if (!OnlyDefault(key, ourDefault))
        return false;
    // The read handle is released before the key is deleted through the root of the hive.
    key.Close();
    RegKey root;
    if (RegKey::Open(Hive::ClassesRoot, "", RegAccess::ReadWrite, root) != kRegSuccess)
        return false;
    return root.DeleteSubKey(path) == kRegSuccess;
}

// Removes the named value only while it still equals what registration wrote; a value changed by
// another program stays. A missing key or value does nothing, and the result of DeleteValue is not
// checked.
void DeleteValueIfOurs(std::string_view path, std::string_view name, std::string_view ourValue)
{
    RegKey key;
    if (RegKey::Open(Hive::ClassesRoot, path, RegAccess::ReadWrite, key) != kRegSuccess)
        return;
    std::string text;
    if (key.QueryString(name, text) == kRegSuccess && text == ourValue)
        key.DeleteValue(name);
}

fs::path HostProgramOf(const QuillpadRegistration& registration)
{
    // An explicit container path wins; otherwise the container is taken from beside the module,
    // e.g. module `/opt/v/q.so` gives `/opt/v/` plus kHostProgramName.
    if (!registration.hostProgram.empty())
        return registration.hostProgram;
    return registration.modulePath.parent_path() / kHostProgramName;
}

fs::path HostDesktopEntryPath()
{
    // The current environment's data home, then the applications folder, then the entry file's
    // name.
    return platform::Environment::Current().DataHome() / app::kApplicationsFolder / kHostDesktopEntryFile;
}

HRESULT WriteClassEntries(const QuillpadRegistration& registration)
{
    const Guid& clsid = registration.clsid;
    const std::string module = registration.modulePath.string();
    // The class key must exist first: it is reopened below to take the remaining subkeys. A
    // failure at any later step returns early and leaves whatever was already written.
    HRESULT result = RegisterClassModule(clsid, kQuillpadDescription, registration.modulePath, "Apartment");
    if (Failed(result))
        return result;
    RegKey classKey;
    if (RegKey::Open(Hive::ClassesRoot, ClassKeyPath(clsid), RegAccess::ReadWrite, classKey) != kRegSuccess)
        return SELFREG_E_CLASS;
    RegKey miscStatus;
    // The `&&` chain stops at the first failed write. "Programmable", "Control" and the full-page
    // key for the score extension are only created, with no default. The toolbox bitmap is the
    // module path with kQuillpadToolboxBitmap appended.
    const bool written =
        SetKeyDefault(classKey, kProgIdKey, kQuillpadProgId) &&
        SetKeyDefault(classKey, kVersionIndependentProgIdKey, kQuillpadIndependentProgId) &&
        SetKeyDefault(classKey, "Programmable", "", false) && SetKeyDefault(classKey, "Control", "", false) &&
        SetKeyDefault(classKey, "ToolboxBitmap32", module + kQuillpadToolboxBitmap) &&
        SetKeyDefault(classKey, "MiscStatus", "0") && SetKeyDefault(classKey, "MiscStatus\\1", kQuillpadMiscStatus) &&
        SetKeyDefault(classKey, "TypeLib", registration.libid.ToString()) &&
        SetKeyDefault(classKey, "Version", kQuillpadTypeLibVersion) &&
        SetKeyDefault(classKey, std::string("EnableFullPage\\") + kScoreExtensionKey, "", false);
    if (!written)
        return SELFREG_E_CLASS;

    // All four RegisterProgId calls run while the list is built, before any result is checked, so
    // a failing one does not stop the others; the version-independent ids name their versioned id
    // as the current one.
    for (HRESULT step : {RegisterProgId(kQuillpadProgId, kQuillpadDescription, clsid),
                         RegisterProgId(kQuillpadIndependentProgId, kQuillpadDescription, clsid, kQuillpadProgId),
                         RegisterProgId(kDetectProgId, kQuillpadDescription, clsid),
                         RegisterProgId(kDetectIndependentProgId, kQuillpadDescription, clsid, kDetectProgId)}) {
        if (Failed(step))
            return SELFREG_E_CLASS;
    }

    // The same key object is reused: each EnsureSharedKey call reopens it at the next path.
    RegKey key;
    // The extension's default names the document type only when it has none, but the content-type
    // value is written every time.
    if (!EnsureSharedKey(kScoreExtensionKey, kScoreDocumentType, key) ||
        key.SetString(kContentTypeValue, kQuillpadContentType) != kRegSuccess)
        return SELFREG_E_CLASS;
    if (!EnsureSharedKey(kScoreDocumentType, kScoreDocumentName, key))
        return SELFREG_E_CLASS;
    RegKey icon;
    // The icon is set to the module only when DefaultIcon has no default; unregistration removes
    // it only while it still holds exactly the module path.
    if (key.CreateSubKey("DefaultIcon", icon) != kRegSuccess || (!icon.HasValue("") && icon.SetString("", module) != kRegSuccess))
        return SELFREG_E_CLASS;
    if (!EnsureSharedKey(kGuitarExtensionKey, kGuitarDocumentType, key) ||
        key.SetString(kContentTypeValue, kQuillpadContentType) != kRegSuccess)
        return SELFREG_E_CLASS;
    if (!EnsureSharedKey(kGuitarDocumentType, kGuitarDocumentName, key))
        return SELFREG_E_CLASS;
    // The content type comes last, and its result becomes the result of the whole class step.
    return RegisterContentType(kQuillpadContentType, kScoreExtensionKey, clsid);
}

// A download-page command left by an earlier registration goes; a command of
// the desktop program's stays.
void RemoveDownloadPageCommand()
{
    {
        // The read handle lives in its own block so that it is closed before the keys are deleted.
        RegKey key;
        // Only a command that IsOwnDownloadPageCommand recognises is removed; a missing key or any
        // other command leaves everything in place.
        if (RegKey::Open(Hive::ClassesRoot, kDownloadPageCommandKey, RegAccess::Read, key) != kRegSuccess ||
            !IsOwnDownloadPageCommand(DefaultOf(key)))
            return;
    }
    RegKey root;
    if (RegKey::Open(Hive::ClassesRoot, "", RegAccess::ReadWrite, root) != kRegSuccess)
        return;
    // The command key, then each key above it that has nothing below it.
    std::string path = kDownloadPageCommandKey;
    // Trims the last segment after each deletion, e.g. `a\b\c`, then `a\b`, then `a`. The loop
    // stops at the first failed deletion, or once the top-level segment has been tried.
    for (;;) {
        if (root.DeleteSubKey(path) != kRegSuccess)
            break;
        const std::size_t backslash = path.rfind('\\');
        if (backslash == std::string::npos)
            break;
        path.resize(backslash);
    }
}

void WriteDesktopEntry(const fs::path& hostProgram, app::ProgramRunner& runner)
{
    const fs::path entry = HostDesktopEntryPath();
    std::error_code ec;
    // A failure to create the folder is ignored here; it surfaces as a failed write below.
    fs::create_directories(entry.parent_path(), ec);
    bool changed = false;
    // The entry cache is refreshed only when the file's text actually changed, so registering
    // again with the same container touches nothing.
    if (app::WriteFileIfChanged(entry, HostDesktopEntryText(hostProgram), &changed) && changed)
        app::RefreshDesktopEntryCache(entry.parent_path(), runner);
}

// The keys above what registration wrote, left empty by its removal.
void DeleteEmptyParentKeys(const Guid& clsid)
{
    // For the class path and the content type's entry in the MIME database, each path is passed to
    // DeleteEmptyKeys under the user's classes key.
    for (const std::string& removed :
         {ClassKeyPath(clsid), std::string(kMimeDatabaseKey) + "\\" + kQuillpadContentType})
        platform::DeleteEmptyKeys(Hive::CurrentUser, std::string(app::kUserClassesKey) + "\\" + removed);
}

} // namespace

std::string DownloadPageText()
{
    // The leading blank separates this text from the opener in DownloadPageCommand;
    // IsOwnDownloadPageCommand relies on it.
    return " https://" + app::DefaultWebHost() + kDownloadPagePath + kDownloadPageVersionQuery +
           kDownloadPageVersion;
}

std::string DownloadPageCommand()
{
    return std::string(kDownloadPageOpener) + DownloadPageText();
}

bool IsOwnDownloadPageCommand(std::string_view command)
{
    // Commands of four or fewer characters are rejected at once.
    if (command.size() <= 4)
        return false;
    // The last blank is taken. The text itself begins with a blank, so both sides of the
    // comparison start at that blank.
    const std::size_t blank = command.rfind(' ');
    if (blank == std::string_view::npos)
        return false;
    const std::string text = DownloadPageText();
    // Only the version is dropped, so a command naming any version matches, but the web host must
    // equal the current DefaultWebHost; a shorter tail simply fails the comparison.
    const std::string withoutVersion = text.substr(0, text.size() - std::string_view(kDownloadPageVersion).size());
    return command.substr(blank).substr(0, withoutVersion.size()) == withoutVersion;
}

std::string HostDesktopEntryText(const fs::path& hostProgram)
{
    // NoDisplay keeps the entry out of menus. Exec passes the quoted container path followed by
    // `%u`, and MimeType ends in `;` as the list form requires.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velmora Viewer\n"
           "Comment=Show digital sheet music full-page\n"
           "Exec=" + app::DesktopExecArgument(hostProgram.string()) + " %u\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "MimeType=" + std::string(kQuillpadContentType) + ";\n";
}

HRESULT RegisterQuillpad(const QuillpadRegistration& registration, app::ProgramRunner& runner)
{
    // A relative module path is refused before anything is written.
    if (!registration.modulePath.is_absolute())
        return E_INVALIDARG;
    const HRESULT result = WriteClassEntries(registration);
    if (Failed(result))
        return result;
    // What follows may fail without failing the registration. No open
    // command is written for the score type: the desktop opens documents
    // through the desktop entries, and a command of ours would keep the
    // desktop program from registering its own later.
    if (registration.fontResources)
        InstallFontToWindows(registration.fontResources, 0);
    WriteDesktopEntry(HostProgramOf(registration), runner);
    return S_OK;
}

HRESULT RegisterQuillpad(const QuillpadRegistration& registration)
{
    // Uses the system program runner for refreshing the entry cache.
    return RegisterQuillpad(registration, app::SystemProgramRunner());
}

HRESULT UnregisterQuillpad(const QuillpadRegistration& registration, app::ProgramRunner& runner)
{
    const Guid& clsid = registration.clsid;
    // The result starts from removing the class. Every prog id is still attempted, and the first
    // failure is kept only when the class removal succeeded.
    HRESULT result = UnregisterClassModule(clsid);
    for (const char* progId : {kQuillpadProgId, kQuillpadIndependentProgId, kDetectProgId, kDetectIndependentProgId}) {
        const HRESULT step = UnregisterProgId(progId, clsid);
        if (Succeeded(result) && Failed(step))
            result = step;
    }
    // The content type's removal does not affect the result.
    UnregisterContentType(kQuillpadContentType, clsid);
    RemoveDownloadPageCommand();

    // The document types: our values go; keys the desktop program also uses stay.
    DeleteValueIfOurs(kScoreExtensionKey, kContentTypeValue, kQuillpadContentType);
    // Only the content-type values are removed here; the keys themselves are handled below.
    DeleteValueIfOurs(kGuitarExtensionKey, kContentTypeValue, kQuillpadContentType);
    {
        RegKey icon;
        const std::string iconPath = std::string(kScoreDocumentType) + "\\DefaultIcon";
        // The icon key goes only while its sole value is the module path that registration wrote.
        if (RegKey::Open(Hive::ClassesRoot, iconPath, RegAccess::Read, icon) == kRegSuccess &&
            OnlyDefault(icon, registration.modulePath.string())) {
            icon.Close();
            RegKey type;
            if (RegKey::Open(Hive::ClassesRoot, kScoreDocumentType, RegAccess::ReadWrite, type) == kRegSuccess)
                type.DeleteSubKey("DefaultIcon");
        }
    }
    // The extension key's default names the score type, so it is removed only once that type key
    // has been deleted or was already absent.
    if (DeleteIfOnlyOurs(kScoreDocumentType, kScoreDocumentName))
        DeleteIfOnlyOurs(kScoreExtensionKey, kScoreDocumentType);
    // The guitar keys are removed independently: the extension is tried whatever happened to its
    // type key.
    DeleteIfOnlyOurs(kGuitarDocumentType, kGuitarDocumentName);
    DeleteIfOnlyOurs(kGuitarExtensionKey, kGuitarDocumentType);

    // Runs after the class and content type are removed, so the keys above them may now be empty.
    DeleteEmptyParentKeys(clsid);

    // The notation font serves the desktop program too: it goes only when
    // that program is not registered for this user.
    const fs::path entry = HostDesktopEntryPath();
    std::error_code ec;
    // On an error, `exists` gives false, so the font is then removed as if the desktop program
    // were not registered.
    if (registration.fontResources && !fs::exists(entry.parent_path() / app::kDesktopEntryFile, ec))
        RemoveInstalledFont(registration.fontResources, 0);
    // `remove` gives true only when a file was actually deleted; only then is the cache refreshed.
    if (fs::remove(entry, ec))
        app::RefreshDesktopEntryCache(entry.parent_path(), runner);
    // Only the class and prog-id removals shape the result; every later step is best-effort.
    return result;
}

HRESULT UnregisterQuillpad(const QuillpadRegistration& registration)
{
    return UnregisterQuillpad(registration, app::SystemProgramRunner());
}

} // namespace viewer
