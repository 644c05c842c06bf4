// The options profile on the registry layer.
#include "platform/app_profile.h"

#include "platform/registry.h"

#include <memory>
#include <mutex>

namespace platform {

namespace {

// Guards each read and replacement of `current`. Current hands out a reference that is still used
// after this lock is released.
std::mutex currentMutex;
// Created by the first call to Current or SetCurrent, whichever comes first, and kept for the rest
// of the process.
std::unique_ptr<AppProfile> current;

// Section and entry names become key and value names; "\" would split a
// section name into two keys, so such a name is refused.
bool ValidSection(std::string_view section)
{
    // An empty name is refused as well, since SectionPath would then end in a bare separator after
    // the application key.
    return !section.empty() && section.find('\\') == std::string_view::npos;
}

} // namespace

AppProfile::AppProfile(std::string registryWord, std::string applicationName)
    : registryWord_(std::move(registryWord)), applicationName_(std::move(applicationName))
{
}

AppProfile& AppProfile::Current()
{
    std::lock_guard lock(currentMutex);
    // A first call with no SetCurrent before it builds a profile from the constructor's default
    // arguments.
    if (!current)
        current = std::make_unique<AppProfile>();
    return *current;
}

void AppProfile::SetCurrent(const AppProfile& profile)
{
    std::lock_guard lock(currentMutex);
    // Assigns into the existing object instead of replacing it, so a reference returned earlier by
    // Current goes on referring to the profile now in force.
    if (current)
        *current = profile;
    else
        current = std::make_unique<AppProfile>(profile);
}

std::string AppProfile::KeyPath() const
{
    // With registry word W and application name A this gives Software\W\A, and SectionPath adds
    // \section below it.
    return "Software\\" + registryWord_ + "\\" + applicationName_;
}

std::string AppProfile::SectionPath(std::string_view section) const
{
    return KeyPath() + "\\" + std::string(section);
}

int AppProfile::GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const
{
    if (!ValidSection(section))
        return defaultValue;
    RegKey key;
    std::uint32_t value = 0;
    // A failed open, for example a section never written, or a failed query gives the default. The
    // reads only ever call Open, never Create.
    if (RegKey::Open(Hive::CurrentUser, SectionPath(section), RegAccess::Read, key) != kRegSuccess ||
        key.QueryDword(entry, value) != kRegSuccess)
        return defaultValue;
    // The DWORD is taken as two's complement, so a stored 4294967295 reads back as -1, which is
    // exactly what WriteProfileInt(-1) stores.
    return static_cast<int>(value);
}

std::string AppProfile::GetProfileString(std::string_view section, std::string_view entry,
                                         std::string_view defaultValue) const
{
    if (!ValidSection(section))
        return std::string(defaultValue);
    RegKey key;
    std::string value;
    if (RegKey::Open(Hive::CurrentUser, SectionPath(section), RegAccess::Read, key) != kRegSuccess ||
        key.QueryString(entry, value) != kRegSuccess)
        return std::string(defaultValue);
    return value;
}

std::optional<std::vector<std::uint8_t>> AppProfile::GetProfileBinary(std::string_view section,
                                                                      std::string_view entry) const
{
    if (!ValidSection(section))
        return std::nullopt;
    RegKey key;
    std::vector<std::uint8_t> value;
    if (RegKey::Open(Hive::CurrentUser, SectionPath(section), RegAccess::Read, key) != kRegSuccess ||
        key.QueryBinary(entry, value) != kRegSuccess)
        return std::nullopt;
    return value;
}

bool AppProfile::WriteProfileInt(std::string_view section, std::string_view entry, int value) const
{
    RegKey key;
    // ValidSection is tested first, so an invalid section returns false before any key is opened
    // or created.
    return ValidSection(section) && RegKey::Create(Hive::CurrentUser, SectionPath(section), key) == kRegSuccess &&
           key.SetDword(entry, static_cast<std::uint32_t>(value)) == kRegSuccess;
}

bool AppProfile::WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) const
{
    RegKey key;
    return ValidSection(section) && RegKey::Create(Hive::CurrentUser, SectionPath(section), key) == kRegSuccess &&
           key.SetString(entry, value) == kRegSuccess;
}

bool AppProfile::WriteProfileBinary(std::string_view section, std::string_view entry,
                                    std::span<const std::uint8_t> data) const
{
    RegKey key;
    return ValidSection(section) && RegKey::Create(Hive::CurrentUser, SectionPath(section), key) == kRegSuccess &&
           key.SetBinary(entry, data) == kRegSuccess;
}

bool AppProfile::DeleteProfileEntry(std::string_view section, std::string_view entry) const
{
    if (!ValidSection(section))
        return false;
    RegKey key;
    RegResult opened = RegKey::Open(Hive::CurrentUser, SectionPath(section), RegAccess::ReadWrite, key);
    // A section that was never written has no entry to remove, so the delete counts as done. The
    // same holds below for a missing value.
    if (opened == kRegFileNotFound)
        return true;   // nothing to delete
    if (opened != kRegSuccess)
        return false;
    RegResult result = key.DeleteValue(entry);
    return result == kRegSuccess || result == kRegFileNotFound;
}

bool AppProfile::DeleteProfileSection(std::string_view section) const
{
    if (!ValidSection(section))
        return false;
    RegKey key;
    // Opens the application key rather than the section, and removes the section's whole subtree
    // from it.
    RegResult opened = RegKey::Open(Hive::CurrentUser, KeyPath(), RegAccess::ReadWrite, key);
    // No application key means no section either, which counts as success.
    if (opened == kRegFileNotFound)
        return true;
    if (opened != kRegSuccess)
        return false;
    RegResult result = key.DeleteTree(section);
    return result == kRegSuccess || result == kRegFileNotFound;
}

std::string AppProfile::GetMachineProfileString(std::string_view section, std::string_view entry,
                                                std::string_view defaultValue) const
{
    if (!ValidSection(section))
        return std::string(defaultValue);
    RegKey key;
    std::string value;
    // Uses the same section path under the machine hive, opened read-only. A missing key or value
    // gives the default, as in GetProfileString.
    if (RegKey::Open(Hive::LocalMachine, SectionPath(section), RegAccess::Read, key) != kRegSuccess ||
        key.QueryString(entry, value) != kRegSuccess)
        return std::string(defaultValue);
    return value;
}

} // namespace platform
