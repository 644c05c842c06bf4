// The settings store shared by the desktop program and the viewer control:
// the user's viewer key in the registry, or one section of "Viewer.ini" in
// the data folder, read and written through the same small key classes.
// Keys live on the stack: open, read or write, destroy.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace common {

// The store selector: 1 opens a section of "Viewer.ini"; any other value the
// per-user registry key.
using SettingsStore = int;
inline constexpr SettingsStore kRegistryStore = 0;
inline constexpr SettingsStore kIniStore = 1;

namespace settings_keys {

// The per-user viewer key; store 0 opens it or a subkey of it.
inline constexpr const char* kViewerKey = "Software\\AppDataLow\\Software\\Velmora\\Viewer";
inline constexpr const char* kSettings = "Settings";
// Older keys that the start-up migration reads once.
inline constexpr const char* kProductKeyRoot = "Software\\Velmora";
inline constexpr const char* kMakerName = "Velmora";
inline constexpr const char* kLegacyMachineKey = "SOFTWARE\\Velmora\\Velmora";
inline constexpr const char* kLegacyUserSettingsKey = "Software\\Velmora\\Velmora\\Settings";
// The dealers whose values the migration copies, in this order.
inline constexpr const char* kDealers[] = {"velmora", "notehaven", "probedealer"};
// Values of a dealer's key; an account's product key holds kFreshTime too.
inline constexpr const char* kCustomerId = "CID";
inline constexpr const char* kDealerAddress = "URL";
inline constexpr const char* kFreshTime = "TSF";
inline constexpr const char* kLastSignIn = "TSL";
inline constexpr const char* kSession = "SES";
inline constexpr const char* kWebPrint = "WPR";
inline constexpr const char* kMinimumPeriod = "MIN";
inline constexpr const char* kShare = "SHR";
// The values the migration copies ("" is the key's default value).
inline constexpr const char* kDealerValues[]
    = {kCustomerId, kDealerAddress, kFreshTime, kLastSignIn, kSession, kWebPrint, kMinimumPeriod, ""};
inline constexpr const char* kFavourites = "Faves";
inline constexpr const char* kSamples = "Samps";
inline constexpr const char* kZoom = "Zoom";
inline constexpr const char* kEnhancedDisplay = "EnhDisp";
// A name's key may hold this many product subkeys before a new one is refused.
inline constexpr std::uint32_t kMaxProductSubkeys = 12;

// An INI text of this many characters or more reads as missing.
inline constexpr std::size_t kMaxIniValueLength = 260;

} // namespace settings_keys

// How the last open of a key went; callers that tell failures apart read it.
enum class KeyOpenResult {
    kOpened,
    kBadName,          // a name with path parts, or one the store refuses
    kMissing,          // no such key, or no INI file to hold the section
    kDenied,           // a read-only store
    kNotOpen,          // an adopted key that was not open
    kTooManySubkeys,   // a new product subkey refused: the name's key is full
    kStoreFailed,      // the store could not be read or written
};

// One open key of either store. Value names are C texts; a null name is the
// key's default value for reads and strings.
class CRegistryKey {
public:
    CRegistryKey() = default;
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    bool Open(SettingsStore store, const char* name) { return OpenEx(store, name, false); }
    bool OpenEx(SettingsStore store, const char* name, bool create);

    // The value's text, or nullopt when it is missing, of another type, empty
    // in the INI file or too long there.
    std::optional<std::string> QueryString(const char* valueName) const;
    // A DWORD (decimal text in the INI file); false and 0 when missing.
    bool QueryDword(const char* valueName, std::uint32_t& out) const;

    // Adopts an open registry key, which this key then owns.
    void Attach(platform::RegKey key);
    void Close();

    // The current user's "Software\Velmora\<name>[\<subkey>]" (empty or null
    // name: "Velmora"). For writing the key is opened or created, but a new
    // subkey is refused (kTooManySubkeys) once the name's key holds twelve.
    bool OpenProductKey(const char* name, const char* subkey, bool forWriting = false);

    bool IsOpen() const { return key_.IsOpen() || section_.has_value(); }
    bool IsSection() const { return section_.has_value(); }
    // The result of the last open, for callers that tell failures apart.
    KeyOpenResult LastResult() const { return lastResult_; }

protected:
    platform::RegKey key_;
    std::optional<std::string> section_;
    KeyOpenResult lastResult_ = KeyOpenResult::kOpened;
};

// A key opened, or created, for writing.
class CWriteableRegistryKey : public virtual CRegistryKey {
public:
    CWriteableRegistryKey() = default;
    ~CWriteableRegistryKey() override;

    bool Open(SettingsStore store, const char* name) { return OpenEx(store, name, true); }

    // REG_SZ with its terminator, or the INI entry; a null text fails.
    bool SetString(const char* valueName, const char* text);
    // Registry keys only, with a value name.
    bool SetDword(const char* valueName, std::uint32_t value);
    // Registry keys only; an INI section is left alone.
    void DeleteValue(const char* valueName);
};

// The "Settings" subkey of the viewer key, for reading.
class CSettingsKey : public virtual CRegistryKey {
public:
    bool Open() { return CRegistryKey::Open(kRegistryStore, settings_keys::kSettings); }
    // 1 sets the flag, 0 clears it; anything else leaves it as it was.
    void QueryBool(const char* valueName, bool& flag) const;
};

// The "Settings" subkey of the viewer key, for writing (created when missing).
class CWriteableSettingsKey : public virtual CWriteableRegistryKey {
public:
    bool Open() { return CWriteableRegistryKey::Open(kRegistryStore, settings_keys::kSettings); }
    bool SetDword(const char* valueName, std::uint32_t value) { return CWriteableRegistryKey::SetDword(valueName, value); }
};

// Fills the viewer key from the keys of earlier installations once, when the
// viewer key does not exist yet.
void MigrateLegacySettings();

// Forgets the cached path of "Viewer.ini" (shut-down; tests between worlds).
void ReleaseSettingsIniPath();
// The cached path of "Viewer.ini", building it when unset; empty when the data
// folder cannot be found or made.
std::string SettingsIniPath();

} // namespace common
