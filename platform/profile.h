// Private-profile (INI) files with the rules programs written for Windows
// expect: "[section]" lines and "key=value" lines, section and key names
// compared without regard to ASCII letter case, blanks around names and values
// ignored, a value in matching quotes read without them. Writing creates the
// file and the section as needed and rewrites the whole file atomically under
// a lock (temporary file, then rename); files are created with mode 0600.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Files larger than this are not read (they are no profile of ours).
inline constexpr std::uintmax_t kMaxProfileFileSize = 4u << 20;

// The entry's value, or nullopt when the file, section or key is missing.
std::optional<std::string> ReadProfileEntry(const std::filesystem::path& file, std::string_view section,
                                            std::string_view key);

// GetPrivateProfileString: the value or `defaultValue`.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::filesystem::path& file);

// GetPrivateProfileInt: the leading decimal number of the value (optional
// sign); no digits give 0, a missing entry gives `defaultValue`.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file);

// Section names in file order, and the keys of one section in file order.
std::vector<std::string> GetPrivateProfileSectionNames(const std::filesystem::path& file);
std::vector<std::string> GetPrivateProfileKeys(std::string_view section, const std::filesystem::path& file);

// WritePrivateProfileString: sets key = value in the section; a null value
// (nullopt) deletes the key; a null key deletes the whole section. Values
// and names holding a line break are refused, as they would break the file.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::filesystem::path& file);

// Gives a profile file mode 0600. A link, a pipe or anything else that is no
// regular file is left alone (false).
bool MakeProfilePrivate(const std::filesystem::path& file);

} // namespace platform
