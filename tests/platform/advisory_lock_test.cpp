// Advisory locks taken in turn: one holder at a time, let go by a release or
// the holder's end, waits that end when the lock comes free or the waiter
// gives up, and lock files that are no plain files refused at once.
#include "platform/advisory_lock.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class AdvisoryLockTest : public ::testing::Test {
protected:
    fs::path PathFor(const std::string& name) const { return env_.Root() / name; }

    testing_support::TempEnvironment env_;
};

// Two locks of one process conflict as two processes' would: each opens the
// file anew.
TEST_F(AdvisoryLockTest, OneHolderAtATimeOnAFileOrAFolder)
{
    for (const bool onFolder : {false, true}) {
        SCOPED_TRACE(onFolder ? "folder" : "lock file");
        const fs::path target = onFolder ? PathFor("save") : PathFor("list.lock");
        fs::create_directories(PathFor("save"));
        const auto take = [&](platform::AdvisoryLock& lock) {
            return onFolder ? lock.TryLockFolder(target) : lock.TryLockFile(target);
        };
        platform::AdvisoryLock second;
        {
            platform::AdvisoryLock first;
            ASSERT_TRUE(take(first));
            errno = 0;
            EXPECT_FALSE(take(second));
            EXPECT_EQ(errno, EWOULDBLOCK) << "held by another, not broken";
            EXPECT_FALSE(second.Held());
        }
        ASSERT_TRUE(take(second)) << "the first holder's end lets it go";
        second.Release();
        platform::AdvisoryLock third;
        EXPECT_TRUE(take(third));
    }
    struct stat info {};
    ASSERT_EQ(::stat(PathFor("list.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AdvisoryLockTest, AWaitEndsWhenTheLockComesFreeOrTheWaiterGivesUp)
{
    const fs::path file = PathFor("list.lock");
    auto holder = std::make_unique<platform::AdvisoryLock>();
    ASSERT_TRUE(holder->TryLockFile(file));
    platform::AdvisoryLock waiter;
    const auto tryOnce = [&] { return waiter.TryLockFile(file); };

    int asked = 0;
    EXPECT_FALSE(waiter.WaitFor(tryOnce, std::chrono::minutes(10), [&] { return ++asked < 3; }));
    EXPECT_EQ(asked, 3);

    EXPECT_TRUE(waiter.WaitFor(tryOnce, std::chrono::minutes(10), [&] {
        holder.reset();
        return true;
    }));
    EXPECT_TRUE(waiter.Held());
}

TEST_F(AdvisoryLockTest, ALockFileThatIsNoPlainFileIsRefusedAtOnce)
{
    std::ofstream(PathFor("target")) << "kept";
    fs::create_symlink(PathFor("target"), PathFor("link.lock"));
    ASSERT_EQ(::mkfifo(PathFor("fifo.lock").c_str(), 0600), 0);
    fs::create_directories(PathFor("folder.lock"));
    for (const char* name : {"link.lock", "fifo.lock", "folder.lock"}) {
        SCOPED_TRACE(name);
        platform::AdvisoryLock lock;
        errno = 0;
        EXPECT_FALSE(lock.TryLockFile(PathFor(name)));
        EXPECT_NE(errno, EWOULDBLOCK) << "a wait for it would be in vain";
        EXPECT_FALSE(lock.Held());
    }
    EXPECT_EQ(fs::file_size(PathFor("target")), 4u) << "the file a link points to is left alone";
}

} // namespace
