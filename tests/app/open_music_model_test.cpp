// The Open dialog's folders: own and sample folders with their defaults, the
// starting folder, the check boxes and "MTDPath".
#include "app/open_music_model.h"
#include "app/options/open_folder_settings.h"

#include "common/registry_key.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>

using playback::OptionsProfile;

namespace {

using namespace app;
namespace fs = std::filesystem;

// Each test gets its own temporary environment, with a program folder and the environment's
// desktop created in it. The first-use flag is reset before and after every test, so the
// once-per-process start-folder choice never carries over between tests.
class OpenMusicModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenMusicModel::ResetFirstUse();
        program_ = env_.Root() / "program";
        desktop_ = env_.Env().Desktop();
        fs::create_directories(program_);
        fs::create_directories(desktop_);
    }
    void TearDown() override { OpenMusicModel::ResetFirstUse(); }

    // Creates the folder if needed and writes a one-byte file into it; a folder holding such a
    // file counts as holding scores.
    static fs::path Score(const fs::path& folder, const char* name = "piece.mtd")
    {
        fs::create_directories(folder);
        std::ofstream(folder / name) << "x";
        return folder / name;
    }
    // Writes a string setting. ASSERT aborts only this helper, so a failure still lets the calling
    // test continue.
    static void SetSetting(const char* name, const std::string& value)
    {
        common::CWriteableSettingsKey key;
        ASSERT_TRUE(key.Open());
        ASSERT_TRUE(key.SetString(name, value.c_str()));
    }
    // Returns nullopt when the settings key cannot be opened. Otherwise it returns QueryString's
    // result, so a test can tell a never-saved value from a stored one.
    static std::optional<std::string> Setting(const char* name)
    {
        common::CSettingsKey key;
        if (!key.Open())
            return std::nullopt;
        return key.QueryString(name);
    }

    testing_support::TempEnvironment env_;
    fs::path program_;
    fs::path desktop_;
};

// With nothing stored and no scores anywhere, the own folder is unset and both folder buttons are
// disabled. The program-folder button still targets the program folder.
TEST_F(OpenMusicModelTest, DefaultFoldersNeedScoreFilesAndStoredOnesLoseTheirSeparator)
{
    {
        OpenMusicModel model(program_, desktop_);
        EXPECT_FALSE(model.OwnFolder());
        EXPECT_FALSE(model.ButtonEnabled(kOpenOwnFolderButton));
        EXPECT_FALSE(model.ButtonEnabled(kOpenSampleFolderButton));
        EXPECT_EQ(model.ButtonTarget(kOpenProgramFolderButton), program_);
    }
    const fs::path documents = env_.Env().Documents();
    // A single score with an upper-case extension in the documents folder's Samples subfolder is
    // enough to make that subfolder the default sample folder.
    Score(documents / "Velmora" / "Samples", "hymn.MTD");
    {
        OpenMusicModel model(program_, desktop_);
        EXPECT_FALSE(model.OwnFolder()) << "documents/Velmora holds no score itself";
        EXPECT_EQ(model.ButtonTarget(kOpenSampleFolderButton), documents / "Velmora" / "Samples");
    }
    const fs::path mine = env_.Root() / "mine";
    fs::create_directories(mine);
    // The own folder is stored with a trailing separator and still compares equal to the bare
    // path. The sample setting names a folder that is never created, so the default is used
    // instead.
    SetSetting("Faves", mine.string() + "/");
    SetSetting("Samps", (env_.Root() / "gone").string());
    OpenMusicModel model(program_, desktop_);
    EXPECT_EQ(model.OwnFolder(), mine);
    EXPECT_EQ(model.SampleFolder(), documents / "Velmora" / "Samples") << "a missing folder counts as unset";
}

TEST_F(OpenMusicModelTest, TheFirstUseStartsInAFolderWithScoresAndMtdPathWinsLater)
{
    const fs::path current = env_.Root() / "current";
    const fs::path given = env_.Root() / "given";
    fs::create_directories(current);
    // Only the desktop holds a score at this point. The given file's folder and the current folder
    // are both empty, so the desktop is chosen.
    Score(desktop_);
    {
        OpenMusicModel model(program_, desktop_);
        EXPECT_EQ(model.StartFolder(given / "x.mtd", current), desktop_) << "the first candidate with scores";
    }
    {
        // Even though the given folder now has a score, a new model still returns the desktop,
        // because the first-use choice outlives the model until ResetFirstUse.
        Score(given);
        OpenMusicModel model(program_, desktop_);
        EXPECT_EQ(model.StartFolder(given / "x.mtd", current), desktop_) << "the choice is made once per process";
        const fs::path chosen = Score(env_.Root() / "scores", "song.mtd");
        // Choosing a file stores that file's folder as the last folder in the open-folder
        // settings.
        model.FileChosen(chosen);
        EXPECT_EQ(app::OpenFolderSettings().LastFolder(), env_.Root() / "scores");
    }
    OpenMusicModel model(program_, desktop_);
    // After the first use, the stored last folder is returned even when no file is given.
    EXPECT_EQ(model.StartFolder({}, current), env_.Root() / "scores");

    // Here both the given folder and the current folder hold scores, and the given one is
    // returned. The desktop argument is the score-less program folder, so it cannot win.
    OpenMusicModel::ResetFirstUse();
    app::OpenFolderSettings().SetLastFolder("");
    Score(current);
    EXPECT_EQ(OpenMusicModel(program_, program_).StartFolder(given / "x.mtd", current), given);
    OpenMusicModel::ResetFirstUse();
    // The current folder is passed as the program folder, so it is passed over despite holding a
    // score, and the desktop is chosen.
    EXPECT_EQ(OpenMusicModel(current, desktop_).StartFolder({}, current), desktop_)
        << "the current folder is skipped when it is the program folder";
}

TEST_F(OpenMusicModelTest, CheckBoxesFollowTheShownFolderAndSaveOnlyRealChanges)
{
    const fs::path mine = env_.Root() / "mine";
    const fs::path other = env_.Root() / "other";
    fs::create_directories(mine);
    fs::create_directories(other);
    SetSetting("Faves", mine.string());
    {
        OpenMusicModel model(program_, desktop_);
        // The desktop is neither stored folder, so both boxes are disabled and unchecked; an empty
        // path disables them too.
        const FolderChecks onDesktop = model.ShownFolder(desktop_);
        EXPECT_FALSE(onDesktop.enabled);
        EXPECT_EQ(onDesktop.own, false);
        EXPECT_EQ(onDesktop.sample, false);
        EXPECT_FALSE(model.ShownFolder({}).enabled);

        // At the stored own folder, the boxes are enabled with own checked, and sample stays
        // nullopt because no sample folder is stored.
        const FolderChecks atMine = model.ShownFolder(mine);
        EXPECT_TRUE(atMine.enabled);
        EXPECT_EQ(atMine.own, true);
        EXPECT_FALSE(atMine.sample.has_value()) << "an unset folder keeps the box's mark";

        // Checking own on the folder that is already own records no change. Marking sample on
        // another folder and then clearing it returns to the unchanged state.
        model.CheckBoxClicked(kOpenOwnFolderCheck, true, mine);
        EXPECT_FALSE(model.OwnChanged()) << "already the own folder";
        model.CheckBoxClicked(kOpenSampleFolderCheck, true, other);
        model.CheckBoxClicked(kOpenSampleFolderCheck, false, other);
        EXPECT_FALSE(model.SampleChanged());
    }
    // Checked after the model is gone, so nothing was written for the sample folder on the way
    // out.
    EXPECT_EQ(Setting("Samps"), std::nullopt) << "marking then clearing saves nothing";
    {
        OpenMusicModel model(program_, desktop_);
        model.CheckBoxClicked(kOpenOwnFolderCheck, true, other);
        EXPECT_EQ(model.ButtonTarget(kOpenOwnFolderButton), other);
    }
    // Only this model's real change, a new own folder, ends up in the stored setting.
    EXPECT_EQ(Setting("Faves"), other.string());
}

TEST(OpenMusicWildcardTest, ListsBothLetterCases)
{
    testing_support::TempEnvironment env;
    // The filter alternates descriptions and patterns separated by '|', with the score patterns
    // joined by ';'.
    EXPECT_EQ(OpenMusicWildcard(), "Digital Sheet Music (*.mtd)|*.mtd;*.MTD;*.fsx;*.FSX|All Files (*.*)|*");
}

} // namespace
