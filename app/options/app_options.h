// The desktop program's options: one member per option with its built-in
// default, loaded once from the options profile at start-up and written back
// the moment it changes (the last view mode only at exit).
#pragma once

#include "app/options/app_option_settings.h"

#include <cstdint>
#include <string_view>

namespace app {

// Windows colour values: red in the low byte.
inline constexpr uint32_t MakeColorRef(int red, int green, int blue)
{
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}

class AppOptions {
public:
    AppOptions() = default;
    explicit AppOptions(playback::OptionsProfile profile) : settings_(std::move(profile)) { }

    // Reads every option, each with its current value as the default.
    void Load();

    // The option toggles (32799, 32913, 32922, 32926, 32931, 32932, 32962 to
    // 32966): flips the option and writes it. False for another command.
    bool Toggle(int command);
    // The toggle's option value (-1 for another command): its menu check mark.
    int ToggleValue(int command) const;
    // Commands 400 to 402.
    bool SetPgKeyOption(int command);

    void SetForeColor(uint32_t color);
    void SetBackColor(uint32_t color);
    void SetAutoLogin(int value);
    void SetFirstLogin(int value);
    void SaveVolumePosition();
    void SaveMidiDeviceIndex();
    // Written by the exit routine.
    void SaveLastViewMode();

    int pgKeyOption = 0;
    int pageNoOption = 0;
    int expandPlayOption = 0;
    int liteBackOption = 0;
    int includeClefOption = 0;
    int autoOpenManager = 1;
    int autoStartOption = 1;
    int autoStopBack = 1;
    int autoBackStop = 0;
    int autoStartFull = 1;
    int enhancedMode = 1;
    int minimizeOnBack = 1;
    int centerPrintJobs = 1;
    int firstLogin = 1;
    int autoLogin = 0;
    int foreColorOption = static_cast<int>(MakeColorRef(0, 255, 255));
    int backColorOption = static_cast<int>(MakeColorRef(255, 255, 128));
    int midiDeviceIndex = 0;
    int startupViewMode = 0;
    int lastViewMode = 0;
    OptionPoint volumePosition;
    OptionPoint pagePosition;
    OptionPoint measurePosition;

    bool IsEnhancedMode() const { return enhancedMode == 1; }

    const AppOptionSettings& Settings() const { return settings_; }
    const playback::OptionsProfile& Profile() const { return settings_.Profile(); }

private:
    int* ToggleMember(int command, AppOption* option);

    AppOptionSettings settings_;
};

} // namespace app
