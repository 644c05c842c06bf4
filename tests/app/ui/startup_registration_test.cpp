// An ordinary start registers the program with the desktop after its first
// page, not before: the program itself is started on the test's X server, as
// a user who has run this version before, and must still have written its
// desktop entry once its page is shown, or, without a page, soon after
// start-up. Every wait is bounded; the child is killed whatever happens.
#include "app/options/app_options.h"
#include "app/first_paint/first_paint_report.h"
#include "app/desktop/registration.h"
#include "app/desktop/startup_mode.h"
#include "app/desktop/web_links.h"
#include "common/registry_key.h"
#include "platform/registry.h"
#include "../app_test_scores.h"
#include "support/brevilon_program.h"
#include "support/gui_test.h"
#include "support/temp_environment.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGenerousTimeout = std::chrono::seconds(60);
constexpr int kReportFd = 20;

class StartupRegistrationTest : public testing_support::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        setenv("VELMORA_PCM", "null", 1);
    }
    void TearDown() override
    {
        unsetenv("VELMORA_PCM");
        unsetenv(app::kFirstPaintReportVariable);
        GuiTest::TearDown();
    }
};

// Waits for `path` to exist, or the process to end, or the time-out.
bool WaitForFile(const std::filesystem::path& path, pid_t pid)
{
    const auto end = Clock::now() + kGenerousTimeout;
    while (Clock::now() < end) {
        std::error_code error;
        if (std::filesystem::exists(path, error))
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return std::filesystem::exists(path, error);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(StartupRegistrationTest, AnOrdinaryStartRegistersAfterItsFirstPageOrSoonWithoutOne)
{
    struct Case {
        const char* name;
        bool withScore; // a page is painted; else a plain start without a document
    };
    for (const Case& c : {Case{"a score", true}, Case{"no score", false}}) {
        SCOPED_TRACE(c.name);
        testing_support::TempEnvironment env;
        {
            app::AppOptions options;
            options.Profile().WriteString(app::kVersionEntry, app::ProgramVersionText());
        }
        std::vector<std::string> words;
        if (c.withScore)
            words.push_back(app_test::WriteScore(env.Root() / "piece.mtd", 8, "Registered Piece").string());
        const std::filesystem::path entry = env.Env().DataHome() / app::kApplicationsFolder / app::kDesktopEntryFile;

        int report[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, report), 0);
        setenv(app::kFirstPaintReportVariable, std::to_string(kReportFd).c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
        const std::string program = testing_support::BrevilonProgram();
        std::vector<char*> argv = testing_support::SpawnArguments(program, words);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(report[1]);
        ASSERT_EQ(spawned, 0);

        if (c.withScore) {
            pollfd wait{report[0], POLLIN, 0};
            char line[16] = {};
            const bool painted = poll(&wait, 1, 60000) == 1 && read(report[0], line, sizeof line) > 0;
            EXPECT_TRUE(painted) << "the score's first page is painted";
        }
        EXPECT_TRUE(WaitForFile(entry, pid)) << "the desktop entry is written: " << entry;
        close(report[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

// A user of an earlier installation: the old per-user folders and a dealer
// of the machine-wide key reach the viewer key when Brevilon starts.
TEST_F(StartupRegistrationTest, AStartCarriesTheEarlierInstallationsSettingsOver)
{
    using platform::Hive;
    using platform::RegKey;
    testing_support::TempEnvironment env;
    {
        app::AppOptions options;
        options.Profile().WriteString(app::kVersionEntry, app::ProgramVersionText());
        RegKey old;
        ASSERT_EQ(RegKey::Create(Hive::CurrentUser, common::settings_keys::kLegacyUserSettingsKey, old),
                  platform::kRegSuccess);
        ASSERT_EQ(old.SetString("Faves", "/home/ann/Old Music"), platform::kRegSuccess);
        platform::SetMachineHiveWritable(true);
        RegKey dealer;
        ASSERT_EQ(RegKey::Create(Hive::LocalMachine,
                                 std::string(common::settings_keys::kLegacyMachineKey) + "\\notehaven", dealer),
                  platform::kRegSuccess);
        ASSERT_EQ(dealer.SetString("CID", "4711"), platform::kRegSuccess);
        platform::SetMachineHiveWritable(false);
    }
    const std::string program = testing_support::BrevilonProgram();
    std::vector<char*> argv = testing_support::SpawnArguments(program, {});
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    auto viewerValue = [](const char* subkey, const char* name) -> std::string {
        common::CRegistryKey key;
        if (!key.Open(common::kRegistryStore, subkey))
            return {};
        return key.QueryString(name).value_or(std::string());
    };
    const auto end = Clock::now() + kGenerousTimeout;
    while (viewerValue("Settings", "Faves").empty() && Clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(viewerValue("Settings", "Faves"), "/home/ann/Old Music");
    EXPECT_EQ(viewerValue("notehaven", "CID"), "4711");
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

} // namespace
