// The settings store's key classes and the one-time migration of older keys.
#include "common/registry_key.h"

#include "common/data_folders.h"
#include "common/file_names.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace platform;
namespace fs = std::filesystem;

namespace common {

namespace {

std::mutex iniPathMutex;
// Set only by SettingsIniPath and cleared by ReleaseSettingsIniPath. KnownIniPath only reads it,
// so INI reads and writes fail until an open has found the path.
std::string iniPath;   // empty while unset

std::string KnownIniPath()
{
    std::lock_guard lock(iniPathMutex);
    return iniPath;
}

// Any store result not listed here becomes kStoreFailed.
KeyOpenResult OpenResultOf(RegResult result)
{
    switch (result) {
    case kRegSuccess: return KeyOpenResult::kOpened;
    case kRegFileNotFound: return KeyOpenResult::kMissing;
    case kRegAccessDenied: return KeyOpenResult::kDenied;
    case kRegInvalidHandle: return KeyOpenResult::kNotOpen;
    case kRegInvalidParameter: return KeyOpenResult::kBadName;
    case kRegCantWrite: return KeyOpenResult::kTooManySubkeys;
    default: return KeyOpenResult::kStoreFailed;
    }
}

// A name that holds "\" would reach another key than the one meant.
bool IsPlainName(const char* name)
{
    // A null name counts as plain; it opens the base key itself.
    return !name || std::strchr(name, '\\') == nullptr;
}

std::string_view NameOf(const char* valueName)
{
    return valueName ? std::string_view(valueName) : std::string_view();
}

// The C run-time's atol: blanks, an optional sign, the leading digits.
std::int64_t LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // Digits saturate at 0xFFFFFFFF: "99999999999" gives 4294967295. " -42x" gives -42, which
    // QueryDword narrows to 4294967254.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0xFFFFFFFFLL)
            value = 0xFFFFFFFFLL;   // saturate; the result is narrowed to 32 bits anyway
    }
    return negative ? -value : value;
}

} // namespace

std::string SettingsIniPath()
{
    std::lock_guard lock(iniPathMutex);
    // Set only once a data folder is found. After a failure it stays empty, and the next call
    // tries again.
    if (iniPath.empty()) {
        fs::path folder;
        if (GetCommonDataFolder(folder, true))
            iniPath = (folder / file_names::kViewerIni).string();
    }
    return iniPath;
}

void ReleaseSettingsIniPath()
{
    std::lock_guard lock(iniPathMutex);
    iniPath.clear();
}

CRegistryKey::~CRegistryKey() = default;

bool CRegistryKey::OpenEx(SettingsStore store, const char* name, bool create)
{
    // Closed first, so a failed open leaves neither the previous handle nor the previous section
    // in place.
    Close();
    if (!IsPlainName(name)) {
        lastResult_ = KeyOpenResult::kBadName;
        return false;
    }
    // The INI store opens no handle; it only remembers the section name. It needs a non-empty name
    // and a known INI path.
    if (store == kIniStore) {
        if (!name || !*name || SettingsIniPath().empty()) {
            lastResult_ = KeyOpenResult::kMissing;
            return false;
        }
        section_ = name;
        lastResult_ = KeyOpenResult::kOpened;
        return true;
    }
    // The viewer key itself for a null or empty name, else its subkey.
    std::string path = settings_keys::kViewerKey;
    if (name && *name)
        path += std::string("\\") + name;
    lastResult_ = OpenResultOf(create ? RegKey::Create(Hive::CurrentUser, path, key_)
                                      : RegKey::Open(Hive::CurrentUser, path, RegAccess::Read, key_));
    return lastResult_ == KeyOpenResult::kOpened;
}

std::optional<std::string> CRegistryKey::QueryString(const char* valueName) const
{
    if (key_.IsOpen()) {
        RegType type = kRegNone;
        std::vector<std::uint8_t> data;
        // Only non-empty string-typed data counts. Other types and empty data read as absent.
        if (key_.QueryValue(NameOf(valueName), &type, &data) != kRegSuccess || type != kRegSz || data.empty())
            return std::nullopt;
        // The text ends at the first NUL, or at the end of the data when there is none.
        auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
        return std::string(data.begin(), end);
    }
    // Close clears both the handle and the section, and each opener sets just one, so at most one
    // branch applies.
    if (section_) {
        std::string path = KnownIniPath();
        if (!valueName || path.empty())
            return std::nullopt;
        auto value = ReadProfileEntry(path, *section_, valueName);
        // An empty value, or one reaching kMaxIniValueLength, reads as absent.
        if (!value || value->empty() || value->size() >= settings_keys::kMaxIniValueLength)
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

bool CRegistryKey::QueryDword(const char* valueName, std::uint32_t& out) const
{
    // out is 0 on every failure path.
    out = 0;
    if (section_) {
        auto text = QueryString(valueName);
        if (!text)
            return false;
        // INI values are text, read like atol and narrowed to 32 bits.
        out = static_cast<std::uint32_t>(LeadingNumber(*text));
        return true;
    }
    if (key_.IsOpen()) {
        std::uint32_t value = 0;
        if (key_.QueryDword(NameOf(valueName), value) != kRegSuccess)
            return false;
        out = value;
        return true;
    }
    return false;
}

void CRegistryKey::Attach(RegKey key)
{
    Close();
    key_ = std::move(key);
    // lastResult_ tells whether the attached handle is open.
    lastResult_ = key_.IsOpen() ? KeyOpenResult::kOpened : KeyOpenResult::kNotOpen;
}

void CRegistryKey::Close()
{
    key_.Close();
    section_.reset();
}

bool CRegistryKey::OpenProductKey(const char* name, const char* subkey, bool forWriting)
{
    Close();
    if (!IsPlainName(name) || !IsPlainName(subkey)) {
        lastResult_ = KeyOpenResult::kBadName;
        return false;
    }
    // The path is root\name, where the maker name replaces a null or empty name, followed by
    // \subkey when one is given.
    std::string namePath = std::string(settings_keys::kProductKeyRoot) + "\\" +
                           (name && *name ? name : settings_keys::kMakerName);
    std::string path = namePath;
    if (subkey && *subkey)
        path += std::string("\\") + subkey;
    if (!forWriting) {
        lastResult_ = OpenResultOf(RegKey::Open(Hive::CurrentUser, path, RegAccess::Read, key_));
        return lastResult_ == KeyOpenResult::kOpened;
    }
    lastResult_ = OpenResultOf(RegKey::Open(Hive::CurrentUser, path, RegAccess::ReadWrite, key_));
    if (lastResult_ == KeyOpenResult::kOpened)
        return true;
    // Only a missing key goes on to creation; a denied or failed open stops here.
    if (lastResult_ != KeyOpenResult::kMissing)
        return false;
    // A new subkey is refused once the name's key holds twelve, so that values
    // from outside cannot grow the key without bound.
    RegKey parent;
    std::uint32_t subKeys = 0;
    // The limit applies only when a subkey would be created. If the parent cannot be opened or
    // queried, creation goes ahead.
    if (subkey && *subkey && RegKey::Open(Hive::CurrentUser, namePath, RegAccess::Read, parent) == kRegSuccess &&
        parent.QueryInfo(&subKeys, nullptr) == kRegSuccess && subKeys >= settings_keys::kMaxProductSubkeys) {
        lastResult_ = KeyOpenResult::kTooManySubkeys;
        return false;
    }
    lastResult_ = OpenResultOf(RegKey::Create(Hive::CurrentUser, path, key_));
    return lastResult_ == KeyOpenResult::kOpened;
}

CWriteableRegistryKey::~CWriteableRegistryKey()
{
    // The INI file holds the dealer's session values: keep it private to the user.
    std::string path = KnownIniPath();
    // Done only when the INI path is known; a registry-only run touches no file.
    if (!path.empty())
        MakeProfilePrivate(path);
    Close();
}

bool CWriteableRegistryKey::SetString(const char* valueName, const char* text)
{
    // A null text is refused in both stores.
    if (!text)
        return false;
    if (key_.IsOpen())
        return key_.SetString(NameOf(valueName), text) == kRegSuccess;
    if (section_) {
        std::string path = KnownIniPath();
        // A null entry name would delete the whole section.
        return valueName && !path.empty() && WritePrivateProfileString(*section_, valueName, std::string_view(text), path);
    }
    return false;
}

bool CWriteableRegistryKey::SetDword(const char* valueName, std::uint32_t value)
{
    // DWORDs exist only in the registry, so an INI section always answers false here.
    return key_.IsOpen() && valueName && key_.SetDword(valueName, value) == kRegSuccess;
}

void CWriteableRegistryKey::DeleteValue(const char* valueName)
{
    // The result of the delete is not reported.
    if (key_.IsOpen() && valueName)
        key_.DeleteValue(valueName);
}

void CSettingsKey::QueryBool(const char* valueName, bool& flag) const
{
    std::uint32_t value = 0;
    if (!QueryDword(valueName, value))
        return;
    // Values other than 0 and 1, such as 2, leave `flag` as the caller set it.
    if (value == 1)
        flag = true;
    else if (value == 0)
        flag = false;
}

void MigrateLegacySettings()
{
    {
        CRegistryKey viewer;
        // Migration runs only while the viewer key does not yet exist. The inner scope closes that
        // probe key before anything is written.
        if (viewer.Open(kRegistryStore, nullptr))
            return;
    }

    RegKey machine;
    if (RegKey::Open(Hive::LocalMachine, settings_keys::kLegacyMachineKey, RegAccess::Read, machine) == kRegSuccess) {
        // A dealer is copied only when its old key holds a non-empty customer id and its new key
        // opens.
        for (const char* dealer : settings_keys::kDealers) {
            RegKey old;
            if (machine.OpenSubKey(dealer, RegAccess::Read, old) != kRegSuccess)
                continue;
            CRegistryKey from;
            from.Attach(std::move(old));
            auto customer = from.QueryString(settings_keys::kCustomerId);
            if (!customer || customer->empty())
                continue;
            CWriteableRegistryKey to;
            if (!to.Open(kRegistryStore, dealer))
                continue;
            for (const char* value : settings_keys::kDealerValues) {
                // An empty entry in the list stands for the key's unnamed value, which is passed
                // on as a null name.
                const char* name = *value ? value : nullptr;
                auto text = from.QueryString(name);
                // Values that are absent or empty are not written, so nothing already in the new
                // key is overwritten with blanks.
                if (text && !text->empty())
                    to.SetString(name, text->c_str());
            }
        }
        machine.Close();
    }

    RegKey oldSettings;
    if (RegKey::Open(Hive::CurrentUser, settings_keys::kLegacyUserSettingsKey, RegAccess::Read, oldSettings) ==
        kRegSuccess) {
        CRegistryKey from;
        from.Attach(std::move(oldSettings));
        CWriteableSettingsKey to;
        if (to.Open()) {
            // Favourites and samples are copied whenever the old settings key holds them as
            // strings.
            for (const char* name : {settings_keys::kFavourites, settings_keys::kSamples})
                if (auto text = from.QueryString(name))
                    to.SetString(name, text->c_str());
        }
    }
}

} // namespace common
