// The program's data folders and the move of files between them.
#include "common/data_folders.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using common::DirectoryExists;
using common::GetDataFolderPath;
using common::MigrateLowIntegrityFiles;
using common::MoveMatchingFiles;

namespace fs = std::filesystem;

namespace {

// Makes the parent folders first, so a file can be written at any depth; the content defaults to
// one byte.
void Touch(const fs::path& file, const std::string& content = "x")
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

// Reads the whole file as text; a missing file gives an empty string.
std::string Read(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh temporary environment. product is the product folder under that
// environment's data home, which the tests expect the shared folder to resolve to.
class DataFoldersTest : public ::testing::Test {
protected:
    testing_support::TempEnvironment env;
    fs::path product = env.Env().DataHome() / "Velmora";
};

TEST_F(DataFoldersTest, SharedAndLowIntegrityFoldersAreTheUsersDataFolder)
{
    fs::path path;
    // With create false, neither lookup succeeds before the folder exists, and neither one makes
    // it.
    EXPECT_FALSE(common::GetCommonDataFolder(path, false));
    EXPECT_FALSE(common::GetLowIntegrityDataFolder(path, false));
    EXPECT_FALSE(fs::exists(product));

    // Removing the data home as well shows that creation makes every missing level, not just the
    // last one.
    fs::remove_all(env.Env().DataHome());   // the system folder itself is made too
    ASSERT_TRUE(common::GetCommonDataFolder(path, true));
    EXPECT_EQ(path, product);
    EXPECT_TRUE(DirectoryExists(product));
    struct stat st {};
    ASSERT_EQ(stat(product.c_str(), &st), 0);
    // The new folder is private to its owner: mode 0700, with no group or other bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    fs::path low;
    // The low-integrity lookup then gives the same path without having to create anything.
    ASSERT_TRUE(common::GetLowIntegrityDataFolder(low, false));
    EXPECT_EQ(low, product);
}

// The last argument lets the product folder be made; the subfolder is only appended to the path
// and is never made.
TEST_F(DataFoldersTest, DataFolderPathAppendsTheSubfolderWithoutMakingIt)
{
    fs::path path;
    // Before the product folder exists, asking without create fails.
    EXPECT_FALSE(GetDataFolderPath(true, path, "fonts", false));
    ASSERT_TRUE(GetDataFolderPath(true, path, "fonts", true));
    EXPECT_EQ(path, product / "fonts");
    EXPECT_FALSE(fs::exists(path));
    // A null subfolder returns the product folder itself.
    ASSERT_TRUE(GetDataFolderPath(false, path, nullptr, false));
    EXPECT_EQ(path, product);

    // Room for a subfolder name: the product path, one separator and room characters add up to
    // exactly kMaxDataPathLength.
    std::size_t room = common::kMaxDataPathLength - product.native().size() - 1;
    ASSERT_TRUE(GetDataFolderPath(false, path, std::string(room, 'a').c_str(), false));
    EXPECT_EQ(path.native().size(), common::kMaxDataPathLength);
    fs::path untouched = path;
    // One more character passes the limit, so the call fails and leaves the output path as it was.
    EXPECT_FALSE(GetDataFolderPath(false, path, std::string(room + 1, 'a').c_str(), false));
    EXPECT_EQ(path, untouched);
}

// AppendProductFolder fails when the base is a plain file; with create true it makes the product
// folder under a new base.
TEST_F(DataFoldersTest, ProductFolderNeedsAFolderToLiveIn)
{
    Touch(env.Root() / "plainfile");
    fs::path path = env.Root() / "plainfile";
    EXPECT_FALSE(common::AppendProductFolder(path, true));
    path = env.Root() / "made";
    ASSERT_TRUE(common::AppendProductFolder(path, true));
    EXPECT_TRUE(DirectoryExists(env.Root() / "made" / "Velmora"));
    EXPECT_FALSE(DirectoryExists(env.Root() / "plainfile"));
    // An empty path does not count as a folder.
    EXPECT_FALSE(DirectoryExists(""));
}

// Each special folder id maps to the matching folder of the temporary environment; an unknown id
// fails.
TEST_F(DataFoldersTest, SpecialFoldersComeFromTheEnvironment)
{
    struct Case {
        int csidl;
        fs::path expected;
    } cases[] = {
        {common::kCsidlPersonal, env.Env().Documents()},
        {common::kCsidlDesktopDirectory, env.Env().Desktop()},
        {common::kCsidlFonts, env.Env().Fonts()},
        {common::kCsidlCommonAppData, env.Env().DataHome()},
    };
    for (const auto& c : cases) {
        fs::path path;
        ASSERT_TRUE(common::QuerySpecialFolderPath(c.csidl, path)) << c.csidl;
        EXPECT_EQ(path, c.expected);
    }
    fs::path path;
    EXPECT_FALSE(common::QuerySpecialFolderPath(0x7777, path));
}

// The one-time move finds nothing to move here, so it returns 0 for every pattern tried, empty and
// null included, and the existing file stays where it is.
TEST_F(DataFoldersTest, TheOneTimeMoveFindsNothingToMove)
{
    Touch(product / "fonts" / "Cantrel.ttf");
    EXPECT_EQ(MigrateLowIntegrityFiles("*.ttf", "fonts"), 0);
    EXPECT_EQ(MigrateLowIntegrityFiles("", "fonts"), 0);
    EXPECT_EQ(MigrateLowIntegrityFiles(nullptr, "fonts"), 0);
    EXPECT_TRUE(fs::exists(product / "fonts" / "Cantrel.ttf"));
}

TEST_F(DataFoldersTest, MovesMatchingFilesOnceAndLeavesPresentOnesAlone)
{
    fs::path from = env.Root() / "low" / "Velmora";
    fs::path to = env.Root() / "shared" / "Velmora";
    Touch(from / "fonts" / "Zeph.ttf", "new zeph");
    Touch(from / "fonts" / "ZEPHLORE.TTF", "new zephlore");
    Touch(from / "fonts" / "Cantrel.ttf", "new cantrel");
    Touch(from / "fonts" / "readme.txt");
    Touch(to / "fonts" / "Cantrel.ttf", "old cantrel");

    // Two of the four files match and are absent at the target. Matching ignores case, as
    // ZEPHLORE.TTF shows, and readme.txt does not match.
    EXPECT_EQ(MoveMatchingFiles(from, to, "*.ttf", "fonts"), 2);
    EXPECT_EQ(Read(to / "fonts" / "Zeph.ttf"), "new zeph");
    EXPECT_EQ(Read(to / "fonts" / "ZEPHLORE.TTF"), "new zephlore");
    // A file already present at the target is not overwritten.
    EXPECT_EQ(Read(to / "fonts" / "Cantrel.ttf"), "old cantrel");
    EXPECT_TRUE(fs::exists(from / "fonts" / "Cantrel.ttf"));   // left alone on both sides
    EXPECT_FALSE(fs::exists(from / "fonts" / "Zeph.ttf"));
    EXPECT_FALSE(fs::exists(to / "fonts" / "readme.txt"));
    // A second run finds nothing left to move.
    EXPECT_EQ(MoveMatchingFiles(from, to, "*.ttf", "fonts"), 0);

    // A subfolder missing at the source moves nothing and makes nothing.
    EXPECT_EQ(MoveMatchingFiles(from, to, "*.ttf", "missing"), 0);
    EXPECT_FALSE(fs::exists(to / "missing"));   // made only when something matches
}

// Links are skipped on both sides: a ".ttf" link to a private file is not
// copied into the shared folder, and a link waiting in the shared folder is
// not written through.
TEST_F(DataFoldersTest, MovingSkipsLinks)
{
    fs::path from = env.Root() / "low" / "Velmora";
    fs::path to = env.Root() / "shared" / "Velmora";
    fs::path secret = env.Root() / "private.key";
    fs::path elsewhere = env.Root() / "elsewhere.ttf";
    Touch(secret, "secret");
    Touch(from / "fonts" / "Font.ttf", "font");
    Touch(to / "fonts" / "keep.txt");
    fs::create_symlink(secret, from / "fonts" / "Secret.ttf");
    fs::create_symlink(elsewhere, to / "fonts" / "Font.ttf");

    // Neither file is moved: Secret.ttf is a link, and the target slot for Font.ttf is a link, so
    // the count is 0.
    EXPECT_EQ(MoveMatchingFiles(from, to, "*.ttf", "fonts"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(to / "fonts" / "Secret.ttf")));
    // The link in the target was not written through, so the path it points to is still missing.
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::is_symlink(from / "fonts" / "Secret.ttf"));
    // The real source file stays in place because its target slot holds a link.
    EXPECT_EQ(Read(from / "fonts" / "Font.ttf"), "font");
}

} // namespace
