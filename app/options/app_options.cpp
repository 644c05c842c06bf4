// Option load and write rules of the desktop program.
#include "app/options/app_options.h"

#include "common/settings.h"

#include <charconv>
#include <string>

namespace app {

namespace {

struct IntOption {
    std::string_view entry;
    int AppOptions::*member;
};

// The order in which the options are read.
constexpr IntOption kIntOptions[] = {
    {"PgKeyOption", &AppOptions::pgKeyOption},
    {"PageNoOption", &AppOptions::pageNoOption},
    {"ExpandPlayOption", &AppOptions::expandPlayOption},
    {"LiteBackOption", &AppOptions::liteBackOption},
    {"IncludeClefOption", &AppOptions::includeClefOption},
    {common::option_names::kAutoOpenManager, &AppOptions::autoOpenManager},
    {"AutoStartOption", &AppOptions::autoStartOption},
    {"BackColorOption", &AppOptions::backColorOption},
    {"ForeColorOption", &AppOptions::foreColorOption},
    {"AutoStopBack", &AppOptions::autoStopBack},
    {"AutoBackStop", &AppOptions::autoBackStop},
    {"AutoStartFull", &AppOptions::autoStartFull},
    {"EnhancedMode", &AppOptions::enhancedMode},
    {"MinimizeOnBack", &AppOptions::minimizeOnBack},
    {"CenterPrintJobs", &AppOptions::centerPrintJobs},
    {common::option_names::kFirstLogin, &AppOptions::firstLogin},
    {common::option_names::kAutoLogin, &AppOptions::autoLogin},
    {"MIDIDeviceIndex", &AppOptions::midiDeviceIndex},
    {"StartupViewMode", &AppOptions::startupViewMode},
    {"LastViewMode", &AppOptions::lastViewMode},
};

struct ToggleOption {
    int command;
    std::string_view entry;
    int AppOptions::*member;
};

constexpr ToggleOption kToggles[] = {
    {32799, "PageNoOption", &AppOptions::pageNoOption},
    {32913, "ExpandPlayOption", &AppOptions::expandPlayOption},
    {32922, "LiteBackOption", &AppOptions::liteBackOption},
    {32926, "IncludeClefOption", &AppOptions::includeClefOption},
    {32931, common::option_names::kAutoOpenManager, &AppOptions::autoOpenManager},
    {32932, "AutoStartOption", &AppOptions::autoStartOption},
    {32962, "AutoStartFull", &AppOptions::autoStartFull},
    {32963, "AutoBackStop", &AppOptions::autoBackStop},
    {32964, "AutoStopBack", &AppOptions::autoStopBack},
    {32965, "MinimizeOnBack", &AppOptions::minimizeOnBack},
    {32966, "CenterPrintJobs", &AppOptions::centerPrintJobs},
};

constexpr int kPgKeyCommandFirst = 400;
constexpr int kPgKeyCommandLast = 402;

std::string PointText(const OptionPoint& point)
{
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

} // namespace

void ParsePoint(std::string_view text, OptionPoint* point)
{
    // sscanf("%d,%d") semantics: leading blanks, an optional sign, digits.
    auto parseInt = [](std::string_view& rest, int* value) {
        size_t start = 0;
        while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t'))
            ++start;
        const char* first = rest.data() + start;
        const char* last = rest.data() + rest.size();
        if (first != last && *first == '+')
            ++first;
        auto [end, error] = std::from_chars(first, last, *value);
        if (error != std::errc())
            return false;
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
        return true;
    };
    std::string_view rest = text;
    if (!parseInt(rest, &point->x))
        return;
    if (rest.empty() || rest.front() != ',')
        return;
    rest.remove_prefix(1);
    parseInt(rest, &point->y);
}

void AppOptions::Load()
{
    for (const IntOption& option : kIntOptions)
        this->*option.member = profile_.GetInt(option.entry, this->*option.member);
    ParsePoint(profile_.GetString("VolumePosition", "182,92"), &volumePosition);
    ParsePoint(profile_.GetString("PagePosition", "219,80"), &pagePosition);
    ParsePoint(profile_.GetString("MeasurePosition", "10,80"), &measurePosition);
}

int* AppOptions::ToggleMember(int command, std::string_view* entry)
{
    for (const ToggleOption& toggle : kToggles) {
        if (toggle.command == command) {
            if (entry)
                *entry = toggle.entry;
            return &(this->*toggle.member);
        }
    }
    return nullptr;
}

bool AppOptions::Toggle(int command)
{
    std::string_view entry;
    int* member = ToggleMember(command, &entry);
    if (!member)
        return false;
    *member = *member == 0 ? 1 : 0;
    profile_.WriteInt(entry, *member);
    return true;
}

int AppOptions::ToggleValue(int command) const
{
    for (const ToggleOption& toggle : kToggles) {
        if (toggle.command == command)
            return this->*toggle.member;
    }
    return -1;
}

bool AppOptions::SetPgKeyOption(int command)
{
    if (command < kPgKeyCommandFirst || command > kPgKeyCommandLast)
        return false;
    pgKeyOption = command - kPgKeyCommandFirst;
    profile_.WriteInt("PgKeyOption", pgKeyOption);
    return true;
}

void AppOptions::SetForeColor(uint32_t color)
{
    foreColorOption = static_cast<int>(color);
    profile_.WriteInt("ForeColorOption", foreColorOption);
}

void AppOptions::SetBackColor(uint32_t color)
{
    backColorOption = static_cast<int>(color);
    profile_.WriteInt("BackColorOption", backColorOption);
}

void AppOptions::SetAutoLogin(int value)
{
    if (value == autoLogin)
        return;
    autoLogin = value;
    profile_.WriteInt(common::option_names::kAutoLogin, value);
}

void AppOptions::SetFirstLogin(int value)
{
    profile_.WriteInt(common::option_names::kFirstLogin, value);
    firstLogin = value;
}

void AppOptions::SaveVolumePosition()
{
    profile_.WriteString("VolumePosition", PointText(volumePosition));
}

void AppOptions::SaveMidiDeviceIndex()
{
    if (midiDeviceIndex != 0)
        profile_.WriteInt("MIDIDeviceIndex", midiDeviceIndex);
    else
        profile_.DeleteEntry("MIDIDeviceIndex");
}

void AppOptions::SaveLastViewMode()
{
    profile_.WriteInt("LastViewMode", lastViewMode);
}

} // namespace app
