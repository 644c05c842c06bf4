// The desktop program's options by their stored names; see app_option_settings.h.
#include "app/options/app_option_settings.h"

#include "common/settings.h"

#include <charconv>
#include <string>

namespace app {

namespace {

// Maps each option to the profile entry it is stored under. Values are looked up by these exact
// names, so changing a returned name leaves any value already stored under the old name unread.
const char* ValueName(AppOption option)
{
    switch (option) {
    case AppOption::kPgKey: return "PgKeyOption";
    case AppOption::kPageNo: return "PageNoOption";
    case AppOption::kExpandPlay: return "ExpandPlayOption";
    case AppOption::kLiteBack: return "LiteBackOption";
    case AppOption::kIncludeClef: return "IncludeClefOption";
    case AppOption::kAutoOpenManager: return common::option_names::kAutoOpenManager;
    case AppOption::kAutoStart: return "AutoStartOption";
    case AppOption::kBackColor: return "BackColorOption";
    case AppOption::kForeColor: return "ForeColorOption";
    case AppOption::kAutoStopBack: return "AutoStopBack";
    case AppOption::kAutoBackStop: return "AutoBackStop";
    case AppOption::kAutoStartFull: return "AutoStartFull";
    case AppOption::kEnhancedMode: return "EnhancedMode";
    case AppOption::kMinimizeOnBack: return "MinimizeOnBack";
    case AppOption::kCenterPrintJobs: return "CenterPrintJobs";
    case AppOption::kFirstLogin: return common::option_names::kFirstLogin;
    case AppOption::kAutoLogin: return common::option_names::kAutoLogin;
    case AppOption::kMidiDeviceIndex: return "MIDIDeviceIndex";
    case AppOption::kStartupViewMode: return "StartupViewMode";
    // kLastViewMode breaks out to the fallback return, so every path returns a name, including an
    // enum value outside the listed ones.
    case AppOption::kLastViewMode: break;
    }
    return "LastViewMode";
}

struct PointEntry {
    const char* name;
    const char* unset;
};

// Gives each position's entry name together with the text used when that entry is missing. The
// missing-entry text goes through the same parse as stored text.
PointEntry Entry(AppPoint which)
{
    switch (which) {
    case AppPoint::kVolume: return {"VolumePosition", "182,92"};
    case AppPoint::kPage: return {"PagePosition", "219,80"};
    case AppPoint::kMeasure: break;
    }
    return {"MeasurePosition", "10,80"};
}

} // namespace

// Example: " 12,-5" sets x to 12 and y to -5. "7;3" sets x only. "abc" changes neither. Any text
// after y is ignored.
void ParsePoint(std::string_view text, OptionPoint* point)
{
    // sscanf("%d,%d") semantics: leading blanks, an optional sign, digits.
    auto parseInt = [](std::string_view& rest, int* value) {
        size_t start = 0;
        while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t'))
            ++start;
        const char* first = rest.data() + start;
        const char* last = rest.data() + rest.size();
        // std::from_chars rejects a leading '+', so it is skipped here by hand. A '-' is left for
        // from_chars to read.
        if (first != last && *first == '+')
            ++first;
        auto [end, error] = std::from_chars(first, last, *value);
        // from_chars leaves *value untouched when it fails, and that is how a coordinate that does
        // not parse keeps its old value.
        if (error != std::errc())
            return false;
        // end points into the same buffer, so its distance from rest.data() is the number of
        // characters consumed, with the blanks and the sign included.
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
        return true;
    };
    std::string_view rest = text;
    if (!parseInt(rest, &point->x))
        return;
    // No blanks are allowed before the comma, so "3 ,4" sets only x.
    if (rest.empty() || rest.front() != ',')
        return;
    rest.remove_prefix(1);
    parseInt(rest, &point->y);
}

int AppOptionSettings::Value(AppOption option, int unset) const
{
    // The caller's unset value is passed through as the profile's default, so a missing entry
    // returns it unchanged.
    return profile_.GetInt(ValueName(option), unset);
}

bool AppOptionSettings::SetValue(AppOption option, int value) const
{
    return profile_.WriteInt(ValueName(option), value);
}

bool AppOptionSettings::Forget(AppOption option) const
{
    return profile_.DeleteEntry(ValueName(option));
}

void AppOptionSettings::ReadPoint(AppPoint which, OptionPoint& point) const
{
    const PointEntry entry = Entry(which);
    ParsePoint(profile_.GetString(entry.name, entry.unset), &point);
}

bool AppOptionSettings::SetPoint(AppPoint which, const OptionPoint& point) const
{
    // Written as decimal "x,y" with no blanks, the form ParsePoint reads back.
    return profile_.WriteString(Entry(which).name, std::to_string(point.x) + "," + std::to_string(point.y));
}

} // namespace app
