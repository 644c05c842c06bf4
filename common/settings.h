// The settings the program keeps, typed, by where they are stored: the viewer
// key's "Settings" subkey that both programs share, and the options section of
// the application's profile. Value names are those on disk, so settings that
// earlier versions stored keep working; callers never spell them.
#pragma once

#include "platform/app_profile.h"

#include <cstdint>
#include <optional>
#include <string>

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

} // namespace common
