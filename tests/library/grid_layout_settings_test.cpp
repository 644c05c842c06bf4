// The library grids' column layouts: each write lands under the section,
// entry and text form earlier versions used, layouts they stored read the
// same, and a missing or damaged layout leaves the grid's own columns.
#include "library/grid_column_layout.h"
#include "library/grid_layout_settings.h"

#include "platform/registry.h"
#include "support/raw_store.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using library::GridColumnLayout;
using library::GridColumnState;
using library::GridLayoutSettings;
using library::kLayoutFileList;
using library::kLayoutPrintList;
using library::kLayoutProfileDefault;
using library::kLayoutProfileSpecial;
using library::kLayoutSampleList;
using library::kLayoutSyncList;
using library::SavedGridColumn;
using testing_support::PutRawDword;
using testing_support::PutRawString;
using testing_support::RawString;

namespace {

// Every grid section sits under this key as "Grid Layout <grid>".
constexpr const char* kProfileKey = "Software\\Velmora\\Velmora Player";

std::string Section(const char* grid)
{
    return std::string(kProfileKey) + "\\Grid Layout " + grid;
}

// Each test gets a temporary environment, and the registry stores are released when it ends so no
// state leaks into the next test.
class GridLayoutSettingsTest : public ::testing::Test {
protected:
    ~GridLayoutSettingsTest() override { platform::ReleaseRegistryStores(); }

    testing_support::TempEnvironment env;
    const platform::AppProfile profile{"Velmora", "Velmora Player"};
};

// A stored layout is a comma-separated list of "shown:width" items, with shown written as 1 or 0.
// The third column field, the minimum, is never stored: {true,150,0},{false,80,100} gives
// "1:150,0:80".
TEST_F(GridLayoutSettingsTest, WritesLandUnderTheStoredNames)
{
    struct Case {
        const char* what;
        std::function<bool()> write;
        const char* grid;
        const char* entry;
        const char* text;
    };
    // All the sync-list cases share this one layout in order. The switch to Special relies on the
    // earlier Save, and the final case only reads the Profile that the switch and Save wrote.
    GridColumnLayout sync(kLayoutSyncList, {kLayoutProfileDefault, kLayoutProfileSpecial}, profile);
    const Case cases[] = {
        {"file list columns",
            [&] {
                return GridLayoutSettings(kLayoutFileList, profile)
                    .SetColumns(kLayoutProfileDefault, {{true, 202}, {false, 104}, {true, 0}});
            },
            kLayoutFileList, "Default", "1:202,0:104,1:0"},
        {"sample list profile",
            [&] { return GridLayoutSettings(kLayoutSampleList, profile).SetProfileInForce(kLayoutProfileSpecial); },
            kLayoutSampleList, "Profile", "Special"},
        {"print list special columns",
            [&] {
                return GridLayoutSettings(kLayoutPrintList, profile).SetColumns(kLayoutProfileSpecial, {{true, 9}});
            },
            kLayoutPrintList, "Special", "1:9"},
        {"saved layout",
            [&] {
                return sync.Save({{true, 150, 0}, {false, 80, 100}});
            },
            kLayoutSyncList, "Default", "1:150,0:80"},
        {"saved layout's profile",
            [&] {
                return sync.Save({{true, 150, 0}, {false, 80, 100}});
            },
            kLayoutSyncList, "Profile", "Default"},
        {"switched layout",
            [&] {
                return sync.SwitchTo(kLayoutProfileSpecial) && sync.Save({{false, 60, 0}, {true, 70, 0}});
            },
            kLayoutSyncList, "Special", "0:60,1:70"},
        {"switched layout's profile", [] { return true; }, kLayoutSyncList, "Profile", "Special"},
    };
    // Each write runs just before its raw value is read, so the cases' order is part of the test.
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write()) << c.what;
        EXPECT_EQ(RawString(Section(c.grid), c.entry), c.text) << c.what;
    }
    // Saving under Special did not touch the Default entry written earlier.
    EXPECT_EQ(RawString(Section(kLayoutSyncList), "Default"), "1:150,0:80") << "the other profile is kept";
}

// Section and entry names are matched regardless of case, so uppercase and lowercase stores both
// read back.
TEST_F(GridLayoutSettingsTest, LayoutsStoredEarlierReadBack)
{
    // Names in another case, as an earlier version may have written them.
    ASSERT_TRUE(PutRawString(std::string(kProfileKey) + "\\GRID LAYOUT FILE LIST", "default", "1:202,0:104,1:160"));
    ASSERT_TRUE(PutRawString(std::string(kProfileKey) + "\\grid layout file list", "PROFILE", "Default"));
    const GridLayoutSettings settings(kLayoutFileList, profile);
    EXPECT_EQ(settings.ProfileInForce(), "Default");
    EXPECT_EQ(settings.Columns(kLayoutProfileDefault),
        (std::vector<SavedGridColumn>{{true, 202}, {false, 104}, {true, 160}}));

    GridColumnLayout layout(kLayoutFileList, {kLayoutProfileDefault, kLayoutProfileSpecial}, profile);
    // The third field is each column's minimum width. Column 1's stored 104 is raised to its 120,
    // and the stored shown flags replace the grid's own.
    std::vector<GridColumnState> columns{{true, 80, 0}, {true, 80, 120}, {false, 80, 0}};
    ASSERT_TRUE(layout.Restore(columns));
    EXPECT_TRUE(columns[0].shown);
    EXPECT_EQ(columns[0].width, 202);
    EXPECT_FALSE(columns[1].shown);
    EXPECT_EQ(columns[1].width, 120) << "never below the column's minimum";
    EXPECT_TRUE(columns[2].shown);
    EXPECT_EQ(columns[2].width, 160);
}

// Restore accepts only an exact match: the stored item count must equal the grid's two columns.
// Widths must be non-negative and no more than 4000, and shown must be 0 or 1. Empty items,
// trailing characters or commas, overlong text and non-string values are all rejected, and a
// rejected layout leaves every column as it was.
TEST_F(GridLayoutSettingsTest, MissingOrDamagedLayoutsLeaveTheColumnsAlone)
{
    const std::string section = Section(kLayoutPrintList);
    struct Case {
        const char* what;
        std::function<bool()> store;
    };
    const Case cases[] = {
        {"nothing stored", [] { return true; }},
        {"empty", [&] { return PutRawString(section, "Default", ""); }},
        {"another number of columns", [&] { return PutRawString(section, "Default", "1:202"); }},
        {"one too many", [&] { return PutRawString(section, "Default", "1:202,1:104,1:5"); }},
        {"a negative width", [&] { return PutRawString(section, "Default", "1:202,1:-104"); }},
        {"a width past any screen", [&] { return PutRawString(section, "Default", "1:202,1:4001"); }},
        {"a width past any number", [&] { return PutRawString(section, "Default", "1:202,1:99999999999"); }},
        {"a shown flag other than 0 or 1", [&] { return PutRawString(section, "Default", "1:202,2:104"); }},
        {"trailing bytes", [&] { return PutRawString(section, "Default", "1:202,1:104x"); }},
        {"an empty item", [&] { return PutRawString(section, "Default", "1:202,,1:104"); }},
        {"a trailing comma", [&] { return PutRawString(section, "Default", "1:202,1:104,"); }},
        {"too long", [&] { return PutRawString(section, "Default", "1:202,1:104" + std::string(2048, ' ')); }},
        {"of another type", [&] { return PutRawDword(section, "Default", 1); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.store()) << c.what;
        // A fresh layout per case keeps one case's reading from affecting the next.
        GridColumnLayout layout(kLayoutPrintList, {kLayoutProfileDefault}, profile);
        std::vector<GridColumnState> columns{{true, 80, 0}, {false, 90, 0}};
        EXPECT_FALSE(layout.Restore(columns)) << c.what;
        EXPECT_TRUE(columns[0].shown && columns[0].width == 80 && !columns[1].shown && columns[1].width == 90)
            << c.what;
        // The value is deleted after each case so every case starts from an empty entry.
        platform::RegKey key;
        if (platform::RegKey::Open(platform::Hive::CurrentUser, section, platform::RegAccess::ReadWrite, key)
            == platform::kRegSuccess)
            key.DeleteValue("Default");
    }
    // This test only ever touched the print-list section, so the sync-list section must still be
    // absent.
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, std::string(kProfileKey) + "\\Grid Layout Sync List"))
        << "reading creates nothing";
}

// The stored profile applies only when the grid offers it; otherwise, including when nothing is
// offered, Default is in force. Switching to the profile already in force, or to an unoffered
// "Wide", fails and leaves the profile unchanged.
TEST_F(GridLayoutSettingsTest, TheProfileInForceIsOneOfTheGridsOwn)
{
    struct Case {
        const char* what;
        const char* stored; // null: none
        std::vector<std::string> offered;
        const char* inForce;
    };
    const Case cases[] = {
        {"none stored", nullptr, {kLayoutProfileDefault, kLayoutProfileSpecial}, kLayoutProfileDefault},
        {"the stored one", kLayoutProfileSpecial, {kLayoutProfileDefault, kLayoutProfileSpecial},
            kLayoutProfileSpecial},
        {"one not offered", "Wide", {kLayoutProfileDefault, kLayoutProfileSpecial}, kLayoutProfileDefault},
        {"no profiles offered", kLayoutProfileSpecial, {}, kLayoutProfileDefault},
    };
    for (const Case& c : cases) {
        // The store is not cleared between cases, so later cases overwrite the entry and the first
        // case depends on nothing having been written yet.
        if (c.stored) {
            ASSERT_TRUE(PutRawString(Section(kLayoutSyncList), "Profile", c.stored)) << c.what;
        }
        GridColumnLayout layout(kLayoutSyncList, c.offered, profile);
        EXPECT_EQ(layout.Profile(), c.inForce) << c.what;
        EXPECT_FALSE(layout.CanSwitchTo(c.inForce)) << c.what;
        EXPECT_FALSE(layout.SwitchTo("Wide")) << c.what;
        EXPECT_EQ(layout.Profile(), c.inForce) << c.what;
    }
}

} // namespace
