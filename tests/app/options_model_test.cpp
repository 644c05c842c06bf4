// The options sheet's OK: only changed options are stored, in order, with
// what each change sets off; the document type's default verb.
#include "app/options/options_model.h"

#include "playback/midi_settings.h"
#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using playback::OptionsProfile;
using playback::PropPageMIDI;
using playback::kGuitarChordsNever;

namespace {

using namespace app;

// Records each effect as a string in call order, with the view mode's number included, so tests
// can compare the exact sequence of effects.
struct RecordingEffects : OptionsSheetEffects {
    void ApplyViewMode(int mode) override { events.push_back("view " + std::to_string(mode)); }
    void PostAutoLogin() override { events.push_back("8026"); }
    void ResetDrawingBackEnd() override { events.push_back("back end"); }
    void MidiSettingsChanged() override { events.push_back("midi"); }
    std::vector<std::string> events;
};

// Number of entries in the options section.
uint32_t StoredEntries(const AppOptions& options)
{
    platform::RegKey key;
    const std::string path = options.Profile().Profile().KeyPath() + "\\" + kOptionsProfileSection;
    // A section that cannot be opened counts as zero entries, so a sheet that never wrote anything
    // reads as empty.
    if (platform::RegKey::Open(platform::Hive::CurrentUser, path, platform::RegAccess::Read, key) !=
        platform::kRegSuccess)
        return 0;
    uint32_t values = 0;
    key.QueryInfo(nullptr, &values);
    return values;
}

// Reading the loaded options into pages and storing them back unchanged, and storing an untouched
// MIDI page, must write no entry and trigger no effect.
TEST(OptionsModelTest, UnchangedPagesWriteNothing)
{
    testing_support::TempEnvironment env;
    AppOptions options{OptionsProfile()};
    options.Load();
    RecordingEffects effects;
    StoreOptionPages(ReadOptionPages(options), options, effects);
    PropPageMIDI midi;
    StoreMidiPage(midi, effects);
    EXPECT_EQ(StoredEntries(options), 0u);
    EXPECT_TRUE(effects.events.empty());
}

// Each case changes one field, reached through a member pointer, in a fresh environment. Exactly
// one entry must be written under the case's name and read back with the new value, and only the
// listed effects may fire. A startup view mode of 2 applies the view, while 3 applies nothing.
TEST(OptionsModelTest, EachChangedOptionIsWrittenWithItsEffect)
{
    const struct {
        int OptionPageValues::*page;
        int value;
        const char* entry;
        std::vector<std::string> events;
    } cases[] = {
        {&OptionPageValues::pgKeyOption, 2, "PgKeyOption", {}},
        {&OptionPageValues::startupViewMode, 2, "StartupViewMode", {"view 2"}},
        {&OptionPageValues::startupViewMode, 3, "StartupViewMode", {}},
        {&OptionPageValues::autoLogin, 1, "AutoLogin", {"8026"}},
        {&OptionPageValues::enhancedMode, 0, "EnhancedMode", {"back end"}},
        {&OptionPageValues::foreColorOption, 0x123456, "ForeColorOption", {}},
        {&OptionPageValues::minimizeOnBack, 0, "MinimizeOnBack", {}},
    };
    for (const auto& c : cases) {
        testing_support::TempEnvironment env;
        AppOptions options{OptionsProfile()};
        options.Load();
        OptionPageValues pages = ReadOptionPages(options);
        // Sets whichever page field the case's member pointer names, leaving the others as they
        // were read.
        pages.*c.page = c.value;
        RecordingEffects effects;
        StoreOptionPages(pages, options, effects);
        EXPECT_EQ(StoredEntries(options), 1u) << c.entry;
        EXPECT_EQ(options.Profile().GetInt(c.entry, -1), c.value) << c.entry;
        EXPECT_EQ(effects.events, c.events) << c.entry;
    }
}

// The options start with auto login on. Switching it off posts nothing, while the view mode and
// back-end effects fire in that order, and the options object takes the new value.
TEST(OptionsModelTest, SwitchingAutoLoginOffPostsNothingAndEffectsFollowTheOrder)
{
    testing_support::TempEnvironment env;
    AppOptions options{OptionsProfile()};
    options.autoLogin = 1;
    OptionPageValues pages = ReadOptionPages(options);
    pages.autoLogin = 0;
    pages.enhancedMode = 0;
    pages.startupViewMode = 1;
    RecordingEffects effects;
    StoreOptionPages(pages, options, effects);
    EXPECT_EQ(effects.events, (std::vector<std::string>{"view 1", "back end"}));
    EXPECT_EQ(options.autoLogin, 0);
}

// A changed MIDI page triggers one "midi" effect and is saved. Storing the same page again
// triggers nothing more, because it no longer counts as changed.
TEST(OptionsModelTest, TheMidiPageIsAppliedOnlyWhenItChanged)
{
    testing_support::TempEnvironment env;
    PropPageMIDI midi;
    RecordingEffects effects;
    midi.Edited().guitarChords = kGuitarChordsNever;
    StoreMidiPage(midi, effects);
    EXPECT_EQ(effects.events, (std::vector<std::string>{"midi"}));
    // A freshly built page reads the stored value, which shows the edit went to persistent
    // settings rather than staying in memory.
    EXPECT_EQ(PropPageMIDI().Edited().guitarChords, kGuitarChordsNever) << "saved, and read back after a restart";
    StoreMidiPage(midi, effects);
    EXPECT_EQ(effects.events.size(), 1u);
}

// Crescendo is edited before RestoreDefaults, then grace and crescendo are edited afterwards.
// Discarding puts grace back to 1 and leaves the page reporting no change.
TEST(OptionsModelTest, CancelDiscardsTheMidiPagesEdits)
{
    testing_support::TempEnvironment env;
    PropPageMIDI midi;
    midi.Edited().crescendo = 0;
    midi.RestoreDefaults();
    midi.Edited().grace = 7;
    midi.Edited().crescendo = 0;
    DiscardMidiEdits(midi);
    EXPECT_EQ(midi.Edited().grace, 1);
    EXPECT_EQ(midi.Edited().crescendo, 0) << "kept: it has no applied copy";
    EXPECT_FALSE(midi.HasChanged());
}

// Each channel becomes 255 minus itself, so (10, 20, 30) becomes (245, 235, 225), and inverting
// twice returns the original value.
TEST(OptionsModelTest, NoteColourIsEditedAsItsInverse)
{
    EXPECT_EQ(InvertColor(MakeColorRef(0, 255, 255)), MakeColorRef(255, 0, 0));
    EXPECT_EQ(InvertColor(MakeColorRef(10, 20, 30)), MakeColorRef(245, 235, 225));
    EXPECT_EQ(InvertColor(InvertColor(0x00ABCDEF)), 0x00ABCDEFu);
}

std::string ShellDefault()
{
    platform::RegKey key;
    std::string text;
    if (platform::RegKey::Open(platform::Hive::CurrentUser, kDocumentShellKey, platform::RegAccess::Read, key) !=
            platform::kRegSuccess ||
        key.QueryString("", text) != platform::kRegSuccess)
        return "<none>";
    return text;
}

// Creates the shell key if it is absent and stores the verb as its default value.
void SetShellDefault(const std::string& verb)
{
    platform::RegKey key;
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::CurrentUser, kDocumentShellKey, key), platform::kRegSuccess);
    ASSERT_EQ(key.SetString("", verb), platform::kRegSuccess);
}

// With no shell commands present, OpenDefaultVerb creates them and reports neither verb chosen.
// The play command quotes the program path and passes the file as %1. Saving with neither still
// chosen writes "open", because the commands were just created.
TEST(OptionsModelTest, AUserWithoutCommandsGetsThemAndOkWritesTheVerb)
{
    testing_support::TempEnvironment env;
    DefaultVerb verb = OpenDefaultVerb("/opt/velmora/Brevilon");
    EXPECT_EQ(verb.choice, kDefaultVerbNeither);
    EXPECT_EQ(verb.opening, kDefaultVerbCreated);
    EXPECT_TRUE(verb.writable);
    platform::RegKey play;
    std::string command;
    ASSERT_EQ(platform::RegKey::Open(platform::Hive::CurrentUser, std::string(kDocumentShellKey) + "\\play\\command",
                                     platform::RegAccess::Read, play),
              platform::kRegSuccess);
    play.QueryString("", command);
    EXPECT_EQ(command, "\"/opt/velmora/Brevilon\" /play \"%1\"");
    EXPECT_TRUE(SaveDefaultVerb(verb));
    EXPECT_EQ(ShellDefault(), "open");
}

// A stored verb is recognized regardless of letter case, and left exactly as stored when the
// choice is unchanged. A new choice is written in lower case. An unknown verb shows as neither and
// survives if neither is kept.
TEST(OptionsModelTest, TheDefaultVerbIsReadAndWrittenOnlyWhenChosenAnew)
{
    const struct {
        const char* stored;
        int shown;
        int chosen;
        const char* after;
    } cases[] = {
        {"PLAY", kDefaultVerbPlay, kDefaultVerbPlay, "PLAY"},
        {"open", kDefaultVerbOpen, kDefaultVerbPlay, "play"},
        {"print", kDefaultVerbNeither, kDefaultVerbNeither, "print"},
        {"print", kDefaultVerbNeither, kDefaultVerbOpen, "open"},
    };
    for (const auto& c : cases) {
        testing_support::TempEnvironment env;
        SetShellDefault(c.stored);
        DefaultVerb verb = OpenDefaultVerb("/opt/velmora/Brevilon");
        EXPECT_EQ(verb.choice, c.shown) << c.stored;
        // Opening mirrors what was shown, which SaveDefaultVerb compares against to decide whether
        // anything was chosen anew.
        EXPECT_EQ(verb.opening, c.shown);
        verb.choice = c.chosen;
        EXPECT_TRUE(SaveDefaultVerb(verb));
        EXPECT_EQ(ShellDefault(), c.after) << c.stored;
    }
}

} // namespace
