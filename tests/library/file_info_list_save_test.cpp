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

        // Put the one-record list back for the next step.
        CFileInfoList one;
        Fill(one, 1);
        ASSERT_EQ(one.Save(file_), 0);
    }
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
    EXPECT_FALSE(fs::exists(file_.string() + kListTemporarySuffix));
    CFileInfoList loaded;
    EXPECT_EQ(loaded.Load(file_), 0);
    EXPECT_EQ(loaded.Count(), 1);
}

} // namespace
