// The options sheet's rules; see options_model.h.
#include "app/options/options_model.h"

#include "common/html_ascii.h"
#include "playback/midi_settings.h"
#include "platform/registry.h"

#include <string>

using playback::PropPageMIDI;

namespace app {

namespace {

// Links an option's stored name, its field on the options sheet and its AppOptions member, so
// reading the sheet and storing it share one table and one order.
struct StoredOption {
    AppOption stored;
    int OptionPageValues::*page;
    int AppOptions::*option;
};

// The order in which OK stores the options.
constexpr StoredOption kStoreOrder[] = {
    {AppOption::kAutoOpenManager, &OptionPageValues::autoOpenManager, &AppOptions::autoOpenManager},
    {AppOption::kAutoStart, &OptionPageValues::autoStartOption, &AppOptions::autoStartOption},
    {AppOption::kStartupViewMode, &OptionPageValues::startupViewMode, &AppOptions::startupViewMode},
    {AppOption::kAutoLogin, &OptionPageValues::autoLogin, &AppOptions::autoLogin},
    {AppOption::kIncludeClef, &OptionPageValues::includeClefOption, &AppOptions::includeClefOption},
    {AppOption::kExpandPlay, &OptionPageValues::expandPlayOption, &AppOptions::expandPlayOption},
    {AppOption::kAutoStartFull, &OptionPageValues::autoStartFull, &AppOptions::autoStartFull},
    {AppOption::kEnhancedMode, &OptionPageValues::enhancedMode, &AppOptions::enhancedMode},
    {AppOption::kLiteBack, &OptionPageValues::liteBackOption, &AppOptions::liteBackOption},
    {AppOption::kPageNo, &OptionPageValues::pageNoOption, &AppOptions::pageNoOption},
    {AppOption::kCenterPrintJobs, &OptionPageValues::centerPrintJobs, &AppOptions::centerPrintJobs},
    {AppOption::kForeColor, &OptionPageValues::foreColorOption, &AppOptions::foreColorOption},
    {AppOption::kBackColor, &OptionPageValues::backColorOption, &AppOptions::backColorOption},
    {AppOption::kAutoStopBack, &OptionPageValues::autoStopBack, &AppOptions::autoStopBack},
    {AppOption::kMinimizeOnBack, &OptionPageValues::minimizeOnBack, &AppOptions::minimizeOnBack},
    {AppOption::kAutoBackStop, &OptionPageValues::autoBackStop, &AppOptions::autoBackStop},
    {AppOption::kPgKey, &OptionPageValues::pgKeyOption, &AppOptions::pgKeyOption},
};

// Longest default value the page reads, in bytes.
constexpr size_t kMaxVerbBytes = 254;

// The per-user Shell key, else the classes one.
bool OpenShellKey(platform::RegKey& key, bool* perUser)
{
    *perUser = platform::RegKey::Open(platform::Hive::CurrentUser, kDocumentShellKey, platform::RegAccess::ReadWrite,
                                      key) == platform::kRegSuccess;
    // The classes key is tried only when the per-user key will not open for writing, and perUser
    // records which one was used.
    if (*perUser)
        return true;
    return platform::RegKey::Open(platform::Hive::ClassesRoot, kDocumentClassShellKey,
                                  platform::RegAccess::ReadWrite, key) == platform::kRegSuccess;
}

} // namespace

// Copies every kStoreOrder option from the members into the sheet's fields.
OptionPageValues ReadOptionPages(const AppOptions& options)
{
    OptionPageValues pages;
    for (const StoredOption& stored : kStoreOrder)
        pages.*stored.page = options.*stored.option;
    return pages;
}

void StoreOptionPages(const OptionPageValues& pages, AppOptions& options, OptionsSheetEffects& effects)
{
    for (const StoredOption& stored : kStoreOrder) {
        const int value = pages.*stored.page;
        // Only changed values are written and trigger effects, in table order. For example, if
        // only enhancedMode changed, there is one write and one ResetDrawingBackEnd.
        if (value == options.*stored.option)
            continue;
        options.*stored.option = value;
        // The member is set before the write, so it holds the new value even if the write fails.
        options.Settings().SetValue(stored.stored, value);
        // A startup view mode outside 0 to 2 is stored but not applied. Auto-login is posted only
        // when it is turned on. Any change to enhancedMode asks for the drawing back end to be
        // reset.
        if (stored.option == &AppOptions::startupViewMode && value >= 0 && value <= 2)
            effects.ApplyViewMode(value);
        else if (stored.option == &AppOptions::autoLogin && value != 0)
            effects.PostAutoLogin();
        else if (stored.option == &AppOptions::enhancedMode)
            effects.ResetDrawingBackEnd();
    }
}

void StoreMidiPage(PropPageMIDI& midi, OptionsSheetEffects& effects)
{
    // Nothing is applied or reported when the MIDI page has no changes.
    if (!midi.HasChanged())
        return;
    midi.Apply(false);
    effects.MidiSettingsChanged();
}

void DiscardMidiEdits(PropPageMIDI& midi)
{
    // Restores the applied settings but keeps the edited crescendo, so discarding leaves that one
    // value as edited.
    const int crescendo = midi.Edited().crescendo;
    midi.Edited() = midi.Applied();
    midi.Edited().crescendo = crescendo;
}

uint32_t InvertColor(uint32_t color)
{
    // Each of the three low bytes becomes 255 minus itself, and the top byte becomes 0. Example:
    // 0x0080FF00 (red 0, green 255, blue 128) becomes 0x007F00FF.
    return (255 - (color & 0xFF)) | (255 - (color >> 8 & 0xFF)) << 8 | (255 - (color >> 16 & 0xFF)) << 16;
}

DefaultVerb OpenDefaultVerb(const std::filesystem::path& program)
{
    // choice keeps DefaultVerb's default unless the stored text matches a known verb, ignoring
    // case.
    DefaultVerb verb;
    platform::RegKey key;
    bool perUser = false;
    bool wrote = false;
    if (OpenShellKey(key, &perUser)) {
        std::string text;
        std::string written;
        // Text longer than kMaxVerbBytes counts as unreadable. choice stays at its default, and
        // the write-back below writes an empty string.
        if (key.QueryString("", text) == platform::kRegSuccess && text.size() <= kMaxVerbBytes) {
            if (common::html_ascii::EqualsNoCase(text, platform::kScoreVerbPlay))
                verb.choice = kDefaultVerbPlay;
            else if (common::html_ascii::EqualsNoCase(text, platform::kScoreVerbOpen))
                verb.choice = kDefaultVerbOpen;
            written = text;
        }
        // Writing the value back tells whether the user may change it.
        wrote = key.SetString("", written) == platform::kRegSuccess;
        verb.writable = wrote;
        key.Close();
    }
    // opening records the choice as found, so SaveDefaultVerb can skip the write when the user
    // left it as it was.
    verb.opening = verb.choice;
    // When the per-user key was missing or could not be written, a per-user command entry is
    // created for each score verb. Any one that succeeds makes the choice writable and sets
    // opening to kDefaultVerbCreated, which SaveDefaultVerb then compares the choice against.
    if (!perUser || !wrote) {
        for (const char* verbName : platform::kScoreVerbs) {
            platform::RegKey created;
            if (platform::RegKey::Create(platform::Hive::CurrentUser,
                    kDocumentShellKey + platform::ScoreVerbCommandSubkey(verbName), created)
                    == platform::kRegSuccess
                && created.SetString("", platform::ScoreVerbCommandLine(program.string(), verbName))
                    == platform::kRegSuccess) {
                verb.writable = true;
                verb.opening = kDefaultVerbCreated;
            }
        }
    }
    return verb;
}

bool SaveDefaultVerb(const DefaultVerb& verb)
{
    // Having nothing to write counts as success.
    if (!verb.writable || verb.choice == verb.opening)
        return true;
    platform::RegKey key;
    // Tries the keys in the same order as OpenShellKey: the per-user key first, then the classes
    // key.
    if (platform::RegKey::Open(platform::Hive::CurrentUser, kDocumentShellKey, platform::RegAccess::ReadWrite, key) !=
            platform::kRegSuccess &&
        platform::RegKey::Open(platform::Hive::ClassesRoot, kDocumentClassShellKey, platform::RegAccess::ReadWrite,
                               key) != platform::kRegSuccess)
        return false;
    // Any choice other than kDefaultVerbPlay writes the open verb.
    return key.SetString("", verb.choice == kDefaultVerbPlay ? platform::kScoreVerbPlay : platform::kScoreVerbOpen)
        == platform::kRegSuccess;
}

bool DefaultVerbIsPlay()
{
    platform::RegKey key;
    bool perUser = false;
    if (!OpenShellKey(key, &perUser))
        return false;
    std::string text;
    // False when no key opens, the value cannot be read, or it names a verb other than play.
    return key.QueryString("", text) == platform::kRegSuccess
        && common::html_ascii::EqualsNoCase(text, platform::kScoreVerbPlay);
}

} // namespace app
