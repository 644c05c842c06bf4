// Reading and writing the install manifest.
#include "app/desktop/install_manifest.h"

#include "common/file_names.h"
#include "platform/environment.h"
#include "platform/file_access.h"

#include <sstream>

namespace app {

namespace {

struct KindName {
    InstallManifest::Kind kind;
    const char* name;
};
// Load and Save both go through this table to turn a Kind into the tag before the tab and back, so
// Add(kFolder, "x") is saved as the line "folder", tab, "x". A Kind left out of the table would be
// neither written nor read.
constexpr KindName kKindNames[] = {{InstallManifest::Kind::kFile, "file"},
                                   {InstallManifest::Kind::kFolder, "folder"},
                                   {InstallManifest::Kind::kMimeDefault, "mime-default"},
                                   {InstallManifest::Kind::kRegistryKey, "registry-key"}};

} // namespace

std::filesystem::path InstallManifest::UserManifestPath()
{
    return platform::Environment::Current().DataHome() / common::file_names::kProductFolder / kInstallManifestFile;
}

void InstallManifest::Load()
{
    // Clearing first means a failed read leaves an empty manifest, not the entries from before.
    entries_.clear();
    // A missing, unreadable or oversized file lists nothing.
    std::string text;
    if (!platform::ReadWholeFile(file_, text, kMaxInstallManifestSize))
        return;
    std::istringstream lines(text);
    std::string line;
    // Reading stops at the entry limit, so lines past it are ignored.
    while (std::getline(lines, line) && entries_.size() < kMaxInstallManifestEntries) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string name = line.substr(0, tab);
        // The value is everything after the first tab. A tag not in the table drops the line, and
        // repeated lines collapse through Add. A line ending in "\r" (a file saved with CRLF
        // endings) is refused by Add.
        for (const KindName& kind : kKindNames)
            if (name == kind.name)
                Add(kind.kind, line.substr(tab + 1));
    }
}

bool InstallManifest::Save() const
{
    std::error_code error;
    // The folder may not exist yet on a first save. Its error is ignored because
    // ReplaceFileContents then fails and reports it.
    std::filesystem::create_directories(file_.parent_path(), error);
    std::ostringstream text;
    for (const Entry& entry : entries_)
        for (const KindName& kind : kKindNames)
            if (entry.kind == kind.kind)
                text << kind.name << '\t' << entry.value << '\n';
    std::string failure;
    return platform::ReplaceFileContents(file_, text.str(), failure);
}

bool InstallManifest::Add(Kind kind, const std::string& value)
{
    // A tab or line break inside a value would split its saved line, and Load would read it back
    // differently.
    if (value.empty() || value.find_first_of("\n\r\t") != std::string::npos)
        return false;
    // A duplicate counts as success without a second entry, so callers may add the same path on
    // every run.
    if (Contains(kind, value))
        return true;
    if (entries_.size() >= kMaxInstallManifestEntries)
        return false;
    entries_.push_back({kind, value});
    return true;
}

bool InstallManifest::Contains(Kind kind, const std::string& value) const
{
    for (const Entry& entry : entries_)
        if (entry.kind == kind && entry.value == value)
            return true;
    return false;
}

} // namespace app
