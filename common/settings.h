// The settings the program keeps, typed, by where they are stored: the viewer
// key's "Settings" subkey and the dealers' keys that both programs share, the
// options section of the application's profile, and its recent-file list.
// Value names are those on disk, so settings that earlier versions stored keep
// working; callers never spell them. The names of the viewer key's values are
// in settings_keys (common/registry_key.h), which the store's migration shares;
// those of the profile are here.
#pragma once

#include "common/registry_key.h"
#include "platform/app_profile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace common {

// Value names of the options section (kOptionsProfileSection).
namespace option_names {
inline constexpr const char* kFirstLogin = "FirstLogin";
inline constexpr const char* kAutoLogin = "AutoLogin";
inline constexpr const char* kAutoOpenManager = "AutoOpenManager";
inline constexpr const char* kSyncAll = "SyncAll";
inline constexpr const char* kCloseOnLoad = "CloseOnLoad";
inline constexpr const char* kVersion = "Version";
} // namespace option_names

// Value names of the saved sign-in in the options section.
namespace sign_in_names {
inline constexpr const char* kUser = "UNE";
inline constexpr const char* kCustomerId = "CIE";
inline constexpr const char* kPassword = "PWE";
inline constexpr const char* kDealer = "Dealer";
} // namespace sign_in_names

// Remembered window placements: one entry each in the options section, in the
// form common/window_placement.h reads and writes.
namespace window_place_names {
inline constexpr const char* kMainWindow = "Window"; // the splash screen centres on it too
inline constexpr const char* kMusicManager = "MusicFiles";
inline constexpr const char* kInstruments = "Instruments";
inline constexpr const char* kSystemInfo = "SysInfo";
inline constexpr const char* kWebError = "WebError";
} // namespace window_place_names

// Value names of the MIDI generation settings in the options section.
namespace midi_names {
inline constexpr const char* kMonoLegato = "MonoLegato";
inline constexpr const char* kOverlapLegato = "OverlapLegato";
inline constexpr const char* kVocalsDown = "VocalsDown";
inline constexpr const char* kBalanceVelocity = "BalanceVelocity";
inline constexpr const char* kGuitarStrum = "GuitarStrum";
inline constexpr const char* kGrace = "Grace";
inline constexpr const char* kBalance = "Balance";
inline constexpr const char* kGuitarChords = "GuitarChords";
inline constexpr const char* kCrescendo = "Crescendo";
inline constexpr const char* kStrumLoudness = "StrumLoudness";
inline constexpr const char* kTabPlayback = "TabPlayback";
} // namespace midi_names

// Value names of the print options, in the options section (the program) or
// the viewer key's "Settings" subkey (the viewer control).
namespace print_option_names {
inline constexpr const char* kIgnoreBorders = "IgPrBd";
inline constexpr const char* kTitleAboveEveryPage = "TiAbEP";
inline constexpr const char* kExpand = "Xp2XLP";
inline constexpr const char* kCoverEachCopy = "ECpTiP";
inline constexpr const char* kEnhancedGraphics = "UsGDIp";
inline constexpr const char* kPreferredPrinter = "PrfPrn";
} // namespace print_option_names

// The recent-file list: its own profile section, entries "File1" to "File4".
namespace recent_file_names {
inline constexpr const char* kSection = "Recent File List";
inline constexpr const char* kEntryPrefix = "File";
} // namespace recent_file_names
inline constexpr int kRecentFileCount = 4;

// The two music folders the viewer key remembers.
enum class MusicFolder {
    kOwn, // "Faves": the user's own music
    kSamples, // "Samps": the sample music
};

// The viewer key's "Settings" subkey in the per-user registry. Each call
// opens the key and lets it go again, so the desktop program and the viewer
// control see each other's changes at once.
class ViewerSettings {
public:
    // Opens the key for writing, creating it when missing: false when the
    // store cannot be written.
    bool Writable() const;

    // The folder's stored text; nullopt when unset, empty or of another type.
    std::optional<std::string> Folder(MusicFolder folder) const;
    // Creates the key when missing; false when it cannot be written.
    bool SetFolder(MusicFolder folder, const std::string& path) const;
    void ForgetFolder(MusicFolder folder) const;

    // The viewer control's last zoom; nullopt when never stored.
    std::optional<std::uint32_t> Zoom() const;
    bool SetZoom(std::uint32_t zoom) const;

    // Enhanced display: a stored 1 or 0 decides, anything else gives `unset`.
    bool EnhancedDisplay(bool unset) const;
    bool SetEnhancedDisplay(bool on) const;
};

// The options section of an application profile (the process's by default).
// Reads never fail: a missing entry, or one of another type, gives the
// documented default.
class OptionSettings {
public:
    OptionSettings() : OptionSettings(platform::AppProfile::Current()) { }
    explicit OptionSettings(platform::AppProfile profile) : profile_(std::move(profile)) { }

    // The sign-in stage: 1 before the first sign-in, 2 once it was shown;
    // callers differ in what a missing entry means, so they say.
    int FirstLogin(int unset) const;
    bool SetFirstLogin(int stage) const;
    // Signs in when the manager opens; off by default.
    bool AutoLogin() const;
    bool SetAutoLogin(bool on) const;
    // Opens the manager with the program; off by default.
    bool AutoOpenManager() const;
    // Syncs every delivered piece; off by default.
    bool SyncAll() const;
    bool SetSyncAll(bool on) const;
    // Hides the manager after loading a piece; on by default.
    bool CloseOnLoad() const;
    bool SetCloseOnLoad(bool on) const;
    // The version that last ran for this user, and the machine-wide
    // installation's; empty when none.
    std::string UserVersion() const;
    std::string MachineVersion() const;
    bool SetUserVersion(const std::string& version) const;

private:
    platform::AppProfile profile_;
};

// The saved sign-in in the options section. User, customer id and password
// are kept sealed with the per-user key (library/saved_sign_in.h seals and
// opens them): these calls store and give back the sealed text only.
enum class SealedSignIn {
    kUser,
    kCustomerId,
    kPassword,
};

class SignInSettings {
public:
    SignInSettings() : SignInSettings(platform::AppProfile::Current()) { }
    explicit SignInSettings(platform::AppProfile profile) : profile_(std::move(profile)) { }

    // The sealed text; empty when unset.
    std::string Sealed(SealedSignIn value) const;
    bool SetSealed(SealedSignIn value, std::string_view sealed) const;
    bool Forget(SealedSignIn value) const;
    // The dealer of the saved sign-in, kept plain; empty when unset.
    std::string Dealer() const;
    bool SetDealer(std::string_view dealer) const;
    bool ForgetDealer() const;

private:
    platform::AppProfile profile_;
};

// The entries of the recent-file list, 0 to kRecentFileCount - 1, newest first.
class RecentFileSettings {
public:
    RecentFileSettings() : RecentFileSettings(platform::AppProfile::Current()) { }
    explicit RecentFileSettings(platform::AppProfile profile) : profile_(std::move(profile)) { }

    // The entry's path; empty when unset or out of range.
    std::string File(int index) const;
    bool SetFile(int index, const std::string& path) const;
    bool ForgetFile(int index) const;

private:
    platform::AppProfile profile_;
};

// The MIDI generation settings: integers, each stored only while it differs
// from its default (the caller's rule; see playback/midi_settings.h).
enum class MidiSetting {
    kMonoLegato,
    kOverlapLegato,
    kVocalsDown,
    kBalanceVelocity,
    kGuitarStrum,
    kGrace,
    kBalance,
    kGuitarChords,
    kCrescendo,
    kStrumLoudness,
    kTabPlayback,
};

// In the options section unless another section is named.
class MidiSettings {
public:
    MidiSettings() : MidiSettings(platform::AppProfile::Current()) { }
    explicit MidiSettings(platform::AppProfile profile, std::string section = platform::kOptionsProfileSection)
        : profile_(std::move(profile)), section_(std::move(section))
    {
    }

    // The stored value; `unset` when missing or of another type.
    int Value(MidiSetting setting, int unset) const;
    bool SetValue(MidiSetting setting, int value) const;
    bool Forget(MidiSetting setting) const;

private:
    platform::AppProfile profile_;
    std::string section_;
};

// The print options' flags that are off by default.
enum class PrintFlag {
    kIgnoreBorders,
    kTitleAboveEveryPage,
    kExpand,
    kCoverEachCopy,
};

// The print options kept between jobs, in the options section unless another
// section is named (the viewer control keeps them in its "Settings" subkey).
// Only values that differ from their defaults are stored.
class PrintOptionSettings {
public:
    PrintOptionSettings() : PrintOptionSettings(platform::AppProfile::Current()) { }
    explicit PrintOptionSettings(platform::AppProfile profile, std::string section = platform::kOptionsProfileSection)
        : profile_(std::move(profile)), section_(std::move(section))
    {
    }

    // Off by default: any stored value but 0 turns it on. On is stored as 1,
    // off as no value at all.
    bool Flag(PrintFlag flag) const;
    bool SetFlag(PrintFlag flag, bool on) const;
    // Drawing with anti-aliasing; on by default, off stored as 0.
    bool EnhancedGraphics() const;
    bool SetEnhancedGraphics(bool on) const;
    // The printer to preselect; empty when none.
    std::string PreferredPrinter() const;
    bool SetPreferredPrinter(const std::string& printer) const;
    bool ForgetPreferredPrinter() const;

private:
    platform::AppProfile profile_;
    std::string section_;
};

// Where a dealer's values are kept: its subkey of the viewer key, or its
// section of "Viewer.ini" in the data folder.
enum class DealerStore {
    kViewerKey,
    kIniFile,
};

// A dealer's text values.
enum class DealerValue {
    kCustomerId, // "CID"
    kAddress, // "URL": the dealer's web address
    kFreshTime, // "TSF": the time the dealer's pages were last fresh
    kLastSignIn, // "TSL"
    kSession, // "SES"
    kWebPrint, // "WPR"
    kShare, // "SHR": "1" or "0"
};

// One dealer's values. The key stays open while the object lives, so that a
// caller reads and writes several values through one open.
class DealerSettings {
public:
    DealerSettings() = default;
    DealerSettings(const DealerSettings&) = delete;
    DealerSettings& operator=(const DealerSettings&) = delete;

    // Opens the dealer's key or section for reading; false when the key is
    // missing, "Viewer.ini" has no folder, or the store refuses the name.
    bool Open(DealerStore store, const std::string& dealer);
    // Opens the dealer's subkey of the viewer key for reading and writing,
    // making it when missing.
    bool OpenForWriting(const std::string& dealer);

    // The value's text; nullopt when missing, of another type, or empty or
    // too long in "Viewer.ini".
    std::optional<std::string> Text(DealerValue value) const;
    bool SetText(DealerValue value, const std::string& text);
    // "MIN": the shortest time between sign-ins, in seconds, a DWORD.
    std::optional<std::uint32_t> MinimumPeriod() const;
    bool SetMinimumPeriod(std::uint32_t seconds);

private:
    CWriteableRegistryKey key_;
};

// One account's values in the product key "Software\Velmora\<dealer>\<customer>";
// both names must already be fit for a key name (library/saved_sign_in.h).
class AccountSettings {
public:
    AccountSettings(std::string dealerKey, std::string customerKey)
        : dealerKey_(std::move(dealerKey)), customerKey_(std::move(customerKey))
    {
    }

    // "TSF": the time of the account's last new-music check; nullopt when the
    // key or the value is missing.
    std::optional<std::string> LastCheckTime() const;
    // Makes the key when missing (refused once the dealer's key is full).
    bool SetLastCheckTime(const std::string& time) const;

private:
    std::string dealerKey_;
    std::string customerKey_;
};

} // namespace common
