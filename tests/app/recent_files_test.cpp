// The File menu's recent files: newest first, four at most, one entry per
// file, kept in the profile across runs.
#include "app/recent_files.h"

#include "app/commands/frame_ids.h"
#include "playback/options_profile.h"
#include "platform/app_profile.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::OptionsProfile;

namespace {

using app::RecentFiles;
using Paths = std::vector<std::filesystem::path>;

TEST(RecentFilesTest, NewestFirstFourAtMostAndNoRepeats)
{
    RecentFiles recent;
    // "/m/./a.mtd" counts as the same file as "/m/a.mtd", so it moves a to the front rather than
    // adding a repeat: c,b,a becomes a,c,b; then d gives d,a,c,b, and e pushes b out past the
    // limit of four.
    for (const char* name : {"/m/a.mtd", "/m/b.mtd", "/m/c.mtd", "/m/./a.mtd", "/m/d.mtd", "/m/e.mtd"})
        recent.Add(name);
    EXPECT_EQ(recent.Items(), (Paths{"/m/e.mtd", "/m/d.mtd", "/m/a.mtd", "/m/c.mtd"}));
    recent.Remove("/m/d.mtd");
    // An empty path leaves the list unchanged.
    recent.Add("");
    EXPECT_EQ(recent.Items(), (Paths{"/m/e.mtd", "/m/a.mtd", "/m/c.mtd"}));
}

TEST(RecentFilesTest, SurviveInTheProfileAndAShorterListForgetsTheRest)
{
    testing_support::TempEnvironment env;
    OptionsProfile options;
    const platform::AppProfile& profile = options.Profile();
    RecentFiles written;
    for (const char* name : {"/m/a.mtd", "/m/b.mtd", "/m/c.mtd", "/m/d.mtd"})
        written.Add(name);
    written.Save(profile);
    // Save writes the list newest first under keys numbered from File1, so File1 holds the last
    // file added.
    EXPECT_EQ(profile.GetProfileString(common::recent_file_names::kSection, "File1"), "/m/d.mtd");

    RecentFiles read;
    read.Load(profile);
    EXPECT_EQ(read.Items(), written.Items());

    read.Remove("/m/d.mtd");
    read.Remove("/m/c.mtd");
    read.Save(profile);
    // Saving two entries must erase the File3 key left by the longer list; the "gone" default
    // shows that no stale entry remains.
    EXPECT_EQ(profile.GetProfileString(common::recent_file_names::kSection, "File3", "gone"), "gone");
    RecentFiles again;
    again.Load(profile);
    EXPECT_EQ(again.Items(), (Paths{"/m/b.mtd", "/m/a.mtd"}));
}

// The menu numbers the files from "&1", newest first, shows the name and
// prompts the whole path.
TEST(RecentFilesTest, MenuNumbersTheNamesAndPromptsThePaths)
{
    RecentFiles recent;
    // An empty list gives an empty menu.
    EXPECT_TRUE(recent.Menu().Empty());
    for (const char* name : {"/m/a.mtd", "/m/songs/b c.mtd", "/m/d.mtd"})
        recent.Add(name);
    const struct {
        int id;
        const char* label;
        const char* prompt;
    } expected[] = {
        {app::kCmdRecentFileFirst, "&1 d.mtd", "/m/d.mtd"},
        {app::kCmdRecentFileFirst + 1, "&2 b c.mtd", "/m/songs/b c.mtd"},
        {app::kCmdRecentFileFirst + 2, "&3 a.mtd", "/m/a.mtd"},
    };
    // Ids count up from kCmdRecentFileFirst in list order. Labels show only the file name, spaces
    // included, while the prompt holds the full path.
    const app::MenuModel menu = recent.Menu();
    ASSERT_EQ(menu.Count(), 3);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(menu.Items()[i].id, expected[i].id);
        EXPECT_EQ(menu.Items()[i].label, expected[i].label);
        EXPECT_EQ(menu.Items()[i].prompt, expected[i].prompt);
    }
}

} // namespace
