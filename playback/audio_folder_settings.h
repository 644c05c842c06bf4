// The folder the audio-file chooser last took a file from, kept in the
// options section so the next choice starts there.
#pragma once

#include "playback/options_profile.h"

#include <string>

namespace playback {

class AudioFolderSettings {
public:
    // The process's profile, whatever it is when the folder is read or written.
    AudioFolderSettings() = default;
    explicit AudioFolderSettings(OptionsProfile profile) : profile_(std::move(profile)) { }

    // The stored folder as stored; empty when unset or of another type.
    std::string LastFolder() const;
    bool SetLastFolder(const std::string& folder) const;

private:
    OptionsProfile profile_;
};

} // namespace playback
