// The first-run steps.
#include "app/desktop/first_run.h"

#include "app/desktop/registration.h"
#include "app/desktop/web_links.h"
#include "common/viewer_identity.h"
#include "common/prompt.h"
#include "common/settings.h"
#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/app_profile.h"
#include "platform/gfx/fontsystem.h"
#include "platform/resources.h"

#include <algorithm>
#include <sys/stat.h>

namespace app {

namespace fs = std::filesystem;

namespace {

// Errors count as not a folder.
bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// Creates the folder when missing; true when it is a folder afterwards.
bool MakeFolder(const fs::path& path)
{
    std::error_code error;
    if (IsFolder(path))
        return true;
    // create_directories returns false when it created nothing, including when the folder appeared
    // meanwhile, so the folder is checked again.
    return fs::create_directories(path, error) || IsFolder(path);
}

// A failed write returns false without a manifest entry. An unchanged file is still recorded, and
// the chmod result is not checked.
bool WriteShortcut(const fs::path& file, const fs::path& program, InstallManifest* manifest)
{
    bool changed = false;
    if (!WriteFileIfChanged(file, DesktopEntryText(program, false), &changed))
        return false;
    // Desktops start only entries marked executable from the desktop folder.
    ::chmod(file.c_str(), 0755);
    manifest->Add(InstallManifest::Kind::kFile, file.string());
    return true;
}

std::string ApplicationName()
{
    return platform::AppProfile::Current().ApplicationName();
}

} // namespace

// The resource name must pass SafeFolderName, so a missing name or one with a separator or line
// break gives "" and no shortcut is made; "Web" becomes "Web.desktop".
std::string InternetShortcutFile()
{
    const char* name = platform::ResourceString(platform::kIdsInternetShortcutName);
    std::string file = SafeFolderName(name ? name : "");
    if (file.empty() || file.ends_with(".desktop"))
        return file;
    return file + ".desktop";
}

// The name is not filtered here. CreateInternetShortcut gets the file name first and gives up on a
// name with a line break before this text is written.
std::string InternetShortcutText()
{
    const char* name = platform::ResourceString(platform::kIdsInternetShortcutName);
    return "[Desktop Entry]\n"
           "Type=Link\n"
           "Name=" + std::string(name ? name : "") + "\n"
           "URL=https://" + DefaultWebHost() + "/\n"
           "Icon=" + kIconName + "\n";
}

// Favorites go to the applications folder under DataHome and links to the desktop. The folder must
// already exist, since nothing here creates it.
bool CreateInternetShortcut(const platform::Environment& environment, InternetShortcutPlace place,
                            InstallManifest* manifest)
{
    const fs::path folder = place == InternetShortcutPlace::kFavorites ? environment.DataHome() / kApplicationsFolder
                                                                        : environment.Desktop();
    const std::string name = InternetShortcutFile();
    if (folder.empty() || name.empty() || !IsFolder(folder))
        return false;
    const fs::path file = folder / name;
    bool changed = false;
    if (!WriteFileIfChanged(file, InternetShortcutText(), &changed))
        return false;
    // Desktops open only entries marked executable from the desktop folder.
    if (place == InternetShortcutPlace::kLinks)
        ::chmod(file.c_str(), 0755);
    manifest->Add(InstallManifest::Kind::kFile, file.string());
    return true;
}

// Every condition must hold: the install is not machine-wide, "/NoPlugin" has not switched the
// plugin off, the program folder is known, and both the module file and the host program exist as
// regular files. A status error counts as absent.
bool ViewerSetupAvailable(const platform::Environment& environment, StartupMode mode,
                          const PellumCommandLineInfo& commandLine)
{
    std::error_code error;
    return mode != StartupMode::kMachineInstalled && commandLine.pluginMode != 0 &&
           !environment.ProgramDir().empty() &&
           fs::is_regular_file(environment.ModuleDir() / common::viewer_identity::kModuleFile, error) &&
           fs::is_regular_file(environment.ProgramDir() / common::viewer_identity::kHostProgramName, error);
}

// Runs the host program with its register argument. Only with showLog is the outcome reported: as
// information when it started, as a warning when it did not.
void RunViewerSetup(const platform::Environment& environment, bool showLog, ProgramRunner& runner)
{
    const fs::path host = environment.ProgramDir() / common::viewer_identity::kHostProgramName;
    const bool ran = runner.Run({host.string(), common::viewer_identity::kRegisterArgument});
    if (showLog)
        common::ShowMessage(std::string(common::viewer_identity::kQuillpadDescription) + ": " + host.string() + " "
                + common::viewer_identity::kRegisterArgument
                + platform::ResourceText(ran ? platform::kIdsViewerSetupRan : platform::kIdsViewerSetupNotStarted),
            ApplicationName(), common::kMbOk | (ran ? common::kMbIconInformation : common::kMbIconWarning));
}

// Start-menu shortcuts stay on for modes 1 and 2. The log is offered only with "/PluginLog" and an
// available setup, and font installing starts on exactly when fonts were found.
WelcomeChoices InitialWelcomeChoices(const PellumCommandLineInfo& commandLine, int fontCount, bool viewerAvailable)
{
    WelcomeChoices choices;
    choices.favorites = commandLine.addToFavorites;
    choices.links = commandLine.addToLinks;
    choices.desktopShortcut = commandLine.desktopShortcut;
    choices.startMenuShortcut = commandLine.startMenuMode != 0;
    choices.startMenuFolder = commandLine.startMenuFolder;
    choices.viewerSetup = viewerAvailable;
    choices.showLog = viewerAvailable && commandLine.pluginMode == 2;
    choices.fontCount = fontCount;
    choices.installFonts = fontCount > 0;
    return choices;
}

// Collects .ttf files, in any letter case and other than the music font, that are regular files
// not yet present by name in the fonts folder. An iteration error ends the scan with what was
// found, and sorting fixes the install order.
std::vector<fs::path> FontFilesToInstall(const fs::path& source, const fs::path& fontsFolder)
{
    std::vector<fs::path> files;
    if (fontsFolder.empty())
        return files;
    std::error_code error;
    for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!platform::ascii::EndsWithNoCase(name, ".ttf") || platform::ascii::EqualsNoCase(name, kMusicFontFile))
            continue;
        std::error_code status;
        if (!it->is_regular_file(status) || fs::exists(fontsFolder / name, status))
            continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Accepts a single path component only: "Scores" passes, while "a/b", ".", "..", "" and names with
// a line break or tab give "".
std::string SafeFolderName(const std::string& name)
{
    const fs::path path(name);
    if (name.empty() || path.has_parent_path() || name == "." || name == ".." ||
        name.find_first_of("\n\r\t") != std::string::npos)
        return std::string();
    return name;
}

// Outcomes are not checked, so a failed shortcut just stays missing. A start-menu subfolder enters
// the manifest only when this call created it, so a folder that already existed is not listed.
void CreateShortcuts(const platform::Environment& environment, const WelcomeChoices& choices, const fs::path& program,
                     InstallManifest* manifest)
{
    if (choices.desktopShortcut && !environment.Desktop().empty())
        WriteShortcut(environment.Desktop() / kShortcutFile, program, manifest);
    if (choices.startMenuShortcut) {
        fs::path folder = environment.DataHome() / kApplicationsFolder;
        const std::string chosen = SafeFolderName(choices.startMenuFolder);
        if (!chosen.empty()) {
            folder /= chosen;
            if (!IsFolder(folder) && MakeFolder(folder))
                manifest->Add(InstallManifest::Kind::kFolder, folder.string());
        }
        WriteShortcut(folder / kShortcutFile, program, manifest);
    }
}

// Needs a Documents folder and writable settings. An own folder that is unset or no longer exists
// is replaced by Documents/kMusicFolder.
void SetDefaultFolders(const platform::Environment& environment)
{
    if (environment.Documents().empty())
        return;
    const common::ViewerSettings settings;
    if (!settings.Writable())
        return;
    const fs::path music = environment.Documents() / kMusicFolder;
    const std::optional<std::string> faves = settings.Folder(common::MusicFolder::kOwn);
    bool ok = true;
    if (!faves || !IsFolder(*faves)) {
        ok = MakeFolder(music);
        if (ok)
            settings.SetFolder(common::MusicFolder::kOwn, music.string());
    }
    // The samples folder always goes under Documents/kMusicFolder, even when an existing own
    // folder lies elsewhere. It is stored only when the own-folder step did not fail.
    const fs::path samples = music / kSamplesFolder;
    const std::optional<std::string> samps = settings.Folder(common::MusicFolder::kSamples);
    if (!samps || !IsFolder(*samps)) {
        if (MakeFolder(samples) && ok)
            settings.SetFolder(common::MusicFolder::kSamples, samples.string());
    }
}

void RunFirstRunSteps(const platform::Environment& environment, StartupMode mode,
                      const PellumCommandLineInfo& commandLine, const fs::path& program, WelcomeUi& welcome,
                      InstallManifest* manifest, ProgramRunner& runner)
{
    const fs::path fontsFolder = environment.Fonts();
    std::vector<fs::path> fonts;
    // A machine-wide install copies no fonts, so its font count is 0 and installFonts starts off.
    if (mode != StartupMode::kMachineInstalled)
        fonts = FontFilesToInstall(environment.ProgramDataDir(), fontsFolder);
    WelcomeChoices choices = InitialWelcomeChoices(commandLine, static_cast<int>(fonts.size()),
                                                   ViewerSetupAvailable(environment, mode, commandLine));
    // "/NoSetup" skips the welcome and the default folders, but shortcuts, web links, fonts and
    // viewer setup still follow the command-line defaults.
    if (!commandLine.noSetup) {
        // On a machine-wide install an existing shortcut turns its choice off, and the welcome is
        // shown only while some shortcut is still to be made.
        if (mode == StartupMode::kMachineInstalled) {
            std::error_code error;
            if (fs::exists(environment.Desktop() / kShortcutFile, error))
                choices.desktopShortcut = false;
            if (fs::exists(environment.DataHome() / kApplicationsFolder / kShortcutFile, error))
                choices.startMenuShortcut = false;
        }
        // The welcome may change any choice, and every step below reads the choices only after it.
        if (mode != StartupMode::kMachineInstalled || choices.desktopShortcut || choices.startMenuShortcut)
            welcome.ShowWelcome(&choices);
        SetDefaultFolders(environment);
    }
    CreateShortcuts(environment, choices, program, manifest);
    if (choices.favorites)
        CreateInternetShortcut(environment, InternetShortcutPlace::kFavorites, manifest);
    if (choices.links)
        CreateInternetShortcut(environment, InternetShortcutPlace::kLinks, manifest);
    if (choices.installFonts) {
        bool added = false;
        for (const fs::path& font : fonts) {
            std::error_code error;
            fs::create_directories(fontsFolder, error);
            const fs::path target = fontsFolder / font.filename();
            // copy_options::none fails when the target exists, such as one that appeared since the
            // scan, and the failure shows a message naming the font. A copied file is recorded
            // even when AddApplicationFont then rejects it, and that also shows the message.
            const bool copied = fs::copy_file(font, target, fs::copy_options::none, error);
            if (copied)
                manifest->Add(InstallManifest::Kind::kFile, target.string());
            if (copied && platform::gfx::AddApplicationFont(target)) {
                added = true;
                continue;
            }
            const char* text = platform::ResourceString(platform::kIdsFontInstallFailed);
            common::ShowMessage(std::string(text ? text : "") + font.filename().string(), ApplicationName(),
                                common::kMbOk);
        }
        (void)added; // fontconfig sees added fonts at once; no broadcast is needed
    }
    // Viewer setup runs last, after the shortcuts and fonts.
    if (choices.viewerSetup)
        RunViewerSetup(environment, choices.showLog, runner);
}

} // namespace app
