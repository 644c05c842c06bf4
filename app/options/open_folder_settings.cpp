// The last folder a score was opened from; see open_folder_settings.h.
#include "app/options/open_folder_settings.h"

#include <string>

namespace app {

namespace {

constexpr const char* kLastFolderEntry = "MTDPath";

} // namespace

std::filesystem::path OpenFolderSettings::LastFolder() const
{
    std::string text = profile_.GetString(kLastFolderEntry);
    if (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return std::filesystem::path(text);
}

bool OpenFolderSettings::SetLastFolder(const std::filesystem::path& folder) const
{
    return profile_.WriteString(kLastFolderEntry, folder.string());
}

} // namespace app
