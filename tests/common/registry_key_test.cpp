// The settings store's key classes and the start-up migration.
#include "common/registry_key.h"

#include "common/data_folders.h"
#include "platform/profile.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using common::CRegistryKey;
using common::CWriteableRegistryKey;
using common::MigrateLegacySettings;
using common::kIniStore;
using common::kRegistryStore;

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Each test gets a temporary environment from env. The settings INI path is released before and
// after each test. The destructor also makes the machine hive read-only again and releases the
// registry stores, so nothing carries over to the next test.
class RegistryKeyTest : public ::testing::Test {
protected:
    RegistryKeyTest() { common::ReleaseSettingsIniPath(); }
    ~RegistryKeyTest() override
    {
        common::ReleaseSettingsIniPath();
        SetMachineHiveWritable(false);
        ReleaseRegistryStores();
    }

    // A raw value in the viewer key's subkey, bypassing the key classes.
    void PutRaw(const std::string& subkey, const std::string& name, RegType type, std::vector<std::uint8_t> data)
    {
        // The write goes straight through RegKey under the viewer key in the current-user hive.
        // This lets a test set up value types and byte lengths that the key classes never write.
        RegKey key;
        ASSERT_EQ(
            RegKey::Create(Hive::CurrentUser, std::string(common::settings_keys::kViewerKey) + "\\" + subkey, key),
            kRegSuccess);
        ASSERT_EQ(key.SetValue(name, type, data), kRegSuccess);
    }

    // The path the INI store is expected to use inside the temporary data home.
    fs::path IniFile() const { return env.Env().DataHome() / "Velmora" / "Viewer.ini"; }

    testing_support::TempEnvironment env;
};

TEST_F(RegistryKeyTest, RegistryStoreOpensCreatesAndReads)
{
    // A reading key only opens what already exists, so it fails before the writer below creates
    // the subkey.
    CRegistryKey reader;
    EXPECT_FALSE(reader.Open(kRegistryStore, "velmora"));
    EXPECT_FALSE(reader.IsOpen());
    {
        CWriteableRegistryKey writer;
        ASSERT_TRUE(writer.Open(kRegistryStore, "velmora"));
        EXPECT_TRUE(writer.SetString("CID", "12345"));
        // A null name addresses the key's unnamed default value.
        EXPECT_TRUE(writer.SetString(nullptr, "default"));
        EXPECT_TRUE(writer.SetDword("Zoom", 150));
    }
    // Key and value names match in any letter case: "VELMORA", "cid" and "zoom" find what was
    // written as "velmora", "CID" and "Zoom".
    ASSERT_TRUE(reader.Open(kRegistryStore, "VELMORA"));
    EXPECT_EQ(reader.QueryString("cid"), "12345");
    EXPECT_EQ(reader.QueryString(nullptr), "default");
    std::uint32_t value = 7;
    EXPECT_TRUE(reader.QueryDword("zoom", value));
    EXPECT_EQ(value, 150u);
    EXPECT_EQ(reader.QueryString("Zoom"), std::nullopt);   // a DWORD is no string
    value = 7;
    // A failed QueryDword still sets its output to 0, which the starting value of 7 makes visible.
    EXPECT_FALSE(reader.QueryDword("CID", value));
    EXPECT_EQ(value, 0u);

    // Store numbers other than 1 all mean the registry; no name opens the viewer key itself.
    CRegistryKey viewer;
    EXPECT_TRUE(viewer.Open(42, nullptr));
    EXPECT_FALSE(viewer.IsSection());
}

TEST_F(RegistryKeyTest, StringsOfOtherTypesOrEmptyReadAsMissing)
{
    // QueryString is expected to read only kRegSz values with at least one byte. Other string
    // types, binary data, DWORDs and a zero-length value read as missing. "ab" without a
    // terminating zero still reads as "ab".
    PutRaw("t", "expand", kRegExpandSz, {'a', 0});
    PutRaw("t", "multi", kRegMultiSz, {'a', 0, 0});
    PutRaw("t", "binary", kRegBinary, {'a', 0});
    PutRaw("t", "zero", kRegSz, {});
    PutRaw("t", "unterminated", kRegSz, {'a', 'b'});
    PutRaw("t", "shortdword", kRegDword, {1, 0});
    PutRaw("t", "longdword", kRegDword, {1, 0, 0, 0, 0});
    CRegistryKey key;
    ASSERT_TRUE(key.Open(kRegistryStore, "t"));
    for (const char* name : {"expand", "multi", "binary", "zero", "shortdword", "missing"})
        EXPECT_EQ(key.QueryString(name), std::nullopt) << name;
    EXPECT_EQ(key.QueryString("unterminated"), "ab");
    // QueryDword needs exactly four bytes of kRegDword data. Two or five bytes, or binary data,
    // fail and set the output to 0.
    for (const char* name : {"shortdword", "longdword", "binary"}) {
        std::uint32_t value = 9;
        EXPECT_FALSE(key.QueryDword(name, value)) << name;
        EXPECT_EQ(value, 0u) << name;
    }
}

TEST_F(RegistryKeyTest, SetStringWithNullTextChangesNothingAndEmptyTextIsStored)
{
    CWriteableRegistryKey writer;
    ASSERT_TRUE(writer.Open(kRegistryStore, "velmora"));
    ASSERT_TRUE(writer.SetString("URL", "u"));
    // A null text is refused and the stored "u" stays, while "" is a real value that replaces it.
    EXPECT_FALSE(writer.SetString("URL", nullptr));
    EXPECT_EQ(writer.QueryString("URL"), "u");
    EXPECT_TRUE(writer.SetString("URL", ""));
    EXPECT_EQ(writer.QueryString("URL"), "");
    // A DWORD write needs a name. The lower-case "url" given to DeleteValue still removes "URL".
    EXPECT_FALSE(writer.SetDword(nullptr, 1));
    writer.DeleteValue("url");
    EXPECT_EQ(writer.QueryString("URL"), std::nullopt);

    // A key that was never opened refuses every write and reads nothing.
    CWriteableRegistryKey closed;
    EXPECT_FALSE(closed.SetString("x", "y"));
    EXPECT_FALSE(closed.SetDword("x", 1));
    EXPECT_EQ(closed.QueryString("x"), std::nullopt);
}

TEST_F(RegistryKeyTest, IniStoreReadsEntriesWithTheirLimits)
{
    CRegistryKey noName;
    // The INI form needs a section name, and both null and empty are refused.
    EXPECT_FALSE(noName.Open(kIniStore, nullptr));
    EXPECT_FALSE(noName.Open(kIniStore, ""));

    CWriteableRegistryKey writer;
    ASSERT_TRUE(writer.Open(kIniStore, "velmora"));
    EXPECT_TRUE(writer.IsSection());
    EXPECT_FALSE(fs::exists(IniFile()));   // opening a section creates nothing
    std::string text259(259, 'x'), text260(260, 'y');
    // Each case's stored text is written with SetString; asString, dwordFound and dword are what
    // QueryString and QueryDword must return. QueryDword reads leading digits, so "42abc" gives
    // 42, "abc" gives 0, and " -5" gives the 32-bit pattern of -5. The leading blank of " -5" does
    // not come back through QueryString. An empty value or one of 260 characters reads as missing,
    // while 259 characters still read.
    struct Case {
        const char* name;
        std::string stored;
        std::optional<std::string> asString;
        bool dwordFound;
        std::uint32_t dword;
    } cases[] = {
        {"CID", "12345", "12345", true, 12345},
        {"Mixed", "42abc", "42abc", true, 42},
        {"Letters", "abc", "abc", true, 0},
        {"Negative", " -5", "-5", true, 0xFFFFFFFBu},
        {"Empty", "", std::nullopt, false, 0},
        {"Long259", text259, text259, true, 0},
        {"Long260", text260, std::nullopt, false, 0},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(writer.SetString(c.name, c.stored.c_str())) << c.name;
    EXPECT_FALSE(writer.SetDword("Zoom", 1));   // the INI form holds no DWORD writes
    EXPECT_FALSE(writer.SetString(nullptr, "would delete the section"));
    writer.DeleteValue("CID");                  // left alone on a section

    CRegistryKey reader;
    ASSERT_TRUE(reader.Open(kIniStore, "VELMORA"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reader.QueryString(c.name), c.asString);
        std::uint32_t value = 99;
        EXPECT_EQ(reader.QueryDword(c.name, value), c.dwordFound);
        EXPECT_EQ(value, c.dword);
    }
    // The value lands in the INI file under the section name, where the plain profile call can
    // read it.
    EXPECT_EQ(GetPrivateProfileString("velmora", "CID", "", IniFile()), "12345");
}

TEST_F(RegistryKeyTest, IniStoreFailsWhileTheDataFolderCannotBeMadeAndTriesAgain)
{
    // A file where the data folder should be: no folder can be made, root or not.
    fs::path data = env.Env().DataHome();
    fs::remove_all(data);
    std::ofstream(data) << "not a folder";
    CRegistryKey key;
    EXPECT_FALSE(key.Open(kIniStore, "velmora"));
    // After the failure no INI path is kept. Once the file is gone, the next Open succeeds and
    // records the path, so the failure is not remembered.
    EXPECT_EQ(common::SettingsIniPath(), "");
    fs::remove(data);
    EXPECT_TRUE(key.Open(kIniStore, "velmora"));
    EXPECT_EQ(fs::path(common::SettingsIniPath()), IniFile());
}

TEST_F(RegistryKeyTest, DestroyingAWriteableKeyKeepsTheIniFilePrivate)
{
    {
        CWriteableRegistryKey ini;
        ASSERT_TRUE(ini.Open(kIniStore, "velmora"));
        ASSERT_TRUE(ini.SetString("SES", "secret"));
    }
    // The file is made group- and world-readable by hand before a key of the registry store is
    // opened and destroyed.
    ASSERT_EQ(chmod(IniFile().c_str(), 0644), 0);
    {
        CWriteableRegistryKey registry;
        ASSERT_TRUE(registry.Open(kRegistryStore, "Settings"));
    }
    struct stat st {};
    ASSERT_EQ(stat(IniFile().c_str(), &st), 0);
    // Destroying that key must leave the INI file readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link where the INI file belongs is never followed to change another
// file's or folder's mode.
TEST_F(RegistryKeyTest, DestroyingAWriteableKeyLeavesALinkedFolderAlone)
{
    {
        CWriteableRegistryKey ini;
        ASSERT_TRUE(ini.Open(kIniStore, "velmora"));
    }
    // The INI file is replaced with a link to a folder of mode 0755, and that mode must still be
    // 0755 after the writeable key is destroyed.
    fs::path folder = env.Root() / "shared";
    fs::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    fs::remove(IniFile());
    fs::create_directory_symlink(folder, IniFile());
    {
        CWriteableRegistryKey registry;
        ASSERT_TRUE(registry.Open(kRegistryStore, "Settings"));
    }
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(RegistryKeyTest, SettingsKeyQueryBoolChangesTheFlagOnlyForZeroAndOne)
{
    // QueryBool reads DWORD 1 as true and 0 as false. Any other DWORD, a string value or a missing
    // name leaves the flag as it came in, shown by starting "two" once from true and once from
    // false.
    PutRaw("Settings", "one", kRegDword, {1, 0, 0, 0});
    PutRaw("Settings", "zero", kRegDword, {0, 0, 0, 0});
    PutRaw("Settings", "two", kRegDword, {2, 0, 0, 0});
    PutRaw("Settings", "text", kRegSz, {'1', 0});
    common::CSettingsKey key;
    ASSERT_TRUE(key.Open());
    struct Case {
        const char* name;
        bool initial, expected;
    } cases[] = {
        {"one", false, true}, {"zero", true, false}, {"two", true, true},
        {"two", false, false}, {"text", false, false}, {"missing", true, true},
    };
    for (const auto& c : cases) {
        bool flag = c.initial;
        key.QueryBool(c.name, flag);
        EXPECT_EQ(flag, c.expected) << c.name << " from " << c.initial;
    }
}

TEST_F(RegistryKeyTest, WriteableSettingsKeyCreatesTheSubkey)
{
    // The plain settings key fails to open until the writeable one has created its subkey. A DWORD
    // of 1 written there then reads as true.
    common::CSettingsKey reader;
    EXPECT_FALSE(reader.Open());
    common::CWriteableSettingsKey writer;
    ASSERT_TRUE(writer.Open());
    EXPECT_TRUE(writer.SetDword("EnhDisp", 1));
    EXPECT_TRUE(writer.SetString("Faves", "/home/u/Music"));
    ASSERT_TRUE(reader.Open());
    bool enhanced = false;
    reader.QueryBool("EnhDisp", enhanced);
    EXPECT_TRUE(enhanced);
    EXPECT_EQ(reader.QueryString("Faves"), "/home/u/Music");
}

TEST_F(RegistryKeyTest, ProductKeyForReadingAndWriting)
{
    CRegistryKey key;
    // The reading form fails before the key exists. A null or an empty first name both reach the
    // same key, and the second name matches in any letter case.
    EXPECT_FALSE(key.OpenProductKey("", "NewMusic"));
    {
        RegKey raw;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Software\\Velmora\\Velmora\\NewMusic", raw), kRegSuccess);
        ASSERT_EQ(raw.SetString("TSF", "2024"), kRegSuccess);
    }
    ASSERT_TRUE(key.OpenProductKey(nullptr, "newmusic"));
    EXPECT_EQ(key.QueryString("TSF"), "2024");
    ASSERT_TRUE(key.OpenProductKey("", nullptr));

    CWriteableRegistryKey writer;
    // With creation allowed, twelve new subkeys are made under "Lessons". The thirteenth is
    // refused and LastResult reports kTooManySubkeys, while an existing one still opens in any
    // letter case.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(writer.OpenProductKey("Lessons", ("sub" + std::to_string(i)).c_str(), true)) << i;
    EXPECT_FALSE(writer.OpenProductKey("Lessons", "sub12", true));
    EXPECT_EQ(writer.LastResult(), common::KeyOpenResult::kTooManySubkeys);
    EXPECT_TRUE(writer.OpenProductKey("Lessons", "SUB3", true));   // existing ones still open
    EXPECT_TRUE(writer.SetString("TSF", "x"));
    // The refused "sub12" was never created, so the reading key cannot open it.
    EXPECT_FALSE(key.OpenProductKey("Lessons", "sub12"));

    // A name from outside cannot walk to another key.
    EXPECT_FALSE(writer.OpenProductKey("..\\..\\Classes", "x", true));
    // A backslash inside a single name is refused as well, and so is ".." in the name given to
    // Open.
    EXPECT_FALSE(writer.OpenProductKey("Lessons", "a\\b", true));
    EXPECT_FALSE(key.Open(kRegistryStore, "..\\Other"));
}

TEST_F(RegistryKeyTest, AttachAdoptsAnOpenKey)
{
    // The raw key lies outside the viewer key. After Attach the CRegistryKey reads through it, and
    // after Close it reads nothing.
    RegKey raw;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Software\\Elsewhere", raw), kRegSuccess);
    ASSERT_EQ(raw.SetString("CID", "7"), kRegSuccess);
    CRegistryKey key;
    key.Attach(std::move(raw));
    EXPECT_TRUE(key.IsOpen());
    EXPECT_EQ(key.QueryString("CID"), "7");
    key.Close();
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.QueryString("CID"), std::nullopt);
}

class MigrationTest : public RegistryKeyTest {
protected:
    // The machine hive is writable only around this one write, and is read-only again before the
    // code under test runs.
    void PutMachine(const std::string& dealer, const std::string& name, const std::string& text)
    {
        SetMachineHiveWritable(true);
        RegKey key;
        ASSERT_EQ(RegKey::Create(Hive::LocalMachine, std::string(common::settings_keys::kLegacyMachineKey) + "\\" + dealer, key),
                  kRegSuccess);
        ASSERT_EQ(key.SetString(name, text), kRegSuccess);
        SetMachineHiveWritable(false);
    }
    void PutOldSettings(const std::string& name, const std::string& text)
    {
        RegKey key;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, common::settings_keys::kLegacyUserSettingsKey, key), kRegSuccess);
        ASSERT_EQ(key.SetString(name, text), kRegSuccess);
    }
    // Reads a value of a viewer subkey through the key classes, giving nullopt when the subkey
    // cannot be opened.
    std::optional<std::string> Viewer(const char* subkey, const char* name)
    {
        CRegistryKey key;
        if (!key.Open(kRegistryStore, subkey))
            return std::nullopt;
        return key.QueryString(name);
    }
};

TEST_F(MigrationTest, CopiesDealersWithACustomerAndTheOldFolders)
{
    // Under "notehaven", the seven named values and the unnamed default ("" here) are expected to
    // be copied, and "Other" is not. "velmora" has an empty CID and "unknown" a non-empty one, yet
    // neither gets a viewer subkey.
    for (const char* name : {"CID", "URL", "TSF", "TSL", "SES", "WPR", "MIN", "", "Other"})
        PutMachine("notehaven", name, std::string("v-") + name);
    PutMachine("notehaven", "SHR", "");
    PutMachine("velmora", "CID", "");
    PutMachine("velmora", "URL", "not copied");
    PutMachine("unknown", "CID", "1");
    PutOldSettings("Faves", "/music");
    // Both old folder settings are copied to the "Settings" subkey, the empty "Samps" as an empty
    // string.
    PutOldSettings("Samps", "");

    MigrateLegacySettings();

    for (const char* name : {"CID", "URL", "TSF", "TSL", "SES", "WPR", "MIN"})
        EXPECT_EQ(Viewer("notehaven", name), std::string("v-") + name) << name;
    EXPECT_EQ(Viewer("notehaven", nullptr), "v-");
    EXPECT_EQ(Viewer("notehaven", "Other"), std::nullopt);
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, std::string(common::settings_keys::kViewerKey) + "\\velmora"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, std::string(common::settings_keys::kViewerKey) + "\\unknown"));
    EXPECT_EQ(Viewer("Settings", "Faves"), "/music");
    EXPECT_EQ(Viewer("Settings", "Samps"), "");
}

TEST_F(MigrationTest, WithoutAMachineKeyStillCopiesTheFolders)
{
    // Only "Samps" exists in the old settings, so "Faves" stays missing after migration.
    PutOldSettings("Samps", "/samples");
    MigrateLegacySettings();
    EXPECT_EQ(Viewer("Settings", "Samps"), "/samples");
    EXPECT_EQ(Viewer("Settings", "Faves"), std::nullopt);
}

TEST_F(MigrationTest, AnExistingViewerKeyOrNoOldDataChangesNothing)
{
    MigrateLegacySettings();
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, common::settings_keys::kViewerKey));   // the next start looks again

    {
        // Writing through the settings key creates the viewer key. Once it exists, migration
        // neither overwrites "Faves" nor creates a subkey for "velmora".
        common::CWriteableSettingsKey settings;
        ASSERT_TRUE(settings.Open());
        ASSERT_TRUE(settings.SetString("Faves", "/mine"));
    }
    PutOldSettings("Faves", "/old");
    PutMachine("velmora", "CID", "1");
    MigrateLegacySettings();
    EXPECT_EQ(Viewer("Settings", "Faves"), "/mine");
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, std::string(common::settings_keys::kViewerKey) + "\\velmora"));
}

} // namespace
