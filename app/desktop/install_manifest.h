// The list of what the program set up for the user (desktop entries, the
// MIME package, shortcuts, fonts, settings keys), written as each is made,
// so that the uninstaller removes exactly these and nothing it merely guesses.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace app {

// The manifest file, in the product folder of the user's data folder.
inline constexpr const char* kInstallManifestFile = "installed.manifest";
// The program lists a few dozen entries; a larger file is not one it wrote.
inline constexpr std::size_t kMaxInstallManifestSize = 256 * 1024;
inline constexpr std::size_t kMaxInstallManifestEntries = 1024;

class InstallManifest {
public:
    enum class Kind { kFile, kFolder, kMimeDefault, kRegistryKey };
    struct Entry {
        Kind kind;
        std::string value; // a path; "type=desktop-entry"; a key path
        bool operator==(const Entry&) const = default;
    };

    explicit InstallManifest(std::filesystem::path file) : file_(std::move(file)) {}
    // The user's manifest in the current environment.
    static std::filesystem::path UserManifestPath();

    // Reads the file; a missing, unreadable or oversized file is an empty
    // manifest. Lines it does not know are skipped.
    void Load();
    // Writes it anew through a temporary beside it; false when that failed.
    bool Save() const;

    // Adds an entry once; values holding a line break or tab are refused,
    // and so is any entry past the limit.
    bool Add(Kind kind, const std::string& value);
    bool Contains(Kind kind, const std::string& value) const;
    const std::vector<Entry>& Entries() const { return entries_; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::vector<Entry> entries_;
};

} // namespace app
