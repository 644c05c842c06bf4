// Class registration in the classes-root hive and loading of registered
// modules.
#include "platform/com/com_registry.h"

#include "platform/ascii_text.h"
#include "platform/registry.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

namespace platform::com {

namespace {

// Every result other than success becomes E_FAIL, so the store's specific code is not passed on.
HRESULT FromRegistry(RegResult result)
{
    return result == kRegSuccess ? S_OK : E_FAIL;
}

// Deletes `name` below `parentPath` with everything under it; a missing key is
// not an error.
HRESULT DeleteKeyTree(std::string_view parentPath, std::string_view name)
{
    RegKey parent;
    const RegResult opened = RegKey::Open(Hive::ClassesRoot, parentPath, RegAccess::ReadWrite, parent);
    // No parent key means there is nothing to delete.
    if (opened == kRegFileNotFound)
        return S_OK;
    if (opened != kRegSuccess)
        return E_FAIL;
    const RegResult deleted = parent.DeleteTree(name);
    // A missing child also counts as success, which lets the register functions clear a key before
    // writing it afresh.
    return (deleted == kRegSuccess || deleted == kRegFileNotFound) ? S_OK : E_FAIL;
}

// Opens the key for reading, reads the named string, trims blanks and parses it as a class id; a
// missing key or value gives nothing.
std::optional<Guid> ReadClassValue(std::string_view keyPath, std::string_view valueName)
{
    RegKey key;
    if (RegKey::Open(Hive::ClassesRoot, keyPath, RegAccess::Read, key) != kRegSuccess)
        return std::nullopt;
    std::string text;
    if (key.QueryString(valueName, text) != kRegSuccess)
        return std::nullopt;
    return Guid::Parse(ascii::TrimBlanks(text));
}

// The modules this layer loaded, by path; kept for the process unless they
// agree to go.
struct LoadedModules {
    std::mutex mutex;
    std::map<std::string, void*> handles;
};

LoadedModules& Modules()
{
    static LoadedModules* modules = new LoadedModules;   // outlives static destruction
    return *modules;
}

// Loads the module once. Only a regular file is given to the loader: opening a
// pipe or a device there would block or misbehave.
void* LoadModule(const std::filesystem::path& path, std::string* error)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted; a relative path is
    // refused before anything is touched.
    if (!path.is_absolute() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error)
            *error = "The module " + path.string() + " is not a file.";
        return nullptr;
    }
    LoadedModules& modules = Modules();
    // The lock is held across dlopen, so two threads loading the same path end with one map entry.
    std::lock_guard lock(modules.mutex);
    // Entries are keyed by the path's text, so the same file reached by two spellings gets two
    // entries.
    auto found = modules.handles.find(path.string());
    if (found != modules.handles.end())
        return found->second;
    // Never unmapped: a module that uses the toolkit leaves its class records
    // and objects in the toolkit's shared tables, which would point into
    // freed code after an unload. Freeing a module only forgets its handle.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        if (error) {
            const char* message = ::dlerror();
            *error = message ? message : "The module could not be loaded.";
        }
        return nullptr;
    }
    modules.handles.emplace(path.string(), handle);
    return handle;
}

} // namespace

std::string ClassKeyPath(const Guid& clsid)
{
    return std::string(kClsidKey) + "\\" + clsid.ToString();
}

HRESULT RegisterClassModule(const Guid& clsid, std::string_view description, const std::filesystem::path& modulePath,
                            std::string_view threadingModel)
{
    // A path ending in a separator, such as "/usr/lib/", has no file name and is refused.
    if (!modulePath.is_absolute() || modulePath.has_filename() == false)
        return E_INVALIDARG;
    // Clearing the old tree first keeps subkeys of an earlier registration from surviving the new
    // one.
    if (Failed(DeleteKeyTree(kClsidKey, clsid.ToString())))
        return E_FAIL;
    RegKey classKey;
    if (RegKey::Create(Hive::ClassesRoot, ClassKeyPath(clsid), classKey) != kRegSuccess)
        return E_FAIL;
    // The empty value name sets the key's default value.
    if (classKey.SetString("", description) != kRegSuccess)
        return E_FAIL;
    RegKey server;
    if (classKey.CreateSubKey(kInprocServerKey, server) != kRegSuccess)
        return E_FAIL;
    if (server.SetString("", modulePath.string()) != kRegSuccess)
        return E_FAIL;
    // A failure at any step returns E_FAIL with the keys and values written before it left in
    // place.
    return FromRegistry(server.SetString(kThreadingModelValue, threadingModel));
}

HRESULT UnregisterClassModule(const Guid& clsid)
{
    return DeleteKeyTree(kClsidKey, clsid.ToString());
}

HRESULT RegisterProgId(std::string_view progId, std::string_view description, const Guid& clsid,
                       std::string_view currentVersion)
{
    // A backslash would turn the id into a path to a nested key.
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        return E_INVALIDARG;
    // The empty parent path means the classes root itself.
    if (Failed(DeleteKeyTree("", progId)))
        return E_FAIL;
    RegKey key;
    if (RegKey::Create(Hive::ClassesRoot, progId, key) != kRegSuccess || key.SetString("", description) != kRegSuccess)
        return E_FAIL;
    RegKey classKey;
    if (key.CreateSubKey(kClsidValue, classKey) != kRegSuccess || classKey.SetString("", clsid.ToString()) != kRegSuccess)
        return E_FAIL;
    if (!currentVersion.empty()) {
        RegKey versionKey;
        if (key.CreateSubKey(kCurVerKey, versionKey) != kRegSuccess ||
            versionKey.SetString("", currentVersion) != kRegSuccess)
            return E_FAIL;
    }
    return S_OK;
}

HRESULT UnregisterProgId(std::string_view progId, const Guid& clsid)
{
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        return E_INVALIDARG;
    const std::optional<Guid> named = ReadClassValue(std::string(progId) + "\\" + kClsidValue, "");
    // An id that names another class stays, and the call still succeeds.
    if (named && *named != clsid)
        return S_OK;
    // The key is deleted when it exists even if its CLSID cannot be read; only when neither exists
    // is there nothing to do.
    if (!named && !KeyExists(Hive::ClassesRoot, progId))
        return S_OK;
    return DeleteKeyTree("", progId);
}

HRESULT RegisterContentType(std::string_view contentType, std::string_view extension, const Guid& clsid)
{
    if (contentType.empty() || contentType.find('\\') != std::string_view::npos)
        return E_INVALIDARG;
    // Unlike class and program id registration, the key is not cleared first, so other values
    // under it stay.
    RegKey key;
    if (RegKey::Create(Hive::ClassesRoot, std::string(kMimeDatabaseKey) + "\\" + std::string(contentType), key) !=
        kRegSuccess)
        return E_FAIL;
    if (key.SetString(kExtensionValue, extension) != kRegSuccess)
        return E_FAIL;
    return FromRegistry(key.SetString(kClsidValue, clsid.ToString()));
}

HRESULT UnregisterContentType(std::string_view contentType, const Guid& clsid)
{
    if (contentType.empty() || contentType.find('\\') != std::string_view::npos)
        return E_INVALIDARG;
    const std::string path = std::string(kMimeDatabaseKey) + "\\" + std::string(contentType);
    const std::optional<Guid> named = ReadClassValue(path, kClsidValue);
    // A missing entry or one naming another class is left alone and counts as success.
    if (!named || *named != clsid)
        return S_OK;
    RegKey key;
    if (RegKey::Open(Hive::ClassesRoot, path, RegAccess::ReadWrite, key) != kRegSuccess)
        return E_FAIL;
    // The results of both deletions are ignored; the emptiness check below decides what happens to
    // the key.
    key.DeleteValue(kClsidValue);
    key.DeleteValue(kExtensionValue);
    std::uint32_t subKeys = 0, values = 0;
    // The key goes only when it holds nothing else; when QueryInfo fails it is kept.
    if (key.QueryInfo(&subKeys, &values) == kRegSuccess && subKeys == 0 && values == 0) {
        // The key's own handle is closed before the parent deletes it.
        key.Close();
        RegKey parent;
        if (RegKey::Open(Hive::ClassesRoot, kMimeDatabaseKey, RegAccess::ReadWrite, parent) == kRegSuccess)
            parent.DeleteSubKey(contentType);
    }
    return S_OK;
}

std::optional<Guid> FindClassOfProgId(std::string_view progId)
{
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        return std::nullopt;
    // A CLSID subkey of the id itself wins over CurVer.
    if (auto direct = ReadClassValue(std::string(progId) + "\\" + kClsidValue, ""))
        return direct;
    // A version-independent id names its current version.
    RegKey versionKey;
    if (RegKey::Open(Hive::ClassesRoot, std::string(progId) + "\\" + kCurVerKey, RegAccess::Read, versionKey) !=
        kRegSuccess)
        return std::nullopt;
    std::string current;
    // CurVer must name a single key other than the id itself, compared without case; only one hop
    // is followed, so A naming B resolves only when B has its own CLSID.
    if (versionKey.QueryString("", current) != kRegSuccess || current.empty() ||
        current.find('\\') != std::string::npos || ascii::EqualsNoCase(current, progId))
        return std::nullopt;
    return ReadClassValue(current + "\\" + kClsidValue, "");
}

std::optional<Guid> FindClassOfContentType(std::string_view contentType)
{
    if (contentType.empty() || contentType.find('\\') != std::string_view::npos)
        return std::nullopt;
    return ReadClassValue(std::string(kMimeDatabaseKey) + "\\" + std::string(contentType), kClsidValue);
}

std::optional<std::filesystem::path> FindClassModule(const Guid& clsid)
{
    RegKey server;
    // Reads the default value of CLSID\{clsid}\InprocServer32.
    if (RegKey::Open(Hive::ClassesRoot, ClassKeyPath(clsid) + "\\" + kInprocServerKey, RegAccess::Read, server) !=
        kRegSuccess)
        return std::nullopt;
    std::string text;
    if (server.QueryString("", text) != kRegSuccess)
        return std::nullopt;
    std::filesystem::path path(std::string(ascii::TrimBlanks(text)));
    // A relative path is treated as no registration.
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

HRESULT LoadClassObject(const Guid& clsid, const Guid& iid, void** object, std::string* error)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const std::optional<std::filesystem::path> modulePath = FindClassModule(clsid);
    if (!modulePath) {
        if (error)
            *error = "The class " + clsid.ToString() + " is not registered.";
        return REGDB_E_CLASSNOTREG;
    }
    // LoadModule fills `error` itself when the module cannot be loaded.
    void* handle = LoadModule(*modulePath, error);
    if (!handle)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(handle, kDllGetClassObjectName));
    if (!getClassObject) {
        if (error)
            *error = "The module " + modulePath->string() + " has no class objects.";
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    // The export's result, success or failure, is returned unchanged.
    return getClassObject(clsid, iid, object);
}

HRESULT CallModuleExport(const std::filesystem::path& modulePath, const char* exportName, std::string* error)
{
    if (!exportName)
        return E_POINTER;
    // A relative path is made absolute against the working directory, while LoadClassObject
    // accepts only registered absolute paths; messages below show the path as given.
    void* handle = LoadModule(std::filesystem::absolute(modulePath), error);
    if (!handle)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto function = reinterpret_cast<DllRegisterServerFunction>(::dlsym(handle, exportName));
    if (!function) {
        if (error)
            *error = "The module " + modulePath.string() + " has no " + exportName + ".";
        return E_FAIL;
    }
    return function();
}

void FreeUnusedModules()
{
    LoadedModules& modules = Modules();
    std::lock_guard lock(modules.mutex);
    for (auto it = modules.handles.begin(); it != modules.handles.end();) {
        // A module without the export is kept, as is one answering anything but S_OK.
        auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(it->second, kDllCanUnloadNowName));
        if (canUnload && canUnload() == S_OK) {
            ::dlclose(it->second);
            // erase returns the next entry, so the loop goes on without invalidation; a later
            // LoadModule for this path calls dlopen again and records a fresh entry.
            it = modules.handles.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform::com
