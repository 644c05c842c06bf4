// The typed settings over the viewer key and the options profile.
#include "common/settings.h"

#include "common/registry_key.h"

namespace common {

namespace {

const char* ValueName(MusicFolder folder)
{
    return folder == MusicFolder::kSamples ? settings_keys::kSamples : settings_keys::kFavourites;
}

} // namespace

bool ViewerSettings::Writable() const
{
    CWriteableSettingsKey key;
    return key.Open();
}

std::optional<std::string> ViewerSettings::Folder(MusicFolder folder) const
{
    CSettingsKey key;
    if (!key.Open())
        return std::nullopt;
    return key.QueryString(ValueName(folder));
}

bool ViewerSettings::SetFolder(MusicFolder folder, const std::string& path) const
{
    CWriteableSettingsKey key;
    return key.Open() && key.SetString(ValueName(folder), path.c_str());
}

void ViewerSettings::ForgetFolder(MusicFolder folder) const
{
    CWriteableSettingsKey key;
    if (key.Open())
        key.DeleteValue(ValueName(folder));
}

std::optional<std::uint32_t> ViewerSettings::Zoom() const
{
    CSettingsKey key;
    std::uint32_t zoom = 0;
    if (!key.Open() || !key.QueryDword(settings_keys::kZoom, zoom))
        return std::nullopt;
    return zoom;
}

bool ViewerSettings::SetZoom(std::uint32_t zoom) const
{
    CWriteableSettingsKey key;
    return key.Open() && key.SetDword(settings_keys::kZoom, zoom);
}

bool ViewerSettings::EnhancedDisplay(bool unset) const
{
    bool on = unset;
    CSettingsKey key;
    if (key.Open())
        key.QueryBool(settings_keys::kEnhancedDisplay, on);
    return on;
}

bool ViewerSettings::SetEnhancedDisplay(bool on) const
{
    CWriteableSettingsKey key;
    return key.Open() && key.SetDword(settings_keys::kEnhancedDisplay, on ? 1 : 0);
}

int OptionSettings::FirstLogin(int unset) const
{
    return profile_.GetProfileInt(platform::kOptionsProfileSection, option_names::kFirstLogin, unset);
}

bool OptionSettings::SetFirstLogin(int stage) const
{
    return profile_.WriteProfileInt(platform::kOptionsProfileSection, option_names::kFirstLogin, stage);
}

bool OptionSettings::AutoLogin() const
{
    return profile_.GetProfileInt(platform::kOptionsProfileSection, option_names::kAutoLogin, 0) != 0;
}

bool OptionSettings::SetAutoLogin(bool on) const
{
    return profile_.WriteProfileInt(platform::kOptionsProfileSection, option_names::kAutoLogin, on ? 1 : 0);
}

bool OptionSettings::AutoOpenManager() const
{
    return profile_.GetProfileInt(platform::kOptionsProfileSection, option_names::kAutoOpenManager, 0) != 0;
}

bool OptionSettings::SyncAll() const
{
    return profile_.GetProfileInt(platform::kOptionsProfileSection, option_names::kSyncAll, 0) != 0;
}

bool OptionSettings::SetSyncAll(bool on) const
{
    return profile_.WriteProfileInt(platform::kOptionsProfileSection, option_names::kSyncAll, on ? 1 : 0);
}

bool OptionSettings::CloseOnLoad() const
{
    return profile_.GetProfileInt(platform::kOptionsProfileSection, option_names::kCloseOnLoad, 1) != 0;
}

bool OptionSettings::SetCloseOnLoad(bool on) const
{
    return profile_.WriteProfileInt(platform::kOptionsProfileSection, option_names::kCloseOnLoad, on ? 1 : 0);
}

std::string OptionSettings::UserVersion() const
{
    return profile_.GetProfileString(platform::kOptionsProfileSection, option_names::kVersion);
}

bool OptionSettings::SetUserVersion(const std::string& version) const
{
    return profile_.WriteProfileString(platform::kOptionsProfileSection, option_names::kVersion, version);
}

std::string OptionSettings::MachineVersion() const
{
    return profile_.GetMachineProfileString(platform::kOptionsProfileSection, option_names::kVersion);
}

} // namespace common
