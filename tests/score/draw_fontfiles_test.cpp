// The program fonts: made usable from the data folder, from their resources
// or through a temporary file, and installed into the user's fonts folder.
#include "score/fonts/fontfiles.h"

#include "platform/gfx/fontsystem.h"
#include "score/fonts/fonttable.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

using score::FontInstaller;
using score::FontResources;
using score::InstallFontToWindows;
using score::IsFontUsable;
using score::kFontsFolder;
using score::kProductDataFolder;
using score::kTemporaryFontPrefix;

namespace {

namespace fs = std::filesystem;

// Gives an empty vector when the file cannot be opened, which SetUp treats as a missing font.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProgramFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::gfx::ClearApplicationFonts();
        const char* dir = std::getenv("VELMORA_TEST_BINARY_DIR");
        fs::path fonts = fs::path(dir ? dir : ".") / "fonts";
        // Loads every program font's bytes under its resource name; these are what Resources()
        // serves.
        for (const ProgramFont& font : kProgramFonts) {
            resources[font.resourceName] = ReadBytes(fonts / font.fileName);
            ASSERT_FALSE(resources[font.resourceName].empty()) << fonts / font.fileName;
        }
        // An install can only be seen to work if the notation font was not usable beforehand.
        ASSERT_FALSE(IsFontUsable("Cantrel")) << "the program fonts must not be installed on the machine";
    }
    void TearDown() override { platform::gfx::ClearApplicationFonts(); }

    FontResources Resources()
    {
        // Serves bytes by resource name and an empty span for an unknown name; the spans point
        // into the map, so they stay valid only while its entries are unchanged.
        return [this](std::string_view name) -> std::span<const uint8_t> {
            auto it = resources.find(std::string(name));
            return it == resources.end() ? std::span<const uint8_t>() : std::span<const uint8_t>(it->second);
        };
    }
    // Where the installer is expected to write fonts under the test's data home.
    fs::path DataFonts() const { return environment.Env().DataHome() / kProductDataFolder / kFontsFolder; }
    // A program folder under the temporary root; a test creates it only when it puts fonts there.
    fs::path ProgramDir() const { return environment.Root() / "program" / "bin"; }

    testing_support::TempEnvironment environment;
    std::map<std::string, std::vector<uint8_t>> resources;
};

TEST_F(ProgramFonts, WrittenFromResourcesIntoTheDataFolderAndUsable)
{
    FontInstaller installer;
    // The last argument true asks for all program fonts; each must then be usable and written to
    // the data folder, with no temporary files.
    EXPECT_TRUE(installer.Install(Resources(), ProgramDir(), true));
    for (const ProgramFont& font : kProgramFonts) {
        EXPECT_TRUE(IsFontUsable(font.face)) << font.face;
        EXPECT_TRUE(fs::is_regular_file(DataFonts() / font.fileName)) << font.fileName;
    }
    EXPECT_EQ(installer.Status(), 0);
    EXPECT_TRUE(installer.TemporaryFiles().empty());
}

TEST_F(ProgramFonts, OnlyTheNotationFontWithoutAll)
{
    FontInstaller installer;
    EXPECT_TRUE(installer.Install(Resources(), ProgramDir(), false));
    EXPECT_TRUE(IsFontUsable("Cantrel"));
    // With false only Cantrel is made usable, so the ZEPH file is never written.
    EXPECT_FALSE(fs::exists(DataFonts() / "ZEPH____.ttf"));
}

TEST_F(ProgramFonts, AlreadyUsableFontsWriteNothing)
{
    // Each font's bytes are written beside the program so the installer can use them in place.
    fs::create_directories(ProgramDir());
    for (const ProgramFont& font : kProgramFonts) {
        std::ofstream(ProgramDir() / font.fileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(resources[font.resourceName].data()),
                   static_cast<std::streamsize>(resources[font.resourceName].size()));
    }
    FontInstaller first;
    EXPECT_TRUE(first.Install(Resources(), ProgramDir(), true)) << "found beside the program";
    // Fonts found on disk are used where they lie; the data fonts folder is never created.
    EXPECT_FALSE(fs::exists(DataFonts())) << "nothing written";
    FontInstaller second;
    // The first installer already made the fonts usable, so an empty resource set still succeeds.
    EXPECT_TRUE(second.Install({}, ProgramDir(), true)) << "usable already: resources not needed";
}

TEST_F(ProgramFonts, FoundInTheProgramFoldersParent)
{
    fs::create_directories(ProgramDir());
    // Only Cantrel, one folder above the program's bin folder.
    std::ofstream(ProgramDir().parent_path() / "Cantrel.ttf", std::ios::binary)
        .write(reinterpret_cast<const char*>(resources["MUSICFONT"].data()),
               static_cast<std::streamsize>(resources["MUSICFONT"].size()));
    FontInstaller installer;
    EXPECT_TRUE(installer.Install({}, ProgramDir(), false));
    EXPECT_TRUE(IsFontUsable("Cantrel"));
}

TEST_F(ProgramFonts, MissingOrOversizedResourcesFail)
{
    // A resource of exactly kMaxFontResourceSize bytes is expected to fail with status -1 and no
    // file written.
    std::vector<uint8_t> huge(kMaxFontResourceSize, 0);
    resources["MUSICFONT"] = huge;
    FontInstaller installer;
    EXPECT_FALSE(installer.Install(Resources(), ProgramDir(), false));
    EXPECT_EQ(installer.Status(), -1);
    EXPECT_FALSE(fs::exists(DataFonts() / "Cantrel.ttf"));
    FontInstaller none;
    // No resources and no fonts on disk leave nothing to install from.
    EXPECT_FALSE(none.Install({}, ProgramDir(), false));
}

TEST_F(ProgramFonts, TemporaryFilesWhenTheDataFolderCannotBeWritten)
{
    // A file where the data folder's fonts folder should be.
    fs::create_directories(DataFonts().parent_path());
    // A regular file under the fonts folder's name, so that folder cannot be created.
    std::ofstream(DataFonts()) << "not a folder";
    std::vector<fs::path> temporary;
    {
        FontInstaller installer;
        EXPECT_TRUE(installer.Install(Resources(), ProgramDir(), true));
        temporary = installer.TemporaryFiles();
        // One temporary file per program font, each named with kTemporaryFontPrefix.
        ASSERT_EQ(temporary.size(), static_cast<size_t>(kProgramFontCount));
        for (const fs::path& file : temporary) {
            EXPECT_EQ(file.filename().string().rfind(kTemporaryFontPrefix, 0), 0u);
            EXPECT_TRUE(fs::exists(file));
        }
        for (const ProgramFont& font : kProgramFonts)
            EXPECT_TRUE(IsFontUsable(font.face)) << font.face;
    }
    // Every one goes with the installer, not only the last.
    for (const fs::path& file : temporary)
        EXPECT_FALSE(fs::exists(file)) << file;
    // Once the installer is gone the notation font stops being usable.
    EXPECT_FALSE(IsFontUsable("Cantrel"));
    int left = 0;
    // Scans the temporary folder for any file with the prefix left behind.
    for (const auto& entry : fs::directory_iterator(environment.Env().Temp()))
        left += entry.path().filename().string().rfind(kTemporaryFontPrefix, 0) == 0 ? 1 : 0;
    EXPECT_EQ(left, 0);
}

TEST_F(ProgramFonts, InstalledIntoTheUsersFontsFolder)
{
    // Indexes 3 and -1 are rejected; 0 installs Cantrel as an exact copy of the MUSICFONT bytes.
    EXPECT_FALSE(InstallFontToWindows(Resources(), 3));
    EXPECT_FALSE(InstallFontToWindows(Resources(), -1));
    EXPECT_TRUE(InstallFontToWindows(Resources(), 0));
    fs::path installed = environment.Env().Fonts() / "Cantrel.ttf";
    EXPECT_EQ(ReadBytes(installed), resources["MUSICFONT"]);
    EXPECT_TRUE(IsFontUsable("Cantrel"));
    EXPECT_TRUE(InstallFontToWindows(Resources(), 0)) << "already there";
    // A font already in the fonts folder needs no resource, while index 1, not installed yet,
    // fails without one.
    EXPECT_TRUE(InstallFontToWindows({}, 0)) << "already there, resource or not";
    EXPECT_FALSE(InstallFontToWindows({}, 1));
}

} // namespace
