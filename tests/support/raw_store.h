// The per-user registry store read and written past the typed settings, so a
// test sees exactly the key, value name and type that land on disk.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace testing_support {

// Opens the current user's key for reading. Returns nullopt when the key cannot be opened or the
// value cannot be read as a string, so an absent value is told apart from an empty one.
inline std::optional<std::string> RawString(const std::string& path, const std::string& name)
{
    platform::RegKey key;
    std::string text;
    if (platform::RegKey::Open(platform::Hive::CurrentUser, path, platform::RegAccess::Read, key)
            != platform::kRegSuccess
        || key.QueryString(name, text) != platform::kRegSuccess)
        return std::nullopt;
    return text;
}

// Works like RawString, but reads the value as a DWORD; on failure nullopt is returned, never the
// initial 0.
inline std::optional<std::uint32_t> RawDword(const std::string& path, const std::string& name)
{
    platform::RegKey key;
    std::uint32_t value = 0;
    if (platform::RegKey::Open(platform::Hive::CurrentUser, path, platform::RegAccess::Read, key)
            != platform::kRegSuccess
        || key.QueryDword(name, value) != platform::kRegSuccess)
        return std::nullopt;
    return value;
}

// Gives false both when the key cannot be opened and when the value is missing.
inline bool RawHasValue(const std::string& path, const std::string& name)
{
    platform::RegKey key;
    return platform::RegKey::Open(platform::Hive::CurrentUser, path, platform::RegAccess::Read, key)
        == platform::kRegSuccess
        && key.HasValue(name);
}

// Returns true only when both the Create call and the write report kRegSuccess.
inline bool PutRawString(const std::string& path, const std::string& name, const std::string& text)
{
    platform::RegKey key;
    return platform::RegKey::Create(platform::Hive::CurrentUser, path, key) == platform::kRegSuccess
        && key.SetString(name, text) == platform::kRegSuccess;
}

inline bool PutRawDword(const std::string& path, const std::string& name, std::uint32_t value)
{
    platform::RegKey key;
    return platform::RegKey::Create(platform::Hive::CurrentUser, path, key) == platform::kRegSuccess
        && key.SetDword(name, value) == platform::kRegSuccess;
}

} // namespace testing_support
