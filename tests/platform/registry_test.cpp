// The settings registry: key and value semantics, and sharing between threads
// and processes.
#include "platform/registry.h"

#include "support/temp_environment.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// When this variable names a writer, a copy of the program writes as that writer and exits before
// any test runs.
constexpr const char* kChildVariable = "VELMORA_REGISTRY_TEST_WRITER";
// With 150 values per writer, three writers give 450 names in the shared key and four give 600.
constexpr int kValuesPerWriter = 150;

// ("first", 3) gives "first-3", so value names never clash between writers in the shared key.
std::string ValueName(const std::string& writer, int i)
{
    return writer + "-" + std::to_string(i);
}

// Writes kValuesPerWriter values, each in its own call, into one shared key and
// one key of its own.
bool WriteMany(const std::string& writer)
{
    // Both keys are created and released on every iteration, so each value is a separate round of
    // open and write; i % 7 spreads a writer's values over subkeys "0" to "6".
    for (int i = 0; i < kValuesPerWriter; ++i) {
        RegKey shared, own;
        if (RegKey::Create(Hive::CurrentUser, "Software\\Shared", shared) != kRegSuccess ||
            shared.SetDword(ValueName(writer, i), static_cast<std::uint32_t>(i)) != kRegSuccess ||
            RegKey::Create(Hive::CurrentUser, "Software\\Writers\\" + writer + "\\" + std::to_string(i % 7), own) !=
                kRegSuccess ||
            own.SetString(std::to_string(i), writer) != kRegSuccess)
            return false;
    }
    return true;
}

// A copy of this test program started as a writer does its writing before
// the tests would run, and ends.
const int childExit = [] {
    // Runs during static initialisation; an unset or empty variable lets the tests run normally.
    const char* writer = std::getenv(kChildVariable);
    if (writer && *writer)
        std::_Exit(WriteMany(writer) ? 0 : 1);
    return 0;
}();

// Forks, then execs a fresh copy of the binary with the writer's name set; the parent gets the
// child's pid, or -1 if fork failed, and 127 reports a failed exec.
pid_t StartWriter(const std::string& name)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv(kChildVariable, name.c_str(), 1);
        char* args[] = {const_cast<char*>("/proc/self/exe"), nullptr};
        execv("/proc/self/exe", args);
        std::_Exit(127);
    }
    return pid;
}

// Each int is cut to its low eight bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

class RegistryTest : public ::testing::Test {
protected:
    // Turns machine-hive writes off again and releases the stores, so no writable setting or store
    // connection carries over into the next test.
    void TearDown() override
    {
        SetMachineHiveWritable(false);
        ReleaseRegistryStores();
    }
    testing_support::TempEnvironment env;
};

TEST_F(RegistryTest, KeyPathsAndValueNamesIgnoreCaseAndKeepTheirOwn)
{
    RegKey key;
    bool created = false;
    // created reports whether the key was new.
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Software\\Velmora\\Viewer", key, &created), kRegSuccess);
    EXPECT_TRUE(created);
    ASSERT_EQ(key.SetString("Faves", "/music"), kRegSuccess);

    RegKey again;
    // A path differing only in case reaches the same key, so created is now false.
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "SOFTWARE\\velmora\\VIEWER", again, &created), kRegSuccess);
    EXPECT_FALSE(created);
    std::string text;
    ASSERT_EQ(again.QueryString("fAVES", text), kRegSuccess);
    EXPECT_EQ(text, "/music");
    // Writing "FAVES" replaces the existing value; the names shown later keep the spelling of
    // their first creation.
    ASSERT_EQ(again.SetString("FAVES", "/other"), kRegSuccess);

    RegKey parent;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "software\\velmora", RegAccess::Read, parent), kRegSuccess);
    EXPECT_EQ(parent.SubKeyNames(), std::vector<std::string>{"Viewer"});
    EXPECT_EQ(key.ValueNames(), std::vector<std::string>{"Faves"});
    // The first handle sees the value written through the second.
    ASSERT_EQ(key.QueryString("faves", text), kRegSuccess);
    EXPECT_EQ(text, "/other");
}

TEST_F(RegistryTest, AValueOfAnotherTypeReadsAsMissing)
{
    RegKey key;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Types", key), kRegSuccess);
    ASSERT_EQ(key.SetString("sz", "text"), kRegSuccess);
    ASSERT_EQ(key.SetString("expand", "%HOME%", kRegExpandSz), kRegSuccess);
    ASSERT_EQ(key.SetMultiString("multi", {"a", "bc"}), kRegSuccess);
    ASSERT_EQ(key.SetDword("dword", 0x12345678), kRegSuccess);
    ASSERT_EQ(key.SetBinary("binary", Bytes({1, 2, 3})), kRegSuccess);
    // A value tagged DWORD but only two bytes long.
    ASSERT_EQ(key.SetValue("short", kRegDword, Bytes({1, 2})), kRegSuccess);

    // Each flag says whether the matching query must succeed for that value.
    struct Case {
        const char* name;
        bool asString, asExpandToo, asDword, asMulti, asBinary;
    } cases[] = {
        {"sz", true, true, false, false, false},
        {"expand", false, true, false, false, false},
        {"multi", false, false, false, true, false},
        {"dword", false, false, true, false, false},
        {"binary", false, false, false, false, true},
        {"short", false, false, false, false, false},   // a DWORD must be four bytes
        {"missing", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        std::uint32_t number = 0;
        std::vector<std::string> texts;
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(key.QueryString(c.name, text) == kRegSuccess, c.asString);
        // With the expand flag, QueryString accepts both plain and expandable strings; without it,
        // only plain ones.
        EXPECT_EQ(key.QueryString(c.name, text, true) == kRegSuccess, c.asExpandToo);
        EXPECT_EQ(key.QueryDword(c.name, number) == kRegSuccess, c.asDword);
        EXPECT_EQ(key.QueryMultiString(c.name, texts) == kRegSuccess, c.asMulti);
        EXPECT_EQ(key.QueryBinary(c.name, bytes) == kRegSuccess, c.asBinary);
    }

    std::uint32_t number = 0;
    ASSERT_EQ(key.QueryDword("dword", number), kRegSuccess);
    EXPECT_EQ(number, 0x12345678u);
    std::vector<std::string> texts;
    ASSERT_EQ(key.QueryMultiString("multi", texts), kRegSuccess);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "bc"}));
    RegType type = kRegNone;
    std::vector<std::uint8_t> raw;
    ASSERT_EQ(key.QueryValue("sz", &type, &raw), kRegSuccess);
    EXPECT_EQ(type, kRegSz);
    // Four characters plus the stored zero give five bytes.
    EXPECT_EQ(raw, Bytes({'t', 'e', 'x', 't', 0}));   // the terminator is stored
}

TEST_F(RegistryTest, DefaultValueHasTheEmptyName)
{
    RegKey key;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Dealer", key), kRegSuccess);
    std::string text;
    // Before it is set, the default value reads as not found.
    EXPECT_EQ(key.QueryString("", text), kRegFileNotFound);
    ASSERT_EQ(key.SetString("", "default"), kRegSuccess);
    ASSERT_EQ(key.QueryString("", text), kRegSuccess);
    EXPECT_EQ(text, "default");
    EXPECT_EQ(key.ValueNames(), std::vector<std::string>{""});
    // A name view without storage names the default value too.
    ASSERT_EQ(key.SetString(std::string_view(), "again"), kRegSuccess);
    ASSERT_EQ(key.QueryString(std::string_view(), text), kRegSuccess);
    EXPECT_EQ(text, "again");
    EXPECT_EQ(key.ValueNames(), std::vector<std::string>{""});
}

TEST_F(RegistryTest, EnumeratesSubkeysByNameAndValuesInOrderOfCreation)
{
    RegKey key;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Enum", key), kRegSuccess);
    // Subkeys come back sorted regardless of case (Alpha, beta, gamma); values come back in
    // creation order.
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        RegKey sub;
        ASSERT_EQ(key.CreateSubKey(name, sub), kRegSuccess);
    }
    for (const char* name : {"z", "a", "m"})
        ASSERT_EQ(key.SetDword(name, 1), kRegSuccess);
    // "Z" matches the existing "z", so the count stays at three and z stays first.
    ASSERT_EQ(key.SetDword("Z", 2), kRegSuccess);   // rewriting keeps its place

    std::string name;
    std::vector<std::string> keys, values;
    // Enumeration stops at the first non-success; past the end it answers kRegNoMoreItems.
    for (std::uint32_t i = 0; key.EnumKey(i, name) == kRegSuccess; ++i)
        keys.push_back(name);
    RegType type = kRegNone;
    std::uint32_t i = 0;
    for (; key.EnumValue(i, name, &type) == kRegSuccess; ++i) {
        values.push_back(name);
        EXPECT_EQ(type, kRegDword);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(key.EnumValue(i, name), kRegNoMoreItems);
    EXPECT_EQ(key.EnumKey(3, name), kRegNoMoreItems);
    std::uint32_t subKeys = 0, valueCount = 0;
    ASSERT_EQ(key.QueryInfo(&subKeys, &valueCount), kRegSuccess);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(valueCount, 3u);
}

TEST_F(RegistryTest, DeletingATreeLeavesKeysWithSimilarNames)
{
    RegKey root;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Del", root), kRegSuccess);
    // "a\\b\\c" creates a, a\\b and a\\b\\c; "A\\x" lands under the same a; the other names begin
    // with "a" and must survive deleting a.
    for (const char* path : {"a\\b\\c", "a b", "ab", "a]", "A\\x"}) {
        RegKey sub;
        ASSERT_EQ(root.CreateSubKey(path, sub), kRegSuccess);
        ASSERT_EQ(sub.SetDword("v", 1), kRegSuccess);
    }
    // A key with subkeys cannot be removed by DeleteSubKey.
    EXPECT_EQ(root.DeleteSubKey("a"), kRegAccessDenied);   // it has subkeys
    EXPECT_EQ(root.DeleteSubKey("missing"), kRegFileNotFound);
    // Removes a and all of its descendants, including x.
    ASSERT_EQ(root.DeleteTree("A"), kRegSuccess);
    // The survivors sort as space, then ']', then 'b' after the shared "a".
    EXPECT_EQ(root.SubKeyNames(), (std::vector<std::string>{"a b", "a]", "ab"}));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Del\\a\\b\\c"));
    RegKey kept;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "Del\\ab", RegAccess::ReadWrite, kept), kRegSuccess);
    EXPECT_TRUE(kept.HasValue("v"));
    // Deleting the key while kept is open leaves that handle valid but pointing at a deleted key.
    EXPECT_EQ(root.DeleteSubKey("ab"), kRegSuccess);
    EXPECT_FALSE(kept.HasValue("v"));
    std::uint32_t n = 0;
    EXPECT_EQ(kept.QueryDword("v", n), kRegKeyDeleted);
    // Reads and writes through it answer kRegKeyDeleted.
    EXPECT_EQ(kept.SetDword("v", 2), kRegKeyDeleted);
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Del\\ab"));   // the write did not bring it back

    ASSERT_EQ(root.DeleteValue("none"), kRegFileNotFound);
    ASSERT_EQ(root.SetDword("x", 1), kRegSuccess);
    // Value names match regardless of case when deleting as well.
    ASSERT_EQ(root.DeleteValue("X"), kRegSuccess);
    EXPECT_FALSE(root.HasValue("x"));
}

// From the hive's root the tree is every key, whatever byte its name starts with.
TEST_F(RegistryTest, DeletingTheWholeTreeTakesEveryName)
{
    // Names beginning with bytes 0xff and 0xfe, and with '~', sort after every letter.
    const std::vector<std::string> paths = {"Software\\App", "\xff" "Key\\Sub", "\xfe", "~"};
    for (const std::string& path : paths) {
        RegKey key;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, path, key), kRegSuccess) << path;
        ASSERT_EQ(key.SetDword("v", 1), kRegSuccess) << path;
    }
    RegKey root;
    // An empty path opens the hive's root, and an empty subtree name from there covers every key.
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "", RegAccess::ReadWrite, root), kRegSuccess);
    ASSERT_EQ(root.DeleteTree(""), kRegSuccess);
    EXPECT_TRUE(root.SubKeyNames().empty());
    for (const std::string& path : paths)
        EXPECT_FALSE(KeyExists(Hive::CurrentUser, path)) << path;
}

// A store the user may only read (a read-only file in a read-only folder) is
// read as it stands; writes fail without harming it.
TEST_F(RegistryTest, AReadOnlyStoreIsStillRead)
{
    {
        // The block closes the handle before the stores are released.
        RegKey key;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Software\\App", key), kRegSuccess);
        ASSERT_EQ(key.SetString("Name", "kept"), kRegSuccess);
    }
    // Released so that the unprivileged run opens the store afresh from disk.
    ReleaseRegistryStores();
    auto folder = env.Env().ConfigHome() / kRegistryFolder;
    ASSERT_EQ(chmod((folder / kUserHiveFile).c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // The file becomes read-only, the folder read-and-search only, and the root searchable but not
    // listable by others.
    ASSERT_EQ(chmod(env.Root().c_str(), 0711), 0);
    // The lambda returns an empty string on success, or a description of the first step that
    // failed.
    std::string failure = testing_support::RunUnprivileged(env.Root(), []() -> std::string {
        RegKey key;
        if (RegKey::Open(Hive::CurrentUser, "software\\app", RegAccess::Read, key) != kRegSuccess)
            return "the key cannot be opened";
        std::string text;
        if (key.QueryString("name", text) != kRegSuccess || text != "kept")
            return "the value cannot be read";
        RegKey writer;
        if (RegKey::Create(Hive::CurrentUser, "Software\\New", writer) == kRegSuccess)
            return "a key was created in a read-only store";
        return "";
    });
    // Restores write permission on the folder, since entries of a 0555 folder cannot be removed.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(failure, "");
}

TEST_F(RegistryTest, AccessIsCheckedPerHandleAndTheMachineHiveIsReadOnly)
{
    RegKey user;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Software\\App", user), kRegSuccess);
    RegKey reader;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "Software\\App", RegAccess::Read, reader), kRegSuccess);
    // A handle opened for reading refuses writes, tree deletion and subkey creation.
    EXPECT_EQ(reader.SetDword("x", 1), kRegAccessDenied);
    EXPECT_EQ(reader.DeleteTree(""), kRegAccessDenied);
    RegKey sub;
    EXPECT_EQ(reader.CreateSubKey("Sub", sub), kRegAccessDenied);
    EXPECT_EQ(RegKey::Open(Hive::CurrentUser, "Software\\Missing", RegAccess::Read, sub), kRegFileNotFound);
    RegKey closed;
    // A RegKey never opened answers kRegInvalidHandle.
    EXPECT_EQ(closed.SetDword("x", 1), kRegInvalidHandle);

    RegKey machine;
    // The machine hive refuses creation until writes to it are switched on.
    EXPECT_EQ(RegKey::Create(Hive::LocalMachine, "SOFTWARE\\Velmora", machine), kRegAccessDenied);
    SetMachineHiveWritable(true);
    ASSERT_EQ(RegKey::Create(Hive::LocalMachine, "SOFTWARE\\Velmora", machine), kRegSuccess);
    ASSERT_EQ(machine.SetString("Version", "1.19.0"), kRegSuccess);
    SetMachineHiveWritable(false);
    // Switching writes off again makes the still-open handle refuse writes, so the setting is
    // checked on each call.
    EXPECT_EQ(machine.SetString("Version", "2"), kRegAccessDenied);
    // With machine writes off, a ReadWrite open is refused while a Read open succeeds.
    EXPECT_EQ(RegKey::Open(Hive::LocalMachine, "software\\velmora", RegAccess::ReadWrite, machine), kRegAccessDenied);
    ASSERT_EQ(RegKey::Open(Hive::LocalMachine, "software\\velmora", RegAccess::Read, machine), kRegSuccess);
    std::string text;
    ASSERT_EQ(machine.QueryString("version", text), kRegSuccess);
    EXPECT_EQ(text, "1.19.0");
    // The same path under the user hive was never created.
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "SOFTWARE\\Velmora"));   // hives are apart
}

TEST_F(RegistryTest, ReadingAHiveNeverWrittenFindsNothingAndMakesNoStore)
{
    const std::filesystem::path folder = env.Env().ConfigHome() / kRegistryFolder;
    // A read from either hive before any write finds nothing and creates no store file.
    for (const Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
        RegKey key;
        EXPECT_EQ(RegKey::Open(hive, "SOFTWARE\\Velmora", RegAccess::Read, key), kRegFileNotFound);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / kMachineHiveFile));
    EXPECT_FALSE(std::filesystem::exists(folder / kUserHiveFile));
    // The first write makes the store, and the next read finds what it wrote.
    RegKey written;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Software\\Velmora", written), kRegSuccess);
    RegKey read;
    EXPECT_EQ(RegKey::Open(Hive::CurrentUser, "software\\velmora", RegAccess::Read, read), kRegSuccess);
    // The first write created the user store file.
    EXPECT_TRUE(std::filesystem::exists(folder / kUserHiveFile));
}

TEST_F(RegistryTest, ClassesRootIsTheUsersSoftwareClasses)
{
    RegKey type;
    // ".mtd" under ClassesRoot is the same key as Software\\Classes\\.MTD under the user hive,
    // matched regardless of case.
    ASSERT_EQ(RegKey::Create(Hive::ClassesRoot, ".mtd", type), kRegSuccess);
    ASSERT_EQ(type.SetString("", "Music.Transfer.Document"), kRegSuccess);
    RegKey same;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "Software\\Classes\\.MTD", RegAccess::Read, same), kRegSuccess);
    std::string text;
    ASSERT_EQ(same.QueryString("", text), kRegSuccess);
    EXPECT_EQ(text, "Music.Transfer.Document");
}

TEST_F(RegistryTest, RefusesOversizedNamesAndData)
{
    RegKey key;
    // A name one longer than kRegMaxKeyNameLength is refused, while one of exactly that length is
    // accepted.
    EXPECT_EQ(RegKey::Create(Hive::CurrentUser, std::string(kRegMaxKeyNameLength + 1, 'k'), key), kRegInvalidParameter);
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, std::string(kRegMaxKeyNameLength, 'k'), key), kRegSuccess);
    std::vector<std::uint8_t> big(kRegMaxValueSize + 1);
    // Data one byte over kRegMaxValueSize is refused; so are a value name containing a zero and a
    // multi-string with an empty entry.
    EXPECT_EQ(key.SetBinary("big", big), kRegInvalidParameter);
    EXPECT_EQ(key.SetValue(std::string("a\0b", 3), kRegBinary, Bytes({1})), kRegInvalidParameter);
    EXPECT_EQ(key.SetMultiString("m", {"a", ""}), kRegInvalidParameter);
    // The refused write left no value behind.
    EXPECT_FALSE(key.HasValue("big"));
}

TEST_F(RegistryTest, ValuesOutliveTheConnectionAndTheStoreIsPrivate)
{
    {
        RegKey key;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Persist", key), kRegSuccess);
        ASSERT_EQ(key.SetString("SES", "session"), kRegSuccess);
    }
    // Releasing the stores after the handle closes makes the next open read from disk.
    ReleaseRegistryStores();
    RegKey key;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "Persist", RegAccess::Read, key), kRegSuccess);
    std::string text;
    ASSERT_EQ(key.QueryString("SES", text), kRegSuccess);
    EXPECT_EQ(text, "session");

    auto folder = env.Env().ConfigHome() / kRegistryFolder;
    struct stat st {};
    ASSERT_EQ(stat((folder / kUserHiveFile).c_str(), &st), 0);
    // The store file is 0600 and its folder 0700.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, ADamagedStoreIsSetAsideAndANewOneBegins)
{
    auto folder = env.Env().ConfigHome() / kRegistryFolder;
    std::filesystem::create_directories(folder);
    {
        FILE* f = fopen((folder / kUserHiveFile).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Writes 8192 bytes of junk where the user store belongs.
        std::string junk(8192, 'J');
        fwrite(junk.data(), 1, junk.size(), f);
        fclose(f);
    }
    RegKey key;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Fresh", key), kRegSuccess);
    ASSERT_EQ(key.SetDword("x", 1), kRegSuccess);
    // The junk was moved aside under the ".damaged" suffix, unchanged, and a new store took its
    // place.
    auto aside = folder / (std::string(kUserHiveFile) + ".damaged");
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(std::filesystem::file_size(aside), 8192u);   // kept for whoever wants to look
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    // Four threads each write 150 values, so the shared key must end with 600 names.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ok] { ok[t] = WriteMany("thread" + std::to_string(t)); });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(ok[t]) << t;
    RegKey shared;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "Software\\Shared", RegAccess::Read, shared), kRegSuccess);
    EXPECT_EQ(shared.ValueNames().size(), 4u * kValuesPerWriter);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    // Open the store first, so that this process holds a connection while the
    // others write.
    RegKey mine;
    // The parent holds a handle to the store while both children write.
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Software\\Shared", mine), kRegSuccess);
    pid_t first = StartWriter("first");
    pid_t second = StartWriter("second");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    bool parentOk = WriteMany("parent");
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(parentOk);

    RegKey shared;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "Software\\Shared", RegAccess::Read, shared), kRegSuccess);
    for (std::string writer : {"first", "second", "parent"}) {
        for (int i = 0; i < kValuesPerWriter; ++i) {
            std::uint32_t value = 0;
            // Every writer's values must be present with their own numbers.
            ASSERT_EQ(shared.QueryDword(ValueName(writer, i), value), kRegSuccess) << writer << i;
            EXPECT_EQ(value, static_cast<std::uint32_t>(i));
        }
        RegKey own;
        ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "Software\\Writers\\" + writer, RegAccess::Read, own), kRegSuccess);
        // Each writer's values spread over seven subkeys through i % 7.
        EXPECT_EQ(own.SubKeyNames().size(), 7u);
    }
    // Three writers times 150 give 450 names.
    EXPECT_EQ(shared.ValueNames().size(), 3u * kValuesPerWriter);
}

} // namespace
