// Option load and write rules of the desktop program.
#include "app/options/app_options.h"

namespace app {

namespace {

// Pairs a stored option with the member that holds it, so Load can read every option in one loop
// over kIntOptions.
struct IntOption {
    AppOption option;
    int AppOptions::*member;
};

// The order in which the options are read.
constexpr IntOption kIntOptions[] = {
    {AppOption::kPgKey, &AppOptions::pgKeyOption},
    {AppOption::kPageNo, &AppOptions::pageNoOption},
    {AppOption::kExpandPlay, &AppOptions::expandPlayOption},
    {AppOption::kLiteBack, &AppOptions::liteBackOption},
    {AppOption::kIncludeClef, &AppOptions::includeClefOption},
    {AppOption::kAutoOpenManager, &AppOptions::autoOpenManager},
    {AppOption::kAutoStart, &AppOptions::autoStartOption},
    {AppOption::kBackColor, &AppOptions::backColorOption},
    {AppOption::kForeColor, &AppOptions::foreColorOption},
    {AppOption::kAutoStopBack, &AppOptions::autoStopBack},
    {AppOption::kAutoBackStop, &AppOptions::autoBackStop},
    {AppOption::kAutoStartFull, &AppOptions::autoStartFull},
    {AppOption::kEnhancedMode, &AppOptions::enhancedMode},
    {AppOption::kMinimizeOnBack, &AppOptions::minimizeOnBack},
    {AppOption::kCenterPrintJobs, &AppOptions::centerPrintJobs},
    {AppOption::kFirstLogin, &AppOptions::firstLogin},
    {AppOption::kAutoLogin, &AppOptions::autoLogin},
    {AppOption::kMidiDeviceIndex, &AppOptions::midiDeviceIndex},
    {AppOption::kStartupViewMode, &AppOptions::startupViewMode},
    {AppOption::kLastViewMode, &AppOptions::lastViewMode},
};

// Ties a menu command id to the option it stores and the member it flips. ToggleMember and
// ToggleValue both search this table from the front, so a command listed twice would act only on
// its first entry.
struct ToggleOption {
    int command;
    AppOption option;
    int AppOptions::*member;
};

// Only these eleven commands toggle. The page key, colours, login flags, MIDI device and view
// modes are changed only through the other setters.
constexpr ToggleOption kToggles[] = {
    {32799, AppOption::kPageNo, &AppOptions::pageNoOption},
    {32913, AppOption::kExpandPlay, &AppOptions::expandPlayOption},
    {32922, AppOption::kLiteBack, &AppOptions::liteBackOption},
    {32926, AppOption::kIncludeClef, &AppOptions::includeClefOption},
    {32931, AppOption::kAutoOpenManager, &AppOptions::autoOpenManager},
    {32932, AppOption::kAutoStart, &AppOptions::autoStartOption},
    {32962, AppOption::kAutoStartFull, &AppOptions::autoStartFull},
    {32963, AppOption::kAutoBackStop, &AppOptions::autoBackStop},
    {32964, AppOption::kAutoStopBack, &AppOptions::autoStopBack},
    {32965, AppOption::kMinimizeOnBack, &AppOptions::minimizeOnBack},
    {32966, AppOption::kCenterPrintJobs, &AppOptions::centerPrintJobs},
};

// Page-key commands map to pgKeyOption by subtracting the first one: 400 gives 0 and 402 gives 2.
constexpr int kPgKeyCommandFirst = 400;
constexpr int kPgKeyCommandLast = 402;

} // namespace

// Each member's current value is the default passed to Value, so a missing or non-integer entry
// keeps the built-in default. The positions keep their coordinates wherever the stored text does
// not parse.
void AppOptions::Load()
{
    for (const IntOption& option : kIntOptions)
        this->*option.member = settings_.Value(option.option, this->*option.member);
    settings_.ReadPoint(AppPoint::kVolume, volumePosition);
    settings_.ReadPoint(AppPoint::kPage, pagePosition);
    settings_.ReadPoint(AppPoint::kMeasure, measurePosition);
}

// Returns the member's address so Toggle can flip it in place. The option is filled in only on a
// match, and only when the pointer is non-null.
int* AppOptions::ToggleMember(int command, AppOption* option)
{
    for (const ToggleOption& toggle : kToggles) {
        if (toggle.command == command) {
            if (option)
                *option = toggle.option;
            return &(this->*toggle.member);
        }
    }
    return nullptr;
}

bool AppOptions::Toggle(int command)
{
    // Value-initialised only so that it has a value. ToggleMember overwrites it whenever it
    // returns a member.
    AppOption option{};
    int* member = ToggleMember(command, &option);
    if (!member)
        return false;
    *member = *member == 0 ? 1 : 0;
    // Any non-zero value counts as on, so 5 becomes 0 and 0 becomes 1. The new value is written at
    // once, and the result of the write is not checked.
    settings_.SetValue(option, *member);
    return true;
}

int AppOptions::ToggleValue(int command) const
{
    for (const ToggleOption& toggle : kToggles) {
        if (toggle.command == command)
            return this->*toggle.member;
    }
    // -1 marks a command that is not in kToggles; UpdateOptionCommand reads it as unhandled.
    return -1;
}

bool AppOptions::SetPgKeyOption(int command)
{
    // A command outside 400 to 402 leaves pgKeyOption unchanged.
    if (command < kPgKeyCommandFirst || command > kPgKeyCommandLast)
        return false;
    pgKeyOption = command - kPgKeyCommandFirst;
    settings_.SetValue(AppOption::kPgKey, pgKeyOption);
    return true;
}

void AppOptions::SetForeColor(uint32_t color)
{
    // The colour is kept as an int with the same bits, so a colour with the top bit set is stored
    // as a negative number.
    foreColorOption = static_cast<int>(color);
    settings_.SetValue(AppOption::kForeColor, foreColorOption);
}

void AppOptions::SetBackColor(uint32_t color)
{
    backColorOption = static_cast<int>(color);
    settings_.SetValue(AppOption::kBackColor, backColorOption);
}

void AppOptions::SetAutoLogin(int value)
{
    // An unchanged value skips the write.
    if (value == autoLogin)
        return;
    autoLogin = value;
    settings_.SetValue(AppOption::kAutoLogin, value);
}

void AppOptions::SetFirstLogin(int value)
{
    // Writes even when the value is unchanged, unlike SetAutoLogin.
    settings_.SetValue(AppOption::kFirstLogin, value);
    firstLogin = value;
}

void AppOptions::SaveVolumePosition()
{
    settings_.SetPoint(AppPoint::kVolume, volumePosition);
}

void AppOptions::SaveMidiDeviceIndex()
{
    // Zero is stored by deleting the entry, so the next Load keeps the member's built-in 0.
    if (midiDeviceIndex != 0)
        settings_.SetValue(AppOption::kMidiDeviceIndex, midiDeviceIndex);
    else
        settings_.Forget(AppOption::kMidiDeviceIndex);
}

void AppOptions::SaveLastViewMode()
{
    // Only the exit routine calls this, so the last view mode changes in the profile once per run.
    settings_.SetValue(AppOption::kLastViewMode, lastViewMode);
}

} // namespace app
