// The application's options profile: integers, texts and binary blobs by
// section and entry, kept in the registry under
// HKEY_CURRENT_USER\Software\<registry word>\<application name>\<section>.
// Reads never fail (a missing entry gives the default); writes report
// success only, nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kDefaultRegistryWord = "Velmora";
inline constexpr const char* kDefaultApplicationName = "Velmora Player";
// The profile section of every option, window placement and print option; it
// stays fixed when the program's version changes.
inline constexpr const char* kOptionsProfileSection = "1.19.0";

class AppProfile {
public:
    AppProfile(std::string registryWord = kDefaultRegistryWord,
               std::string applicationName = kDefaultApplicationName);

    // The profile in force for the process; set by the application at start-up
    // (SetRegistryKey), read by dialogs from any thread afterwards.
    static AppProfile& Current();
    static void SetCurrent(const AppProfile& profile);

    const std::string& RegistryWord() const { return registryWord_; }
    const std::string& ApplicationName() const { return applicationName_; }
    // "Software\<registry word>\<application name>" (current user; the machine
    // hive holds the same path for the machine-wide values).
    std::string KeyPath() const;

    // A DWORD entry; another type or a missing entry gives `defaultValue`.
    int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    // A string entry; another type or a missing entry gives `defaultValue`.
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue = {}) const;
    // A binary entry; nullopt when missing or of another type.
    std::optional<std::vector<std::uint8_t>> GetProfileBinary(std::string_view section,
                                                               std::string_view entry) const;

    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) const;
    bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) const;
    bool WriteProfileBinary(std::string_view section, std::string_view entry,
                            std::span<const std::uint8_t> data) const;
    // Removes one entry (the class library's write of a null string).
    bool DeleteProfileEntry(std::string_view section, std::string_view entry) const;
    // Removes a whole section with its entries.
    bool DeleteProfileSection(std::string_view section) const;

    // The same path under HKEY_LOCAL_MACHINE, read-only: the machine-wide
    // "Version" of an installation. Missing key or value gives the default.
    std::string GetMachineProfileString(std::string_view section, std::string_view entry,
                                        std::string_view defaultValue = {}) const;

private:
    std::string SectionPath(std::string_view section) const;

    std::string registryWord_;
    std::string applicationName_;
};

} // namespace platform
