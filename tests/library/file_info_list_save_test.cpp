// The list file survives a save that dies: a process killed at each step of
// the save, and a save whose writes fail, leave a list that loads.
#include "library/file_info_list.h"

#include "support/temp_environment.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using library::CFileInfoList;
using library::CFileStoreInfo;
using library::ListSaveStep;
using library::SetListSaveHookForTesting;

namespace {

using testing_support::ReadFileText;

namespace fs = std::filesystem;

void Fill(CFileInfoList& list, int count)
{
    for (int i = 0; i < count; ++i) {
        auto r = std::make_unique<CFileStoreInfo>();
        r->Path = "/music/piece" + std::to_string(i) + ".mtd";
        r->PPN = "PP" + std::to_string(1000000 + i);
        r->Title = std::string(100, 't');
        ASSERT_TRUE(list.Add(r));
    }
}

// Runs `child` in a forked process and returns its wait status.
template <typename Child>
int RunInChild(Child child)
{
    const pid_t pid = fork();
    if (pid == 0) {
        child();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class FileInfoListSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFileInfoList first;
        Fill(first, 1);
        ASSERT_EQ(first.Save(file_), 0);
    }

    // The files beside the list besides the list, its backup and its lock.
    std::vector<std::string> SaveLeftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(environment_.Root())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("sheetmusic.xml") && name != "sheetmusic.xml" && name != "sheetmusic.xml.old" &&
                name != "sheetmusic.xml.lock")
                names.push_back(name);
        }
        return names;
    }

    testing_support::TempEnvironment environment_;
    fs::path file_ = environment_.Root() / "sheetmusic.xml";
};

TEST_F(FileInfoListSaveTest, AProcessKilledDuringSaveLeavesALoadableList)
{
    struct Case {
        ListSaveStep step;
        int recordsAfter;
    };
    const Case cases[] = {{ListSaveStep::kTemporaryWritten, 1}, {ListSaveStep::kBackupRotated, 1},
                          {ListSaveStep::kReplaced, 5}};
    for (const Case& c : cases) {
        const int status = RunInChild([&] {
            CFileInfoList list;
            Fill(list, 5);
            SetListSaveHookForTesting([&](ListSaveStep step) {
                if (step == c.step)
                    raise(SIGKILL);
            });
            list.Save(file_);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << static_cast<int>(c.step);
        CFileInfoList loaded;
        EXPECT_EQ(loaded.Load(file_), 0) << static_cast<int>(c.step);
        EXPECT_EQ(loaded.Count(), c.recordsAfter) << static_cast<int>(c.step);

        // The next save clears away what the killed one left.
        loaded.SetModified(true);
        ASSERT_EQ(loaded.Save(file_), 0);
        EXPECT_EQ(SaveLeftovers(), std::vector<std::string>{}) << static_cast<int>(c.step);

        // Put the one-record list back for the next step: a new list, not
        // one taken in with the records of the file it replaces.
        fs::remove(file_);
        CFileInfoList one;
        Fill(one, 1);
        ASSERT_EQ(one.Save(file_), 0);
    }
}

// Saves that died long ago, under the fixed names older saves used, leave
// nothing either.
TEST_F(FileInfoListSaveTest, TemporariesOfOlderSavesAreRemovedByTheNextSave)
{
    for (const char* name : {"sheetmusic.xml.new", "sheetmusic.xml.old.new", "sheetmusic.xml.new.Ab12Cd"})
        std::ofstream(environment_.Root() / name) << "half a list";
    std::ofstream(environment_.Root() / "sheetmusic.xml.newer") << "not ours";
    CFileInfoList list;
    ASSERT_EQ(list.Load(file_), 0);
    list.SetModified(true);
    ASSERT_EQ(list.Save(file_), 0);
    EXPECT_EQ(SaveLeftovers(), std::vector<std::string>{"sheetmusic.xml.newer"});
}

TEST_F(FileInfoListSaveTest, FailedWritesKeepThePreviousFile)
{
    const std::string before = ReadFileText(file_);
    const int status = RunInChild([&] {
        // Files may not grow past 1000 bytes: the writes of a bigger list fail.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        CFileInfoList list;
        Fill(list, 20);
        const int result = list.Save(file_);
        _exit(result == EFBIG && list.IsModified() ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileText(file_), before);
    EXPECT_EQ(SaveLeftovers(), std::vector<std::string>{});
    CFileInfoList loaded;
    EXPECT_EQ(loaded.Load(file_), 0);
    EXPECT_EQ(loaded.Count(), 1);
}

} // namespace
