// The control's file work: private temporary documents, moving and copying a
// saved document without losing the file that was there, output files, and
// the save dialog's folder rules.
#include "viewer_control/viewer_files.h"

#include "platform/file_access.h"
#include "support/temp_environment.h"
#include "resources/string_ids.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace viewer;

namespace {

// Passes 1 << 20 (1,048,576) as the limit, above the 200,000 bytes of the largest file read here.
// A failed read is recorded through EXPECT, not ASSERT, so the test goes on and compares whatever
// text holds.
std::string ReadText(const fs::path& path)
{
    std::string text;
    EXPECT_TRUE(platform::ReadWholeFile(path, text, 1 << 20)) << path;
    return text;
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// bytes are on disk before the code under test opens the path; an existing file is truncated
// first.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Uses lstat so that a planted symbolic link reports its own mode, not its target's; callers mask
// with 07777 to compare only the permission bits, dropping the file-type bits.
mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

class ViewerFilesTest : public ::testing::Test {
protected:
    testing_support::TempEnvironment env_;
    fs::path Temp() const { return env_.Env().Temp(); }
};

// Names carry the number in lowercase hex, so 0x1a2b gives t1a2b.mtd, and a taken name moves on by
// 13: 0x1a2b + 13 = 0x1a38 (0x2b is 43, plus 13 is 56, which is 0x38), and 0x1a45 + 13 = 0x1a52.
TEST_F(ViewerFilesTest, TempFileIsNewPrivateAndNeverReplacesATakenName)
{
    StringSlot path;
    FileHandle handle = kInvalidFile;
    ASSERT_EQ(CreateTempFile(path, handle, 0x1a2b), 0);
    const fs::path folder = Temp() / ("velmora-viewer-" + std::to_string(::geteuid()));
    EXPECT_EQ(path.Value(), (folder / "t1a2b.mtd").string());
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    EXPECT_EQ(ModeOf(path.Value()) & 07777, 0600u);
    // These three bytes are read back after the second call, which shows that reusing the number
    // neither reopened nor truncated the first file.
    ASSERT_EQ(WriteToFile(handle, "abc", 3), 0);
    EXPECT_EQ(CloseFile(handle), 0);

    // The same number again: the first file keeps its bytes, the next name is 13 on.
    StringSlot second;
    ASSERT_EQ(CreateTempFile(second, handle, 0x1a2b), 0);
    CloseFile(handle);
    EXPECT_EQ(second.Value(), (folder / "t1a38.mtd").string());
    EXPECT_EQ(ReadText(path.Value()), "abc");

    // A link planted under the next name is not followed.
    const fs::path victim = env_.Root() / "victim";
    WriteText(victim, "keep");
    // 0x1a45 is the name after t1a38 in the same steps of 13. The link points at a file outside
    // the folder, and that file must still read keep afterwards.
    fs::create_symlink(victim, folder / "t1a45.mtd");
    StringSlot third;
    ASSERT_EQ(CreateTempFile(third, handle, 0x1a45), 0);
    CloseFile(handle);
    EXPECT_EQ(third.Value(), (folder / "t1a52.mtd").string());
    EXPECT_EQ(ReadText(victim), "keep");
}

// A folder name that is a symbolic link makes creation fail with EACCES. The handle stays invalid
// and nothing is written through the link. A real folder with mode 0777 is narrowed to 0700, and
// creation then succeeds.
TEST_F(ViewerFilesTest, TempFolderThatIsALinkOrTooOpenIsHandled)
{
    const fs::path folder = Temp() / ("velmora-viewer-" + std::to_string(::geteuid()));
    // Someone else's place behind a link: refused.
    fs::create_directory(env_.Root() / "elsewhere");
    fs::create_directory_symlink(env_.Root() / "elsewhere", folder);
    StringSlot path;
    FileHandle handle = kInvalidFile;
    EXPECT_EQ(CreateTempFile(path, handle, 1), EACCES);
    EXPECT_EQ(handle, kInvalidFile);
    EXPECT_TRUE(fs::is_empty(env_.Root() / "elsewhere"));

    // Our own folder left open to others is tightened.
    fs::remove(folder);
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    ASSERT_EQ(CreateTempFile(path, handle, 1), 0);
    CloseFile(handle);
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
}

// Source and destination get different modes, 0600 and 0640, so the check after the move shows
// which file's mode the result kept. The source must be gone afterwards.
TEST_F(ViewerFilesTest, MoveOnOneFileSystemRenamesAndReplacesTheDestination)
{
    const fs::path source = Temp() / "t10.mtd";
    const fs::path destination = env_.Root() / "Saved.mtd";
    WriteText(source, "new score");
    ::chmod(source.c_str(), 0600);
    WriteText(destination, "old score");
    ::chmod(destination.c_str(), 0640);
    ASSERT_EQ(CopyOrMoveFile(source.string(), destination.string(), true), 0);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(ReadText(destination), "new score");
    EXPECT_EQ(ModeOf(destination) & 07777, 0640u);   // the replaced file's mode
}

TEST_F(ViewerFilesTest, CopyKeepsTheSourceAndLeavesNoTemporary)
{
    const fs::path source = Temp() / "t11.mtd";
    const fs::path destination = env_.Root() / "Copy.mtd";
    WriteText(source, std::string(200000, 'x'));
    ASSERT_EQ(CopyOrMoveFile(source.string(), destination.string(), false), 0);
    EXPECT_EQ(ReadText(source).size(), 200000u);
    EXPECT_EQ(ReadText(destination), std::string(200000, 'x'));
    // No entry under Root may have .tmp in its name, so any intermediate file the copy wrote there
    // must be gone once it returns.
    for (const auto& entry : fs::directory_iterator(env_.Root()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ViewerFilesTest, FailedMoveLosesNeitherFile)
{
    struct Case {
        const char* name;
        bool sourceMissing;
        bool destinationFolderMissing;
        int expected;
    };
    const Case cases[] = {
        {"missing source", true, false, ENOENT},
        {"destination folder missing", false, true, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = Temp() / "t12.mtd";
        fs::path destination = env_.Root() / "Keep.mtd";
        // Clears any source left by an earlier case, so a case marked sourceMissing really has
        // none, whatever order the table is in.
        fs::remove(source);
        if (!c.sourceMissing)
            WriteText(source, "downloaded");
        // Keep.mtd is written even when the destination is pointed into a folder that does not
        // exist. The check below then shows that an unrelated file with the same name is
        // untouched.
        WriteText(destination, "precious");
        if (c.destinationFolderMissing)
            destination = env_.Root() / "no-such-folder" / "Keep.mtd";
        EXPECT_EQ(CopyOrMoveFile(source.string(), destination.string(), true), c.expected);
        EXPECT_EQ(ReadText(env_.Root() / "Keep.mtd"), "precious");
        if (!c.sourceMissing) {
            EXPECT_EQ(ReadText(source), "downloaded");
        }
    }
}

TEST_F(ViewerFilesTest, MoveOntoItselfKeepsTheFile)
{
    const fs::path file = env_.Root() / "Same.mtd";
    WriteText(file, "only copy");
    EXPECT_EQ(CopyOrMoveFile(file.string(), file.string(), true), 0);
    EXPECT_EQ(ReadText(file), "only copy");
}

TEST_F(ViewerFilesTest, MoveAcrossFileSystemsCopiesThenRemovesTheSource)
{
    // /dev/shm is another file system than the test's folder on most machines.
    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec))
        GTEST_SKIP() << "no second file system";
    char pattern[] = "/dev/shm/velmora-move-XXXXXX";
    if (!::mkdtemp(pattern))
        GTEST_SKIP() << "cannot write /dev/shm";
    const fs::path otherFolder = pattern;
    // Equal st_dev values mean both folders are on one device, where no cross-file-system move
    // happens. That case removes the folder it made and skips.
    struct stat a {}, b {};
    ::stat(otherFolder.c_str(), &a);
    ::stat(env_.Root().c_str(), &b);
    if (a.st_dev == b.st_dev) {
        fs::remove_all(otherFolder);
        GTEST_SKIP() << "one file system";
    }
    const fs::path source = otherFolder / "t13.mtd";
    const fs::path destination = env_.Root() / "Moved.mtd";
    WriteText(source, "across");
    WriteText(destination, "before");
    EXPECT_EQ(CopyOrMoveFile(source.string(), destination.string(), true), 0);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(ReadText(destination), "across");
    fs::remove_all(otherFolder);
}

TEST_F(ViewerFilesTest, OutputFileRefusesPipesAndRewritesRegularFiles)
{
    const fs::path pipe = env_.Root() / "pipe.mtd";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    FileHandle handle = kInvalidFile;
    EXPECT_NE(CreateOutputFile(pipe.string(), handle), 0);   // never blocks
    EXPECT_EQ(handle, kInvalidFile);

    const fs::path file = env_.Root() / "out.mtd";
    WriteText(file, "longer old contents");
    // The old contents are 19 bytes. Reading back exactly new after a 3-byte write shows the file
    // was truncated on opening, not overwritten in place.
    ASSERT_EQ(CreateOutputFile(file.string(), handle), 0);
    ASSERT_EQ(WriteToFile(handle, "new", 3), 0);
    EXPECT_EQ(CloseFile(handle), 0);
    EXPECT_EQ(ReadText(file), "new");
    // Closing an invalid handle counts as success. Removing a file that is already gone reports
    // ENOENT.
    EXPECT_EQ(CloseFile(kInvalidFile), 0);
    EXPECT_EQ(RemoveFile(file.string()), 0);
    EXPECT_EQ(RemoveFile(file.string()), ENOENT);
}

// In this table the product numbers beginning gt in any letter case count as guitar: Gt77, with
// guitarDocument false, still gets three types and fsx, while g1234 and the empty string get two
// and mtd. The title follows sample and guitarDocument: Gt77 is a sample but not a guitar
// document, so it gets the plain sample title.
TEST(SaveDialogRules, FileTypesTitleAndExtension)
{
    struct Case {
        const char* productNumber;
        bool sample;
        bool guitarDocument;
        std::size_t types;
        const char* extension;
        unsigned title;
    };
    const Case cases[] = {
        {"gt1234", false, true, 3, "fsx", platform::kIdsSaveGuitarPurchasedTitle},
        {"GT1234", true, true, 3, "fsx", platform::kIdsSaveGuitarSampleTitle},
        {"Gt77", true, false, 3, "fsx", platform::kIdsSaveSampleTitle},
        {"g1234", false, false, 2, "mtd", platform::kIdsSavePurchasedTitle},
        {"", true, false, 2, "mtd", platform::kIdsSaveSampleTitle},
    };
    testing_support::TempEnvironment env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productNumber);
        SaveDialogPlan plan = PlanSaveDialog(c.sample, 0, "", IsGuitarProductNumber(c.productNumber),
                                             c.guitarDocument, env.Env());
        EXPECT_EQ(plan.types.size(), c.types);
        EXPECT_EQ(plan.defaultExtension, c.extension);
        EXPECT_EQ(plan.titleId, c.title);
        EXPECT_STREQ(plan.types.back().pattern, "*.*");
        // Ends each plan as a cancelled dialog, which the next test shows removes the folders a
        // plan made, so no case starts with folders left by another.
        FinishSaveDialog(plan, "", plan.always, false);
    }
    // An extension is added when the file name has none or ends in a bare dot. A dot in a folder
    // name does not count, and neither does the leading dot of a file name, so .hidden becomes
    // .hidden.mtd.
    EXPECT_EQ(WithDefaultExtension("/a/Song", "mtd"), "/a/Song.mtd");
    EXPECT_EQ(WithDefaultExtension("/a/Song.", "mtd"), "/a/Song.mtd");
    EXPECT_EQ(WithDefaultExtension("/a/Song.fsx", "mtd"), "/a/Song.fsx");
    EXPECT_EQ(WithDefaultExtension("/a.b/.hidden", "mtd"), "/a.b/.hidden.mtd");
    // The offset is just past the last slash: /a/b/ is five characters, giving 5. With no slash
    // the offset is 0.
    EXPECT_EQ(FileNameOffset("/a/b/Song.mtd"), 5u);
    EXPECT_EQ(FileNameOffset("Song.mtd"), 0u);
}

TEST(SaveDialogRules, OfferedFolderIsMadeAndRemovedAgainUnlessChosen)
{
    testing_support::TempEnvironment env;
    const fs::path documents = env.Env().Documents();
    fs::create_directories(documents);
    const fs::path velmora = documents / "Velmora";
    const fs::path samples = velmora / "Samples";

    // Cancelled: both folders made for the dialog go again; the choice is not changed.
    SaveDialogPlan plan = PlanSaveDialog(true, 0, "", false, false, env.Env());
    EXPECT_EQ(plan.offeredFolder, samples);
    EXPECT_EQ(plan.startFolder, samples);
    EXPECT_TRUE(plan.always);
    EXPECT_TRUE(fs::is_directory(samples));
    EXPECT_EQ(FinishSaveDialog(plan, "", plan.always, false), 2);
    EXPECT_FALSE(fs::exists(velmora));

    // Saved elsewhere: removed too.
    plan = PlanSaveDialog(true, 0, "", false, false, env.Env());
    EXPECT_EQ(FinishSaveDialog(plan, (env.Env().Home() / "x.mtd").string(), plan.always, false), 2);
    EXPECT_FALSE(fs::exists(velmora));

    // A name that only begins like the samples folder is not in it.
    plan = PlanSaveDialog(true, 0, "", false, false, env.Env());
    // SamplesOld begins with the same text as Samples but is another folder, so the Samples folder
    // the plan made is removed, just as for a save elsewhere.
    EXPECT_EQ(FinishSaveDialog(plan, (velmora / "SamplesOld" / "x.mtd").string(), true, false), 1);
    EXPECT_FALSE(fs::exists(samples));
    fs::remove_all(velmora);

    // Saved in the offered folder: the folders stay and the always choice is reported changed.
    plan = PlanSaveDialog(true, 0, "", false, false, env.Env());
    EXPECT_EQ(FinishSaveDialog(plan, (samples / "Song.mtd").string(), true, false), 1);
    EXPECT_TRUE(fs::is_directory(samples));

    // Saved in the folder above: the samples folder goes, the one holding the file stays.
    fs::remove_all(velmora);
    plan = PlanSaveDialog(true, 0, "", false, false, env.Env());
    EXPECT_EQ(FinishSaveDialog(plan, (velmora / "Song.mtd").string(), false, false), 0);
    EXPECT_FALSE(fs::exists(samples));
    EXPECT_TRUE(fs::is_directory(velmora));

    // Existing folders are not the dialog's to remove.
    plan = PlanSaveDialog(false, 0, "", false, false, env.Env());
    EXPECT_TRUE(plan.madeFolders.empty());
    EXPECT_EQ(FinishSaveDialog(plan, "", true, false), 2);
    EXPECT_TRUE(fs::is_directory(velmora));

    // A remembered folder is offered as it is; a change of the box during the dialog is reported.
    plan = PlanSaveDialog(false, 1, "/music/mine", false, false, env.Env());
    EXPECT_EQ(plan.offeredFolder, fs::path("/music/mine"));
    EXPECT_TRUE(plan.always);
    EXPECT_EQ(FinishSaveDialog(plan, "/music/mine/a.mtd", false, true), 0);
}

// The box is checked only when the current folder is the offered one, ignoring a trailing slash.
// It is disabled when the current folder is the desktop, when the desktop is empty, or when there
// is no current folder.
TEST(SaveDialogRules, AlwaysBoxFollowsTheCurrentFolder)
{
    struct Case {
        const char* current;
        const char* offered;
        const char* desktop;
        bool checked;
        bool enabled;
    };
    const Case cases[] = {
        {"/h/Documents/Velmora", "/h/Documents/Velmora", "/h/Desktop", true, true},
        {"/h/Documents/Velmora/", "/h/Documents/Velmora", "/h/Desktop", true, true},
        {"/h/Music", "/h/Documents/Velmora", "/h/Desktop", false, true},
        {"/h/Desktop", "/h/Documents/Velmora", "/h/Desktop", false, false},
        {"/h/Music", "/h/Documents/Velmora", "", false, false},
        {"", "/h/Documents/Velmora", "/h/Desktop", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        const AlwaysBoxState state = AlwaysBoxFor(c.current, c.offered, c.desktop);
        EXPECT_EQ(state.checked, c.checked);
        EXPECT_EQ(state.enabled, c.enabled);
    }
}

} // namespace
