// Per-user protection of small secrets kept in the settings store (saved
// sign-in values): an authenticated secret box under a random key of the
// user's own, kept in a private file of the user's data folder. Anyone who
// can read the user's files can read the key; the point is that the values
// never lie about in the store in the clear and that a changed value is
// noticed rather than used.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The key's folder (0700) below Environment::DataHome(), and its file (0600).
inline constexpr const char* kProtectKeyFolder = "Velmora/keys";
inline constexpr const char* kProtectKeyFile = "protect.key";
inline constexpr std::size_t kProtectKeyBytes = 32;

// The first bytes of a protected blob: a mark and the form's version.
inline constexpr std::string_view kProtectedBlobMark{"VPB\x01", 4};
// Longest text ProtectData takes; anything longer is refused.
inline constexpr std::size_t kMaxProtectedBytes = 64 * 1024;

// Where the key lives for the environment in force.
std::filesystem::path ProtectKeyPath();

// Seals `plain` under the user's key, making the key when there is none
// yet. False (blob empty) when no key can be had or the text is too long.
bool ProtectData(std::string_view plain, std::string& blob);

// Opens a blob made by ProtectData. False (plain empty) for anything else:
// another form, a changed byte, another key, or no key file. Never makes a
// key.
bool UnprotectData(std::string_view blob, std::string& plain);

// Base64 (the standard alphabet with padding), for blobs kept as text.
std::string EncodeBase64(std::string_view bytes);
// False for text that is not exactly that form.
bool DecodeBase64(std::string_view text, std::string& bytes);

} // namespace platform
