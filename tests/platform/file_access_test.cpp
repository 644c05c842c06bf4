// Opening outside files without blocking, and replacing files through a
// temporary beside them: the mode a file had, links, another user's link in
// a shared folder, temporaries an interrupted write left behind.
#include "platform/file_access.h"

#include "support/bounded_child.h"
#include "support/temp_environment.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string TextOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class FileAccess : public ::testing::Test {
protected:
    fs::path PathFor(const std::string& name) const { return env_.Root() / name; }

    testing_support::TempEnvironment env_;
};

// The replacement has the replaced file's mode from its first byte on: a
// private file never becomes readable to others, not even for a moment.
TEST_F(FileAccess, ReplacementKeepsTheModeOfTheFileItReplaces)
{
    for (mode_t mode : {0600, 0640, 0644, 0755}) {
        const fs::path target = PathFor("kept.pdf");
        WriteText(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        platform::ReplacementFile file;
        std::string error;
        ASSERT_TRUE(file.Open(target, error)) << error;
        EXPECT_EQ(file.Temporary(), platform::TemporaryNameFor(target, ::getpid(), 0));
        EXPECT_EQ(ModeOf(file.Temporary()), mode) << std::oct << mode;
        ASSERT_EQ(std::fputs("new", file.Stream()), 1);
        ASSERT_TRUE(file.Commit(error)) << error;
        EXPECT_EQ(TextOf(target), "new");
        EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
        EXPECT_FALSE(fs::exists(platform::TemporaryNameFor(target, ::getpid(), 0)));
    }
}

// A link is followed to the file it names, which gets the new contents; the
// link stays a link.
TEST_F(FileAccess, ReplacementFollowsLinksToTheFileTheyName)
{
    fs::create_directory(PathFor("scores"));
    const fs::path real = PathFor("scores/real.mid");
    struct Case {
        const char* link;
        fs::path to;
    };
    const Case cases[] = {
        {"absolute.mid", real},
        {"relative.mid", "scores/real.mid"},
        {"chained.mid", "absolute.mid"},
    };
    for (const Case& c : cases) {
        const fs::path link = PathFor(c.link);
        fs::create_symlink(c.to, link);
        WriteText(real, "old");
        ::chmod(real.c_str(), 0600);
        std::string error;
        ASSERT_TRUE(platform::ReplaceFileContents(link, std::string("via ") + c.link, error)) << c.link << error;
        EXPECT_EQ(TextOf(real), std::string("via ") + c.link);
        EXPECT_EQ(ModeOf(real), 0600u) << c.link;
        EXPECT_TRUE(fs::is_symlink(link)) << c.link;
    }
    // A loop of links is refused.
    fs::create_symlink("loop-b", PathFor("loop-a"));
    fs::create_symlink("loop-a", PathFor("loop-b"));
    std::string error;
    EXPECT_FALSE(platform::ReplaceFileContents(PathFor("loop-a"), "x", error));
    EXPECT_TRUE(fs::is_symlink(PathFor("loop-a")));
}

// In a sticky, world-writable folder (as /tmp) another user's link is never
// followed; one's own link there is.
TEST_F(FileAccess, AnotherUsersLinkInASharedFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root to be made";
    const fs::path shared = PathFor("shared");
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path victim = PathFor("victim.txt");
    WriteText(victim, "the user's file");
    const fs::path trap = shared / "out.pdf";
    fs::create_symlink(victim, trap);
    ASSERT_EQ(::lchown(trap.c_str(), testing_support::kNobody, testing_support::kNobody), 0);
    std::string error;
    EXPECT_FALSE(platform::ReplaceFileContents(trap, "x", error));
    EXPECT_NE(error.find("another user's link"), std::string::npos) << error;
    EXPECT_EQ(TextOf(victim), "the user's file");
    EXPECT_TRUE(fs::is_symlink(trap));

    const fs::path own = shared / "own.pdf";
    fs::create_symlink(victim, own);
    EXPECT_TRUE(platform::ReplaceFileContents(own, "mine", error)) << error;
    EXPECT_EQ(TextOf(victim), "mine");
}

// Temporaries of our naming whose process is gone are removed when the next
// file in that folder is replaced; a live process's, our own, other names
// and another user's files stay.
TEST_F(FileAccess, StaleTemporariesOfDeadProcessesAreRemoved)
{
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t live = ::fork();
    if (live == 0) {
        char byte;
        ::close(hold[1]);
        while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ASSERT_GT(live, 0);
    ::close(hold[0]);

    const fs::path target = PathFor("song.mid");
    const fs::path stale = platform::TemporaryNameFor(target, dead, 0);
    const fs::path staleOther = platform::TemporaryNameFor(PathFor("other.pdf"), dead, 3);
    const fs::path alive = platform::TemporaryNameFor(target, live, 0);
    const fs::path ours = platform::TemporaryNameFor(PathFor("other.pdf"), ::getpid(), 7);
    const fs::path notOurs = PathFor("notes." + std::to_string(dead) + "-0.tmp");   // no leading dot
    const fs::path strangers = platform::TemporaryNameFor(PathFor("theirs.mid"), dead, 0);
    for (const fs::path& path : {stale, staleOther, alive, ours, notOurs, strangers})
        WriteText(path, "partial");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::lchown(strangers.c_str(), testing_support::kNobody, testing_support::kNobody), 0);
    }

    std::string error;
    EXPECT_TRUE(platform::ReplaceFileContents(target, "done", error)) << error;
    ::close(hold[1]);
    ::waitpid(live, nullptr, 0);

    EXPECT_EQ(TextOf(target), "done");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleOther));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(notOurs));
    if (root) {
        EXPECT_TRUE(fs::exists(strangers));
    }
}

// A FIFO, a device or a folder is refused for reading at once (the open never
// waits for a writer) and is never replaced.
TEST_F(FileAccess, WhatIsNoFileIsRefusedWithoutBlocking)
{
    const fs::path fifo = PathFor("pipe.mtd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path plain = PathFor("plain.mtd");
    WriteText(plain, "score");
    const auto run = testing_support::RunBounded([&] {
        testing_support::ChildResult result;
        struct Case {
            fs::path path;
            platform::ReadableKind kind;
            int error;   // 0: opens
        };
        const Case cases[] = {
            {plain, platform::ReadableKind::RegularFile, 0},
            {fifo, platform::ReadableKind::RegularFile, EINVAL},
            {fifo, platform::ReadableKind::RegularFileOrBlockDevice, EINVAL},
            {"/dev/null", platform::ReadableKind::RegularFileOrBlockDevice, EINVAL},
            {env_.Root(), platform::ReadableKind::RegularFile, EISDIR},
        };
        for (const Case& c : cases) {
            errno = 0;
            const int fd = platform::OpenForReading(c.path, c.kind);
            const int failure = errno;
            if (fd >= 0)
                ::close(fd);
            if ((fd >= 0) != (c.error == 0) || (fd < 0 && failure != c.error))
                result.out += c.path.string() + ": errno " + std::to_string(failure) + "\n";
            std::FILE* stream = platform::OpenStreamForReading(c.path, c.kind);
            if ((stream != nullptr) != (c.error == 0))
                result.out += c.path.string() + ": stream\n";
            if (stream)
                std::fclose(stream);
            std::string contents;
            if (platform::ReadWholeFile(c.path, contents, 1 << 20, c.kind) != (c.error == 0))
                result.out += c.path.string() + ": whole file\n";
        }
        std::string contents;
        if (platform::ReadWholeFile(plain, contents, 4) || !contents.empty())
            result.out += "a file over the limit was read\n";
        std::string error;
        if (platform::ReplaceFileContents(fifo, "x", error))
            result.out += "the FIFO was replaced\n";
        return result;
    });
    ASSERT_TRUE(run.ended) << "an open waited on the FIFO";
    EXPECT_EQ(run.result.out, "");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

} // namespace
