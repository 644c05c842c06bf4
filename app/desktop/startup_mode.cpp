// The start-up mode table, the uninstall request and the exit code.
#include "app/desktop/startup_mode.h"

#include <filesystem>

namespace app {

// The user's recorded version is checked first, then the machine-wide one. If neither matches, a
// user version of at most kFirstRunVersionLength characters counts as a first run. This mode is
// never returned here.
StartupMode DecideStartupMode(std::string_view userVersion, std::string_view machineVersion,
                              std::string_view versionText)
{
    if (userVersion == versionText)
        return StartupMode::kNormal;
    if (machineVersion == versionText)
        return StartupMode::kMachineInstalled;
    // Example: user "" gives kFirstRun; user "3.10.2" (6 characters) names an earlier version and
    // gives kNormal.
    return userVersion.size() <= kFirstRunVersionLength ? StartupMode::kFirstRun : StartupMode::kNormal;
}

StartupRequest ParseStartupRequest(int argc, const char* const* argv)
{
    StartupRequest request;
    if (argc < 2)
        return request;
    const std::string_view first = argv[1];
    // Any other first argument, such as a file path, leaves the default request: no install,
    // kNone.
    if (!IsSlashFlag(first))
        return request;
    if (first == "/install") {
        request.install = true;
    } else if (first == "/u") {
        // "/u" as the last argument compares an empty view, so it falls through to kConfirm.
        const std::string_view second = argc > 2 ? argv[2] : "";
        if (second == "all")
            request.uninstall = UninstallRequest::kAll;
        else if (second == "only")
            request.uninstall = UninstallRequest::kOnly;
        else if (second == "uninstaller")
            request.uninstall = UninstallRequest::kUninstaller;
        else
            request.uninstall = UninstallRequest::kConfirm;
    }
    return request;
}

StartupPlan PlanStartup(StartupMode mode, const PellumCommandLineInfo& commandLine, bool firstInstance,
                        bool autoStartOption)
{
    StartupPlan plan;
    plan.showLicence = mode == StartupMode::kFirstRun;
    plan.installFonts = mode == StartupMode::kFirstRun;
    plan.writeVersion = mode != StartupMode::kNormal;
    plan.firstRunSteps = mode != StartupMode::kNormal;
    // A file-new shell command is taken as a start without a file.
    const bool noFile = commandLine.shellCommand == ShellCommand::kFileNew;
    plan.showSplash = noFile && !commandLine.backTo;
    plan.openWelcomeDocument = noFile && (autoStartOption || mode == StartupMode::kInstall);
    plan.postPlay = !noFile && commandLine.play;
    plan.setBackTarget = !noFile && commandLine.browserWindow != 0;
    plan.setupBackMode = commandLine.backTo;
    plan.actOnStartupRequest = firstInstance && commandLine.plainStart;
    return plan;
}

int ExitCode(int libraryCode, bool quiet, int quietExitCode)
{
    // Example: library 0, quiet, quietExitCode 1 gives 1; library 2 gives 2 whatever the quiet
    // code.
    if (libraryCode != 0 || !quiet)
        return libraryCode;
    return quietExitCode;
}

} // namespace app
