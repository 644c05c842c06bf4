// The typed settings over the viewer key, the dealers' keys and the profile.
#include "common/settings.h"

namespace common {

namespace {

// Any folder other than kSamples maps to "Faves", so kOwn (and any value outside the enum) reads
// and writes the user's own folder.
const char* ValueName(MusicFolder folder)
{
    return folder == MusicFolder::kSamples ? settings_keys::kSamples : settings_keys::kFavourites;
}

// The last enumerator breaks out of the switch and shares the final return with any value outside
// the enum, so every path returns a name without a default label. A new enumerator still compiles
// without a case and silently uses the password's entry.
const char* ValueName(SealedSignIn value)
{
    switch (value) {
    case SealedSignIn::kUser: return sign_in_names::kUser;
    case SealedSignIn::kCustomerId: return sign_in_names::kCustomerId;
    case SealedSignIn::kPassword: break;
    }
    return sign_in_names::kPassword;
}

// Same shape as the sign-in mapping: kTabPlayback falls to the final return, and so does any value
// outside the enum, which would then read or write "TabPlayback".
const char* ValueName(MidiSetting setting)
{
    switch (setting) {
    case MidiSetting::kMonoLegato: return midi_names::kMonoLegato;
    case MidiSetting::kOverlapLegato: return midi_names::kOverlapLegato;
    case MidiSetting::kVocalsDown: return midi_names::kVocalsDown;
    case MidiSetting::kBalanceVelocity: return midi_names::kBalanceVelocity;
    case MidiSetting::kGuitarStrum: return midi_names::kGuitarStrum;
    case MidiSetting::kGrace: return midi_names::kGrace;
    case MidiSetting::kBalance: return midi_names::kBalance;
    case MidiSetting::kGuitarChords: return midi_names::kGuitarChords;
    case MidiSetting::kCrescendo: return midi_names::kCrescendo;
    case MidiSetting::kStrumLoudness: return midi_names::kStrumLoudness;
    case MidiSetting::kTabPlayback: break;
    }
    return midi_names::kTabPlayback;
}

// kCoverEachCopy and any value outside the enum both give "ECpTiP". kEnhancedGraphics and
// kPreferredPrinter have no PrintFlag, because their defaults and types differ from the flags'.
const char* ValueName(PrintFlag flag)
{
    switch (flag) {
    case PrintFlag::kIgnoreBorders: return print_option_names::kIgnoreBorders;
    case PrintFlag::kTitleAboveEveryPage: return print_option_names::kTitleAboveEveryPage;
    case PrintFlag::kExpand: return print_option_names::kExpand;
    case PrintFlag::kCoverEachCopy: break;
    }
    return print_option_names::kCoverEachCopy;
}

// "MIN" has no DealerValue because it is a DWORD, read through MinimumPeriod; kShare and any value
// outside the enum give "SHR".
const char* ValueName(DealerValue value)
{
    switch (value) {
    case DealerValue::kCustomerId: return settings_keys::kCustomerId;
    case DealerValue::kAddress: return settings_keys::kDealerAddress;
    case DealerValue::kFreshTime: return settings_keys::kFreshTime;
    case DealerValue::kLastSignIn: return settings_keys::kLastSignIn;
    case DealerValue::kSession: return settings_keys::kSession;
    case DealerValue::kWebPrint: return settings_keys::kWebPrint;
    case DealerValue::kShare: break;
    }
    return settings_keys::kShare;
}

// "File1" for index 0; empty out of range.
std::string RecentFileEntry(int index)
{
    // kRecentFileCount is 4, so index 3 gives "File4" while index 4 or -1 gives the empty text
    // that File, SetFile and ForgetFile take as "no entry".
    if (index < 0 || index >= kRecentFileCount)
        return {};
    // Entries on disk are numbered from 1, so index 0 becomes "File1".
    return recent_file_names::kEntryPrefix + std::to_string(index + 1);
}

} // namespace

// Opening for writing creates the "Settings" subkey when it is missing, so a true result leaves
// the subkey in place even though nothing is written. The key is destroyed on return.
bool ViewerSettings::Writable() const
{
    CWriteableSettingsKey key;
    return key.Open();
}

std::optional<std::string> ViewerSettings::Folder(MusicFolder folder) const
{
    // Opened for reading only, so a missing subkey gives nullopt instead of being created.
    CSettingsKey key;
    if (!key.Open())
        return std::nullopt;
    return key.QueryString(ValueName(folder));
}

bool ViewerSettings::SetFolder(MusicFolder folder, const std::string& path) const
{
    CWriteableSettingsKey key;
    // SetString runs only after a successful open; c_str() is never null, so SetString's null-text
    // failure cannot arise here.
    return key.Open() && key.SetString(ValueName(folder), path.c_str());
}

void ViewerSettings::ForgetFolder(MusicFolder folder) const
{
    // Failures are not reported: a store that cannot be opened, or a value that is already
    // missing, both end quietly. Opening for writing creates the subkey even when it only deletes.
    CWriteableSettingsKey key;
    if (key.Open())
        key.DeleteValue(ValueName(folder));
}

std::optional<std::uint32_t> ViewerSettings::Zoom() const
{
    CSettingsKey key;
    std::uint32_t zoom = 0;
    // QueryDword gives false for a missing value, so nullopt tells "never stored" apart from a
    // stored 0.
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
    // QueryBool changes `on` only for a stored 1 or 0; for example, a stored 2 with unset true
    // returns true, and an unopenable key returns unset.
    bool on = unset;
    CSettingsKey key;
    if (key.Open())
        key.QueryBool(settings_keys::kEnhancedDisplay, on);
    return on;
}

bool ViewerSettings::SetEnhancedDisplay(bool on) const
{
    CWriteableSettingsKey key;
    // Stored as 1 or 0, the only values EnhancedDisplay reads back as a decision.
    return key.Open() && key.SetDword(settings_keys::kEnhancedDisplay, on ? 1 : 0);
}

int OptionSettings::FirstLogin(int unset) const
{
    // The caller's `unset` is passed as the profile's default, so a missing entry returns it
    // unchanged.
    return profile_.GetProfileInt(platform::kOptionsProfileSection, option_names::kFirstLogin, unset);
}

bool OptionSettings::SetFirstLogin(int stage) const
{
    return profile_.WriteProfileInt(platform::kOptionsProfileSection, option_names::kFirstLogin, stage);
}

bool OptionSettings::AutoLogin() const
{
    // Any non-zero stored value reads as on; a missing entry reads as the default 0.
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
    // The default 1 makes a missing entry read as on, unlike the other switches here.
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
    // Reads the machine-wide profile; this class has no setter for it.
    return profile_.GetMachineProfileString(platform::kOptionsProfileSection, option_names::kVersion);
}

std::string SignInSettings::Sealed(SealedSignIn value) const
{
    // The sealed entries share the options section with the plain options; only the mapped names
    // "UNE", "CIE" and "PWE" keep them apart.
    return profile_.GetProfileString(platform::kOptionsProfileSection, ValueName(value));
}

bool SignInSettings::SetSealed(SealedSignIn value, std::string_view sealed) const
{
    return profile_.WriteProfileString(platform::kOptionsProfileSection, ValueName(value), sealed);
}

bool SignInSettings::Forget(SealedSignIn value) const
{
    return profile_.DeleteProfileEntry(platform::kOptionsProfileSection, ValueName(value));
}

std::string SignInSettings::Dealer() const
{
    return profile_.GetProfileString(platform::kOptionsProfileSection, sign_in_names::kDealer);
}

bool SignInSettings::SetDealer(std::string_view dealer) const
{
    return profile_.WriteProfileString(platform::kOptionsProfileSection, sign_in_names::kDealer, dealer);
}

bool SignInSettings::ForgetDealer() const
{
    return profile_.DeleteProfileEntry(platform::kOptionsProfileSection, sign_in_names::kDealer);
}

std::string RecentFileSettings::File(int index) const
{
    const std::string entry = RecentFileEntry(index);
    // An out-of-range index returns empty without touching the profile.
    return entry.empty() ? std::string() : profile_.GetProfileString(recent_file_names::kSection, entry);
}

bool RecentFileSettings::SetFile(int index, const std::string& path) const
{
    const std::string entry = RecentFileEntry(index);
    // An out-of-range index fails without writing anything.
    return !entry.empty() && profile_.WriteProfileString(recent_file_names::kSection, entry, path);
}

bool RecentFileSettings::ForgetFile(int index) const
{
    const std::string entry = RecentFileEntry(index);
    return !entry.empty() && profile_.DeleteProfileEntry(recent_file_names::kSection, entry);
}

int MidiSettings::Value(MidiSetting setting, int unset) const
{
    // section_ is the options section unless the constructor named another.
    return profile_.GetProfileInt(section_, ValueName(setting), unset);
}

bool MidiSettings::SetValue(MidiSetting setting, int value) const
{
    return profile_.WriteProfileInt(section_, ValueName(setting), value);
}

bool MidiSettings::Forget(MidiSetting setting) const
{
    return profile_.DeleteProfileEntry(section_, ValueName(setting));
}

bool PrintOptionSettings::Flag(PrintFlag flag) const
{
    return profile_.GetProfileInt(section_, ValueName(flag), 0) != 0;
}

// On is written as 1 and off deletes the entry, so an off flag leaves nothing stored and Flag
// reads its default 0.
bool PrintOptionSettings::SetFlag(PrintFlag flag, bool on) const
{
    return on ? profile_.WriteProfileInt(section_, ValueName(flag), 1)
              : profile_.DeleteProfileEntry(section_, ValueName(flag));
}

bool PrintOptionSettings::EnhancedGraphics() const
{
    return profile_.GetProfileInt(section_, print_option_names::kEnhancedGraphics, 1) != 0;
}

// The reverse of SetFlag: on is the default (1), so it deletes the entry, while off is stored as
// 0.
bool PrintOptionSettings::SetEnhancedGraphics(bool on) const
{
    return on ? profile_.DeleteProfileEntry(section_, print_option_names::kEnhancedGraphics)
              : profile_.WriteProfileInt(section_, print_option_names::kEnhancedGraphics, 0);
}

std::string PrintOptionSettings::PreferredPrinter() const
{
    return profile_.GetProfileString(section_, print_option_names::kPreferredPrinter);
}

bool PrintOptionSettings::SetPreferredPrinter(const std::string& printer) const
{
    return profile_.WriteProfileString(section_, print_option_names::kPreferredPrinter, printer);
}

bool PrintOptionSettings::ForgetPreferredPrinter() const
{
    return profile_.DeleteProfileEntry(section_, print_option_names::kPreferredPrinter);
}

bool DealerSettings::Open(DealerStore store, const std::string& dealer)
{
    // DealerStore maps onto the store selector: kIniFile gives 1, a section of "Viewer.ini", and
    // kViewerKey gives 0. The create flag is false, so a missing key fails.
    return key_.OpenEx(store == DealerStore::kIniFile ? kIniStore : kRegistryStore, dealer.c_str(), false);
}

bool DealerSettings::OpenForWriting(const std::string& dealer)
{
    // Writing always goes to the registry store, so a dealer kept in "Viewer.ini" is never made or
    // changed here.
    return key_.OpenEx(kRegistryStore, dealer.c_str(), true);
}

std::optional<std::string> DealerSettings::Text(DealerValue value) const
{
    // Before a successful Open this gives nullopt without querying.
    return key_.IsOpen() ? key_.QueryString(ValueName(value)) : std::nullopt;
}

bool DealerSettings::SetText(DealerValue value, const std::string& text)
{
    return key_.SetString(ValueName(value), text.c_str());
}

std::optional<std::uint32_t> DealerSettings::MinimumPeriod() const
{
    std::uint32_t seconds = 0;
    // seconds starts at 0, and a missing value gives nullopt rather than 0.
    if (!key_.IsOpen() || !key_.QueryDword(settings_keys::kMinimumPeriod, seconds))
        return std::nullopt;
    return seconds;
}

bool DealerSettings::SetMinimumPeriod(std::uint32_t seconds)
{
    // SetDword writes only to registry keys, so a dealer opened from "Viewer.ini" cannot take it.
    return key_.SetDword(settings_keys::kMinimumPeriod, seconds);
}

std::optional<std::string> AccountSettings::LastCheckTime() const
{
    CRegistryKey key;
    // OpenProductKey defaults to reading, so a missing dealer or customer key gives nullopt and
    // nothing is created.
    if (!key.OpenProductKey(dealerKey_.c_str(), customerKey_.c_str()))
        return std::nullopt;
    return key.QueryString(settings_keys::kFreshTime);
}

bool AccountSettings::SetLastCheckTime(const std::string& time) const
{
    CWriteableRegistryKey key;
    // Opens for writing, creating the customer subkey when missing, but the open is refused once
    // the dealer's key already holds twelve product subkeys. SetString runs only after a
    // successful open.
    return key.OpenProductKey(dealerKey_.c_str(), customerKey_.c_str(), true)
        && key.SetString(settings_keys::kFreshTime, time.c_str());
}

} // namespace common
