// The uninstaller against a manifest it cannot trust, and mimeapps.list kept
// as the user arranged it (links, modes, other programs' lines).
#include "app/desktop/first_run.h"
#include "app/desktop/install_manifest.h"
#include "app/desktop/registration.h"
#include "app/desktop/uninstall.h"
#include "common/file_names.h"
#include "common/registry_key.h"
#include "fonts/program_fonts.h"
#include "score/fonts/fontfiles.h"
#include "platform/com/com_registry.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "support/temp_environment.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>


namespace {

using testing_support::ReadFileText;
using testing_support::WriteFileText;

using namespace app;
namespace fs = std::filesystem;

// Returns the permission bits of a file, including setuid, setgid and sticky, with the type bits
// masked off by 07777; a failed stat leaves the zeroed struct, so a missing file reads as 0.
mode_t ModeOf(const fs::path& file)
{
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

// Program runner whose Run reports failure for every command and runs nothing, so registration and
// uninstall are tested without any outside tool touching the files.
class QuietRunner : public ProgramRunner {
public:
    bool Run(const std::vector<std::string>&) override { return false; }
};

// Answers the first-run welcome by choosing "Music Apps" as the start menu folder, which is why
// the tampered-manifest test expects a shortcut under applications/Music Apps and then expects
// that folder gone.
class NoWelcome : public WelcomeUi {
public:
    void ShowWelcome(WelcomeChoices* choices) override { choices->startMenuFolder = "Music Apps"; }
};

class UninstallTest : public ::testing::Test {
protected:
    // ReleaseRegistryStores runs in both SetUp and TearDown, so every test begins and ends with
    // the stores released.
    void SetUp() override { platform::ReleaseRegistryStores(); }
    void TearDown() override { platform::ReleaseRegistryStores(); }
    const platform::Environment& Env() const { return environment_.Env(); }
    fs::path Data() const { return Env().DataHome(); }
    fs::path Root() const { return environment_.Root(); }
    // mimeapps.list is taken from the environment's config home; the tests seed it and check it at
    // that path.
    fs::path MimeApps() const { return Env().ConfigHome() / kMimeAppsFile; }

    // What a start and a first run make, listed in the manifest.
    void InstallAll(InstallManifest* manifest)
    {
        // Each step records what it makes in the same manifest: the document type, then the
        // desktop registration, then the first-run steps. A failed registration fails the test and
        // returns from this helper before the first-run steps run.
        RegisterUserDocumentType("/b/Brevilon", manifest);
        ASSERT_TRUE(RegisterWithDesktop(Env(), "/b/Brevilon", manifest, runner_));
        NoWelcome welcome;
        RunFirstRunSteps(Env(), StartupMode::kFirstRun, PellumCommandLineInfo(), "/b/Brevilon", welcome, manifest);
    }

    // Gives the root folder and the environment whose data, config, desktop and fonts folders
    // every test here works in.
    testing_support::TempEnvironment environment_;
    QuietRunner runner_;
};

TEST_F(UninstallTest, ATamperedManifestRemovesOnlyOurOwnFiles)
{
    // The desktop folder is a link the user made: links at a root are fine.
    const fs::path realDesktop = Root() / "real-desktop";
    fs::create_directories(realDesktop);
    // The desktop becomes a link to realDesktop, so the shortcut the install puts on the desktop
    // lands in realDesktop, and realDesktop must still exist afterwards.
    fs::create_directory_symlink(realDesktop, Env().Desktop());
    // A folder of ours that leads out of the user's folders.
    const fs::path outsideIcons = Root() / "outside-icons";
    fs::create_directories(outsideIcons);
    fs::create_directories(Data() / "icons" / "hicolor" / "scalable");
    // The icons folder under the data home links out to outsideIcons; the install's icon is
    // written through it, and the uninstall must leave it there even though the manifest lists its
    // path.
    fs::create_directory_symlink(outsideIcons, Data() / kIconsFolder);
    // Two other programs' defaults, which the manifest later claims as ours; the file must come
    // through byte for byte.
    WriteFileText(MimeApps(), "[Default Applications]\ntext/html=browser.desktop\ntext/plain=editor.desktop\n");

    InstallManifest manifest(InstallManifest::UserManifestPath());
    InstallAll(&manifest);
    // Everything here is ours: each must exist before the uninstall and be gone after it. The
    // desktop shortcut is checked in realDesktop because it arrived through the link.
    const fs::path ourFiles[] = {
        Data() / kApplicationsFolder / kDesktopEntryFile,
        Data() / kMimePackagesFolder / kMimePackageFile,
        Data() / kApplicationsFolder / "Music Apps" / kShortcutFile,
        realDesktop / kShortcutFile,
        Env().Fonts() / "ZEPH____.ttf",
        Env().Fonts() / "Extra.ttf",
    };
    // A program font, a font copied from the program's folder, and (below)
    // one of the user's that merely shares a name with a file there.
    platform::Environment env = Env();
    // env starts from Env() and gains a program folder; it is what UninstallProduct receives,
    // while the test keeps reaching the same fonts folder through Env().
    env.SetProgramDir(Root() / "program");
    WriteFileText(Env().Fonts() / "ZEPH____.ttf", "program font");
    // Extra.ttf has the same text here and in the fonts folder and must go. Own.ttf here differs
    // from the user's fonts/Own.ttf written below, which must stay, so sharing a name with a
    // program-folder file is not enough.
    WriteFileText(env.ProgramDir() / "Extra.ttf", "extra font");
    WriteFileText(env.ProgramDir() / "Own.ttf", "program's copy");
    WriteFileText(Env().Fonts() / "Extra.ttf", "extra font");
    for (const char* font : {"ZEPH____.ttf", "Extra.ttf"})
        manifest.Add(InstallManifest::Kind::kFile, (Env().Fonts() / font).string());
    for (const fs::path& file : ourFiles)
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
    ASSERT_TRUE(fs::is_regular_file(outsideIcons / "velmora-brevilon.svg"));

    // What the tampered lines point at, none of it ours.
    const fs::path outside = Root() / "outside";
    // Paths the tampered entries name: another program's config, a document on the real desktop,
    // another program's desktop entry, the user's fonts, and files in a folder outside the user's
    // folders.
    const fs::path foreign[] = {
        Env().ConfigHome() / "otherprogram" / "settings.conf",
        Env().ConfigHome() / "otherprogram.conf",
        realDesktop / "report.odt",
        Data() / kApplicationsFolder / "editor.desktop",
        Env().Fonts() / "Own.ttf",
        Env().Fonts() / "MyFont.ttf",
        outside / kShortcutFile,
        outside / "keep.txt",
    };
    // Each is written with one marker text if absent, and after the uninstall every one is read
    // back expecting that same text.
    for (const fs::path& file : foreign)
        if (!fs::exists(file))
            WriteFileText(file, "not the player's");
    // Two links lead from our folders to outside, so paths through them name files that lie
    // outside the user's folders.
    fs::create_directory_symlink(outside, Data() / kApplicationsFolder / "Linked");
    fs::create_directory_symlink(outside, Env().ConfigHome() / "linked");
    for (const fs::path& file : foreign)
        manifest.Add(InstallManifest::Kind::kFile, file.string());
    manifest.Add(InstallManifest::Kind::kFile, (Data() / kIconsFolder / "velmora-brevilon.svg").string());
    // Entries that reach foreign files indirectly: through the Linked and linked folders, a
    // desktop path that climbs out with "..", a path into Linked and back up with "..", whose
    // lexical and real parents differ, and a relative path.
    for (const fs::path& file : {Data() / kApplicationsFolder / "Linked" / kShortcutFile,
                                 Env().ConfigHome() / "linked" / "keep.txt", Env().Desktop() / ".." / "Desktop" /
                                 ".." / ".." / "outside" / "keep.txt", Data() / kApplicationsFolder / "Linked" / ".." /
                                 kShortcutFile, fs::path("data") / kApplicationsFolder / kDesktopEntryFile})
        manifest.Add(InstallManifest::Kind::kFile, file.string());
    // Folder entries for the user's real desktop, the outside folder, the Linked link and the
    // whole config home; the checks below expect each of them, and what they hold, to remain.
    for (const fs::path& folder : {realDesktop, outside, Data() / kApplicationsFolder / "Linked", Env().ConfigHome()})
        manifest.Add(InstallManifest::Kind::kFolder, folder.string());
    // Empty folders listed as ours, outside the data home, inside the real desktop and inside the
    // config home; all must still exist afterwards, so being empty and listed is not enough for a
    // folder to go.
    for (const fs::path& empty : {Root() / "empty-elsewhere", realDesktop / "Empty", Env().ConfigHome() / "empty"}) {
        fs::create_directories(empty);
        manifest.Add(InstallManifest::Kind::kFolder, empty.string());
    }
    // The two defaults seeded into mimeapps.list, now claimed in the manifest.
    manifest.Add(InstallManifest::Kind::kMimeDefault, "text/html=browser.desktop");
    manifest.Add(InstallManifest::Kind::kMimeDefault, "text/plain=editor.desktop");
    {
        // htmlfile\shell is made in its own scope for another program, and only its parent
        // htmlfile is listed; the subkey must survive, so a listed key does not take the keys
        // below it.
        platform::RegKey other;
        ASSERT_EQ(platform::RegKey::Create(platform::Hive::CurrentUser, "Software\\Classes\\htmlfile\\shell", other),
                  platform::kRegSuccess);
    }
    manifest.Add(InstallManifest::Kind::kRegistryKey, "Software\\Classes\\htmlfile");
    ASSERT_TRUE(manifest.Save());

    // The second field of UninstallState says whether the viewer goes too; the sign-in key cases
    // below vary that field alone.
    UninstallProduct(env, UninstallState{true, true, false}, runner_);

    for (const fs::path& file : ourFiles)
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_FALSE(fs::exists(Data() / kApplicationsFolder / "Music Apps")) << "our menu folder, once empty";
    for (const fs::path& file : foreign)
        EXPECT_EQ(ReadFileText(file), "not the player's") << file;
    EXPECT_TRUE(fs::is_symlink(Data() / kApplicationsFolder / "Linked"));
    EXPECT_TRUE(fs::is_regular_file(outsideIcons / "velmora-brevilon.svg")) << "reached through a link below the root";
    for (const fs::path& empty : {Root() / "empty-elsewhere", realDesktop / "Empty", Env().ConfigHome() / "empty"})
        EXPECT_TRUE(fs::is_directory(empty)) << empty;
    EXPECT_TRUE(fs::is_directory(realDesktop));
    // The seeded text must come back unchanged, although both of its lines were listed as our
    // defaults.
    EXPECT_EQ(ReadFileText(MimeApps()), "[Default Applications]\ntext/html=browser.desktop\ntext/plain=editor.desktop\n");
    EXPECT_TRUE(platform::KeyExists(platform::Hive::CurrentUser, "Software\\Classes\\htmlfile\\shell"));
    // The document type keys made at install time must be gone, while the foreign htmlfile key
    // stays.
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, "Software\\Classes\\Music.Transfer.Document"));
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, "Software\\Classes\\.mtd"));
}

TEST_F(UninstallTest, ALinkAtOurNameIsLeftWithItsTarget)
{
    const fs::path target = Root() / "dotfiles" / "player.desktop";
    WriteFileText(target, "the user's entry");
    const fs::path link = Data() / kApplicationsFolder / kShortcutFile;
    fs::create_directories(link.parent_path());
    // Our shortcut's name is a link to the user's own file; listed as ours, it must still be a
    // link afterwards, and its target must keep its text.
    fs::create_symlink(target, link);
    InstallManifest manifest(InstallManifest::UserManifestPath());
    manifest.Add(InstallManifest::Kind::kFile, link.string());
    ASSERT_TRUE(manifest.Save());

    UninstallProduct(Env(), UninstallState{true, false, false}, runner_);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileText(target), "the user's entry");
}

TEST_F(UninstallTest, OnlyOurDefaultLeavesMimeapps)
{
    // The line our registration adds; each case seeds mimeapps.list, lists only this line in a
    // fresh manifest, uninstalls and compares the file.
    const std::string ours = MimeDefaultLine();
    // Our line goes even with blanks around "=" and ";". Our entry is cut from a shared list,
    // leaving the rest. Lines in [Added Associations] and other types naming our entry stay. A
    // last line without a break is still removed.
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"ours alone", "[Default Applications]\n" + ours + "\ntext/html=browser.desktop\n",
         "[Default Applications]\ntext/html=browser.desktop\n"},
        {"blanks around the separators", "[Default Applications]\napplication/x-velmora = velmora-brevilon.desktop ;\n",
         "[Default Applications]\n"},
        {"ours among others", "[Default Applications]\napplication/x-velmora=other.desktop;velmora-brevilon.desktop;\n",
         "[Default Applications]\napplication/x-velmora=other.desktop;\n"},
        {"the user's own choice", "[Default Applications]\napplication/x-velmora=other.desktop\n",
         "[Default Applications]\napplication/x-velmora=other.desktop\n"},
        {"another group", "[Added Associations]\n" + ours + "\n[Default Applications]\n" + ours + "\n",
         "[Added Associations]\n" + ours + "\n[Default Applications]\n"},
        {"no final line break", "[Default Applications]\ntext/html=browser.desktop\n" + ours,
         "[Default Applications]\ntext/html=browser.desktop\n"},
        {"another type naming our entry", "[Default Applications]\ntext/x-velmora=velmora-brevilon.desktop\n",
         "[Default Applications]\ntext/x-velmora=velmora-brevilon.desktop\n"},
    };
    for (const Case& c : cases) {
        WriteFileText(MimeApps(), c.before);
        InstallManifest manifest(InstallManifest::UserManifestPath());
        // Saved anew each round, so every case starts with a manifest holding our line.
        manifest.Add(InstallManifest::Kind::kMimeDefault, ours);
        ASSERT_TRUE(manifest.Save());
        UninstallProduct(Env(), UninstallState{true, false, false}, runner_);
        EXPECT_EQ(ReadFileText(MimeApps()), c.after) << c.name;
    }
}

TEST_F(UninstallTest, ALinkedMimeappsStaysALinkAndKeepsItsMode)
{
    const fs::path target = Root() / "dotfiles" / "mimeapps.list";
    WriteFileText(target, "[Default Applications]\ntext/html=browser.desktop\n");
    // The target has mode 0640 and is reached through the mimeapps.list link; both registration
    // and uninstall must write into it, keep the link and keep the mode.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, MimeApps());

    InstallManifest manifest(InstallManifest::UserManifestPath());
    ASSERT_TRUE(RegisterWithDesktop(Env(), "/b/Brevilon", &manifest, runner_));
    ASSERT_TRUE(manifest.Save());
    EXPECT_TRUE(fs::is_symlink(MimeApps()));
    // Registration puts our line at the head of the Default Applications group, ahead of the
    // user's line.
    EXPECT_EQ(ReadFileText(target), "[Default Applications]\n" + MimeDefaultLine() + "\ntext/html=browser.desktop\n");
    EXPECT_EQ(ModeOf(target), 0640u);

    UninstallProduct(Env(), UninstallState{true, false, false}, runner_);
    EXPECT_TRUE(fs::is_symlink(MimeApps()));
    EXPECT_EQ(ReadFileText(target), "[Default Applications]\ntext/html=browser.desktop\n");
    EXPECT_EQ(ModeOf(target), 0640u);
    // Only mimeapps.list may remain in the target's folder; any other name there fails the check.
    for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(entry.path().filename(), "mimeapps.list") << "no temporary is left behind";
}

TEST_F(UninstallTest, AMimeappsThatCannotBeReadIsNeverReplaced)
{
    // A FIFO would block a plain read; a folder is not a file at all.
    ASSERT_EQ(::mkfifo(MimeApps().c_str(), 0600), 0);
    InstallManifest manifest(InstallManifest::UserManifestPath());
    // Registration fails and adds no default to the manifest, so an uninstall would find no line
    // of ours to take out.
    EXPECT_FALSE(RegisterWithDesktop(Env(), "/b/Brevilon", &manifest, runner_));
    EXPECT_TRUE(fs::is_fifo(MimeApps()));
    EXPECT_FALSE(manifest.Contains(InstallManifest::Kind::kMimeDefault, MimeDefaultLine()));

    // Second round, with a folder holding an entry at the mimeapps.list path: registration fails
    // again and leaves the folder and its contents.
    fs::remove(MimeApps());
    fs::create_directories(MimeApps() / "inside");
    EXPECT_FALSE(RegisterWithDesktop(Env(), "/b/Brevilon", &manifest, runner_));
    EXPECT_TRUE(fs::is_directory(MimeApps() / "inside"));
}

TEST_F(UninstallTest, WrittenFilesFollowLinksAndKeepModes)
{
    const fs::path target = Root() / "dotfiles" / "entry.desktop";
    WriteFileText(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const fs::path link = Data() / "link.desktop";
    fs::create_symlink(target, link);
    bool changed = false;
    // Writing through the link changes the 0600 target, keeps the link, and reports a change.
    ASSERT_TRUE(WriteFileIfChanged(link, "new", &changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileText(target), "new");
    EXPECT_EQ(ModeOf(target), 0600u);
    // The same text again is reported as no change.
    ASSERT_TRUE(WriteFileIfChanged(link, "new", &changed));
    EXPECT_FALSE(changed);
    // A longer file than the text is different, not an error.
    ASSERT_TRUE(WriteFileIfChanged(link, "ne", &changed));
    EXPECT_TRUE(changed);
    // The target is cut down to the shorter text.
    EXPECT_EQ(ReadFileText(target), "ne");
}

TEST_F(UninstallTest, TheSignInKeyGoesOnlyFromItsOwnRealFolder)
{
    const fs::path product = Data() / "Velmora";
    const fs::path keys = Data() / platform::kProtectKeyFolder;
    const fs::path key = keys / platform::kProtectKeyFile;
    const fs::path outside = Root() / "outside";
    // ProtectData is called for its effect of creating the key file; the sealed blob is thrown
    // away.
    const auto makeKey = [] {
        std::string blob;
        return platform::ProtectData("saved sign-in", blob);
    };
    // Each case arranges files, uninstalls with or without the viewer, then checks: the key and
    // its emptied folder go in either mode, a user file keeps the folder, and a key, key folder or
    // product folder that is a link stays with its target.
    const struct Case {
        const char* name;
        bool removeViewer;
        std::function<void()> arrange;
        std::function<void()> check;
    } cases[] = {
        {"the key alone, with the viewer", true, [&] { ASSERT_TRUE(makeKey()); },
         [&] {
             EXPECT_FALSE(fs::exists(key));
             EXPECT_FALSE(fs::exists(keys)) << "its folder, once empty";
             EXPECT_TRUE(fs::is_directory(product));
         }},
        {"the key alone, the player only", false, [&] { ASSERT_TRUE(makeKey()); },
         [&] { EXPECT_FALSE(fs::exists(keys)); }},
        {"beside a file of the user's", false,
         [&] {
             ASSERT_TRUE(makeKey());
             WriteFileText(keys / "notes.txt", "the user's");
         },
         [&] {
             EXPECT_FALSE(fs::exists(key));
             EXPECT_EQ(ReadFileText(keys / "notes.txt"), "the user's");
         }},
        {"the key is a link", true,
         [&] {
             WriteFileText(outside / "secret.txt", "not the player's");
             fs::create_directories(keys);
             fs::create_symlink(outside / "secret.txt", key);
         },
         [&] {
             EXPECT_TRUE(fs::is_symlink(key));
             EXPECT_EQ(ReadFileText(outside / "secret.txt"), "not the player's");
         }},
        {"the key folder leads out", true,
         [&] {
             WriteFileText(outside / platform::kProtectKeyFile, "not the player's");
             fs::create_directories(product);
             fs::create_directory_symlink(outside, keys);
         },
         [&] {
             EXPECT_TRUE(fs::is_symlink(keys));
             EXPECT_EQ(ReadFileText(outside / platform::kProtectKeyFile), "not the player's");
         }},
        {"the product folder leads out", true,
         [&] {
             WriteFileText(outside / "keys" / platform::kProtectKeyFile, "not the player's");
             fs::create_directory_symlink(outside, product);
         },
         [&] {
             EXPECT_TRUE(fs::is_symlink(product));
             EXPECT_EQ(ReadFileText(outside / "keys" / platform::kProtectKeyFile), "not the player's");
         }},
    };
    // Each case starts with no product or outside folder. Errors are ignored because the first
    // round has nothing to remove, and remove_all on a linked folder takes the link, not its
    // target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(product, ignored);
        fs::remove_all(outside, ignored);
        c.arrange();
        UninstallProduct(Env(), UninstallState{true, c.removeViewer, false}, runner_);
        c.check();
    }
}

TEST_F(UninstallTest, ValuesSealedBeforeAnUninstallCannotBeOpenedAfterIt)
{
    std::string blob, plain;
    // Sealing creates the key file at ProtectKeyPath.
    ASSERT_TRUE(platform::ProtectData("saved sign-in", blob));
    ASSERT_TRUE(fs::is_regular_file(platform::ProtectKeyPath()));
    UninstallProduct(Env(), UninstallState{true, false, false}, runner_);
    EXPECT_FALSE(fs::exists(platform::ProtectKeyPath()));
    // With the key gone, opening the blob fails and leaves plain empty.
    EXPECT_FALSE(platform::UnprotectData(blob, plain));
    EXPECT_TRUE(plain.empty());
}

TEST(InstallManifestLimitsTest, OversizedOrUnreadableManifestsListNothing)
{
    testing_support::TempEnvironment environment;
    const fs::path file = environment.Root() / "m" / kInstallManifestFile;
    InstallManifest manifest(file);
    size_t added = 0;
    // Add returns false once the manifest holds kMaxInstallManifestEntries, so the loop counts how
    // many fit.
    while (manifest.Add(InstallManifest::Kind::kFile, "/f/" + std::to_string(added)))
        ++added;
    EXPECT_EQ(added, kMaxInstallManifestEntries);
    ASSERT_TRUE(manifest.Save());
    // A second manifest on the same file loads every entry back.
    InstallManifest read(file);
    read.Load();
    EXPECT_EQ(read.Entries().size(), kMaxInstallManifestEntries);

    // One byte over kMaxInstallManifestSize, all newlines: nothing is listed, and this Load also
    // drops the entries read before.
    WriteFileText(file, std::string(kMaxInstallManifestSize + 1, '\n'));
    read.Load();
    EXPECT_TRUE(read.Entries().empty());

    fs::remove(file);
    // A FIFO at the manifest path with no writer; Load must come back empty rather than wait on
    // it.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    read.Load(); // must not wait for a writer
    EXPECT_TRUE(read.Entries().empty());
}

} // namespace

namespace {

// What the dialog answers, and whether it was shown the dealer warning.
int scriptedUninstallAnswer = 0;
bool dialogSawSignIn = false;

// Scripted dialog: records whether it was told of a dealer sign-in and returns the answer the test
// set.
int ScriptedUninstallDialog(bool hasDealerSignIn)
{
    dialogSawSignIn = hasDealerSignIn;
    return scriptedUninstallAnswer;
}

TEST_F(UninstallTest, OnlyTheUninstallButtonsUninstall)
{
    // Only the Uninstall Both and Player Only answers confirm, and only Both removes the viewer;
    // Cancel, 0 for a closed window, and any other value such as -1 leave the state unmarked.
    const struct {
        int answer;
        bool confirmed;
        bool removeViewer;
    } cases[] = {
        {kUninstallBoth, true, true},
        {kUninstallPlayerOnly, true, false},
        {kUninstallCancel, false, false},
        {0, false, false},   // the window closed
        {-1, false, false},
    };
    // SetUninstallDialog returns the dialog it replaces, which is put back afterwards.
    UninstallDialog previous = SetUninstallDialog(ScriptedUninstallDialog);
    for (const auto& c : cases) {
        scriptedUninstallAnswer = c.answer;
        // A fresh state each round, so one confirmation cannot carry into the next case.
        UninstallState state;
        EXPECT_EQ(ConfirmUninstall(&state), c.confirmed) << c.answer;
        EXPECT_EQ(state.marked, c.confirmed) << c.answer;
        EXPECT_EQ(state.removeViewer, c.removeViewer) << c.answer;
    }
    SetUninstallDialog(previous);

    // Without a window nothing is asked and nothing is uninstalled.
    UninstallState state;
    EXPECT_FALSE(ConfirmUninstall(&state));
    EXPECT_FALSE(state.marked);
}

TEST_F(UninstallTest, TheDialogIsToldOfADealerSignIn)
{
    UninstallDialog previous = SetUninstallDialog(ScriptedUninstallDialog);
    scriptedUninstallAnswer = kUninstallCancel;
    UninstallState state;
    ConfirmUninstall(&state);
    // No dealer sign-in is stored yet, so the dialog is told false.
    EXPECT_FALSE(dialogSawSignIn);
    {
        // A customer id under the first dealer key counts as a dealer sign-in; the key object ends
        // with its scope, before the second ask.
        common::CWriteableRegistryKey dealer;
        ASSERT_TRUE(dealer.Open(common::kRegistryStore, common::settings_keys::kDealers[0]));
        ASSERT_TRUE(dealer.SetString(common::settings_keys::kCustomerId, "C-1"));
    }
    ConfirmUninstall(&state);
    EXPECT_TRUE(dialogSawSignIn);
    SetUninstallDialog(previous);
}

} // namespace

// Uninstall Both after the viewer control registered itself beside the
// program: the control's own removal runs, and nothing of either is left.
TEST_F(UninstallTest, UninstallBothLeavesNothingOfThePlayerOrTheViewer)
{
    // The viewer module comes from the folder named by VELMORA_TEST_BINARY_DIR, or the working
    // folder if unset, and is copied under root/opt, which the final check exempts.
    const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
    const fs::path built = fs::path(build ? build : ".") / "libQuillpad64.so";
    ASSERT_TRUE(fs::exists(built)) << built;
    const fs::path module = Root() / "opt" / "libQuillpad64.so";
    fs::create_directories(module.parent_path());
    fs::copy_file(built, module);
    // What exists before: the user's own, which stays.
    const auto filesBelow = [](const fs::path& folder) {
        std::vector<std::string> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (!it->is_directory())
                files.push_back(fs::relative(it->path(), folder).string());
        std::sort(files.begin(), files.end());
        return files;
    };
    // Files present before the install; any of them may remain afterwards.
    const std::vector<std::string> before = filesBelow(Root());

    // The module's own register export runs first, so the uninstall has the viewer control's
    // registration to undo as well.
    ASSERT_EQ(platform::com::CallModuleExport(module, platform::com::kDllRegisterServerName), platform::com::S_OK);
    InstallManifest manifest(InstallManifest::UserManifestPath());
    InstallAll(&manifest);
    ASSERT_TRUE(manifest.Save());
    ASSERT_TRUE(fs::exists(Data() / kApplicationsFolder / "velmora-quillpad-host.desktop"));
    // The fonts a start writes into the program's data folder.
    for (const ProgramFont& font : kProgramFonts) {
        const std::span<const uint8_t> bytes = fonts::ProgramFontResource(font.resourceName);
        WriteFileText(Data() / common::file_names::kProductFolder / common::file_names::kFontsFolder / font.fileName,
                      std::string(bytes.begin(), bytes.end()));
    }

    UninstallProduct(Env(), UninstallState{true, true, false}, runner_);

    platform::RegKey root;
    // The current-user hive is opened at its root, and after Uninstall Both it must have no
    // subkeys at all.
    ASSERT_EQ(platform::RegKey::Open(platform::Hive::CurrentUser, "", platform::RegAccess::Read, root),
              platform::kRegSuccess);
    EXPECT_EQ(root.SubKeyNames(), std::vector<std::string>());
    std::vector<std::string> after = filesBelow(Root());
    // The user's settings store and mimeapps.list are the user's; the module
    // and the music folders made for the user stay where they were put.
    std::erase_if(after, [&](const std::string& file) {
        return std::find(before.begin(), before.end(), file) != before.end() || file.starts_with("opt/") ||
               file.find("registry.db") != std::string::npos || fs::path(file).filename() == kMimeAppsFile;
    });
    EXPECT_EQ(after, std::vector<std::string>());
    // mimeapps.list may stay, but no line in it may name any desktop entry.
    EXPECT_EQ(ReadFileText(MimeApps()).find(".desktop"), std::string::npos);
}
