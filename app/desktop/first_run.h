// The first-run steps: the Welcome dialog's choices and what follows from
// them (the user's default music folders, desktop and menu shortcuts,
// additional fonts), each recorded in the install manifest. The fonts come
// from the program's own folder and are copied, never moved; no setup
// program is ever started.
#pragma once

#include "app/desktop/command_line.h"
#include "app/desktop/install_manifest.h"
#include "app/desktop/registration.h"
#include "app/desktop/startup_mode.h"
#include "fonts/program_font_table.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platform {
class Environment;
}

namespace app {

// The music font, which the program makes usable itself and never installs
// as an additional font.
inline constexpr const char* kMusicFontFile = kProgramFonts[kMusicFontIndex].fileName;
// The first-run shortcuts' file name, on the desktop and in the menu folder.
inline constexpr const char* kShortcutFile = "velmora-player.desktop";
// The user's music folders below the documents folder.
inline constexpr const char* kMusicFolder = "Velmora";
inline constexpr const char* kSamplesFolder = "Samples";

struct WelcomeChoices {
    bool favorites = true;
    bool links = false;
    bool desktopShortcut = true;
    bool startMenuShortcut = true;
    bool viewerSetup = false;
    bool showLog = false;
    bool installFonts = false;
    std::string startMenuFolder;
    int fontCount = 0;
};

// The Welcome dialog (tests script it).
class WelcomeUi {
public:
    virtual ~WelcomeUi() = default;
    virtual void ShowWelcome(WelcomeChoices* choices) = 0;
};

// The dealer's site as a desktop link entry: in the menu for the
// favourites choice, on the desktop for the links choice.
enum class InternetShortcutPlace { kFavorites, kLinks };
// The link entry's file name: the shortcut name (kIdsInternetShortcutName) with
// ".desktop"; empty when the name is not a plain file name.
std::string InternetShortcutFile();
std::string InternetShortcutText();
// Writes the link entry; false when its folder is missing or it could not be written.
bool CreateInternetShortcut(const platform::Environment& environment, InternetShortcutPlace place,
                            InstallManifest* manifest);

// The viewer control can be set up from the program's folder: its module
// and its container program lie there, and the start allows it.
bool ViewerSetupAvailable(const platform::Environment& environment, StartupMode mode,
                          const PellumCommandLineInfo& commandLine);
// Registers the viewer control with its container program (waited for).
// With `showLog` the outcome is reported through the prompt.
void RunViewerSetup(const platform::Environment& environment, bool showLog, ProgramRunner& runner);

WelcomeChoices InitialWelcomeChoices(const PellumCommandLineInfo& commandLine, int fontCount, bool viewerAvailable);

// The "*.ttf" files of `source` still to install: not the music font (letter
// case ignored) and not already in `fontsFolder`; in name order.
std::vector<std::filesystem::path> FontFilesToInstall(const std::filesystem::path& source,
                                                      const std::filesystem::path& fontsFolder);

// A start-menu folder the user typed: one plain folder name, or empty.
std::string SafeFolderName(const std::string& name);

// The desktop and menu shortcuts chosen, each a desktop entry for `program`.
void CreateShortcuts(const platform::Environment& environment, const WelcomeChoices& choices,
                     const std::filesystem::path& program, InstallManifest* manifest);

// The "Faves" and "Samps" entries of the settings, when missing or stale.
void SetDefaultFolders(const platform::Environment& environment);

// Runs the steps for a start in `mode` (not the normal start). Fonts that
// cannot be copied are reported one by one through the prompt.
void RunFirstRunSteps(const platform::Environment& environment, StartupMode mode,
                      const PellumCommandLineInfo& commandLine, const std::filesystem::path& program,
                      WelcomeUi& welcome, InstallManifest* manifest, ProgramRunner& runner = SystemProgramRunner());

} // namespace app
