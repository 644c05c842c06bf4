// Two starts of the program itself on the test's X server: the first runs,
// a second `Brevilon FILE` hands its file (and a window to go back to) to
// the first and ends with 0, the first shows the file, and closing the first
// window ends it with 0. Children are killed whatever happens; every wait is
// bounded.
#include "app/options/app_options.h"
#include "common/settings.h"
#include "app/desktop/instance_channel.h"
#include "app/recent_files.h"
#include "app/desktop/startup_mode.h"
#include "app/desktop/web_links.h"
#include "platform/app_profile.h"
#include "platform/environment.h"
#include "../app_test_scores.h"
#include "support/brevilon_program.h"
#include "support/gui_test.h"
#include "support/temp_environment.h"
#include "support/x_screen.h"


#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

using namespace app;
using Clock = std::chrono::steady_clock;

constexpr auto kGenerousTimeout = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Polls `done` until it holds or the time-out passes.
template <typename Done>
bool PollUntil(Done done, Clock::duration timeout = kGenerousTimeout)
{
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// A started Brevilon, killed unless it ended by itself. It may start in a
// folder of its own and write its error output to a file.
class Child {
public:
    explicit Child(const std::vector<std::string>& words, const std::filesystem::path& folder = {},
                   const std::filesystem::path& errors = {})
    {
        const std::string program = testing_support::BrevilonProgram();
        std::vector<char*> argv = testing_support::SpawnArguments(program, words);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (pid_ > 0 && !exitCode_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The exit code once it has ended (-1 for a signal); none while it runs.
    std::optional<int> ExitCode()
    {
        if (!exitCode_ && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exitCode_;
    }
    // Waits for the end, calling `nudge` now and then while it runs.
    std::optional<int> WaitForExit(const std::function<void()>& nudge = {}, Clock::duration timeout = kGenerousTimeout)
    {
        int polls = 0;
        PollUntil(
            [&] {
                if (nudge && polls++ % 40 == 0)
                    nudge();
                return ExitCode().has_value();
            },
            timeout);
        return ExitCode();
    }

private:
    pid_t pid_ = 0;
    std::optional<int> exitCode_;
};

// The X server as another client sees it, with the look-ups these tests make.
class Screen : public testing_support::XScreen {
public:
    // A mapped top-level window whose title begins with `prefix`; 0 for none.
    Window FindWindow(const std::string& prefix)
    {
        const std::vector<Window> found = Matching(prefix);
        return found.empty() ? 0 : found.front();
    }
    int CountWindows(const std::string& prefix) { return static_cast<int>(Matching(prefix).size()); }
    // As FindWindow, passing over `other`: a message box may share its title with the main window.
    Window FindWindowBut(const std::string& prefix, Window other)
    {
        for (Window window : Matching(prefix))
            if (window != other)
                return window;
        return 0;
    }

    // The mapped top-level windows of process `pid`, lowest first.
    std::vector<Window> WindowsOf(pid_t pid)
    {
        testing_support::IgnoreXErrors ignore(X());
        std::vector<Window> found;
        for (Window window : MappedWindows())
            if (Pid(window) == static_cast<long>(pid))
                found.push_back(window);
        return found;
    }
};

// The children play into no sound device.
class InstanceHandOffTest : public testing_support::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        setenv("VELMORA_PCM", "null", 1);
    }
    void TearDown() override
    {
        unsetenv("VELMORA_PCM");
        GuiTest::TearDown();
    }
};

TEST_F(InstanceHandOffTest, ASecondStartHandsItsFileToTheFirstAndEnds)
{
    testing_support::TempEnvironment env; // VELMORA_ROOT: the children's private home and runtime folder
    {
        // This user has run this version before: a normal start, no first-run questions.
        AppOptions options;
        options.Profile().WriteString(kVersionEntry, ProgramVersionText());
    }
    const std::filesystem::path score = app_test::WriteScore(env.Root() / "handed.mtd", 8, "Handed Over Piece");
    const std::filesystem::path socket = InstanceFolder(env.Env().RuntimeDir()) / kInstanceSocketFile;
    Screen screen;
    ASSERT_TRUE(screen.Ok());

    Child first({});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(PollUntil([&] {
        std::error_code error;
        return std::filesystem::exists(socket, error) || first.ExitCode().has_value();
    })) << "the first instance listens for later starts";
    ASSERT_FALSE(first.ExitCode().has_value());

    // The second start names a window of ours to go back to.
    const Window back = XCreateSimpleWindow(screen.X(), DefaultRootWindow(screen.X()), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(screen.X(), back);
    XSync(screen.X(), False);
    char hwnd[32];
    std::snprintf(hwnd, sizeof hwnd, "-hwnd%lx", static_cast<unsigned long>(back));
    Child second({score.string(), hwnd});
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(), std::optional<int>(0)) << "the second start handed over and ended";

    Window shown = 0;
    EXPECT_TRUE(PollUntil([&] { return (shown = screen.FindWindow("Handed Over Piece")) != 0; }))
        << "the first instance shows the handed-over score; windows: " << screen.Titles();
    EXPECT_FALSE(first.ExitCode().has_value());

    if (shown) {
        // Asked again now and then: a request that came while a dialog of the
        // start-up was up is not lost for good.
        EXPECT_EQ(first.WaitForExit([&] { screen.RequestClose(shown); }), std::optional<int>(0))
            << "closing its window ends the first cleanly; windows: " << screen.Titles();
    }
    XDestroyWindow(screen.X(), back);
    XSync(screen.X(), False);
}

// The program's name: the title of its message boxes, and of the main window
// without a document.
constexpr const char* kAppTitle = "Velmora Player";
constexpr const char* kLicenceTitle = "Velmora Player License Terms";

// This user has run this version before: a normal start, no first-run questions.
void MarkVersionRun()
{
    AppOptions options;
    options.Profile().WriteString(kVersionEntry, ProgramVersionText());
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Asks the child's windows to close, the highest first, until it ends: the
// main window, and whatever a score's opening brought up beside it.
std::optional<int> CloseUntilEnded(Child& child, Screen& screen)
{
    return child.WaitForExit([&] {
        const std::vector<Window> windows = screen.WindowsOf(child.Pid());
        for (auto window = windows.rbegin(); window != windows.rend(); ++window)
            screen.RequestClose(*window);
    });
}

// The running instance has a current folder of its own: a relative name
// given to a later start is that start's file.
TEST_F(InstanceHandOffTest, ARelativeNameIsTheLaterStartsFile)
{
    testing_support::TempEnvironment env;
    MarkVersionRun();
    const std::filesystem::path folderA = env.Root() / "A", folderB = env.Root() / "B";
    std::filesystem::create_directories(folderA);
    std::filesystem::create_directories(folderB);
    app_test::WriteScore(folderA / "piece.mtd", 8, "Piece In A");
    app_test::WriteScore(folderB / "piece.mtd", 8, "Piece In B");
    app_test::WriteScore(folderA / "only-in-a.mtd", 8, "Only In A");
    Screen screen;
    ASSERT_TRUE(screen.Ok());

    Child first({}, folderA);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(PollUntil([&] { return !screen.WindowsOf(first.Pid()).empty() || first.ExitCode().has_value(); }))
        << screen.Titles();
    ASSERT_FALSE(first.ExitCode().has_value());

    Child second({"piece.mtd"}, folderB);
    EXPECT_EQ(second.WaitForExit(), std::optional<int>(0));
    EXPECT_TRUE(PollUntil([&] { return screen.FindWindow("Piece In B") != 0; }))
        << "the file of the later start's folder; windows: " << screen.Titles();
    EXPECT_EQ(screen.CountWindows("Piece In A"), 0);

    // A name that is only in the first's folder: the later start learns that
    // the file did not open, and the first keeps its document.
    const std::filesystem::path errors = env.Root() / "errors.txt";
    Child missing({"only-in-a.mtd"}, folderB, errors);
    EXPECT_EQ(missing.WaitForExit(), std::optional<int>(1));
    EXPECT_NE(ReadText(errors).find("Failed to open document."), std::string::npos) << ReadText(errors);
    EXPECT_NE(ReadText(errors).find((folderB / "only-in-a.mtd").string()), std::string::npos) << ReadText(errors);
    Window box = 0;
    EXPECT_TRUE(PollUntil([&] { return (box = screen.FindWindow(kAppTitle)) != 0; }))
        << "the first shows the failure too; windows: " << screen.Titles();
    EXPECT_EQ(screen.CountWindows("Only In A"), 0);
    if (box)
        screen.RequestClose(box);
    EXPECT_TRUE(PollUntil([&] { return screen.FindWindow(kAppTitle) == 0; }));
    EXPECT_NE(screen.FindWindow("Piece In B"), 0u);

    EXPECT_EQ(CloseUntilEnded(first, screen), std::optional<int>(0)) << screen.Titles();
}

// A later start of its own hands its file over as a document of its own: it
// joins File's recent list, which the first keeps when it ends.
TEST_F(InstanceHandOffTest, AHandedOverFileJoinsTheRecentList)
{
    testing_support::TempEnvironment env;
    MarkVersionRun();
    const std::filesystem::path score = app_test::WriteScore(env.Root() / "recent.mtd", 8, "Recent Piece");
    Screen screen;
    ASSERT_TRUE(screen.Ok());
    Child first({});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(PollUntil([&] { return !screen.WindowsOf(first.Pid()).empty() || first.ExitCode().has_value(); }))
        << screen.Titles();
    ASSERT_FALSE(first.ExitCode().has_value());

    Child second({score.string()});
    EXPECT_EQ(second.WaitForExit(), std::optional<int>(0));
    EXPECT_TRUE(PollUntil([&] { return screen.FindWindow("Recent Piece") != 0; })) << screen.Titles();
    EXPECT_EQ(CloseUntilEnded(first, screen), std::optional<int>(0)) << screen.Titles();

    AppOptions options;
    RecentFiles recent;
    recent.Load(options.Profile().Profile());
    ASSERT_FALSE(recent.Items().empty());
    EXPECT_EQ(recent.Items().front(), score);
}

// A FIFO named as a score is refused at once, without a window, handed to a
// running instance, or given to the first start; nothing waits for a writer.
TEST_F(InstanceHandOffTest, AFifoIsRefusedAtOnce)
{
    testing_support::TempEnvironment env;
    MarkVersionRun();
    const std::filesystem::path fifo = env.Root() / "pipe.mtd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path firstScore = app_test::WriteScore(env.Root() / "first.mtd", 8, "First Piece");
    const std::filesystem::path trio = app_test::WriteScore(env.Root() / "trio.mtd", 8, "Trio");
    const std::filesystem::path errors = env.Root() / "errors.txt";
    constexpr auto kAtOnce = std::chrono::seconds(20);
    // The manager stays shut: on a slow machine its first sign-in question
    // could come up between the hand-overs and hold the later one.
    AppOptions().Profile().WriteInt(common::option_names::kAutoOpenManager, 0);

    {
        const std::filesystem::path midi = env.Root() / "x.mid";
        Child exportRun({"-mt", fifo.string(), midi.string()}, {}, errors);
        EXPECT_EQ(exportRun.WaitForExit({}, kAtOnce), std::optional<int>(1)) << "the export ends by itself";
        EXPECT_NE(ReadText(errors).find("Failed to open document."), std::string::npos) << ReadText(errors);
        EXPECT_FALSE(std::filesystem::exists(midi));
    }

    Screen screen;
    ASSERT_TRUE(screen.Ok());
    {
        // The first window shows a score, so that its title is not the message box's.
        Child first({});
        ASSERT_TRUE(
            PollUntil([&] { return !screen.WindowsOf(first.Pid()).empty() || first.ExitCode().has_value(); }));
        ASSERT_FALSE(first.ExitCode().has_value());
        Child handing({firstScore.string()});
        EXPECT_EQ(handing.WaitForExit(), std::optional<int>(0));
        Window frame = 0;
        ASSERT_TRUE(PollUntil([&] { return (frame = screen.FindWindow("First Piece")) != 0; })) << screen.Titles();

        Child pipe({fifo.string()}, {}, errors);
        EXPECT_EQ(pipe.WaitForExit({}, kAtOnce), std::optional<int>(1));
        EXPECT_NE(ReadText(errors).find("Failed to open document."), std::string::npos) << ReadText(errors);

        // The first answers: it shows the failure, and a later hand-over is
        // carried out once the message has gone. The main window, now empty,
        // bears the program's name too.
        EXPECT_TRUE(PollUntil([&] { return screen.FindWindowBut(kAppTitle, frame) != 0; })) << screen.Titles();
        Child later({trio.string()});
        EXPECT_EQ(later.WaitForExit([&] {
            if (const Window message = screen.FindWindowBut(kAppTitle, frame))
                screen.RequestClose(message);
        }),
                  std::optional<int>(0));
        EXPECT_TRUE(PollUntil([&] { return screen.FindWindow("Trio") != 0; })) << screen.Titles();
        EXPECT_EQ(CloseUntilEnded(first, screen), std::optional<int>(0)) << screen.Titles();
    }

    // The first start itself: its window comes up with the failure, and a
    // termination request ends it.
    Child alone({fifo.string()});
    EXPECT_TRUE(PollUntil([&] { return screen.CountWindows(kAppTitle) >= 2 || alone.ExitCode().has_value(); }))
        << "the main window and the failure's message; windows: " << screen.Titles();
    EXPECT_FALSE(alone.ExitCode().has_value());
    ::kill(alone.Pid(), SIGTERM);
    EXPECT_TRUE(alone.WaitForExit({}, kAtOnce).has_value());
}

// A file the running program reads but cannot show fails the later start,
// which learns it before the program's message waits for the user.
TEST_F(InstanceHandOffTest, ALaterStartWithAFileThatIsNoScoreExitsOne)
{
    testing_support::TempEnvironment env;
    MarkVersionRun();
    // No sign-in question at the start may hold the hand-over back.
    AppOptions().SetFirstLogin(0);
    const std::filesystem::path firstScore = app_test::WriteScore(env.Root() / "first.mtd", 8, "First Piece");
    const std::filesystem::path bad = env.Root() / "bad.mtd";
    std::ofstream(bad) << "this is no score";
    const std::filesystem::path errors = env.Root() / "errors.txt";
    Screen screen;
    ASSERT_TRUE(screen.Ok());
    Child first({firstScore.string()});
    ASSERT_TRUE(PollUntil([&] { return screen.FindWindow("First Piece") != 0 || first.ExitCode().has_value(); }))
        << screen.Titles();
    Child handing({bad.string()}, {}, errors);
    EXPECT_EQ(handing.WaitForExit({}, std::chrono::seconds(20)), std::optional<int>(1));
    EXPECT_NE(ReadText(errors).find(bad.string()), std::string::npos) << ReadText(errors);
    EXPECT_TRUE(PollUntil([&] { return screen.FindWindow(kAppTitle) != 0; })) << "the failure shows there";
    EXPECT_EQ(CloseUntilEnded(first, screen), std::optional<int>(0)) << screen.Titles();
}

// Several starts at the same moment in a fresh home: one of them takes the
// instance before its licence question, the others (and a start with a file
// meanwhile) hand over to it and end; one licence, no second window.
TEST_F(InstanceHandOffTest, SimultaneousFirstStartsLeaveOneInstance)
{
    testing_support::TempEnvironment env;
    const std::filesystem::path score = app_test::WriteScore(env.Root() / "meanwhile.mtd", 8, "Meanwhile");
    Screen screen;
    ASSERT_TRUE(screen.Ok());

    constexpr int kStarts = 5;
    std::vector<std::unique_ptr<Child>> starts;
    for (int i = 0; i < kStarts; ++i)
        starts.push_back(std::make_unique<Child>(std::vector<std::string>{}));
    auto ended = [&] {
        int count = 0;
        for (auto& start : starts)
            count += start->ExitCode().has_value() ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(PollUntil([&] { return ended() >= kStarts - 1 && screen.FindWindow(kLicenceTitle) != 0; }))
        << ended() << " ended; windows: " << screen.Titles();
    Child* first = nullptr;
    for (auto& start : starts) {
        if (!start->ExitCode())
            first = start.get();
        else
            EXPECT_EQ(start->ExitCode(), std::optional<int>(0)) << "a later start handed over and ended";
    }
    ASSERT_NE(first, nullptr);

    Child withFile({score.string()});
    EXPECT_EQ(withFile.WaitForExit(), std::optional<int>(0)) << "a start during the licence question hands over";
    EXPECT_EQ(ended(), kStarts - 1);
    EXPECT_EQ(screen.CountWindows(kLicenceTitle), 1) << screen.Titles();
    EXPECT_EQ(screen.CountWindows(kAppTitle), 1) << "no main window besides: " << screen.Titles();
    EXPECT_EQ(screen.CountWindows("Welcome"), 0) << screen.Titles();

    // Closing the question declines the licence: the one instance ends.
    EXPECT_EQ(CloseUntilEnded(*first, screen), std::optional<int>(0)) << screen.Titles();
}

// SIGTERM, as the desktop sends when the session ends: the program ends as
// closing its window ends it, saving what closing saves (the recent files)
// and letting go of the instance lock, with 0.
TEST_F(InstanceHandOffTest, ATerminateSignalEndsTheProgramAsClosingItsWindowDoes)
{
    testing_support::TempEnvironment env;
    MarkVersionRun();
    const std::filesystem::path score = app_test::WriteScore(env.Root() / "ended.mtd", 8, "Ended Piece");
    Screen screen;
    ASSERT_TRUE(screen.Ok());

    Child program({score.string()});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(PollUntil([&] { return screen.FindWindow("Ended Piece") != 0 || program.ExitCode().has_value(); }))
        << screen.Titles();
    ASSERT_FALSE(program.ExitCode().has_value());
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitForExit(), std::optional<int>(0)) << "ended by itself, cleanly";

    EXPECT_EQ(
        platform::AppProfile::Current().GetProfileString(common::recent_file_names::kSection, "File1"), score.string())
        << "what closing the window saves was saved";
    InstanceLock lock;
    EXPECT_TRUE(lock.Acquire(InstanceFolder(env.Env().RuntimeDir()) / kInstanceLockFile));
}

} // namespace
