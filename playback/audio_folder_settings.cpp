// The audio-file chooser's last folder; see audio_folder_settings.h.
#include "playback/audio_folder_settings.h"

namespace playback {

namespace {

constexpr const char* kLastFolderEntry = "DAFPath";

} // namespace

std::string AudioFolderSettings::LastFolder() const
{
    return profile_.GetString(kLastFolderEntry);
}

bool AudioFolderSettings::SetLastFolder(const std::string& folder) const
{
    return profile_.WriteString(kLastFolderEntry, folder);
}

} // namespace playback
