// The start-up mode table, the uninstall words, what each start does, and
// the exit code.
#include "app/desktop/startup_mode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace app;

TEST(StartupModeTest, ModeTable)
{
    // Every row is decided against this one version string. A machine value counts only when it
    // equals the version exactly and the user value does not: "1.18.0" with "1.19.0" gives
    // kMachineInstalled, "1.19.0" with "1.19.0" gives kNormal, and "" with "1.18.0" falls through
    // to kFirstRun.
    const std::string version = "1.19.0";
    struct Case {
        const char* user;
        const char* machine;
        StartupMode mode;
    } cases[] = {
        {"", "", StartupMode::kFirstRun},
        {"1.9", "", StartupMode::kFirstRun},            // four characters or fewer: never a real earlier run
        {"1.19.0", "", StartupMode::kNormal},
        {"1.19.0", "1.19.0", StartupMode::kNormal},
        {"1.18.0", "", StartupMode::kNormal},            // an earlier version: no licence, no first-run steps
        {"", "1.19.0", StartupMode::kMachineInstalled},
        {"1.18.0", "1.19.0", StartupMode::kMachineInstalled},
        {"1.19.0 ", "", StartupMode::kNormal},
        {"", "1.18.0", StartupMode::kFirstRun},
        {"1.19.O", "1.19.o", StartupMode::kNormal},      // exact comparison, letter case included
    };
    // The message puts both strings in quotes, so a trailing space such as the one in "1.19.0 "
    // shows in a failure.
    for (const Case& c : cases)
        EXPECT_EQ(DecideStartupMode(c.user, c.machine, version), c.mode) << '"' << c.user << "\" \"" << c.machine << '"';
}

// The rows show that "/install" counts only as the first word and only in that exact case. "/u" is
// also case-exact; a lowercase "all", "only" or "uninstaller" after it picks that request, and any
// other second word leaves kConfirm.
TEST(StartupModeTest, InstallAndUninstallWords)
{
    struct Case {
        std::vector<const char*> words;
        bool install;
        UninstallRequest uninstall;
    } cases[] = {
        {{}, false, UninstallRequest::kNone},
        {{"/install"}, true, UninstallRequest::kNone},
        {{"/install", "/NoSetup"}, true, UninstallRequest::kNone},
        {{"song.mtd", "/install"}, false, UninstallRequest::kNone}, // only as the first word
        {{"/Install"}, false, UninstallRequest::kNone},
        {{"/u"}, false, UninstallRequest::kConfirm},
        {{"/u", "all"}, false, UninstallRequest::kAll},
        {{"/u", "only"}, false, UninstallRequest::kOnly},
        {{"/u", "uninstaller"}, false, UninstallRequest::kUninstaller},
        {{"/u", "ALL"}, false, UninstallRequest::kConfirm},
        {{"/U"}, false, UninstallRequest::kNone},
    };
    // Each case is taken by non-const reference because the program name is inserted as word zero,
    // as in argv. The first real word is then at index 1, which is why the label reads c.words[1].
    for (Case& c : cases) {
        c.words.insert(c.words.begin(), "Brevilon");
        const StartupRequest request = ParseStartupRequest(static_cast<int>(c.words.size()), c.words.data());
        const std::string line = c.words.size() > 1 ? c.words[1] : "(none)";
        EXPECT_EQ(request.install, c.install) << line;
        EXPECT_EQ(request.uninstall, c.uninstall) << line;
    }
}

// Builds parsed command-line info in the same argv shape, with the program name before the given
// words.
PellumCommandLineInfo Line(std::vector<const char*> words)
{
    PellumCommandLineInfo info;
    words.insert(words.begin(), "Brevilon");
    ParseCommandLine(static_cast<int>(words.size()), words.data(), &info);
    return info;
}

TEST(StartupModeTest, WhatEachStartDoes)
{
    const PellumCommandLineInfo plain = Line({});
    // The rows show that the third flag, when false, turns off actOnStartupRequest. The fourth,
    // when false, turns off the welcome document except in install mode.
    StartupPlan plan = PlanStartup(StartupMode::kFirstRun, plain, true, true);
    EXPECT_TRUE(plan.showLicence && plan.installFonts && plan.writeVersion && plan.firstRunSteps);
    EXPECT_TRUE(plan.showSplash && plan.openWelcomeDocument && plan.actOnStartupRequest);

    plan = PlanStartup(StartupMode::kNormal, plain, true, false);
    EXPECT_FALSE(plan.showLicence || plan.installFonts || plan.writeVersion || plan.firstRunSteps);
    EXPECT_FALSE(plan.openWelcomeDocument) << "AutoStartOption off";

    // A machine-installed start still writes the version and runs the first-run steps, but shows
    // no licence and installs no fonts.
    plan = PlanStartup(StartupMode::kMachineInstalled, plain, true, true);
    EXPECT_FALSE(plan.showLicence || plan.installFonts);
    EXPECT_TRUE(plan.writeVersion && plan.firstRunSteps);

    plan = PlanStartup(StartupMode::kInstall, plain, true, false);
    EXPECT_TRUE(plan.openWelcomeDocument) << "install mode opens the welcome document whatever the option";
    EXPECT_FALSE(plan.showLicence);

    plan = PlanStartup(StartupMode::kNormal, plain, false, true);
    EXPECT_FALSE(plan.actOnStartupRequest) << "a second instance leaves 4234 alone";

    // A "/play" start posts play and skips the splash, the welcome document and the start-up
    // request.
    plan = PlanStartup(StartupMode::kNormal, Line({"/play", "song.mtd"}), true, true);
    EXPECT_TRUE(plan.postPlay);
    EXPECT_FALSE(plan.showSplash || plan.openWelcomeDocument || plan.actOnStartupRequest);

    // "/back" skips the splash but still opens the welcome document and sets up back mode.
    plan = PlanStartup(StartupMode::kNormal, Line({"/back"}), true, true);
    EXPECT_FALSE(plan.showSplash);
    EXPECT_TRUE(plan.openWelcomeDocument && plan.setupBackMode);

    plan = PlanStartup(StartupMode::kNormal, Line({"/hwnd1F", "song.mtd"}), true, true);
    EXPECT_TRUE(plan.setBackTarget);
}

// The rows show that a nonzero library code is returned whatever the quiet flags. With a library
// code of 0, quietCode is returned only when quiet is set, and 0 otherwise.
TEST(StartupModeTest, ExitCodes)
{
    struct Case {
        int library;
        bool quiet;
        int quietCode;
        int exit;
    } cases[] = {{0, false, 0, 0}, {0, true, 1, 1}, {0, false, 1, 0}, {3, true, 1, 3}, {3, false, 0, 3}, {0, true, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ExitCode(c.library, c.quiet, c.quietCode), c.exit) << c.library << ' ' << c.quiet << ' ' << c.quietCode;
}

} // namespace
