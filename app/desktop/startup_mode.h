// How a start of the desktop program goes: which of the start-up modes it is
// (first run, normal start, first start on a machine-wide installation,
// install mode), the uninstall request of "/u", the steps each mode takes,
// and the exit code the program ends with. No windows here.
#pragma once

#include "app/desktop/command_line.h"
#include "common/settings.h"

#include <string>
#include <string_view>

namespace app {

enum class StartupMode {
    kFirstRun = 0,          // this user has not run this version yet
    kNormal = 1,
    kMachineInstalled = 2,  // first start of this user where this version was installed machine-wide
    kInstall = 3,           // "/install"
    kFirstRunAgreed = 4,    // a first run past the licence question
};

// The profile entry holding the version last run.
inline constexpr const char* kVersionEntry = common::option_names::kVersion;
// A user's "Version" longer than this names an earlier version, not a first run.
inline constexpr size_t kFirstRunVersionLength = 4;

StartupMode DecideStartupMode(std::string_view userVersion, std::string_view machineVersion,
                              std::string_view versionText);

// "/u" and what follows it: who confirms and what goes.
enum class UninstallRequest {
    kNone,
    kAll,         // "/u all": player and viewer, without asking
    kOnly,        // "/u only": the player only, without asking
    kUninstaller, // "/u uninstaller": asks about the viewer when the dealer key holds a customer id
    kConfirm,     // "/u" alone or with another word: the confirmation dialog
};

struct StartupRequest {
    bool install = false;
    UninstallRequest uninstall = UninstallRequest::kNone;
};

// The first argument decides: "/install" (install mode) or "/u" (uninstall);
// letter case counts.
StartupRequest ParseStartupRequest(int argc, const char* const* argv);

// What start-up does, decided from the mode and the command line before any
// window exists.
struct StartupPlan {
    bool showLicence = false;       // the first-run licence question
    bool installFonts = false;      // the program fonts into the user's fonts folder
    bool writeVersion = false;
    bool firstRunSteps = false;
    bool showSplash = false;
    bool openWelcomeDocument = false;
    bool postPlay = false;
    bool setBackTarget = false;
    bool setupBackMode = false;
    bool actOnStartupRequest = false; // 4234: the first instance of a plain start only
};

StartupPlan PlanStartup(StartupMode mode, const PellumCommandLineInfo& commandLine, bool firstInstance,
                        bool autoStartOption);

// The exit code: the class library's, unless it is 0 and the program runs
// quietly, when a failed quiet operation gives 1.
int ExitCode(int libraryCode, bool quiet, int quietExitCode);

} // namespace app
