// The settings registry: a tree of keys per hive with typed values, kept in
// one SQLite database per hive below the configuration folder, so that the
// desktop program, the viewer control, their threads and tests share it.
//
// Key paths and value names compare without regard to ASCII letter case and
// keep the case they were created with. A key's default value has the name "".
// Results are the Windows error numbers callers already test for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using RegResult = long;
inline constexpr RegResult kRegSuccess = 0;               // ERROR_SUCCESS
inline constexpr RegResult kRegFileNotFound = 2;          // ERROR_FILE_NOT_FOUND: no such key or value
inline constexpr RegResult kRegAccessDenied = 5;          // ERROR_ACCESS_DENIED: read-only handle or hive, key with subkeys
inline constexpr RegResult kRegInvalidHandle = 6;         // ERROR_INVALID_HANDLE: the key is not open
inline constexpr RegResult kRegInvalidParameter = 87;     // ERROR_INVALID_PARAMETER: bad name or too large data
inline constexpr RegResult kRegMoreData = 234;            // ERROR_MORE_DATA
inline constexpr RegResult kRegNoMoreItems = 259;         // ERROR_NO_MORE_ITEMS: enumeration ended
inline constexpr RegResult kRegCantWrite = 1013;          // ERROR_CANTWRITE
inline constexpr RegResult kRegIoFailed = 1016;           // ERROR_REGISTRY_IO_FAILED: the store could not be read or written
inline constexpr RegResult kRegKeyDeleted = 1018;         // ERROR_KEY_DELETED: the open key was deleted

// Value types, with the Windows numbers.
enum RegType : std::uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
};

enum class Hive {
    CurrentUser,
    LocalMachine,   // read-only to the program
    ClassesRoot,    // the current user's "Software\Classes"
};

enum class RegAccess {
    Read,
    ReadWrite,
};

// Limits that keep one value or name from growing the store without bound.
inline constexpr std::size_t kRegMaxKeyNameLength = 255;     // one path component
inline constexpr std::size_t kRegMaxValueNameLength = 16383;
inline constexpr std::size_t kRegMaxValueSize = 1u << 20;

// File names of the stores, in Environment::ConfigHome() / kRegistryFolder.
inline constexpr const char* kRegistryFolder = "velmora";
inline constexpr const char* kUserHiveFile = "user-registry.db";
inline constexpr const char* kMachineHiveFile = "machine-registry.db";

class RegistryStore;

// One open key. Move-only; closed when destroyed. Handles of one process share
// one database connection per hive; every call is one transaction.
class RegKey {
public:
    RegKey() = default;
    RegKey(RegKey&&) noexcept = default;
    RegKey& operator=(RegKey&&) noexcept = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() = default;

    // Opens an existing key; kRegFileNotFound when it is missing.
    static RegResult Open(Hive hive, std::string_view path, RegAccess access, RegKey& out);
    // Opens the key for reading and writing, creating it and every missing
    // parent. `created` (optional) tells whether the key is new.
    static RegResult Create(Hive hive, std::string_view path, RegKey& out, bool* created = nullptr);

    // The same below this key; an empty path opens the key itself again.
    RegResult OpenSubKey(std::string_view path, RegAccess access, RegKey& out) const;
    RegResult CreateSubKey(std::string_view path, RegKey& out, bool* created = nullptr) const;

    bool IsOpen() const { return store_ != nullptr; }
    bool IsWritable() const { return IsOpen() && access_ == RegAccess::ReadWrite; }
    void Close();

    // The key's path in its store, components joined with "\" as created.
    const std::string& Path() const { return path_; }

    // Values. A query of a value of another type than asked gives
    // kRegFileNotFound, as a missing value does.
    RegResult QueryValue(std::string_view name, RegType* type, std::vector<std::uint8_t>* data) const;
    // REG_SZ, or REG_EXPAND_SZ when `expandToo` (unexpanded); text up to the first NUL.
    RegResult QueryString(std::string_view name, std::string& out, bool expandToo = false) const;
    // REG_DWORD of exactly four bytes.
    RegResult QueryDword(std::string_view name, std::uint32_t& out) const;
    RegResult QueryMultiString(std::string_view name, std::vector<std::string>& out) const;
    RegResult QueryBinary(std::string_view name, std::vector<std::uint8_t>& out) const;
    bool HasValue(std::string_view name) const;

    RegResult SetValue(std::string_view name, RegType type, std::span<const std::uint8_t> data);
    // Stores the text and its terminating NUL (type kRegSz or kRegExpandSz).
    RegResult SetString(std::string_view name, std::string_view text, RegType type = kRegSz);
    RegResult SetDword(std::string_view name, std::uint32_t value);
    RegResult SetMultiString(std::string_view name, const std::vector<std::string>& texts);
    RegResult SetBinary(std::string_view name, std::span<const std::uint8_t> data);
    RegResult DeleteValue(std::string_view name);

    // Enumeration: subkeys in case-insensitive name order, values in the order
    // they were first set. Index past the end gives kRegNoMoreItems.
    RegResult EnumKey(std::uint32_t index, std::string& name) const;
    RegResult EnumValue(std::uint32_t index, std::string& name, RegType* type = nullptr) const;
    std::vector<std::string> SubKeyNames() const;
    std::vector<std::string> ValueNames() const;
    RegResult QueryInfo(std::uint32_t* subKeys, std::uint32_t* values) const;

    // Deletes a subkey without subkeys of its own (kRegAccessDenied otherwise).
    RegResult DeleteSubKey(std::string_view path);
    // Deletes a subkey with everything below it; an empty path empties this key.
    RegResult DeleteTree(std::string_view path);

private:
    // The names a query over this key's path (its one parameter) returns.
    std::vector<std::string> Names(const char* sql) const;

    std::shared_ptr<RegistryStore> store_;
    std::string path_;      // as created, "\"-joined; "" for the hive's root
    RegAccess access_ = RegAccess::Read;
};

// Convenience for one-shot reads and writes.
bool KeyExists(Hive hive, std::string_view path);

// Deletes `path` and then each key above it, up to the hive's root, while the
// key holds neither subkeys nor values: what a removal leaves behind.
void DeleteEmptyKeys(Hive hive, std::string_view path);

// The machine hive is read-only to the program; tests and the packaging tools
// that stand in for an installer open it for writing with this switch.
void SetMachineHiveWritable(bool writable);

// Forgets the cached database connections (the next call reopens them in
// Environment::Current()). The layer also does this by itself when the
// configuration folder changes.
void ReleaseRegistryStores();

} // namespace platform
