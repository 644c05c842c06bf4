// The application's options profile on the registry.
#include "platform/app_profile.h"

#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each test gets its own temporary environment and a profile whose key, as the last test shows, is
// "Software\\Velmora\\Velmora Player" under the current-user hive.
class AppProfileTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so a test that left the machine hive writable cannot
    // leave it so for the next test, and the registry stores of this test's environment are let go
    // before it is removed.
    void TearDown() override
    {
        SetMachineHiveWritable(false);
        ReleaseRegistryStores();
    }
    testing_support::TempEnvironment env;
    AppProfile profile{"Velmora", "Velmora Player"};
};

TEST_F(AppProfileTest, AFreshProfileGivesTheDefaults)
{
    EXPECT_EQ(profile.GetProfileInt("1.19.0", "AutoLogin", 1), 1);
    EXPECT_EQ(profile.GetProfileString("1.19.0", "Window", "none"), "none");
    EXPECT_EQ(profile.GetProfileBinary("1.19.0", "Blob"), std::nullopt);
    // Asking for values must not make the application's key, so a fresh user still has no key at
    // all.
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, profile.KeyPath()));   // reads create nothing
}

TEST_F(AppProfileTest, WritesLandUnderTheApplicationsKey)
{
    ASSERT_TRUE(profile.WriteProfileInt("1.19.0", "LastViewMode", -2));
    ASSERT_TRUE(profile.WriteProfileString("1.19.0", "Window", "10,20,810,620 1"));
    std::vector<std::uint8_t> blob{0, 1, 2, 255};
    ASSERT_TRUE(profile.WriteProfileBinary("Settings", "Blob", blob));

    // Section and entry names match whatever their case: "lastviewmode" finds "LastViewMode" and
    // "settings" finds "Settings".
    EXPECT_EQ(profile.GetProfileInt("1.19.0", "lastviewmode", 0), -2);
    EXPECT_EQ(profile.GetProfileString("1.19.0", "WINDOW"), "10,20,810,620 1");
    EXPECT_EQ(profile.GetProfileBinary("settings", "blob"), blob);

    RegKey key;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "Software\\Velmora\\Velmora Player\\1.19.0", RegAccess::Read, key),
              kRegSuccess);
    std::uint32_t raw = 0;
    ASSERT_EQ(key.QueryDword("LastViewMode", raw), kRegSuccess);
    // The int is stored as a DWORD, so -2 appears as its two's-complement bits 0xFFFFFFFE.
    EXPECT_EQ(raw, 0xFFFFFFFEu);
}

// A getter answers only for an entry of its own type: the string "12" is not read as the number
// 12, and a DWORD is neither a string nor binary.
TEST_F(AppProfileTest, AnEntryOfAnotherTypeGivesTheDefault)
{
    ASSERT_TRUE(profile.WriteProfileString("1.19.0", "Number", "12"));
    ASSERT_TRUE(profile.WriteProfileInt("1.19.0", "Text", 12));
    EXPECT_EQ(profile.GetProfileInt("1.19.0", "Number", 5), 5);
    EXPECT_EQ(profile.GetProfileString("1.19.0", "Text", "d"), "d");
    EXPECT_EQ(profile.GetProfileBinary("1.19.0", "Text"), std::nullopt);
}

TEST_F(AppProfileTest, DeletesEntriesAndSections)
{
    ASSERT_TRUE(profile.WriteProfileInt("1.19.0", "Crescendo", 3));
    ASSERT_TRUE(profile.WriteProfileInt("1.19.0", "Keep", 4));
    ASSERT_TRUE(profile.DeleteProfileEntry("1.19.0", "crescendo"));
    // Deleting an entry that is already gone, or one in a section that never existed, still
    // reports success.
    EXPECT_TRUE(profile.DeleteProfileEntry("1.19.0", "crescendo"));   // already gone is fine
    EXPECT_TRUE(profile.DeleteProfileEntry("Nowhere", "x"));
    EXPECT_EQ(profile.GetProfileInt("1.19.0", "Crescendo", -1), -1);
    EXPECT_EQ(profile.GetProfileInt("1.19.0", "Keep", -1), 4);

    ASSERT_TRUE(profile.WriteProfileString("Recent File List", "File1", "/a.mtd"));
    // Removing a section matches its name regardless of case and leaves sibling sections such as
    // "1.19.0" in place.
    ASSERT_TRUE(profile.DeleteProfileSection("recent file list"));
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File1"), "");
    EXPECT_EQ(profile.GetProfileInt("1.19.0", "Keep", -1), 4);
}

TEST_F(AppProfileTest, SectionNamesCannotReachOtherKeys)
{
    // A backslash in a section name would step into other keys and an empty name would write into
    // the application key itself, so both are refused for writes and give the default for reads.
    EXPECT_FALSE(profile.WriteProfileInt("..\\..\\Other", "x", 1));
    EXPECT_FALSE(profile.WriteProfileInt("", "x", 1));
    EXPECT_EQ(profile.GetProfileInt("a\\b", "x", 9), 9);
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Velmora\\Other"));
}

TEST_F(AppProfileTest, MachineValuesComeFromTheMachineHive)
{
    EXPECT_EQ(profile.GetMachineProfileString("1.19.0", "Version", "none"), "none");
    SetMachineHiveWritable(true);
    RegKey key;
    // The key is made with a lower-case "software", and the read below still finds it, so paths in
    // the machine hive match regardless of case.
    ASSERT_EQ(RegKey::Create(Hive::LocalMachine, "software\\Velmora\\Velmora Player\\1.19.0", key), kRegSuccess);
    ASSERT_EQ(key.SetString("Version", "1.19.0"), kRegSuccess);
    SetMachineHiveWritable(false);
    EXPECT_EQ(profile.GetMachineProfileString("1.19.0", "Version"), "1.19.0");
    // The user profile does not fall back to the machine hive.
    EXPECT_EQ(profile.GetProfileString("1.19.0", "Version"), "");
}

TEST_F(AppProfileTest, TheCurrentProfileIsSharedByTheProcess)
{
    AppProfile::SetCurrent(AppProfile("Word", "App"));
    EXPECT_EQ(AppProfile::Current().KeyPath(), "Software\\Word\\App");
    ASSERT_TRUE(AppProfile::Current().WriteProfileInt("S", "E", 1));
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\Word\\App\\S"));
    // The current profile is shared by the whole process, so it is put back to the default for the
    // tests that follow.
    AppProfile::SetCurrent(AppProfile());
    EXPECT_EQ(AppProfile::Current().KeyPath(), "Software\\Velmora\\Velmora Player");
}

} // namespace
