// The folder the last score was opened from, kept in the options section for
// the next Open dialog. Earlier versions may have stored it with a trailing
// separator; it reads without one.
#pragma once

#include "playback/options_profile.h"

#include <filesystem>

namespace app {

class OpenFolderSettings {
public:
    // The process's profile, whatever it is when the folder is read or written.
    OpenFolderSettings() = default;
    explicit OpenFolderSettings(playback::OptionsProfile profile) : profile_(std::move(profile)) { }

    // The stored folder; empty when unset or of another type. Whether it
    // still exists is the caller's question.
    std::filesystem::path LastFolder() const;
    bool SetLastFolder(const std::filesystem::path& folder) const;

private:
    playback::OptionsProfile profile_;
};

} // namespace app
