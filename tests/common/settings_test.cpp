// The typed settings keep every value where earlier versions stored it, under
// the same name and type, and give the documented defaults when nothing is
// stored.
#include "common/settings.h"

#include "common/window_placement.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace common;
using namespace platform;

namespace {

// Registry paths under the current-user hive where the typed settings keep their values. The tests
// read and write these paths directly, so each check covers the stored name and type and not only
// what a getter returns.
constexpr const char* kViewerSettingsKey = "Software\\AppDataLow\\Software\\Velmora\\Viewer\\Settings";
constexpr const char* kOptionsKey = "Software\\Velmora\\Velmora Player\\1.19.0";
constexpr const char* kRecentFilesKey = "Software\\Velmora\\Velmora Player\\Recent File List";
constexpr const char* kDealerKey = "Software\\AppDataLow\\Software\\Velmora\\Viewer\\notehaven";
constexpr const char* kAccountKey = "Software\\Velmora\\notehaven\\C100";

// Every test gets its own fixture. Members are built in declaration order, so env exists before
// any settings object and is destroyed after all of them.
class SettingsTest : public ::testing::Test {
protected:
    // ReleaseSettingsIniPath runs at the start and at the end of each test. The destructor then
    // also calls ReleaseRegistryStores, after the settings path has been released.
    SettingsTest() { ReleaseSettingsIniPath(); }
    ~SettingsTest() override
    {
        ReleaseSettingsIniPath();
        ReleaseRegistryStores();
    }

    // Reads a string value straight from the registry, bypassing the settings classes. It gives
    // nullopt when the key cannot be opened for reading or the string query fails, so a test can
    // tell a missing value from an empty one.
    static std::optional<std::string> RawString(const char* path, const char* name)
    {
        RegKey key;
        std::string text;
        if (RegKey::Open(Hive::CurrentUser, path, RegAccess::Read, key) != kRegSuccess
            || key.QueryString(name, text) != kRegSuccess)
            return std::nullopt;
        return text;
    }
    // Same as RawString for a DWORD. The zero that value starts with is never returned, because
    // any failure gives nullopt.
    static std::optional<std::uint32_t> RawDword(const char* path, const char* name)
    {
        RegKey key;
        std::uint32_t value = 0;
        if (RegKey::Open(Hive::CurrentUser, path, RegAccess::Read, key) != kRegSuccess
            || key.QueryDword(name, value) != kRegSuccess)
            return std::nullopt;
        return value;
    }
    // ASSERT_EQ inside a void helper only returns from this helper on failure. The calling test
    // records the failure and carries on with its next line.
    static void PutDword(const char* path, const char* name, std::uint32_t value)
    {
        RegKey key;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, path, key), kRegSuccess);
        ASSERT_EQ(key.SetDword(name, value), kRegSuccess);
    }

    static void PutString(const char* path, const char* name, const char* text)
    {
        RegKey key;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, path, key), kRegSuccess);
        ASSERT_EQ(key.SetString(name, text), kRegSuccess);
    }
    // True only when the key opens and the named value exists, whatever its type. This lets a test
    // check that a reset really deleted a value instead of blanking it.
    static bool HasValue(const char* path, const char* name)
    {
        RegKey key;
        return RegKey::Open(Hive::CurrentUser, path, RegAccess::Read, key) == kRegSuccess && key.HasValue(name);
    }

    testing_support::TempEnvironment env;
    const AppProfile profile{"Velmora", "Velmora Player"};
    common::ViewerSettings viewer;
    // All settings objects below share this one profile. As the cases in
    // WritesLandUnderTheStoredNames show, option, sign-in, MIDI, print and window values all land
    // under kOptionsKey, and recent files land under kRecentFilesKey.
    common::OptionSettings options{profile};
    common::SignInSettings signIn{profile};
    common::RecentFileSettings recentFiles{profile};
    common::MidiSettings midi{profile};
    common::PrintOptionSettings print{profile};
};

// With nothing stored, a getter either gives nullopt or empty text, or echoes the default the
// caller passes: FirstLogin(1) gives 1 and FirstLogin(0) gives 0. The final KeyExists checks prove
// that none of these reads created any of the five keys.
TEST_F(SettingsTest, NothingStoredGivesTheDefaultsAndCreatesNothing)
{
    EXPECT_EQ(viewer.Folder(common::MusicFolder::kOwn), std::nullopt);
    EXPECT_EQ(viewer.Folder(common::MusicFolder::kSamples), std::nullopt);
    EXPECT_EQ(viewer.Zoom(), std::nullopt);
    EXPECT_TRUE(viewer.EnhancedDisplay(true));
    EXPECT_FALSE(viewer.EnhancedDisplay(false));
    EXPECT_EQ(options.FirstLogin(1), 1);
    EXPECT_EQ(options.FirstLogin(0), 0);
    EXPECT_FALSE(options.AutoLogin());
    EXPECT_FALSE(options.AutoOpenManager());
    EXPECT_FALSE(options.SyncAll());
    EXPECT_TRUE(options.CloseOnLoad());
    EXPECT_EQ(options.UserVersion(), "");
    EXPECT_EQ(signIn.Sealed(common::SealedSignIn::kUser), "");
    EXPECT_EQ(signIn.Sealed(common::SealedSignIn::kPassword), "");
    EXPECT_EQ(signIn.Dealer(), "");
    // Indexes outside the list (-1 and kRecentFileCount) read as empty text, just like the unset
    // slots 0 and 3.
    for (int index : {-1, 0, 3, common::kRecentFileCount})
        EXPECT_EQ(recentFiles.File(index), "") << index;
    // The only valid indexes are 0 to kRecentFileCount - 1. A later test shows index 0 stored as
    // File1 and index 3 as File4.
    EXPECT_FALSE(recentFiles.SetFile(common::kRecentFileCount, "/m/e.mtd")) << "only four entries";
    EXPECT_EQ(midi.Value(common::MidiSetting::kStrumLoudness, 80), 80);
    EXPECT_FALSE(print.Flag(common::PrintFlag::kIgnoreBorders));
    EXPECT_TRUE(print.EnhancedGraphics());
    EXPECT_EQ(print.PreferredPrinter(), "");
    common::DealerSettings dealer;
    // Opening for reading fails when the dealer key does not exist. The getters on the unopened
    // object then give nullopt.
    EXPECT_FALSE(dealer.Open(common::DealerStore::kViewerKey, "notehaven"));
    EXPECT_EQ(dealer.Text(common::DealerValue::kCustomerId), std::nullopt);
    EXPECT_EQ(dealer.MinimumPeriod(), std::nullopt);
    EXPECT_EQ(common::AccountSettings("notehaven", "C100").LastCheckTime(), std::nullopt);
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kViewerSettingsKey));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kOptionsKey));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kRecentFilesKey));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kDealerKey));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kAccountKey));
}

// Each case runs one setter, which must report success. It then reads the raw value at the
// expected path and name. A case carries either a text or a number, and the text is checked
// whenever it is present.
TEST_F(SettingsTest, WritesLandUnderTheStoredNames)
{
    struct Case {
        const char* what;
        std::function<bool()> write;
        const char* path;
        const char* name;
        std::optional<std::string> text;
        std::optional<std::uint32_t> number;
    };
    common::DealerSettings dealer;
    // Writes through DealerSettings need OpenForWriting first. A later check at SetText shows that
    // an object opened with Open refuses to write.
    ASSERT_TRUE(dealer.OpenForWriting("notehaven"));
    const common::AccountSettings account("notehaven", "C100");
    // The cases run in array order against the same fixture objects. Their writes therefore build
    // up, and the getter checks after the loop read the results of every case.
    const Case cases[] = {
        {"own folder", [&] { return viewer.SetFolder(common::MusicFolder::kOwn, "/home/ann/Music"); },
            kViewerSettingsKey, "Faves", "/home/ann/Music", {}},
        {"sample folder", [&] { return viewer.SetFolder(common::MusicFolder::kSamples, "/home/ann/Music/Samples"); },
            kViewerSettingsKey, "Samps", "/home/ann/Music/Samples", {}},
        {"zoom", [&] { return viewer.SetZoom(7); }, kViewerSettingsKey, "Zoom", {}, 7},
        {"enhanced display", [&] { return viewer.SetEnhancedDisplay(false); }, kViewerSettingsKey, "EnhDisp", {}, 0},
        {"first login", [&] { return options.SetFirstLogin(2); }, kOptionsKey, "FirstLogin", {}, 2},
        {"auto login", [&] { return options.SetAutoLogin(true); }, kOptionsKey, "AutoLogin", {}, 1},
        {"sync all", [&] { return options.SetSyncAll(true); }, kOptionsKey, "SyncAll", {}, 1},
        {"close on load", [&] { return options.SetCloseOnLoad(false); }, kOptionsKey, "CloseOnLoad", {}, 0},
        {"version", [&] { return options.SetUserVersion("1.19.0"); }, kOptionsKey, "Version", "1.19.0", {}},
        // The saved sign-in: sealed texts as given, the dealer plain.
        {"sealed user", [&] { return signIn.SetSealed(common::SealedSignIn::kUser, "vlp1:dXNlcg=="); }, kOptionsKey,
            "UNE", "vlp1:dXNlcg==", {}},
        {"sealed customer id", [&] { return signIn.SetSealed(common::SealedSignIn::kCustomerId, "vlp1:Y2lk"); },
            kOptionsKey, "CIE", "vlp1:Y2lk", {}},
        {"sealed password", [&] { return signIn.SetSealed(common::SealedSignIn::kPassword, "vlp1:cHc="); }, kOptionsKey,
            "PWE", "vlp1:cHc=", {}},
        {"sign-in dealer", [&] { return signIn.SetDealer("probedealer"); }, kOptionsKey, "Dealer", "probedealer", {}},
        // The recent-file list.
        {"first recent file", [&] { return recentFiles.SetFile(0, "/m/a.mtd"); }, kRecentFilesKey, "File1", "/m/a.mtd",
            {}},
        {"last recent file", [&] { return recentFiles.SetFile(3, "/m/d.mtd"); }, kRecentFilesKey, "File4", "/m/d.mtd",
            {}},
        // Window placements, in the placement's text form.
        {"main window place",
            [&] {
                // Placement text is left,top,right,bottom. When the flag is given, a space and 1
                // follow, as in "10,20,810,620 1" for true. With std::nullopt only the four
                // numbers are stored, as in "1,2,3,4".
                return common::SaveWindowPlacement(
                    profile, kOptionsProfileSection, common::window_place_names::kMainWindow, {10, 20, 810, 620}, true);
            },
            kOptionsKey, "Window", "10,20,810,620 1", {}},
        {"manager place",
            [&] {
                return common::SaveWindowPlacement(profile, kOptionsProfileSection,
                    common::window_place_names::kMusicManager, {1, 2, 3, 4}, std::nullopt);
            },
            kOptionsKey, "MusicFiles", "1,2,3,4", {}},
        {"instruments place",
            [&] {
                return common::SaveWindowPlacement(profile, kOptionsProfileSection,
                    common::window_place_names::kInstruments, {5, 6, 7, 8}, std::nullopt);
            },
            kOptionsKey, "Instruments", "5,6,7,8", {}},
        {"system information place",
            [&] {
                return common::SaveWindowPlacement(profile, kOptionsProfileSection,
                    common::window_place_names::kSystemInfo, {9, 10, 11, 12}, std::nullopt);
            },
            kOptionsKey, "SysInfo", "9,10,11,12", {}},
        {"web error place",
            [&] {
                return common::SaveWindowPlacement(profile, kOptionsProfileSection,
                    common::window_place_names::kWebError, {13, 14, 15, 16}, std::nullopt);
            },
            kOptionsKey, "WebError", "13,14,15,16", {}},
        // MIDI generation, DWORDs.
        {"mono legato", [&] { return midi.SetValue(common::MidiSetting::kMonoLegato, 1); }, kOptionsKey, "MonoLegato",
            {}, 1},
        {"overlap legato", [&] { return midi.SetValue(common::MidiSetting::kOverlapLegato, 1); }, kOptionsKey,
            "OverlapLegato", {}, 1},
        {"vocals down", [&] { return midi.SetValue(common::MidiSetting::kVocalsDown, 1); }, kOptionsKey, "VocalsDown",
            {}, 1},
        {"balance velocity", [&] { return midi.SetValue(common::MidiSetting::kBalanceVelocity, 1); }, kOptionsKey,
            "BalanceVelocity", {}, 1},
        {"guitar strum", [&] { return midi.SetValue(common::MidiSetting::kGuitarStrum, 4); }, kOptionsKey,
            "GuitarStrum", {}, 4},
        {"grace", [&] { return midi.SetValue(common::MidiSetting::kGrace, 6); }, kOptionsKey, "Grace", {}, 6},
        {"balance", [&] { return midi.SetValue(common::MidiSetting::kBalance, 9); }, kOptionsKey, "Balance", {}, 9},
        {"guitar chords", [&] { return midi.SetValue(common::MidiSetting::kGuitarChords, 0); }, kOptionsKey,
            "GuitarChords", {}, 0},
        {"crescendo", [&] { return midi.SetValue(common::MidiSetting::kCrescendo, 0); }, kOptionsKey, "Crescendo", {},
            0},
        {"strum loudness", [&] { return midi.SetValue(common::MidiSetting::kStrumLoudness, 100); }, kOptionsKey,
            "StrumLoudness", {}, 100},
        {"tab playback", [&] { return midi.SetValue(common::MidiSetting::kTabPlayback, 2); }, kOptionsKey,
            "TabPlayback", {}, 2},
        // Print options: flags on as 1, enhanced graphics off as 0.
        {"ignore borders", [&] { return print.SetFlag(common::PrintFlag::kIgnoreBorders, true); }, kOptionsKey,
            "IgPrBd", {}, 1},
        {"title above every page", [&] { return print.SetFlag(common::PrintFlag::kTitleAboveEveryPage, true); },
            kOptionsKey, "TiAbEP", {}, 1},
        {"expand", [&] { return print.SetFlag(common::PrintFlag::kExpand, true); }, kOptionsKey, "Xp2XLP", {}, 1},
        {"cover each copy", [&] { return print.SetFlag(common::PrintFlag::kCoverEachCopy, true); }, kOptionsKey,
            "ECpTiP", {}, 1},
        {"enhanced graphics", [&] { return print.SetEnhancedGraphics(false); }, kOptionsKey, "UsGDIp", {}, 0},
        {"preferred printer", [&] { return print.SetPreferredPrinter("Office Laser"); }, kOptionsKey, "PrfPrn",
            "Office Laser", {}},
        // A dealer's key under the viewer key, and an account's product key.
        {"dealer customer id", [&] { return dealer.SetText(common::DealerValue::kCustomerId, "C100"); }, kDealerKey,
            "CID", "C100", {}},
        {"dealer address", [&] { return dealer.SetText(common::DealerValue::kAddress, "shop.example"); }, kDealerKey,
            "URL", "shop.example", {}},
        {"dealer fresh time", [&] { return dealer.SetText(common::DealerValue::kFreshTime, "2026-01-02T03:04:05Z"); },
            kDealerKey, "TSF", "2026-01-02T03:04:05Z", {}},
        {"dealer last sign-in",
            [&] { return dealer.SetText(common::DealerValue::kLastSignIn, "2026-01-02T03:04:06Z"); }, kDealerKey, "TSL",
            "2026-01-02T03:04:06Z", {}},
        {"dealer session", [&] { return dealer.SetText(common::DealerValue::kSession, "S77"); }, kDealerKey, "SES",
            "S77", {}},
        {"dealer web print", [&] { return dealer.SetText(common::DealerValue::kWebPrint, "W1"); }, kDealerKey, "WPR",
            "W1", {}},
        {"dealer share", [&] { return dealer.SetText(common::DealerValue::kShare, "1"); }, kDealerKey, "SHR", "1", {}},
        {"dealer minimum period", [&] { return dealer.SetMinimumPeriod(7200); }, kDealerKey, "MIN", {}, 7200},
        {"account last check", [&] { return account.SetLastCheckTime("2026-01-02T03:04:07Z"); }, kAccountKey, "TSF",
            "2026-01-02T03:04:07Z", {}},
    };
    // ASSERT_TRUE ends the test at the first setter that reports failure. A case holding text is
    // compared through RawString and any other case through RawDword, so a value stored with the
    // other type shows up as a mismatch.
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write()) << c.what;
        if (c.text)
            EXPECT_EQ(RawString(c.path, c.name), c.text) << c.what;
        else
            EXPECT_EQ(RawDword(c.path, c.name), c.number) << c.what;
    }

    // After the raw checks, the same values read back through the typed getters. A stored value
    // overrides the passed default, so FirstLogin(1) gives the stored 2 and EnhancedDisplay(true)
    // gives the stored false.
    EXPECT_EQ(viewer.Folder(common::MusicFolder::kOwn), "/home/ann/Music");
    EXPECT_EQ(viewer.Zoom(), 7u);
    EXPECT_FALSE(viewer.EnhancedDisplay(true));
    EXPECT_EQ(options.FirstLogin(1), 2);
    EXPECT_TRUE(options.AutoLogin());
    EXPECT_TRUE(options.SyncAll());
    EXPECT_FALSE(options.CloseOnLoad());
    EXPECT_EQ(options.UserVersion(), "1.19.0");
    EXPECT_EQ(signIn.Sealed(common::SealedSignIn::kCustomerId), "vlp1:Y2lk");
    EXPECT_EQ(signIn.Dealer(), "probedealer");
    EXPECT_EQ(recentFiles.File(3), "/m/d.mtd");
    // The stored 0 wins over the default 3, so zero is not treated as "nothing stored".
    EXPECT_EQ(midi.Value(common::MidiSetting::kGuitarChords, 3), 0);
    EXPECT_TRUE(print.Flag(common::PrintFlag::kExpand));
    EXPECT_FALSE(print.EnhancedGraphics());
    EXPECT_EQ(print.PreferredPrinter(), "Office Laser");
    common::DealerSettings reader;
    // The key was written with a lower-case name and is opened here with different case. The open
    // succeeds because the dealer key lookup ignores case.
    ASSERT_TRUE(reader.Open(common::DealerStore::kViewerKey, "NoteHaven")) << "key names ignore case";
    EXPECT_EQ(reader.Text(common::DealerValue::kSession), "S77");
    EXPECT_EQ(reader.MinimumPeriod(), 7200u);
    // This reader was opened with Open, not OpenForWriting, so SetText returns false.
    EXPECT_FALSE(reader.SetText(common::DealerValue::kSession, "S78")) << "opened for reading";
    EXPECT_EQ(account.LastCheckTime(), "2026-01-02T03:04:07Z");

    // ForgetFolder removes only the Faves value. The Samps value under the same key stays
    // readable.
    viewer.ForgetFolder(common::MusicFolder::kOwn);
    EXPECT_EQ(RawString(kViewerSettingsKey, "Faves"), std::nullopt);
    EXPECT_EQ(viewer.Folder(common::MusicFolder::kSamples), "/home/ann/Music/Samples");
}

// Values written directly under names in another letter case (ENHDISP, autoopenmanager) are still
// found by the getters, so value-name lookup ignores case.
TEST_F(SettingsTest, ValuesStoredEarlierReadBack)
{
    PutDword(kViewerSettingsKey, "ENHDISP", 1);
    PutDword(kOptionsKey, "autoopenmanager", 1);
    EXPECT_TRUE(viewer.EnhancedDisplay(false));
    EXPECT_TRUE(options.AutoOpenManager());
    // Only 0 and 1 decide the display; anything else keeps the caller's default.
    PutDword(kViewerSettingsKey, "EnhDisp", 7);
    EXPECT_TRUE(viewer.EnhancedDisplay(true));
    EXPECT_FALSE(viewer.EnhancedDisplay(false));
}

// Each case first needs the setter to create the value. Then it needs the reset to remove it. The
// reset is either a Forget call or a write of the default (flag false, enhanced graphics true), so
// storing a default leaves no value behind. The reset's own return value is not checked.
TEST_F(SettingsTest, DefaultsAndForgottenValuesLeaveNoValueBehind)
{
    struct Case {
        const char* what;
        std::function<bool()> set;
        std::function<bool()> reset;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"sealed user", [&] { return signIn.SetSealed(common::SealedSignIn::kUser, "vlp1:dQ=="); },
            [&] { return signIn.Forget(common::SealedSignIn::kUser); }, kOptionsKey, "UNE"},
        {"sign-in dealer", [&] { return signIn.SetDealer("velmora"); }, [&] { return signIn.ForgetDealer(); },
            kOptionsKey, "Dealer"},
        {"recent file", [&] { return recentFiles.SetFile(1, "/m/b.mtd"); }, [&] { return recentFiles.ForgetFile(1); },
            kRecentFilesKey, "File2"},
        {"midi grace", [&] { return midi.SetValue(common::MidiSetting::kGrace, 3); },
            [&] { return midi.Forget(common::MidiSetting::kGrace); }, kOptionsKey, "Grace"},
        {"print flag off", [&] { return print.SetFlag(common::PrintFlag::kTitleAboveEveryPage, true); },
            [&] { return print.SetFlag(common::PrintFlag::kTitleAboveEveryPage, false); }, kOptionsKey, "TiAbEP"},
        {"enhanced graphics on", [&] { return print.SetEnhancedGraphics(false); },
            [&] { return print.SetEnhancedGraphics(true); }, kOptionsKey, "UsGDIp"},
        {"preferred printer", [&] { return print.SetPreferredPrinter("Office Laser"); },
            [&] { return print.ForgetPreferredPrinter(); }, kOptionsKey, "PrfPrn"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.set()) << c.what;
        ASSERT_TRUE(HasValue(c.path, c.name)) << c.what;
        c.reset();
        EXPECT_FALSE(HasValue(c.path, c.name)) << c.what;
    }
    // Even with the values deleted, the getters give the defaults: TitleAboveEveryPage reads false
    // and EnhancedGraphics reads true.
    EXPECT_FALSE(print.Flag(common::PrintFlag::kTitleAboveEveryPage));
    EXPECT_TRUE(print.EnhancedGraphics());
}

TEST_F(SettingsTest, ValuesOtherVersionsStoredReadBack)
{
    // Any non-zero print flag is on; a recent file under another case of its name.
    PutDword(kOptionsKey, "IGPRBD", 5);
    PutString(kRecentFilesKey, "file2", "/m/b.mtd");
    // A MIN value placed directly in the registry is read back by a freshly opened dealer as 60.
    PutDword(kDealerKey, "MIN", 60);
    EXPECT_TRUE(print.Flag(common::PrintFlag::kIgnoreBorders));
    EXPECT_EQ(recentFiles.File(1), "/m/b.mtd");
    common::DealerSettings dealer;
    ASSERT_TRUE(dealer.Open(common::DealerStore::kViewerKey, "notehaven"));
    EXPECT_EQ(dealer.MinimumPeriod(), 60u);
    // A value of another type reads as missing.
    PutDword(kDealerKey, "CID", 12);
    // The dealer is opened again before the changed value is read.
    ASSERT_TRUE(dealer.Open(common::DealerStore::kViewerKey, "notehaven"));
    EXPECT_EQ(dealer.Text(common::DealerValue::kCustomerId), std::nullopt);

    // The machine-wide values an installer leaves in "Viewer.ini".
    ASSERT_FALSE(SettingsIniPath().empty());
    ASSERT_TRUE(WritePrivateProfileString("notehaven", "CID", "M1", SettingsIniPath()));
    ASSERT_TRUE(WritePrivateProfileString("notehaven", "URL", "shop.example", SettingsIniPath()));
    common::DealerSettings installed;
    // The kIniFile store reads that section. A name the file lacks, such as the session, reads as
    // nullopt, the same as in the registry store.
    ASSERT_TRUE(installed.Open(common::DealerStore::kIniFile, "notehaven"));
    EXPECT_EQ(installed.Text(common::DealerValue::kCustomerId), "M1");
    EXPECT_EQ(installed.Text(common::DealerValue::kAddress), "shop.example");
    EXPECT_EQ(installed.Text(common::DealerValue::kSession), std::nullopt);
}

} // namespace
