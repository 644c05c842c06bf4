// Both desktop programs started as a user starts them from a desktop whose
// window manager (openbox) reparents and decorates their windows: Brevilon
// with the Sheet Music Manager opening at start, and quillpad-host on a
// document. From the first window to the program's end nothing reaches the
// terminal. The programs are the ones built beside the tests; every wait is
// bounded and the child is killed whatever happens.
#include "app/desktop/startup_mode.h"
#include "app/desktop/web_links.h"
#include "app/first_paint/first_paint_report.h"
#include "app/options/app_options.h"
#include "common/settings.h"
#include "library/music_manager_model.h"
#include "library/ui/music_manager_window.h"
#include "app/app_test_scores.h"
#include "support/brevilon_program.h"
#include "support/gui_test.h"
#include "support/temp_environment.h"
#include "support/window_manager.h"
#include "support/x_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kGenerousTimeout = std::chrono::seconds(60);
constexpr int kReportFd = 20;

std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

fs::path BuiltProgram(const char* name)
{
    const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
    return fs::path(build ? build : ".") / name;
}

// Polls `done` until it holds, the child ends or the time is up.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = Clock::now() + kGenerousTimeout;
    while (Clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

class QuietStartTest : public testing_support::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        setenv("VELMORA_PCM", "null", 1);
    }
    void TearDown() override
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = 0;
        }
        if (report_ >= 0)
            close(report_);
        unsetenv("VELMORA_PCM");
        unsetenv(app::kFirstPaintReportVariable);
        GuiTest::TearDown();
    }

    // Starts `program` with its standard output and error going to `output_`,
    // and the first-paint report to `report_`.
    void Start(const fs::path& program, const std::vector<std::string>& words)
    {
        if (report_ >= 0)
            close(report_);
        report_ = -1;
        int report[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, report), 0);
        setenv(app::kFirstPaintReportVariable, std::to_string(kReportFd).c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const std::string path = program.string();
        std::vector<char*> argv = testing_support::SpawnArguments(path, words);
        const int spawned = posix_spawn(&child_, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(report[1]);
        report_ = report[0];
        ASSERT_EQ(spawned, 0);
    }

    // The first page has been painted.
    bool WaitForFirstPaint()
    {
        pollfd wait{report_, POLLIN, 0};
        char line[16] = {};
        return poll(&wait, 1, 60000) == 1 && read(report_, line, sizeof line) > 0;
    }

    // The child's mapped window whose title `matches`; 0 when none came.
    Window WaitForWindow(const std::function<bool(const std::string&)>& matches)
    {
        Window found = 0;
        WaitFor([&] {
            for (Window window : screen_.MappedWindows())
                if (screen_.Pid(window) == child_ && matches(screen_.Title(window)))
                    found = window;
            return found != 0;
        });
        return found;
    }

    // The exit status once the child ended; -1 when it did not.
    int WaitForExit()
    {
        int code = -1;
        WaitFor([&] {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) != child_)
                return false;
            child_ = 0;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        });
        return code;
    }

    testing_support::XScreen screen_;
    testing_support::TempEnvironment environment_;
    fs::path output_ = environment_.Root() / "terminal.txt";
    pid_t child_ = 0;
    int report_ = -1;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(QuietStartTest, AStartUnderAWindowManagerPrintsNothing)
{
    ASSERT_TRUE(screen_.Ok());
    testing_support::WindowManager manager;
    ASSERT_TRUE(manager.Ok()) << "openbox did not take the test's display";

    struct Case {
        const char* name;
        // Readies the user's settings and files; gives the program's words.
        std::function<std::vector<std::string>()> prepare;
        const char* program;
        // The title of the window the user closes.
        std::function<bool(const std::string&)> mainWindow;
        // Brevilon opens the Sheet Music Manager, which fills its tabs.
        bool manager;
    };
    const Case cases[] = {
        {"Brevilon, the manager opening at start",
            [] {
                // A user who has run this version before and keeps the
                // manager opening at start; the welcome document is shown.
                app::AppOptions options;
                options.Profile().WriteString(app::kVersionEntry, app::ProgramVersionText());
                options.Profile().WriteInt(common::option_names::kFirstLogin, 0);
                options.Profile().WriteInt(common::option_names::kAutoOpenManager, 1);
                return std::vector<std::string>{};
            },
            "Brevilon", [](const std::string& title) { return EndsWith(title, "Velmora Player"); }, true},
        {"quillpad-host on a document",
            [this] {
                // The control a document is shown in is registered, as the install does.
                Start(BuiltProgram("quillpad-host"), {"--register"});
                EXPECT_EQ(WaitForExit(), 0) << FileText(output_);
                const fs::path score = app_test::WriteScore(environment_.Root() / "piece.mtd", 8, "Quiet Piece");
                return std::vector<std::string>{score.string()};
            },
            "quillpad-host", [](const std::string& title) { return EndsWith(title, "piece.mtd"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> words = c.prepare();
        Start(BuiltProgram(c.program), words);
        ASSERT_TRUE(WaitForFirstPaint()) << "no page was painted; terminal: " << FileText(output_);
        const Window window = WaitForWindow(c.mainWindow);
        ASSERT_NE(window, 0u) << "windows: " << screen_.Titles() << "; terminal: " << FileText(output_);
        if (c.manager) {
            ASSERT_NE(WaitForWindow([](const std::string& title) { return title == library::kManagerTitle; }), 0u)
                << "the manager did not open; windows: " << screen_.Titles();
            // Its first filling has found the demo music and written the
            // list; the tabs are made next, before the close is handled.
            fs::path list;
            ASSERT_TRUE(library::GetLibraryListPath(list));
            EXPECT_TRUE(WaitFor([&] { return fs::exists(list); })) << list;
        }
        screen_.RequestClose(window);
        EXPECT_EQ(WaitForExit(), 0) << "Close did not end the program; terminal: " << FileText(output_);
        EXPECT_EQ(FileText(output_), "");
    }
}

} // namespace
