// The desktop program's options and the Open dialog's last folder keep every
// value where earlier versions stored it, under the same name and type, and
// read what those versions left, damaged values included, as they did.
#include "app/open_music_model.h"
#include "app/options/app_option_settings.h"
#include "app/options/app_options.h"
#include "app/options/open_folder_settings.h"

#include "platform/registry.h"
#include "support/raw_store.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

using app::AppOption;
using app::AppOptions;
using app::AppOptionSettings;
using app::AppPoint;
using app::OpenFolderSettings;
using app::OpenMusicModel;
using app::OptionPoint;
using testing_support::PutRawDword;
using testing_support::PutRawString;
using testing_support::RawDword;
using testing_support::RawHasValue;
using testing_support::RawString;

namespace fs = std::filesystem;

namespace {

// Every raw read and write in these tests uses this key under the current-user hive.
constexpr const char* kOptionsKey = "Software\\Velmora\\Velmora Player\\1.19.0";

// TempEnvironment gives each test its own store. The profile, settings and open-folder wrappers
// are built over that one profile.
class AppOptionSettingsTest : public ::testing::Test {
protected:
    // Resets the Open dialog model's first-use state and releases the registry stores, so the next
    // test starts from nothing.
    ~AppOptionSettingsTest() override
    {
        OpenMusicModel::ResetFirstUse();
        platform::ReleaseRegistryStores();
    }

    // Declared first, so it is built before the profile and destroyed after it.
    testing_support::TempEnvironment env;
    const playback::OptionsProfile profile{platform::AppProfile("Velmora", "Velmora Player")};
    const AppOptionSettings settings{profile};
    const OpenFolderSettings openFolder{profile};
};

TEST_F(AppOptionSettingsTest, WritesLandUnderTheStoredNames)
{
    // A case checks a string when text is set, and a 32-bit number otherwise.
    struct Case {
        const char* what;
        std::function<bool()> write;
        const char* name;
        std::optional<std::string> text;
        std::optional<std::uint32_t> number;
    };
    AppOptions options(profile);
    // Each closure copies option and value but uses settings by reference, so it writes only when
    // the loop calls it.
    const auto set
        = [&](AppOption option, int value) { return [&, option, value] { return settings.SetValue(option, value); }; };
    // Cases run in order over one store and one options object. The "toggled option" case relies
    // on the earlier IncludeClefOption write of 1. "last view" shows that -2 is stored as the
    // unsigned 0xFFFFFFFE.
    const Case cases[] = {
        {"page keys", set(AppOption::kPgKey, 2), "PgKeyOption", {}, 2},
        {"page numbers", set(AppOption::kPageNo, 1), "PageNoOption", {}, 1},
        {"expand play", set(AppOption::kExpandPlay, 1), "ExpandPlayOption", {}, 1},
        {"lit background", set(AppOption::kLiteBack, 1), "LiteBackOption", {}, 1},
        {"include clef", set(AppOption::kIncludeClef, 1), "IncludeClefOption", {}, 1},
        {"open the manager", set(AppOption::kAutoOpenManager, 0), "AutoOpenManager", {}, 0},
        {"auto start", set(AppOption::kAutoStart, 0), "AutoStartOption", {}, 0},
        {"back colour", set(AppOption::kBackColor, 0x80FFFF), "BackColorOption", {}, 0x80FFFF},
        {"note colour", set(AppOption::kForeColor, 0xFFFF00), "ForeColorOption", {}, 0xFFFF00},
        {"stop on back", set(AppOption::kAutoStopBack, 0), "AutoStopBack", {}, 0},
        {"back on stop", set(AppOption::kAutoBackStop, 1), "AutoBackStop", {}, 1},
        {"full screen play", set(AppOption::kAutoStartFull, 0), "AutoStartFull", {}, 0},
        {"enhanced mode", set(AppOption::kEnhancedMode, 0), "EnhancedMode", {}, 0},
        {"minimise on back", set(AppOption::kMinimizeOnBack, 0), "MinimizeOnBack", {}, 0},
        {"centre print jobs", set(AppOption::kCenterPrintJobs, 0), "CenterPrintJobs", {}, 0},
        {"first login", set(AppOption::kFirstLogin, 2), "FirstLogin", {}, 2},
        {"auto login", set(AppOption::kAutoLogin, 1), "AutoLogin", {}, 1},
        {"MIDI device", set(AppOption::kMidiDeviceIndex, 3), "MIDIDeviceIndex", {}, 3},
        {"startup view", set(AppOption::kStartupViewMode, 2), "StartupViewMode", {}, 2},
        {"last view", set(AppOption::kLastViewMode, -2), "LastViewMode", {}, static_cast<std::uint32_t>(-2)},
        {"volume position",
            [&] {
                // Points are stored as "x,y" text, and a negative coordinate keeps its sign.
                return settings.SetPoint(AppPoint::kVolume, {-3, 40});
            },
            "VolumePosition", "-3,40", {}},
        {"page position",
            [&] {
                return settings.SetPoint(AppPoint::kPage, {219, 80});
            },
            "PagePosition", "219,80", {}},
        {"measure position",
            [&] {
                return settings.SetPoint(AppPoint::kMeasure, {10, 7});
            },
            "MeasurePosition", "10,7", {}},
        // What the program's own options write when the user changes them.
        {"toggled option",
            [&] {
                // Load picks up the 1 written by the "include clef" case, so toggling command
                // 32926 stores 0.
                options.Load();
                // The command id alone selects IncludeClefOption; the expected name and value show
                // that.
                return options.Toggle(32926);
            },
            "IncludeClefOption", {}, 0},
        {"page key command", [&] { return options.SetPgKeyOption(401); }, "PgKeyOption", {}, 1},
        {"moved volume window",
            [&] {
                // SaveVolumePosition writes the field as it is set and returns nothing, so the
                // closure reports success itself.
                options.volumePosition = {5, 6};
                options.SaveVolumePosition();
                return true;
            },
            "VolumePosition", "5,6", {}},
        // The Open dialog's last folder, as chosen.
        {"last open folder", [&] { return openFolder.SetLastFolder("/home/ann/Scores"); }, "MTDPath",
            "/home/ann/Scores", {}},
    };
    // ASSERT stops at the first write that fails; each failure is labelled with its case.
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write()) << c.what;
        if (c.text)
            EXPECT_EQ(RawString(kOptionsKey, c.name), c.text) << c.what;
        else
            EXPECT_EQ(RawDword(kOptionsKey, c.name), c.number) << c.what;
    }

    // The loop left MIDIDeviceIndex at 3. Saving 0 must delete the value, not write a zero.
    options.midiDeviceIndex = 0;
    options.SaveMidiDeviceIndex();
    EXPECT_FALSE(RawHasValue(kOptionsKey, "MIDIDeviceIndex")) << "the default device is stored as no value";
}

// The store is fresh, so Load must fall back to the built-in values and must not create the key.
TEST_F(AppOptionSettingsTest, NothingStoredGivesTheBuiltInOptionsAndCreatesNothing)
{
    AppOptions options(profile);
    options.Load();
    // A default-constructed AppOptions supplies the built-in values to compare with.
    const AppOptions builtIn;
    EXPECT_EQ(options.autoStartOption, builtIn.autoStartOption);
    EXPECT_EQ(options.foreColorOption, builtIn.foreColorOption);
    EXPECT_EQ(options.midiDeviceIndex, 0);
    EXPECT_EQ(options.volumePosition.x, 182);
    EXPECT_EQ(options.volumePosition.y, 92);
    EXPECT_EQ(options.pagePosition.x, 219);
    EXPECT_EQ(options.measurePosition.x, 10);
    EXPECT_EQ(openFolder.LastFolder(), fs::path());
    // Reading alone must leave the options key uncreated.
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, kOptionsKey));
}

TEST_F(AppOptionSettingsTest, ValuesEarlierVersionsStoredReadAsTheyDid)
{
    struct Case {
        const char* what;
        std::function<bool()> store;
        std::function<void(const AppOptions&)> check;
    };
    // The cases share one store, so values accumulate; each case loads a fresh AppOptions. Name
    // lookup ignores case, a colour with all 32 bits set reads as -1, and a value of the wrong
    // type reads as missing, which gives the default.
    const Case cases[] = {
        {"a name in another case", [] { return PutRawDword(kOptionsKey, "pgkeyoption", 2); },
            [](const AppOptions& o) { EXPECT_EQ(o.pgKeyOption, 2); }},
        {"a colour with every bit set", [] { return PutRawDword(kOptionsKey, "BackColorOption", 0xFFFFFFFFu); },
            [](const AppOptions& o) { EXPECT_EQ(o.backColorOption, -1); }},
        {"an option stored as text", [] { return PutRawString(kOptionsKey, "AutoStartOption", "0"); },
            [](const AppOptions& o) { EXPECT_EQ(o.autoStartOption, 1) << "another type reads as missing"; }},
        {"a position with blanks and a sign", [] { return PutRawString(kOptionsKey, "VolumePosition", " +7, -8"); },
            [](const AppOptions& o) {
                EXPECT_EQ(o.volumePosition.x, 7);
                EXPECT_EQ(o.volumePosition.y, -8);
            }},
        {"a damaged coordinate", [] { return PutRawString(kOptionsKey, "PagePosition", "5,x"); },
            [](const AppOptions& o) {
                // In "5,x" only x is parsed; the test expects y to be 0.
                EXPECT_EQ(o.pagePosition.x, 5);
                EXPECT_EQ(o.pagePosition.y, 0) << "an unparsed coordinate keeps its value";
            }},
        {"a coordinate past any number",
            [] { return PutRawString(kOptionsKey, "MeasurePosition", "99999999999999999999,3"); },
            [](const AppOptions& o) {
                // An x past any integer range leaves both coordinates 0, even though the y of 3 is
                // readable.
                EXPECT_EQ(o.measurePosition.x, 0);
                EXPECT_EQ(o.measurePosition.y, 0);
            }},
        {"a position stored as a number", [] { return PutRawDword(kOptionsKey, "VolumePosition", 5); },
            [](const AppOptions& o) {
                // A number where text is expected falls back to the default position, 182,92.
                EXPECT_EQ(o.volumePosition.x, 182) << "another type reads as missing";
                EXPECT_EQ(o.volumePosition.y, 92);
            }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.store()) << c.what;
        AppOptions options(profile);
        options.Load();
        // The trace comes after ASSERT, so it labels the checks in c.check.
        SCOPED_TRACE(c.what);
        c.check(options);
    }
}

TEST_F(AppOptionSettingsTest, TheLastOpenFolderReadsWithoutItsSeparatorAndOnlyWhileItExists)
{
    // A real folder is needed because the Open dialog starts only in a folder that exists.
    const fs::path scores = env.Root() / "scores";
    fs::create_directories(scores);
    struct Case {
        const char* what;
        std::function<bool()> store;
        fs::path read;
        fs::path start; // where the Open dialog starts
    };
    // read is what LastFolder returns: a trailing '/' or '\\' is dropped and the root stays "/".
    // start is where the Open dialog begins, and it is empty unless read names an existing
    // directory.
    const Case cases[] = {
        {"a folder", [&] { return PutRawString(kOptionsKey, "MTDPath", scores.string()); }, scores, scores},
        {"a trailing separator", [&] { return PutRawString(kOptionsKey, "MTDPath", scores.string() + "/"); }, scores,
            scores},
        {"a trailing backslash", [&] { return PutRawString(kOptionsKey, "MTDPath", scores.string() + "\\"); }, scores,
            scores},
        {"the root", [] { return PutRawString(kOptionsKey, "MTDPath", "/"); }, "/", "/"},
        {"a folder that is gone", [&] { return PutRawString(kOptionsKey, "MTDPath", (env.Root() / "gone").string()); },
            env.Root() / "gone", {}},
        {"a file, not a folder",
            [&] {
                // The file makes the path exist without being a directory.
                std::ofstream(scores / "piece.txt") << "x";
                return PutRawString(kOptionsKey, "MTDPath", (scores / "piece.txt").string());
            },
            scores / "piece.txt", {}},
        {"a name past any file system's",
            [&] { return PutRawString(kOptionsKey, "MTDPath", "/" + std::string(5000, 'a')); },
            "/" + std::string(5000, 'a'), {}},
        {"empty", [] { return PutRawString(kOptionsKey, "MTDPath", ""); }, {}, {}},
        {"a number", [] { return PutRawDword(kOptionsKey, "MTDPath", 1); }, {}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.store()) << c.what;
        EXPECT_EQ(openFolder.LastFolder(), c.read) << c.what;
        // Reset before each model, as in the fixture's teardown, so every case's model starts from
        // the same first-use state.
        OpenMusicModel::ResetFirstUse();
        // Program and desktop folders without scores: nothing else to start in.
        OpenMusicModel model(env.Root() / "program", env.Root() / "desktop", profile);
        // Called with two empty arguments, the start comes from the stored folder alone.
        EXPECT_EQ(model.StartFolder({}, {}), c.start) << c.what;
    }
}

} // namespace
