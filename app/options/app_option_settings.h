// The desktop program's options in the options section of the profile, typed:
// integers by option, and the three remembered window positions in their
// "x,y" text. Names and forms are those earlier versions stored; callers
// never spell them.
#pragma once

#include "playback/options_profile.h"

#include <string_view>

namespace app {

struct OptionPoint {
    int x = 0;
    int y = 0;
};

// The integer options.
enum class AppOption {
    kPgKey,
    kPageNo,
    kExpandPlay,
    kLiteBack,
    kIncludeClef,
    kAutoOpenManager,
    kAutoStart,
    kBackColor,
    kForeColor,
    kAutoStopBack,
    kAutoBackStop,
    kAutoStartFull,
    kEnhancedMode,
    kMinimizeOnBack,
    kCenterPrintJobs,
    kFirstLogin,
    kAutoLogin,
    kMidiDeviceIndex,
    kStartupViewMode,
    kLastViewMode,
};

// The remembered positions.
enum class AppPoint {
    kVolume, // the volume window's
    kPage, // the go-to-page window's
    kMeasure, // the go-to-measure window's
};

class AppOptionSettings {
public:
    // The process's profile, whatever it is when a value is read or written.
    AppOptionSettings() = default;
    explicit AppOptionSettings(playback::OptionsProfile profile) : profile_(std::move(profile)) { }

    // The stored value; `unset` when missing or of another type.
    int Value(AppOption option, int unset) const;
    bool SetValue(AppOption option, int value) const;
    bool Forget(AppOption option) const;

    // Reads the point's stored text (its built-in one when missing) over
    // `point`: a coordinate that does not parse keeps its value.
    void ReadPoint(AppPoint which, OptionPoint& point) const;
    bool SetPoint(AppPoint which, const OptionPoint& point) const;

    const playback::OptionsProfile& Profile() const { return profile_; }

private:
    playback::OptionsProfile profile_;
};

// Parses "%d,%d" into `point`: a coordinate that does not parse keeps its value.
void ParsePoint(std::string_view text, OptionPoint* point);

} // namespace app
