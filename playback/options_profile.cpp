// Options profile: the application's registry profile, one fixed section.
#include "playback/options_profile.h"

namespace playback {

const platform::AppProfile& OptionsProfile::Profile() const
{
    // The process's profile is looked up on each call, so a profile set after construction is
    // followed.
    return own_ ? *own_ : platform::AppProfile::Current();
}

int OptionsProfile::GetInt(std::string_view entry, int defaultValue) const
{
    // Every accessor goes through Profile() with the one section chosen at construction.
    return Profile().GetProfileInt(section_, entry, defaultValue);
}

std::string OptionsProfile::GetString(std::string_view entry, std::string_view defaultValue) const
{
    return Profile().GetProfileString(section_, entry, defaultValue);
}

// Writes and reads share that section, so a value written here is read back under the same entry.
bool OptionsProfile::WriteInt(std::string_view entry, int value) const
{
    return Profile().WriteProfileInt(section_, entry, value);
}

bool OptionsProfile::WriteString(std::string_view entry, std::string_view value) const
{
    return Profile().WriteProfileString(section_, entry, value);
}

bool OptionsProfile::DeleteEntry(std::string_view entry) const
{
    return Profile().DeleteProfileEntry(section_, entry);
}

} // namespace playback
