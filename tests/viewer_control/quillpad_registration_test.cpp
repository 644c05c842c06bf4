// Registering and unregistering the viewer control in a temporary home: the
// class, program ids and content type, the document types shared with the
// desktop program and the container's desktop entry.
#include "viewer_control/quillpad_registration.h"

#include "app/desktop/install_manifest.h"
#include "app/desktop/registration.h"
#include "platform/com/com_registry.h"
#include "platform/file_access.h"
#include "platform/registry.h"
#include "support/temp_environment.h"
#include "viewer_control/player_launcher.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace viewer;
using namespace platform::com;
using platform::Hive;
using platform::RegAccess;
using platform::RegKey;

namespace {

// Fixed class and type library ids, set into the registration in SetUp. The expected key paths
// below spell the same ids in registry string form.
constexpr Guid kClsid{0x1239CC52, 0x59EF, 0x4DFA, {0x8C, 0x61, 0x90, 0xFF, 0xA8, 0x46, 0xDF, 0x7E}};
constexpr Guid kLibid{0xE145950E, 0xA687, 0x4E13, {0x9D, 0xA5, 0xED, 0x05, 0x3A, 0x34, 0x2D, 0xA3}};

// Records each program the registration asks to run and answers success. The count of calls shows
// when the desktop entry was written or removed.
class RecordingRunner : public app::ProgramRunner {
public:
    bool Run(const std::vector<std::string>& arguments) override
    {
        calls.push_back(arguments);
        return true;
    }
    std::vector<std::vector<std::string>> calls;
};

// Reads a value under the classes root, the default one when the name is empty. It answers "<no
// key>" or "<no value>", so a missing key and a missing value fail differently in a comparison.
std::string Default(const std::string& path, const char* name = "")
{
    RegKey key;
    if (RegKey::Open(Hive::ClassesRoot, path, RegAccess::Read, key) != platform::kRegSuccess)
        return "<no key>";
    std::string text;
    if (key.QueryString(name, text) != platform::kRegSuccess)
        return "<no value>";
    return text;
}

// Writes a default value under the classes root. It is used to put in place entries that the
// desktop program would have written before the control registers.
void SetDefault(const std::string& path, const std::string& value)
{
    RegKey key;
    ASSERT_EQ(RegKey::Create(Hive::ClassesRoot, path, key), platform::kRegSuccess);
    ASSERT_EQ(key.SetString("", value), platform::kRegSuccess);
}

class QuillpadRegistrationTest : public ::testing::Test {
protected:
    // Every test registers the same ids and a module path under the temporary root. The module's
    // folder also fixes where the container's host program is expected.
    void SetUp() override
    {
        platform::ReleaseRegistryStores();
        registration_.clsid = kClsid;
        registration_.libid = kLibid;
        registration_.modulePath = env_.Root() / "opt" / "libQuillpad64.so";
    }
    void TearDown() override { platform::ReleaseRegistryStores(); }

    // The container's desktop entry lives in the applications folder of the user's data home.
    fs::path EntryPath() const { return env_.Env().DataHome() / "applications" / kHostDesktopEntryFile; }

    testing_support::TempEnvironment env_;
    QuillpadRegistration registration_;
    RecordingRunner runner_;
};

// One registration writes several things. It writes the class keys and both program id chains: the
// versioned id with its CLSID, and the version-independent id with CurVer. It also writes the two
// document extensions with their classes, and the MIME database entry that links the content type
// to the extension and the class.
TEST_F(QuillpadRegistrationTest, RegistrationWritesTheControlsEntries)
{
    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    const std::string module = registration_.modulePath.string();
    const std::string cls = "CLSID\\{1239CC52-59EF-4DFA-8C61-90FFA846DF7E}";
    struct Case {
        std::string path;
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {cls, "", "Velmora Viewer"},
        {cls + "\\ProgID", "", "Velmora.Quillpad.1"},
        {cls + "\\VersionIndependentProgID", "", "Velmora.Quillpad"},
        {cls + "\\InprocServer32", "", module},
        {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {cls + "\\ToolboxBitmap32", "", module + ", 101"},
        {cls + "\\MiscStatus", "", "0"},
        {cls + "\\MiscStatus\\1", "", "131473"},
        {cls + "\\TypeLib", "", "{E145950E-A687-4E13-9DA5-ED053A342DA3}"},
        {cls + "\\Version", "", "1.0"},
        {"Velmora.Quillpad.1\\CLSID", "", kClsid.ToString()},
        {"Velmora.Quillpad\\CurVer", "", "Velmora.Quillpad.1"},
        {"Velmora.DetectVL.2\\CLSID", "", kClsid.ToString()},
        {"Velmora.DetectVL\\CurVer", "", "Velmora.DetectVL.2"},
        {".mtd", "", "Music.Transfer.Document"},
        {".mtd", "Content Type", "application/x-velmora"},
        {"Music.Transfer.Document", "", "Digital sheet music"},
        {"Music.Transfer.Document\\DefaultIcon", "", module},
        {".fsx", "", "VelmoraGuitar.File"},
        {"VelmoraGuitar.File", "", "Velmora Guitar Fret Sage session"},
        {"MIME\\Database\\Content Type\\application/x-velmora", "Extension", ".mtd"},
        {"MIME\\Database\\Content Type\\application/x-velmora", "CLSID", kClsid.ToString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Default(c.path, c.name), c.value) << c.path << " " << c.name;
    for (const char* key : {"Programmable", "Control", "EnableFullPage\\.mtd"})
        EXPECT_TRUE(platform::KeyExists(Hive::ClassesRoot, cls + "\\" + key)) << key;
    // The second program id resolves to the same class through CurVer, and that class resolves to
    // the module path.
    EXPECT_EQ(FindClassOfProgId("Velmora.DetectVL"), kClsid);
    EXPECT_EQ(FindClassModule(kClsid), registration_.modulePath);

    // The container's desktop entry: fixed arguments, the score type, in the user's data folder.
    std::string entry;
    // The entry is read whole, with a cap of 1 << 16 = 65536 bytes.
    ASSERT_TRUE(platform::ReadWholeFile(EntryPath(), entry, 1 << 16));
    const std::string host = (registration_.modulePath.parent_path() / "quillpad-host").string();
    EXPECT_NE(entry.find("Exec=\"" + host + "\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-velmora;\n"), std::string::npos);
    // Writing the entry is followed by exactly one run of update-desktop-database.
    ASSERT_EQ(runner_.calls.size(), 1u);
    EXPECT_EQ(runner_.calls[0][0], "update-desktop-database");

    // No open command: that is the desktop program's to write.
    EXPECT_FALSE(platform::KeyExists(Hive::ClassesRoot, "Music.Transfer.Document\\shell"));
}

// The desktop program registers its document type after the control has, adding the open command.
// PlayerLauncher then finds it with no usable default folder to fall back on.
TEST_F(QuillpadRegistrationTest, DesktopProgramRegisteringLaterWritesItsCommands)
{
    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    const fs::path program = env_.Root() / "opt" / "Brevilon";
    fs::create_directories(program.parent_path());
    { std::ofstream(program) << "#!/bin/sh\n"; }
    // owner_all includes execute permission, which the lookup needs before it accepts the file.
    fs::permissions(program, fs::perms::owner_all);
    app::InstallManifest manifest(env_.Root() / "manifest");
    app::RegisterUserDocumentType(program, &manifest);
    EXPECT_EQ(Default("Music.Transfer.Document\\shell\\open\\command"), "\"" + program.string() + "\" \"%1\"");
    PlayerLauncher launcher;
    launcher.SetDefaultFolders({env_.Root() / "nowhere"});
    EXPECT_TRUE(launcher.FindProgram(false));
    EXPECT_EQ(launcher.ProgramPath(), program.string());
}

// The desktop program's entries are made first. Registering twice leaves its description, icon and
// commands as they were, and the unchanged desktop entry is not rewritten. Unregistering then
// removes only what the control added: ".mtd" keeps its class but loses its Content Type value.
TEST_F(QuillpadRegistrationTest, DesktopProgramsEntriesStay)
{
    // The desktop program registered its type first.
    SetDefault(".mtd", "Music.Transfer.Document");
    SetDefault("Music.Transfer.Document", "Velmora score");
    SetDefault("Music.Transfer.Document\\DefaultIcon", "\"/opt/Brevilon\",1");
    SetDefault("Music.Transfer.Document\\shell\\open\\command", "\"/opt/Brevilon\" \"%1\"");
    SetDefault("Music.Transfer.Document\\shell\\play\\command", "\"/opt/Brevilon\" /play \"%1\"");

    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    EXPECT_EQ(Default("Music.Transfer.Document\\shell\\open\\command"), "\"/opt/Brevilon\" \"%1\"");
    EXPECT_EQ(Default("Music.Transfer.Document"), "Velmora score");
    EXPECT_EQ(Default("Music.Transfer.Document\\DefaultIcon"), "\"/opt/Brevilon\",1");
    EXPECT_EQ(runner_.calls.size(), 1u);   // the unchanged entry is not written again

    ASSERT_EQ(UnregisterQuillpad(registration_, runner_), S_OK);
    EXPECT_EQ(Default("Music.Transfer.Document\\shell\\open\\command"), "\"/opt/Brevilon\" \"%1\"");
    EXPECT_EQ(Default("Music.Transfer.Document\\shell\\play\\command"), "\"/opt/Brevilon\" /play \"%1\"");
    EXPECT_EQ(Default("Music.Transfer.Document\\DefaultIcon"), "\"/opt/Brevilon\",1");
    EXPECT_EQ(Default(".mtd"), "Music.Transfer.Document");
    EXPECT_EQ(Default(".mtd", "Content Type"), "<no value>");
}

// Unregistration deletes every key the control wrote, including an open command recognised as its
// own download-page command. It also removes the desktop entry and runs the database update a
// second time. A repeat with nothing left still answers S_OK.
TEST_F(QuillpadRegistrationTest, UnregistrationLeavesNothingOfOurs)
{
    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    // A download-page command an earlier version wrote goes too.
    SetDefault("Music.Transfer.Document\\shell\\open\\command", DownloadPageCommand());
    ASSERT_EQ(UnregisterQuillpad(registration_, runner_), S_OK);
    for (const char* key : {"CLSID\\{1239CC52-59EF-4DFA-8C61-90FFA846DF7E}", "Velmora.Quillpad.1", "Velmora.Quillpad",
                            "Velmora.DetectVL.2", "Velmora.DetectVL", ".mtd", ".fsx", "Music.Transfer.Document",
                            "VelmoraGuitar.File", "MIME\\Database\\Content Type\\application/x-velmora"})
        EXPECT_FALSE(platform::KeyExists(Hive::ClassesRoot, key)) << key;
    EXPECT_FALSE(fs::exists(EntryPath()));
    EXPECT_EQ(runner_.calls.size(), 2u);
    // Once more: nothing left to remove is no failure.
    EXPECT_EQ(UnregisterQuillpad(registration_, runner_), S_OK);
}

// The resource callback gives bytes only for "MUSICFONT". Registration installs them as a font
// file, and unregistration removes it. Parent keys left empty are removed as well, up to the
// current user store's root, which ends with no subkeys.
TEST_F(QuillpadRegistrationTest, UnregistrationTakesItsFontAndTheEmptyKeysAboveItsOwn)
{
    // Stands in for the notation font: the bytes are only compared.
    static const std::vector<uint8_t> font(64, 0x5A);
    registration_.fontResources = [](std::string_view name) {
        return name == "MUSICFONT" ? std::span<const uint8_t>(font) : std::span<const uint8_t>();
    };
    const fs::path installed = env_.Env().Fonts() / "Cantrel.ttf";
    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    ASSERT_TRUE(fs::exists(installed));
    ASSERT_EQ(UnregisterQuillpad(registration_, runner_), S_OK);
    EXPECT_FALSE(fs::exists(installed));
    // Nothing is left above what went: not even the store's root keys.
    RegKey root;
    ASSERT_EQ(RegKey::Open(Hive::CurrentUser, "", RegAccess::Read, root), platform::kRegSuccess);
    EXPECT_EQ(root.SubKeyNames(), std::vector<std::string>());

    // A font file the user changed, and a key someone else keeps, stay.
    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    std::ofstream(installed, std::ios::app) << "user";
    SetDefault("MIME\\Database\\Content Type\\text/x-other", "kept");
    ASSERT_EQ(UnregisterQuillpad(registration_, runner_), S_OK);
    EXPECT_TRUE(fs::exists(installed));
    EXPECT_EQ(Default("MIME\\Database\\Content Type\\text/x-other"), "kept");
    EXPECT_FALSE(platform::KeyExists(Hive::ClassesRoot, "CLSID"));
}

// A desktop entry of the desktop program in the same applications folder keeps the font installed
// through unregistration.
TEST_F(QuillpadRegistrationTest, TheFontStaysWhileTheDesktopProgramIsRegistered)
{
    static const std::vector<uint8_t> font(64, 0x5A);
    registration_.fontResources = [](std::string_view) { return std::span<const uint8_t>(font); };
    ASSERT_EQ(RegisterQuillpad(registration_, runner_), S_OK);
    std::ofstream(EntryPath().parent_path() / app::kDesktopEntryFile) << "[Desktop Entry]\n";
    ASSERT_EQ(UnregisterQuillpad(registration_, runner_), S_OK);
    EXPECT_TRUE(fs::exists(env_.Env().Fonts() / "Cantrel.ttf"));
}

// A command counts as the control's own when it ends with the unquoted download-page address after
// a blank, whatever the program or version query. A quoted address, or another page, does not
// count.
TEST(DownloadPageCommand, OwnCommandsAreRecognisedByTheirAddress)
{
    struct Case {
        const char* command;
        bool own;
    };
    const Case cases[] = {
        {"xdg-open https://www.velmora.example/download/player/?vrv=1.20", true},
        {"xdg-open https://www.velmora.example/download/player/?vrv=1.10", true},
        {"\"/usr/bin/browser\" https://www.velmora.example/download/player/?vrv=1.20", true},
        {"\"/usr/bin/browser\" \"https://www.velmora.example/download/player/?vrv=1.20\"", false},
        {"\"/opt/Brevilon\" \"%1\"", false},
        {"xdg-open https://www.velmora.example/download/other/?vrv=1.20", false},
        {"abc", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOwnDownloadPageCommand(c.command), c.own) << c.command;
    // The text begins with the blank that separates it from the program in the command.
    EXPECT_EQ(DownloadPageText(), " https://www.velmora.example/download/player/?vrv=1.20");
}

} // namespace
