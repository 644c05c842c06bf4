// Registration with the desktop in a temporary home, the first-run steps,
// and the uninstaller removing exactly what was registered.
#include "app/desktop/first_run.h"
#include "app/desktop/install_manifest.h"
#include "app/options/options_model.h"
#include "app/desktop/registration.h"
#include "app/desktop/uninstall.h"
#include "common/file_names.h"
#include "common/registry_key.h"
#include "platform/app_profile.h"
#include "platform/registry.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

using testing_support::ReadFileText;
using testing_support::WriteFileText;

using namespace app;
namespace fs = std::filesystem;

// Logs each command line and reports failure every time, so registration must still succeed when
// the desktop's cache tools can't run.
class RecordingRunner : public ProgramRunner {
public:
    bool Run(const std::vector<std::string>& arguments) override
    {
        calls.push_back(arguments);
        return false; // as when the tool is not installed
    }
    std::vector<std::vector<std::string>> calls;
};

// Counts how often the Welcome dialog is shown and copies the choices it was offered before the
// optional change edits them, the way a user would.
class ScriptedWelcome : public WelcomeUi {
public:
    void ShowWelcome(WelcomeChoices* choices) override
    {
        ++shown;
        seen = *choices;
        if (change)
            change(choices);
    }
    int shown = 0;
    WelcomeChoices seen;
    std::function<void(WelcomeChoices*)> change;
};

class RegistrationTest : public ::testing::Test {
protected:
    // Registry stores are released before and after each test, alongside the temporary environment
    // each fixture builds.
    void SetUp() override { platform::ReleaseRegistryStores(); }
    void TearDown() override { platform::ReleaseRegistryStores(); }
    const platform::Environment& Env() const { return environment_.Env(); }
    fs::path Data() const { return Env().DataHome(); }
    // Reads the manifest back from its file, so checks see what Save wrote and not the object in
    // memory.
    InstallManifest Manifest() const
    {
        InstallManifest manifest(InstallManifest::UserManifestPath());
        manifest.Load();
        return manifest;
    }

    testing_support::TempEnvironment environment_;
    RecordingRunner runner_;
};

// Worked reading of the expected literals: the path is wrapped in double quotes. Each quote,
// dollar sign and backtick gets two backslashes in front, a backslash becomes four, and % becomes
// %%.
TEST(DesktopEntryTest, ExecArgumentsAreQuotedAndEscaped)
{
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/Brevilon", "\"/usr/bin/Brevilon\""},
        {"/opt/My Music/Brevilon", "\"/opt/My Music/Brevilon\""},
        {"/opt/a\"b$c`d/Brevilon", "\"/opt/a\\\\\"b\\\\$c\\\\`d/Brevilon\""},
        {"/opt/back\\slash/Brevilon", "\"/opt/back\\\\\\\\slash/Brevilon\""},
        {"/opt/100%/Brevilon", "\"/opt/100%%/Brevilon\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArgument(c.path), c.exec) << c.path;
}

TEST(DesktopEntryTest, ExactContents)
{
    // The second argument adds the NoDisplay line; the main Exec passes the file, and the Play
    // action adds /play before it.
    EXPECT_EQ(DesktopEntryText("/opt/Velmora Player/Brevilon", true),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Velmora Player\n"
              "GenericName=Sheet Music Player\n"
              "Comment=Show, play and print digital sheet music\n"
              "Exec=\"/opt/Velmora Player/Brevilon\" %f\n"
              "Icon=velmora-brevilon\n"
              "Terminal=false\n"
              "Categories=AudioVideo;Audio;Music;\n"
              "MimeType=application/x-velmora;\n"
              "NoDisplay=true\n"
              "Actions=Play;\n"
              "\n"
              "[Desktop Action Play]\n"
              "Name=Play\n"
              "Exec=\"/opt/Velmora Player/Brevilon\" /play %f\n");
    EXPECT_EQ(DesktopEntryText("/b/Brevilon", false).find("NoDisplay"), std::string::npos);

    // The type is recognised by the .mtd glob, or by either of two signatures at offset 0, each of
    // which requires the same marker at offset 8.
    EXPECT_EQ(MimePackageText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-velmora\">\n"
              "    <comment>Digital Sheet Music</comment>\n"
              "    <icon name=\"velmora-brevilon\"/>\n"
              "    <glob pattern=\"*.mtd\"/>\n"
              "    <magic priority=\"60\">\n"
              "      <match type=\"string\" value=\"RIFF\" offset=\"0\">\n"
              "        <match type=\"string\" value=\"MTDF\" offset=\"8\"/>\n"
              "      </match>\n"
              "      <match type=\"string\" value=\"RIFX\" offset=\"0\">\n"
              "        <match type=\"string\" value=\"MTDF\" offset=\"8\"/>\n"
              "      </match>\n"
              "    </magic>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
}

TEST_F(RegistrationTest, DesktopFilesAreWrittenOnceAndListed)
{
    // A default for another type already exists and must come through unchanged.
    WriteFileText(Env().ConfigHome() / kMimeAppsFile, "[Default Applications]\ntext/plain=editor.desktop\n");
    InstallManifest manifest(InstallManifest::UserManifestPath());
    // Must return true even though both cache tools "fail" in RecordingRunner.
    ASSERT_TRUE(RegisterWithDesktop(Env(), "/opt/v p/Brevilon", &manifest, runner_));
    ASSERT_TRUE(manifest.Save());

    const fs::path entry = Data() / "applications" / kDesktopEntryFile;
    const fs::path package = Data() / "mime" / "packages" / kMimePackageFile;
    const fs::path icon = Data() / "icons" / "hicolor" / "scalable" / "apps" / "velmora-brevilon.svg";
    EXPECT_EQ(ReadFileText(entry), DesktopEntryText("/opt/v p/Brevilon", true));
    EXPECT_EQ(ReadFileText(package), MimePackageText());
    EXPECT_NE(ReadFileText(icon).find("<svg"), std::string::npos);
    // The new default line goes right after the section header, ahead of the entry that was there
    // before.
    EXPECT_EQ(ReadFileText(Env().ConfigHome() / kMimeAppsFile),
              "[Default Applications]\napplication/x-velmora=velmora-brevilon.desktop\ntext/plain=editor.desktop\n");
    // The mime database is refreshed first, then the desktop database, each given its own folder.
    ASSERT_EQ(runner_.calls.size(), 2u);
    EXPECT_EQ(runner_.calls[0], (std::vector<std::string>{"update-mime-database", (Data() / "mime").string()}));
    EXPECT_EQ(runner_.calls[1],
              (std::vector<std::string>{"update-desktop-database", (Data() / "applications").string()}));

    // Each written file and the default line must be recorded, so that uninstalling can remove
    // them.
    const InstallManifest saved = Manifest();
    for (const fs::path& file : {entry, package, icon})
        EXPECT_TRUE(saved.Contains(InstallManifest::Kind::kFile, file.string())) << file;
    EXPECT_TRUE(saved.Contains(InstallManifest::Kind::kMimeDefault, "application/x-velmora=velmora-brevilon.desktop"));

    // The next start finds everything in place: nothing is rewritten or refreshed.
    runner_.calls.clear();
    ASSERT_TRUE(RegisterWithDesktop(Env(), "/opt/v p/Brevilon", &manifest, runner_));
    EXPECT_TRUE(runner_.calls.empty());
    // A moved program rewrites the entry.
    ASSERT_TRUE(RegisterWithDesktop(Env(), "/usr/bin/Brevilon", &manifest, runner_));
    // A new path rewrites the entry and runs both cache tools again.
    EXPECT_EQ(runner_.calls.size(), 2u);
    EXPECT_NE(ReadFileText(entry).find("Exec=\"/usr/bin/Brevilon\" %f"), std::string::npos);
}

TEST_F(RegistrationTest, TheDesktopEntryFollowsTheDefaultVerb)
{
    const fs::path entry = Data() / "applications" / kDesktopEntryFile;
    // Never registered: the verb changes only the settings.
    EXPECT_TRUE(UpdateDesktopDefaultVerb(Env(), "/b/Brevilon", runner_));
    EXPECT_FALSE(fs::exists(entry));

    InstallManifest manifest(InstallManifest::UserManifestPath());
    ASSERT_TRUE(RegisterWithDesktop(Env(), "/b/Brevilon", &manifest, runner_));
    EXPECT_NE(ReadFileText(entry).find("Exec=\"/b/Brevilon\" %f\n"), std::string::npos);
    runner_.calls.clear();

    DefaultVerb verb = OpenDefaultVerb("/b/Brevilon");
    verb.choice = kDefaultVerbPlay;
    ASSERT_TRUE(SaveDefaultVerb(verb));
    ASSERT_TRUE(DefaultVerbIsPlay());
    ASSERT_TRUE(UpdateDesktopDefaultVerb(Env(), "/b/Brevilon", runner_));
    // With Play as the default, the third argument swaps the roles: the main Exec adds /play, and
    // an Open action holds the plain command.
    EXPECT_EQ(ReadFileText(entry), DesktopEntryText("/b/Brevilon", true, true));
    const std::string text = ReadFileText(entry);
    EXPECT_NE(text.find("Exec=\"/b/Brevilon\" /play %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Desktop Action Open]\nName=Open\nExec=\"/b/Brevilon\" %f\n"), std::string::npos) << text;
    EXPECT_EQ(runner_.calls.size(), 2u) << "the desktop's caches are refreshed";

    // A later start keeps the user's choice.
    runner_.calls.clear();
    // The entry already matches the Play form, so registering again neither rewrites it nor runs
    // the tools.
    ASSERT_TRUE(RegisterWithDesktop(Env(), "/b/Brevilon", &manifest, runner_));
    EXPECT_TRUE(runner_.calls.empty());
}

TEST_F(RegistrationTest, TheUsersOwnDefaultStays)
{
    // A default the user already set for our type belongs to them. The file stays byte for byte
    // the same, and no manifest line is added that would let uninstalling remove it.
    const std::string mine = "[Default Applications]\napplication/x-velmora=other.desktop\n";
    WriteFileText(Env().ConfigHome() / kMimeAppsFile, mine);
    InstallManifest manifest(InstallManifest::UserManifestPath());
    ASSERT_TRUE(RegisterWithDesktop(Env(), "/b/Brevilon", &manifest, runner_));
    EXPECT_EQ(ReadFileText(Env().ConfigHome() / kMimeAppsFile), mine);
    EXPECT_FALSE(manifest.Contains(InstallManifest::Kind::kMimeDefault, "application/x-velmora=velmora-brevilon.desktop"));
}

TEST_F(RegistrationTest, PerUserDocumentType)
{
    // Four keys are checked: both verb commands quote the program and "%1", the extension maps to
    // the type, and the icon is taken from index 1 of the program.
    InstallManifest manifest(InstallManifest::UserManifestPath());
    RegisterUserDocumentType("/opt/v p/Brevilon", &manifest);
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"Software\\Classes\\Music.Transfer.Document\\Shell\\open\\command", "\"/opt/v p/Brevilon\" \"%1\""},
        {"Software\\Classes\\Music.Transfer.Document\\Shell\\play\\command", "\"/opt/v p/Brevilon\" /play \"%1\""},
        {"Software\\Classes\\.mtd", "Music.Transfer.Document"},
        {"Software\\Classes\\Music.Transfer.Document\\DefaultIcon", "\"/opt/v p/Brevilon\",1"},
    };
    for (const Case& c : cases) {
        platform::RegKey key;
        ASSERT_EQ(platform::RegKey::Open(platform::Hive::CurrentUser, c.key, platform::RegAccess::Read, key),
                  platform::kRegSuccess)
            << c.key;
        std::string value;
        ASSERT_EQ(key.QueryString("", value), platform::kRegSuccess);
        EXPECT_EQ(value, c.value);
    }
    // An existing Shell key, whatever it holds, is left alone.
    platform::RegKey open;
    // Pre-creates the open command with a foreign value; registering again with another path must
    // not overwrite it.
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::CurrentUser, cases[0].key, open), platform::kRegSuccess);
    ASSERT_EQ(open.SetString("", "someone else"), platform::kRegSuccess);
    RegisterUserDocumentType("/elsewhere/Brevilon", &manifest);
    std::string value;
    open.QueryString("", value);
    EXPECT_EQ(value, "someone else");
}

// The per-user verbs' command lines, by verb.
std::map<std::string, std::string> UserVerbCommands()
{
    std::map<std::string, std::string> commands;
    platform::RegKey shell;
    // No Shell key gives an empty map.
    if (platform::RegKey::Open(platform::Hive::CurrentUser, kDocumentShellKey, platform::RegAccess::Read, shell)
        != platform::kRegSuccess)
        return commands;
    std::string verb;
    // Subkeys are enumerated by index until the registry reports failure.
    for (std::uint32_t i = 0; shell.EnumKey(i, verb) == platform::kRegSuccess; ++i) {
        platform::RegKey command;
        // The placeholder stays when a verb's command key can't be opened, so a verb without a
        // command still appears in the map.
        std::string line = "<no command>";
        if (platform::RegKey::Open(platform::Hive::CurrentUser,
                std::string(kDocumentShellKey) + "\\" + verb + "\\command", platform::RegAccess::Read, command)
            == platform::kRegSuccess)
            command.QueryString("", line);
        commands[verb] = line;
    }
    return commands;
}

// The options page makes the verbs' commands when the user has none, and
// registration does on first run: both must write what the other reads.
TEST_F(RegistrationTest, OptionsAndRegistrationWriteTheSameVerbCommands)
{
    const fs::path program = "/opt/v p/Brevilon";
    // With no keys yet, opening the options creates them; the test expects exactly two verbs.
    const DefaultVerb created = OpenDefaultVerb(program);
    ASSERT_EQ(created.opening, kDefaultVerbCreated);
    const std::map<std::string, std::string> byOptions = UserVerbCommands();
    EXPECT_EQ(byOptions.size(), 2u);

    platform::RegKey type;
    ASSERT_EQ(platform::RegKey::Open(platform::Hive::CurrentUser, "Software\\Classes\\Music.Transfer.Document",
                  platform::RegAccess::ReadWrite, type),
        platform::kRegSuccess);
    // Removing Shell makes registration write the commands itself, and these must equal what the
    // options page wrote.
    ASSERT_EQ(type.DeleteTree("Shell"), platform::kRegSuccess);
    InstallManifest manifest(InstallManifest::UserManifestPath());
    RegisterUserDocumentType(program, &manifest);
    EXPECT_EQ(UserVerbCommands(), byOptions);

    // The commands now exist, so opening must not report that it created them.
    DefaultVerb verb = OpenDefaultVerb(program);
    EXPECT_NE(verb.opening, kDefaultVerbCreated) << "the page finds the commands registration wrote";
    EXPECT_TRUE(verb.writable);
    verb.choice = kDefaultVerbPlay;
    EXPECT_TRUE(SaveDefaultVerb(verb));
    EXPECT_TRUE(DefaultVerbIsPlay());
    EXPECT_EQ(UserVerbCommands(), byOptions) << "choosing a verb leaves the commands alone";
}

TEST_F(RegistrationTest, UninstallRemovesExactlyWhatWasRegistered)
{
    // Files of the user's that merely look like ours, and a manifest line
    // pointing outside the user's folders.
    const fs::path othersEntry = Data() / "applications" / "editor.desktop";
    // This file lies outside the user's folders and must survive, even though the manifest lists
    // it.
    const fs::path outside = environment_.Root() / "elsewhere" / "keep.txt";
    WriteFileText(othersEntry, "[Desktop Entry]\n");
    WriteFileText(outside, "mine");
    WriteFileText(Env().ConfigHome() / kMimeAppsFile, "[Default Applications]\ntext/plain=editor.desktop\n");

    InstallManifest manifest(InstallManifest::UserManifestPath());
    RegisterUserDocumentType("/b/Brevilon", &manifest);
    ASSERT_TRUE(RegisterWithDesktop(Env(), "/b/Brevilon", &manifest, runner_));
    ScriptedWelcome welcome;
    // The welcome step names its own menu folder, which the uninstaller must remove once it is
    // empty.
    welcome.change = [](WelcomeChoices* choices) { choices->startMenuFolder = "Music Apps"; };
    PellumCommandLineInfo commandLine;
    RunFirstRunSteps(Env(), StartupMode::kFirstRun, commandLine, "/b/Brevilon", welcome, &manifest);
    manifest.Add(InstallManifest::Kind::kFile, outside.string());
    // A second path to the same outside file, through ".." segments, must also be refused.
    manifest.Add(InstallManifest::Kind::kFile, (Data() / ".." / ".." / "elsewhere" / "keep.txt").string());
    ASSERT_TRUE(manifest.Save());
    // A stored Version setting that uninstalling is expected to clear.
    ASSERT_TRUE(platform::AppProfile::Current().WriteProfileString(platform::kOptionsProfileSection, "Version", "1.19.0"));
    ASSERT_TRUE(fs::exists(Env().Desktop() / kShortcutFile));
    ASSERT_TRUE(fs::exists(Data() / "applications" / "Music Apps" / kShortcutFile));

    runner_.calls.clear();
    // Same flags as the case ViewerSettingsGoOnlyWithTheViewer calls player only.
    UninstallProduct(Env(), UninstallState{true, false, false}, runner_);

    EXPECT_FALSE(fs::exists(Data() / "applications" / kDesktopEntryFile));
    EXPECT_FALSE(fs::exists(Data() / "mime" / "packages" / kMimePackageFile));
    EXPECT_FALSE(fs::exists(Env().Desktop() / kShortcutFile));
    EXPECT_FALSE(fs::exists(Data() / "applications" / "Music Apps")) << "the menu folder we made, once empty";
    EXPECT_FALSE(fs::exists(InstallManifest::UserManifestPath()));
    EXPECT_TRUE(fs::exists(othersEntry));
    EXPECT_TRUE(fs::exists(outside)) << "never outside the user's folders";
    // Only our default line is removed; the user's entry and the section header stay.
    EXPECT_EQ(ReadFileText(Env().ConfigHome() / kMimeAppsFile), "[Default Applications]\ntext/plain=editor.desktop\n");
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, "Software\\Classes\\Music.Transfer.Document"));
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, "Software\\Classes\\.mtd"));
    EXPECT_EQ(platform::AppProfile::Current().GetProfileString(platform::kOptionsProfileSection, "Version"), "");
    // Only the two cache tools run, refreshing the databases after the files are removed.
    EXPECT_EQ(runner_.calls.size(), 2u) << "only the desktop's cache tools run";
}

TEST_F(RegistrationTest, ViewerSettingsGoOnlyWithTheViewer)
{
    {
        // The block ends the key object's lifetime before the checks below read the sign-in.
        common::CWriteableRegistryKey dealer;
        ASSERT_TRUE(dealer.Open(common::kRegistryStore, "velmora"));
        ASSERT_TRUE(dealer.SetString("CID", "12345"));
    }
    EXPECT_TRUE(HasDealerSignIn());
    UninstallProduct(Env(), UninstallState{true, false, false}, runner_);
    EXPECT_TRUE(HasDealerSignIn()) << "player only: the viewer's sign-in stays";
    // Setting the second flag as well also removes the sign-in.
    UninstallProduct(Env(), UninstallState{true, true, false}, runner_);
    EXPECT_FALSE(HasDealerSignIn());
}

TEST_F(RegistrationTest, FirstRunFontsAreCopiedFromTheProgramsFolder)
{
    platform::Environment env = Env();
    const fs::path program = environment_.Root() / "program";
    env.SetProgramDir(program);
    WriteFileText(program / "Cantrel.ttf", "music font");
    // A name that merely contains ".TTF" but ends otherwise is not a font file.
    WriteFileText(program / "CANTREL.TTF.bak", "not a font");
    WriteFileText(program / "Extra.TTF", "extra");
    WriteFileText(program / "Already.ttf", "there");
    WriteFileText(env.Fonts() / "Already.ttf", "installed before");
    // Only Extra.TTF is listed: Already.ttf is in the fonts folder already, the .bak file doesn't
    // count, and Cantrel.ttf is expected to be neither listed nor copied.
    const auto files = FontFilesToInstall(program, env.Fonts());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "Extra.TTF");
    // An empty fonts folder path gives an empty list.
    EXPECT_TRUE(FontFilesToInstall(program, "").empty());

    testing_support::ScriptedPrompt prompt;
    // The test data is not a real font, so the install prompt is expected. The file must still be
    // copied and recorded in the manifest.
    prompt.Expect("Failed to install the font file: Extra.TTF", common::kIdOk); // not a real font
    ScriptedWelcome welcome;
    InstallManifest manifest(InstallManifest::UserManifestPath());
    RunFirstRunSteps(env, StartupMode::kInstall, PellumCommandLineInfo(true), "/b/Brevilon", welcome, &manifest);
    EXPECT_EQ(welcome.shown, 1);
    EXPECT_EQ(welcome.seen.fontCount, 1);
    EXPECT_TRUE(welcome.seen.installFonts);
    EXPECT_TRUE(fs::exists(program / "Extra.TTF")) << "copied, never moved";
    EXPECT_EQ(ReadFileText(env.Fonts() / "Extra.TTF"), "extra");
    EXPECT_EQ(ReadFileText(env.Fonts() / "Already.ttf"), "installed before");
    EXPECT_FALSE(fs::exists(env.Fonts() / "Cantrel.ttf"));
    EXPECT_TRUE(manifest.Contains(InstallManifest::Kind::kFile, (env.Fonts() / "Extra.TTF").string()));
}

// The dealer's site as link entries where the choices put them, and the
// viewer control's set-up offered only when its files lie beside the program.
TEST_F(RegistrationTest, FirstRunWritesTheSiteLinksAndSetsUpTheViewer)
{
    // A copy of the environment with its own program folder, so the font and viewer files sit
    // beside the program.
    platform::Environment env = Env();
    const fs::path program = environment_.Root() / "program";
    env.SetProgramDir(program);
    fs::create_directories(env.Desktop());
    fs::create_directories(Data() / "applications");
    const fs::path inMenu = Data() / "applications" / "Velmora.desktop";
    const fs::path onDesktop = env.Desktop() / "Velmora.desktop";
    // The viewer set-up command: the host tool beside the program, run with --register.
    const std::vector<std::string> setUp = {(program / "quillpad-host").string(), "--register"};
    struct Case {
        const char* name;
        bool viewerFiles;
        std::vector<const char*> words; // after "/install"
        bool links;
        bool viewerOffered;
    };
    // The menu link is always written and recorded. The desktop link follows choices.links. The
    // viewer set-up is offered, and run once, only when both viewer files exist and /NoPlugin is
    // absent.
    for (const Case& c : {Case{"defaults", true, {}, false, true}, Case{"links too", true, {}, true, true},
                          Case{"no plugin", true, {"/NoPlugin"}, false, false},
                          Case{"no viewer files", false, {}, false, false}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clean program folder and no links.
        fs::remove_all(program);
        fs::remove(inMenu);
        fs::remove(onDesktop);
        if (c.viewerFiles) {
            WriteFileText(program / "libQuillpad64.so", "module");
            WriteFileText(program / "quillpad-host", "host");
        }
        std::vector<const char*> words = {"Brevilon", "/install"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        PellumCommandLineInfo commandLine(true);
        ParseCommandLine(static_cast<int>(words.size()), words.data(), &commandLine);
        ScriptedWelcome welcome;
        welcome.change = [&](WelcomeChoices* choices) { choices->links = c.links; };
        InstallManifest manifest(InstallManifest::UserManifestPath());
        runner_.calls.clear();
        RunFirstRunSteps(env, StartupMode::kInstall, commandLine, "/b/Brevilon", welcome, &manifest, runner_);

        EXPECT_EQ(welcome.seen.viewerSetup, c.viewerOffered);
        const std::string text = ReadFileText(inMenu);
        EXPECT_NE(text.find("Type=Link\n"), std::string::npos) << text;
        EXPECT_NE(text.find("URL=https://www.velmora.example/\n"), std::string::npos) << text;
        EXPECT_TRUE(manifest.Contains(InstallManifest::Kind::kFile, inMenu.string()));
        EXPECT_EQ(fs::exists(onDesktop), c.links);
        EXPECT_EQ(std::count(runner_.calls.begin(), runner_.calls.end(), setUp), c.viewerOffered ? 1 : 0);
    }

    // Both links go with the program.
    InstallManifest manifest(InstallManifest::UserManifestPath());
    manifest.Add(InstallManifest::Kind::kFile, inMenu.string());
    manifest.Add(InstallManifest::Kind::kFile, onDesktop.string());
    ASSERT_TRUE(manifest.Save());
    UninstallProduct(env, UninstallState{true, false, false}, runner_);
    EXPECT_FALSE(fs::exists(inMenu));
    EXPECT_FALSE(fs::exists(onDesktop));
}

TEST_F(RegistrationTest, InstallWordsPresetTheFirstRun)
{
    // A /StartMenu value with path parts is refused, so the shortcut goes straight into
    // applications.
    const char* words[] = {"Brevilon", "/install", "/NoSetup", "/NoDesktop", "/StartMenu", "../../evil"};
    PellumCommandLineInfo commandLine(true);
    ParseCommandLine(6, words, &commandLine);
    ScriptedWelcome welcome;
    InstallManifest manifest(InstallManifest::UserManifestPath());
    RunFirstRunSteps(Env(), StartupMode::kInstall, commandLine, "/b/Brevilon", welcome, &manifest);
    EXPECT_EQ(welcome.shown, 0) << "NoSetup: no Welcome dialog";
    EXPECT_FALSE(fs::exists(Env().Desktop() / kShortcutFile));
    EXPECT_TRUE(fs::exists(Data() / "applications" / kShortcutFile)) << "a folder with path parts is not taken";
    EXPECT_FALSE(fs::exists(Env().Documents() / kMusicFolder)) << "NoSetup: no default folders";

    // Mode 2 with both shortcuts in place: no dialog either.
    WriteFileText(Env().Desktop() / kShortcutFile, "x");
    // In machine-installed mode, with both shortcuts present, the Welcome dialog still stays
    // hidden.
    RunFirstRunSteps(Env(), StartupMode::kMachineInstalled, PellumCommandLineInfo(), "/b/Brevilon", welcome, &manifest);
    EXPECT_EQ(welcome.shown, 0);
}

TEST_F(RegistrationTest, DefaultFolders)
{
    // Both folders default to a folder under Documents, with Samples inside it.
    SetDefaultFolders(Env());
    common::CSettingsKey settings;
    ASSERT_TRUE(settings.Open());
    EXPECT_EQ(settings.QueryString(common::settings_keys::kFavourites), (Env().Documents() / "Velmora").string());
    EXPECT_EQ(settings.QueryString(common::settings_keys::kSamples),
              (Env().Documents() / "Velmora" / "Samples").string());

    // A valid folder elsewhere stays; a stale one is replaced.
    const fs::path mine = environment_.Root() / "mine";
    fs::create_directories(mine);
    {
        common::CWriteableSettingsKey writable;
        ASSERT_TRUE(writable.Open());
        writable.SetString(common::settings_keys::kFavourites, mine.string().c_str());
        // A folder that doesn't exist counts as stale and is reset to the default; the existing
        // folder outside Documents is kept.
        writable.SetString(common::settings_keys::kSamples, (environment_.Root() / "gone").string().c_str());
    }
    SetDefaultFolders(Env());
    common::CSettingsKey again;
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.QueryString(common::settings_keys::kFavourites), mine.string());
    EXPECT_EQ(again.QueryString(common::settings_keys::kSamples), (Env().Documents() / "Velmora" / "Samples").string());
}

TEST(InstallManifestTest, RoundTripAndRefusals)
{
    testing_support::TempEnvironment environment;
    InstallManifest manifest(environment.Root() / "m" / "installed.manifest");
    EXPECT_TRUE(manifest.Add(InstallManifest::Kind::kFile, "/a/b c"));
    // Adding a duplicate still returns true but stores it once, so three accepted adds leave two
    // entries.
    EXPECT_TRUE(manifest.Add(InstallManifest::Kind::kFile, "/a/b c"));
    // A path with a line break or tab is refused, so no entry can spill into a second manifest
    // line.
    EXPECT_FALSE(manifest.Add(InstallManifest::Kind::kFile, "/a\nfile\t/etc/passwd"));
    EXPECT_TRUE(manifest.Add(InstallManifest::Kind::kRegistryKey, "Software\\Classes\\.mtd"));
    ASSERT_TRUE(manifest.Save());
    InstallManifest read(manifest.File());
    read.Load();
    EXPECT_EQ(read.Entries(), manifest.Entries());
    EXPECT_EQ(read.Entries().size(), 2u);
}

} // namespace
