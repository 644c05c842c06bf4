// Class registration in the settings store (the classes-root hive, which is
// the current user's own): a class id with its module, its program ids and the
// content types it shows; and loading a registered class's module to ask it
// for its class object.
#pragma once

#include "platform/com/com.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

// Key and value names of the registration, below the classes root.
inline constexpr const char* kClsidKey = "CLSID";
inline constexpr const char* kInprocServerKey = "InprocServer32";
inline constexpr const char* kThreadingModelValue = "ThreadingModel";
inline constexpr const char* kProgIdKey = "ProgID";
inline constexpr const char* kVersionIndependentProgIdKey = "VersionIndependentProgID";
inline constexpr const char* kCurVerKey = "CurVer";
inline constexpr const char* kMimeDatabaseKey = "MIME\\Database\\Content Type";
inline constexpr const char* kContentTypeValue = "Content Type";
inline constexpr const char* kExtensionValue = "Extension";
inline constexpr const char* kClsidValue = "CLSID";

// "CLSID\{...}" for a class.
std::string ClassKeyPath(const Guid& clsid);

// Writes CLSID\{clsid} anew (what was below it goes) with the description as
// its default value and InprocServer32 = the module's absolute path with the
// threading model. E_INVALIDARG for a relative path; E_FAIL when the store
// refuses.
HRESULT RegisterClassModule(const Guid& clsid, std::string_view description, const std::filesystem::path& modulePath,
                            std::string_view threadingModel = "Apartment");
// Removes CLSID\{clsid} with everything below it; S_OK also when it is missing.
HRESULT UnregisterClassModule(const Guid& clsid);

// Writes the program id key anew: default the description, subkey CLSID, and
// CurVer when `currentVersion` is not empty.
HRESULT RegisterProgId(std::string_view progId, std::string_view description, const Guid& clsid,
                       std::string_view currentVersion = {});
// Removes the program id key when it names this class (another class's stays).
HRESULT UnregisterProgId(std::string_view progId, const Guid& clsid);

// MIME\Database\Content Type\<type>: values Extension and CLSID.
HRESULT RegisterContentType(std::string_view contentType, std::string_view extension, const Guid& clsid);
// Removes the two values when CLSID names this class, then the key when empty.
HRESULT UnregisterContentType(std::string_view contentType, const Guid& clsid);

// The class a program id names (following CurVer once), or nothing.
std::optional<Guid> FindClassOfProgId(std::string_view progId);
// The class registered for a content type, or nothing.
std::optional<Guid> FindClassOfContentType(std::string_view contentType);
// The module registered for the class: an absolute path, or nothing.
std::optional<std::filesystem::path> FindClassModule(const Guid& clsid);

// Loads the class's registered module (kept loaded for the process) and asks
// its DllGetClassObject for `iid`. REGDB_E_CLASSNOTREG when the class is not
// registered, CLASS_E_CLASSNOTAVAILABLE when the module cannot be loaded or
// lacks the export; otherwise the export's own result. `error` (optional)
// receives the loader's message for a module that did not load.
HRESULT LoadClassObject(const Guid& clsid, const Guid& iid, void** object, std::string* error = nullptr);

// Loads a module by path and calls one of its registration exports
// (kDllRegisterServerName or kDllUnregisterServerName), as a registration tool
// does.
HRESULT CallModuleExport(const std::filesystem::path& modulePath, const char* exportName, std::string* error = nullptr);

// Asks each module this layer loaded whether it can be unloaded and unloads
// those that say so.
void FreeUnusedModules();

} // namespace platform::com
