// A delivery's scratch file: always new, never through what stands at its
// name; and the sweep that removes what killed runs left, and only that.
#include "library/download_scratch.h"

#include "support/temp_environment.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

using library::DownloadScratch;
using library::IsDownloadScratchName;
using library::RemoveStaleScratchFiles;

namespace {

namespace fs = std::filesystem;

using testing_support::ReadFileText;
using testing_support::WriteFileText;

// `folder_` is initialised after `environment_` because members are built in declaration order and
// it needs `environment_.Root()`. SetUp then creates the folder for each test.
class DownloadScratchTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_); }

    // Names directly in the folder, kept as a set so that order does not matter when comparing.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }

    testing_support::TempEnvironment environment_;
    fs::path folder_ = environment_.Root() / "music";
};

TEST_F(DownloadScratchTest, AFreeNameIsMadeNewPrivateAndLocked)
{
    DownloadScratch scratch;
    ASSERT_TRUE(scratch.Create(folder_, "VL0010001"));
    // The free name is a tilde, the product number and the extension. This case shows a "VL"
    // number getting ".mtd", and the lesson below shows "GT" getting ".fsx".
    EXPECT_EQ(scratch.Path(), folder_ / "~VL0010001.mtd");
    struct stat info {};
    // The mode is read through the open descriptor, so the check is of the file actually created.
    ASSERT_EQ(::fstat(scratch.Descriptor(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(RemoveStaleScratchFiles(folder_), 0) << "a scratch file in use is never swept";
    EXPECT_TRUE(scratch.AtItsName());
    scratch.Remove();
    EXPECT_TRUE(Files().empty());

    DownloadScratch lesson;
    ASSERT_TRUE(lesson.Create(folder_, "GT0000003"));
    EXPECT_EQ(lesson.Path(), folder_ / "~GT0000003.fsx");
    DownloadScratch hostile;
    // A number holding path parts is refused before anything is made, and errno is set to EINVAL.
    EXPECT_FALSE(hostile.Create(folder_, "../escape"));
    EXPECT_EQ(errno, EINVAL);
}

// Whatever holds the name is left exactly as it is, and another name is used.
TEST_F(DownloadScratchTest, WhatStandsAtTheNameIsNeverOpenedOrRemoved)
{
    // A victim file outside the folder is hard-linked at the first scratch name. A folder takes
    // the second name, and a symlink to a file that does not exist takes the third.
    const fs::path victim = environment_.Root() / "victim.txt";
    WriteFileText(victim, "precious");
    ASSERT_EQ(::link(victim.c_str(), (folder_ / "~VL0010001.mtd").c_str()), 0);
    fs::create_directory(folder_ / "~VL0010002.mtd");
    fs::create_symlink(environment_.Root() / "nowhere.mtd", folder_ / "~VL0010003.mtd");

    for (const char* number : {"VL0010001", "VL0010002", "VL0010003"}) {
        SCOPED_TRACE(number);
        DownloadScratch scratch;
        ASSERT_TRUE(scratch.Create(folder_, number));
        const std::string name = scratch.Path().filename().string();
        // With the plain name taken, another tilde and a suffix are added before the extension.
        // The sweep still recognises that shape as a scratch name.
        EXPECT_TRUE(name.starts_with(std::string("~") + number + "~")) << name;
        EXPECT_TRUE(name.ends_with(".mtd")) << name;
        EXPECT_TRUE(IsDownloadScratchName(name));
        // Writing through the descriptor shows the new file was opened for writing.
        ASSERT_EQ(::write(scratch.Descriptor(), "delivered", 9), 9);
        scratch.Remove();
    }
    EXPECT_EQ(RemoveStaleScratchFiles(folder_), 0);
    EXPECT_EQ(ReadFileText(victim), "precious");
    // The content and the link count of 2 show that the hard link was neither written through nor
    // removed.
    EXPECT_EQ(fs::hard_link_count(victim), 2u);
    EXPECT_TRUE(fs::is_directory(folder_ / "~VL0010002.mtd"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "~VL0010003.mtd"));
    // The symlink's target still does not exist, so nothing was created through the link.
    EXPECT_FALSE(fs::exists(environment_.Root() / "nowhere.mtd"));
    EXPECT_EQ(Files(), (std::set<std::string>{"~VL0010001.mtd", "~VL0010002.mtd", "~VL0010003.mtd"}));
}

TEST_F(DownloadScratchTest, TheSweepTakesWhatKilledRunsLeftAndNothingElse)
{
    // Left by killed runs: a write probe, a piece half written, a further name.
    WriteFileText(folder_ / "~teAb12Cd", "");
    WriteFileText(folder_ / "~VL0010001.mtd", "half a pie");
    WriteFileText(folder_ / "~GT0000003~Zz9Yy8.fsx", "");
    // Not ours, or not left over: kept.
    const std::set<std::string> kept = {"~teAb12Cd9", "~notes.txt",     "~VL0010002.mtd.bak", "Piece.mtd",
                                        "~VL0010004.mtd", "~VL0010005~abc.mtd", "~teQq11Ww"};
    for (const std::string& name : kept)
        WriteFileText(folder_ / name, "kept");
    // Written again with other content after the loop, so this probe is not empty.
    WriteFileText(folder_ / "~teQq11Ww", "TEST"); // a probe that is not empty may be in use
    const fs::path victim = environment_.Root() / "victim.txt";
    WriteFileText(victim, "precious");
    // The plain file at this scratch name is replaced by a second link to the victim. The sweep
    // keeps it and leaves the victim unchanged.
    fs::remove(folder_ / "~VL0010004.mtd");
    ASSERT_EQ(::link(victim.c_str(), (folder_ / "~VL0010004.mtd").c_str()), 0);
    // Held open for the whole sweep, so it counts as in use.
    DownloadScratch live;
    ASSERT_TRUE(live.Create(folder_, "VL0010006"));

    // Exactly the three leftovers written at the top are removed.
    EXPECT_EQ(RemoveStaleScratchFiles(folder_), 3);
    std::set<std::string> expected = kept;
    // The open scratch file survives the sweep along with everything in `kept`.
    expected.insert("~VL0010006.mtd");
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(ReadFileText(victim), "precious");
}

} // namespace
