// File, folder and system routines.
#include "common/file_routines.h"

#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using common::BrowseForFolder;
using common::IsAppearanceSchemeUnnamed;
using common::IsEventSignaled;
using common::IsFolder;
using common::IsFolderWritable;
using common::IsSameFile;
using common::ReadLineFromFile;
using common::SetFolderChooser;
using common::SyncEvent;

namespace fs = std::filesystem;

namespace {

// Fixture holding a temporary environment; the destructor releases the registry stores, so stores
// a test opens do not outlast it.
class FileRoutinesTest : public ::testing::Test {
protected:
    ~FileRoutinesTest() override { platform::ReleaseRegistryStores(); }

    // Writes the content in binary mode so the line ends stay exactly as given, then returns a
    // read-only descriptor that the caller closes.
    int OpenWith(const std::string& content)
    {
        fs::path file = env.Root() / "lines.txt";
        std::ofstream(file, std::ios::binary) << content;
        return ::open(file.c_str(), O_RDONLY);
    }
    testing_support::TempEnvironment env;
};

// CR LF, LF and a lone CR each end a line, and the last line needs no end; the reported length
// always equals the length of the terminated text.
TEST_F(FileRoutinesTest, ReadLineFromFileSplitsAtEveryKindOfLineEnd)
{
    int fd = OpenWith("one\r\ntwo\nthree\rfour");
    ASSERT_GE(fd, 0);
    char buffer[64];
    std::size_t length = 0;
    std::vector<std::string> lines;
    while (ReadLineFromFile(fd, buffer, sizeof buffer, &length)) {
        EXPECT_EQ(length, std::strlen(buffer));
        lines.emplace_back(buffer);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
    ::close(fd);
}

// A line longer than the buffer is split across calls, and nothing past the given size is ever
// written.
TEST_F(FileRoutinesTest, ReadLineFromFileStaysInsideItsBuffer)
{
    // Six bytes of buffer: five bytes are read, the terminator takes the sixth.
    int fd = OpenWith("abcdefgh\r\nxy\r");
    ASSERT_GE(fd, 0);
    char buffer[7];
    std::memset(buffer, '#', sizeof buffer);
    std::size_t length = 0;
    ASSERT_TRUE(ReadLineFromFile(fd, buffer, 6, &length));
    EXPECT_STREQ(buffer, "abcde");
    // The seventh byte still holds the fill, so nothing was written past the size of 6.
    EXPECT_EQ(buffer[6], '#');
    ASSERT_TRUE(ReadLineFromFile(fd, buffer, 6, &length));
    EXPECT_STREQ(buffer, "fgh");   // the longer line goes on
    // "xy\r" fills the block: the CR ends it and its LF...
    ASSERT_TRUE(ReadLineFromFile(fd, buffer, 4, &length));
    EXPECT_STREQ(buffer, "xy");
    // Once the last line has been read, the call returns false.
    EXPECT_FALSE(ReadLineFromFile(fd, buffer, 6, &length));
    ::close(fd);

    fd = OpenWith("ab\r\ncd");
    ASSERT_TRUE(ReadLineFromFile(fd, buffer, 4, &length));   // "ab\r" read, LF left behind
    EXPECT_STREQ(buffer, "ab");
    ASSERT_TRUE(ReadLineFromFile(fd, buffer, 4, &length));   // ...comes as an empty line
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(length, 0u);
    ASSERT_TRUE(ReadLineFromFile(fd, buffer, 4, &length));
    EXPECT_STREQ(buffer, "cd");

    // A null buffer, a size of 1 that leaves no room for text, and a bad descriptor all return
    // false.
    EXPECT_FALSE(ReadLineFromFile(fd, nullptr, 4, &length));
    EXPECT_FALSE(ReadLineFromFile(fd, buffer, 1, &length));
    EXPECT_FALSE(ReadLineFromFile(-1, buffer, 4, &length));
    ::close(fd);
}

// IsFolder takes both paths and C strings, IsSameFile resolves dot parts and links, and
// IsFolderWritable needs a folder that exists.
TEST_F(FileRoutinesTest, FolderTests)
{
    fs::path folder = env.Root() / "folder";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "file") << "x";
    // A link to a folder, so that IsSameFile is also checked against a path reached through it.
    fs::create_directory_symlink(folder / "sub", env.Root() / "link");

    EXPECT_TRUE(IsFolder(folder));
    EXPECT_TRUE(IsFolder(folder.c_str()));
    EXPECT_FALSE(IsFolder(folder / "file"));
    EXPECT_FALSE(IsFolder(folder / "missing"));
    // A null C string and an empty string are both refused.
    EXPECT_FALSE(IsFolder(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsFolder(""));

    EXPECT_TRUE(IsSameFile(folder / "sub", folder / "." / "sub" / ".." / "sub"));
    EXPECT_TRUE(IsSameFile(env.Root() / "link", folder / "sub"));
    EXPECT_FALSE(IsSameFile(folder / "sub", folder));
    // A missing file does not count as the same as itself, so a match needs both files to exist.
    EXPECT_FALSE(IsSameFile(folder / "missing", folder / "missing"));

    EXPECT_TRUE(IsFolderWritable(folder));
    EXPECT_FALSE(IsFolderWritable(folder / "file"));
    EXPECT_FALSE(IsFolderWritable(folder / "missing"));
    // Counting entries shows the writability probe leaves no file behind: only "sub" and "file"
    // remain.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 2u);   // the probe file is gone
}

// Writability follows permissions: a folder with mode 0555 is reported as not writable, and one
// with 0777 as writable.
TEST_F(FileRoutinesTest, AReadOnlyFolderIsNotWritable)
{
    fs::path folder = env.Root() / "readonly";
    fs::path open = env.Root() / "open";
    fs::create_directories(folder);
    fs::create_directories(open);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    // The root folder is opened to other users so that the child process can reach both folders.
    ASSERT_EQ(chmod(env.Root().c_str(), 0755), 0);
    if (geteuid() != 0) {
        EXPECT_FALSE(IsFolderWritable(folder));
        EXPECT_TRUE(IsFolderWritable(open));
    } else {
        // Root writes anywhere: ask as an unprivileged user in a child process,
        // which can write the open folder but not the read-only one.
        pid_t child = fork();
        if (child == 0) {
            // The group is changed first, because after setuid drops root the process can no
            // longer change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            if (!IsFolderWritable(open))
                _exit(3);
            // Exit codes: 2 means the drop failed, 3 that the open folder was wrongly refused, 1
            // that the read-only folder was wrongly accepted, and 0 that both answers were right.
            _exit(IsFolderWritable(folder) ? 1 : 0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The probe left no file in the read-only folder.
    EXPECT_TRUE(fs::is_empty(folder));
    // Gives write permission back so that the temporary tree can be removed.
    chmod(folder.c_str(), 0755);
}

// IsEventSignaled checks without waiting. The first event is manual-reset and starts clear; the
// second is automatic and starts set.
TEST_F(FileRoutinesTest, EventSignalledNow)
{
    SyncEvent manual(true, false);
    EXPECT_FALSE(IsEventSignaled(manual));
    manual.Set();
    EXPECT_TRUE(IsEventSignaled(manual));
    EXPECT_TRUE(IsEventSignaled(manual));   // a manual-reset event stays set
    manual.Reset();
    EXPECT_FALSE(IsEventSignaled(manual));
    SyncEvent automatic(false, true);
    // An auto-reset event is taken by the check that finds it set, so a second check sees it
    // clear.
    EXPECT_TRUE(IsEventSignaled(automatic));
    EXPECT_FALSE(IsEventSignaled(automatic));
}

// Four threads race to poll one auto-reset event that is set once; in each of 50 rounds exactly
// one poll must succeed.
TEST_F(FileRoutinesTest, AnAutoResetEventSetOnceIsTakenByOneLookerOnly)
{
    for (int round = 0; round < 50; ++round) {
        SyncEvent automatic(false, false);
        std::atomic<int> taken{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> lookers;
        for (int i = 0; i < 4; ++i)
            lookers.emplace_back([&] {
                // Spinning on go holds every thread back until the event is set, so the threads
                // start polling together.
                while (!go.load())
                    std::this_thread::yield();
                for (int look = 0; look < 100; ++look)
                    if (IsEventSignaled(automatic))
                        ++taken;
            });
        automatic.Set();
        go = true;
        for (std::thread& looker : lookers)
            looker.join();
        ASSERT_EQ(taken.load(), 1) << "round " << round;
    }
}

// Gives true only when the appearance key's Current value exists and is empty; a missing key, a
// missing value or a named scheme give false.
TEST_F(FileRoutinesTest, AppearanceSchemeUnnamed)
{
    using namespace platform;
    EXPECT_FALSE(IsAppearanceSchemeUnnamed());
    RegKey key;
    ASSERT_EQ(RegKey::Create(Hive::CurrentUser, "Control Panel\\Appearance", key), kRegSuccess);
    EXPECT_FALSE(IsAppearanceSchemeUnnamed());
    ASSERT_EQ(key.SetString("Current", ""), kRegSuccess);   // one byte: the terminator
    EXPECT_TRUE(IsAppearanceSchemeUnnamed());
    ASSERT_EQ(key.SetString("Current", "Standard"), kRegSuccess);
    EXPECT_FALSE(IsAppearanceSchemeUnnamed());
}

// BrowseForFolder fails when no chooser is installed. With one installed, it passes in the
// starting path and the title, and keeps the chooser's path only when the chooser returns true.
TEST_F(FileRoutinesTest, BrowseForFolderAsksTheInstalledChooser)
{
    fs::path folder = "/start";
    SetFolderChooser(nullptr);
    EXPECT_FALSE(BrowseForFolder(nullptr, folder, "Choose"));
    EXPECT_EQ(folder, "/start");

    std::string asked;
    fs::path offered;
    SetFolderChooser([&](wxWindow*, fs::path& path, const std::string& title) {
        asked = title;
        offered = path;
        path = "/chosen";
        return true;
    });
    EXPECT_TRUE(BrowseForFolder(nullptr, folder, "Choose"));
    EXPECT_EQ(folder, "/chosen");
    EXPECT_EQ(offered, "/start");
    EXPECT_EQ(asked, "Choose");

    SetFolderChooser([](wxWindow*, fs::path& path, const std::string&) {
        path = "/ignored";
        return false;
    });
    // The refusing chooser's change to its argument is not copied out, so folder keeps the earlier
    // choice.
    EXPECT_FALSE(BrowseForFolder(nullptr, folder, "Choose"));
    EXPECT_EQ(folder, "/chosen");
    // Clears the chooser so that the lambda capturing this test's locals does not outlive the
    // test.
    SetFolderChooser(nullptr);
}

} // namespace
