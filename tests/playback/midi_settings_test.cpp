// MIDI generation settings: defaults, load with range checks, save of the
// values that differ from their defaults, apply.
#include "playback/midi_settings.h"
#include "playback/options_profile.h"

#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::MidiGenerationSettings;
using playback::OptionsProfile;
using playback::PropPageMIDI;
using playback::kGuitarChordsAlways;
using playback::kGuitarChordsIfGuitarOrLeadsheet;
using playback::kGuitarChordsNever;
using playback::kMidiSettingEntries;
using playback::kTabPlaybackAutomatic;
using playback::kTabPlaybackFromNotation;

namespace {

// The two HasEntry overloads look for a stored entry in different ways: one by name in the
// profile's raw registry key under its "1.19.0" section, the other by reading one setting through
// common::MidiSettings.
class MidiSettingsTest : public ::testing::Test {
protected:
    bool HasEntry(const char* name) const
    {
        platform::RegKey key;
        // The entry counts only if the key opens for reading and holds the value, so a section
        // that was never created reads as no entry.
        std::string path = profile_.Profile().KeyPath() + "\\1.19.0";
        return platform::RegKey::Open(platform::Hive::CurrentUser, path, platform::RegAccess::Read, key) ==
                   platform::kRegSuccess &&
               key.HasValue(name);
    }
    bool HasEntry(common::MidiSetting setting) const
    {
        // The sentinel comes back only when nothing is stored; a stored 0, such as the one for
        // never-chords, still counts as an entry.
        constexpr int kUnset = -12345;
        return common::MidiSettings(profile_.Profile()).Value(setting, kUnset) != kUnset;
    }

    testing_support::TempEnvironment env_;
    // Declared after env_, so it is built after the temporary environment and destroyed before it.
    OptionsProfile profile_{platform::AppProfile("Velmora", "Velmora Player")};
};

TEST_F(MidiSettingsTest, FreshProfileGivesTheDefaults)
{
    PropPageMIDI page(profile_);
    const MidiGenerationSettings& s = page.Edited();
    EXPECT_EQ(s.monoLegato, 0);
    EXPECT_EQ(s.overlapLegato, 0);
    EXPECT_EQ(s.vocalsDown, 0);
    EXPECT_EQ(s.balanceVelocity, 0);
    EXPECT_EQ(s.guitarStrum, 1);
    EXPECT_EQ(s.grace, 1);
    EXPECT_EQ(s.balance, 5);
    EXPECT_EQ(s.guitarChords, kGuitarChordsIfGuitarOrLeadsheet);
    EXPECT_EQ(s.crescendo, 1);
    EXPECT_EQ(s.strumLoudness, 80);
    EXPECT_EQ(s.tabPlayback, kTabPlaybackAutomatic);
    EXPECT_FALSE(page.IsVocalsDownAnOctave());
}

TEST_F(MidiSettingsTest, StoredValuesAreBroughtIntoRange)
{
    // Each case holds the raw number written under an entry's name, the field it loads into (as a
    // pointer to member), and what the page should hold after loading.
    struct Case {
        const char* entry;
        int stored;
        int MidiGenerationSettings::*member;
        int loaded;
    };
    // Out-of-range values are clamped or replaced: StrumLoudness keeps 1..127 (300 becomes 127,
    // -20 becomes 1), GuitarStrum stops at 10, Grace at 8 and Balance at 0. Any nonzero legato or
    // vocals value becomes 1. GuitarChords outside 0..3 becomes 3, and TabPlayback 3 becomes 0.
    const Case cases[] = {
        {"MonoLegato", 7, &MidiGenerationSettings::monoLegato, 1},
        {"VocalsDown", -1, &MidiGenerationSettings::vocalsDown, 1},
        {"GuitarStrum", 10, &MidiGenerationSettings::guitarStrum, 10},
        {"GuitarStrum", 11, &MidiGenerationSettings::guitarStrum, 10},
        {"Grace", 8, &MidiGenerationSettings::grace, 8},
        {"Grace", 1000, &MidiGenerationSettings::grace, 8},
        {"Balance", -5, &MidiGenerationSettings::balance, 0},
        {"StrumLoudness", 127, &MidiGenerationSettings::strumLoudness, 127},
        {"StrumLoudness", 128, &MidiGenerationSettings::strumLoudness, 127},
        {"StrumLoudness", 300, &MidiGenerationSettings::strumLoudness, 127},
        {"StrumLoudness", 0, &MidiGenerationSettings::strumLoudness, 1},
        {"StrumLoudness", -20, &MidiGenerationSettings::strumLoudness, 1},
        {"GuitarChords", 0, &MidiGenerationSettings::guitarChords, 0},
        {"GuitarChords", 4, &MidiGenerationSettings::guitarChords, 3},
        {"GuitarChords", -1, &MidiGenerationSettings::guitarChords, 3},
        {"TabPlayback", 2, &MidiGenerationSettings::tabPlayback, 2},
        {"TabPlayback", 3, &MidiGenerationSettings::tabPlayback, 0},
        {"Crescendo", 42, &MidiGenerationSettings::crescendo, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " = " + std::to_string(c.stored));
        ASSERT_TRUE(profile_.WriteInt(c.entry, c.stored));
        // A fresh page is needed for each case, since the page reads the profile when it is
        // constructed.
        PropPageMIDI page(profile_);
        EXPECT_EQ(page.Edited().*c.member, c.loaded);
        // Deleting the entry leaves only the next case's entry stored, so earlier cases cannot
        // affect later ones.
        profile_.DeleteEntry(c.entry);
    }
}

// Only values that differ from their defaults are saved. Setting every field away from its default
// therefore writes all entries, and restoring the defaults then removes every one of them.
TEST_F(MidiSettingsTest, RestoreDefaultsThenApplyDeletesEveryEntry)
{
    {
        PropPageMIDI page(profile_);
        page.Apply(true);
        auto& s = page.Edited();
        // Each field gets a value other than its default, so Apply(false) has an entry to write
        // for each one.
        s.monoLegato = 1;
        s.overlapLegato = 1;
        s.vocalsDown = 1;
        s.balanceVelocity = 1;
        s.guitarStrum = 4;
        s.grace = 3;
        s.balance = 9;
        s.guitarChords = kGuitarChordsAlways;
        s.crescendo = 0;
        s.strumLoudness = 100;
        s.tabPlayback = kTabPlaybackFromNotation;
        page.Apply(false);
    }
    for (const auto& entry : kMidiSettingEntries)
        EXPECT_TRUE(HasEntry(entry.setting)) << static_cast<int>(entry.setting);
    {
        PropPageMIDI page(profile_);
        EXPECT_EQ(page.Edited().strumLoudness, 100);
        EXPECT_EQ(page.Edited().crescendo, 0);
        // After Apply(true) the applied copy matches the stored values, so RestoreDefaults counts
        // as a change that the next Apply(false) saves.
        page.Apply(true);
        page.RestoreDefaults();
        EXPECT_EQ(page.Edited(), MidiGenerationSettings());
        page.Apply(false);
    }
    for (const auto& entry : kMidiSettingEntries)
        EXPECT_FALSE(HasEntry(entry.setting)) << static_cast<int>(entry.setting);
}

// Never is stored as 0 and is not the default. It must be written and read back as 0 rather than
// being taken as a missing entry.
TEST_F(MidiSettingsTest, NeverChordsSurvivesARestart)
{
    {
        PropPageMIDI page(profile_);
        page.Apply(true);
        page.Edited().guitarChords = kGuitarChordsNever;
        page.Apply(false);
    }
    EXPECT_EQ(profile_.GetInt("GuitarChords", -1), 0);
    PropPageMIDI restarted(profile_);
    EXPECT_EQ(restarted.Edited().guitarChords, kGuitarChordsNever);
}

TEST_F(MidiSettingsTest, ApplySavesOnlyAfterAChange)
{
    PropPageMIDI page(profile_);
    page.Edited().grace = 5;
    page.Apply(true);   // initialisation copies without saving
    EXPECT_FALSE(HasEntry("Grace"));
    EXPECT_EQ(page.Applied().grace, 5);
    EXPECT_FALSE(page.HasChanged());

    // HasChanged ignores this edit, so the Apply(false) below writes nothing. The edit is only
    // saved when the later vocalsDown change causes a save, as shown at the end of this test.
    page.Edited().crescendo = 0;   // kept only: no change to apply
    EXPECT_FALSE(page.HasChanged());
    page.Apply(false);
    EXPECT_FALSE(HasEntry("Crescendo"));

    page.Edited().vocalsDown = 1;
    EXPECT_TRUE(page.HasChanged());
    page.Apply(false);
    EXPECT_FALSE(page.HasChanged());
    EXPECT_EQ(profile_.GetInt("VocalsDown", -1), 1);
    EXPECT_EQ(profile_.GetInt("Grace", -1), 5);
    EXPECT_EQ(profile_.GetInt("Crescendo", -1), 0);
    EXPECT_TRUE(page.IsVocalsDownAnOctave());
}

TEST_F(MidiSettingsTest, ProfileSectionIsFixed)
{
    EXPECT_STREQ(OptionsProfile::GetProfileSection(), "1.19.0");
    ASSERT_TRUE(profile_.WriteString("MTDPath", "/music"));
    EXPECT_EQ(profile_.Profile().GetProfileString("1.19.0", "MTDPath"), "/music");
    // Missing entries return the caller's fallback for both strings and integers.
    EXPECT_EQ(profile_.GetString("Missing", "fallback"), "fallback");
    EXPECT_EQ(profile_.GetInt("Missing", 17), 17);
}

TEST_F(MidiSettingsTest, DefaultProfileFollowsTheProcessProfile)
{
    // A default-constructed OptionsProfile or PropPageMIDI uses whichever profile is current for
    // the process.
    platform::AppProfile::SetCurrent(platform::AppProfile("Word", "Player Name"));
    OptionsProfile following;
    ASSERT_TRUE(following.WriteInt("StrumLoudness", 90));
    EXPECT_EQ(platform::AppProfile("Word", "Player Name").GetProfileInt("1.19.0", "StrumLoudness", 0), 90);
    EXPECT_EQ(PropPageMIDI().Edited().strumLoudness, 90);
    // Sets the process profile back to a default AppProfile so this test's profile does not carry
    // over into later tests.
    platform::AppProfile::SetCurrent(platform::AppProfile());
}

} // namespace
