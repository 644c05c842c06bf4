// The typed settings keep every value where earlier versions stored it, under
// the same name and type, and give the documented defaults when nothing is
// stored.
#include "common/settings.h"

#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace platform;

namespace {

constexpr const char* kViewerSettingsKey = "Software\\AppDataLow\\Software\\Velmora\\Viewer\\Settings";
constexpr const char* kOptionsKey = "Software\\Velmora\\Velmora Player\\1.19.0";

class SettingsTest : public ::testing::Test {
protected:
    ~SettingsTest() override { ReleaseRegistryStores(); }

    static std::optional<std::string> RawString(const char* path, const char* name)
    {
        RegKey key;
        std::string text;
        if (RegKey::Open(Hive::CurrentUser, path, RegAccess::Read, key) != kRegSuccess
            || key.QueryString(name, text) != kRegSuccess)
            return std::nullopt;
        return text;
    }
    static std::optional<std::uint32_t> RawDword(const char* path, const char* name)
    {
        RegKey key;
        std::uint32_t value = 0;
        if (RegKey::Open(Hive::CurrentUser, path, RegAccess::Read, key) != kRegSuccess
            || key.QueryDword(name, value) != kRegSuccess)
            return std::nullopt;
        return value;
    }
    static void PutDword(const char* path, const char* name, std::uint32_t value)
    {
        RegKey key;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, path, key), kRegSuccess);
        ASSERT_EQ(key.SetDword(name, value), kRegSuccess);
    }

    testing_support::TempEnvironment env;
    common::ViewerSettings viewer;
    common::OptionSettings options{AppProfile("Velmora", "Velmora Player")};
};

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
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kViewerSettingsKey));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kOptionsKey));
}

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
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write()) << c.what;
        if (c.text)
            EXPECT_EQ(RawString(c.path, c.name), c.text) << c.what;
        else
            EXPECT_EQ(RawDword(c.path, c.name), c.number) << c.what;
    }

    EXPECT_EQ(viewer.Folder(common::MusicFolder::kOwn), "/home/ann/Music");
    EXPECT_EQ(viewer.Zoom(), 7u);
    EXPECT_FALSE(viewer.EnhancedDisplay(true));
    EXPECT_EQ(options.FirstLogin(1), 2);
    EXPECT_TRUE(options.AutoLogin());
    EXPECT_TRUE(options.SyncAll());
    EXPECT_FALSE(options.CloseOnLoad());
    EXPECT_EQ(options.UserVersion(), "1.19.0");

    viewer.ForgetFolder(common::MusicFolder::kOwn);
    EXPECT_EQ(RawString(kViewerSettingsKey, "Faves"), std::nullopt);
    EXPECT_EQ(viewer.Folder(common::MusicFolder::kSamples), "/home/ann/Music/Samples");
}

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

} // namespace
