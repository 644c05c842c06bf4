// The application's options profile: every option, window placement, MIDI
// setting and print option lives in one section of the application's
// registry profile. The section name is a constant; it does not follow the
// program's version text.
#pragma once

#include "platform/app_profile.h"

#include <optional>
#include <string>
#include <string_view>

using platform::kOptionsProfileSection;

namespace playback {

class OptionsProfile {
public:
    // Follows the process's profile (AppProfile::Current), whatever registry
    // key the application sets at start-up.
    OptionsProfile() = default;
    // A profile of its own (tests, tools).
    explicit OptionsProfile(platform::AppProfile profile) : own_(std::move(profile)) {}
    // A profile of its own whose values lie in `section` instead of the
    // options section (the viewer control keeps its options in "Settings").
    OptionsProfile(platform::AppProfile profile, std::string section)
        : own_(std::move(profile)), section_(std::move(section)) {}

    static const char* GetProfileSection() { return kOptionsProfileSection; }

    // Reads never fail: a missing entry, or one of another type, gives the default.
    int GetInt(std::string_view entry, int defaultValue) const;
    std::string GetString(std::string_view entry, std::string_view defaultValue = {}) const;
    bool WriteInt(std::string_view entry, int value) const;
    bool WriteString(std::string_view entry, std::string_view value) const;
    bool DeleteEntry(std::string_view entry) const;

    const platform::AppProfile& Profile() const;
    const std::string& Section() const { return section_; }

private:
    std::optional<platform::AppProfile> own_;
    std::string section_ = kOptionsProfileSection;
};

} // namespace playback
