// Play hands the document to the desktop program itself: over its instance
// socket when one runs (which then shows the piece), else by starting it on
// the document. The program is the one built beside the tests; every wait
// on it is bounded and whatever it left open is closed at the end.
#include "control_fixture.h"

#include "app/options/app_options.h"
#include "app/desktop/instance_channel.h"
#include "app/desktop/startup_mode.h"
#include "app/desktop/web_links.h"
#include "support/brevilon_program.h"
#include "support/x_screen.h"
#include "tools/scoregen/score_description.h"
#include "viewer_control/player_launcher.h"
#include "viewer_control/ui/viewer_toolbar.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace viewer_ui_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Handed Over Piece";

std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The X server's top-level windows as another client sees them.
class Screen : public testing_support::XScreen {
public:
    // The mapped top-level windows whose title begins with `prefix`, with their process.
    std::vector<std::pair<Window, long>> Find(const std::string& prefix)
    {
        testing_support::IgnoreXErrors ignore(X());
        std::vector<std::pair<Window, long>> found;
        for (Window window : Matching(prefix))
            found.emplace_back(window, Pid(window));
        return found;
    }
};

class PlayHandOffTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        if (IsSkipped())
            return;
        // This user has run this version before: no first-run questions.
        app::AppOptions options;
        options.Profile().WriteString(app::kVersionEntry, app::ProgramVersionText());
        launcher_.SetDefaultFolders({fs::path(testing_support::BrevilonProgram()).parent_path()});
    }
    void TearDown() override
    {
        // Whatever of the program is still up goes.
        for (const auto& [window, pid] : screen_.Find(kTitle)) {
            (void)window;
            if (pid > 0)
                kill(static_cast<pid_t>(pid), SIGKILL);
        }
        if (first_ > 0) {
            kill(first_, SIGKILL);
            waitpid(first_, nullptr, 0);
        }
        ControlTest::TearDown();
    }

    static std::vector<uint8_t> ScoreBytes(const std::string& title)
    {
        std::string text = "title " + title +
                           "\ncomposer A. Composer\nkey 0\ntime 4/4\ntempo 100\nperline 4\n"
                           "part Right | program 0 | clef treble\nsection Opening 1 2\n"
                           "measure\nRight: c5/4 d5/4 e5/4 f5/4\nmeasure\nRight: g4/4 a4/4 b4/4 c5/4\n";
        scoregen::ScoreDescription description;
        std::string error;
        EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
        return mtdwriter::WriteScoreFile(scoregen::MakeScore(description));
    }
    std::string ServePlayableScore() { return ServeBytes(ScoreBytes(kTitle), "/music/handed.mtd"); }

    // Pumps the toolkit while waiting for the program's window of the piece.
    bool WaitForPieceWindow()
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            testing_support::PumpEvents(1);
            if (!screen_.Find(kTitle).empty())
                return true;
            // A start of the program may offer the account's sign-in first.
            for (const auto& [window, pid] : screen_.Find("Log in to Velmora"))
                screen_.RequestClose(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    Screen screen_;
    viewer::PlayerLauncher launcher_;
    pid_t first_ = 0;
};

TEST_F(PlayHandOffTest, APlayWithTheProgramRunningHandsTheDocumentToIt)
{
    ASSERT_TRUE(screen_.Ok());
    // The running program shows a piece of its own (without one it would
    // offer the account's sign-in first).
    fs::path own = environment_.Root() / "own.mtd";
    ASSERT_TRUE(mtdwriter::WriteFileBytes(own.string(), ScoreBytes("Own Piece")));
    std::string program = testing_support::BrevilonProgram();
    const std::vector<std::string> words{own.string()}; // outlives the argument vector
    std::vector<char*> argv = testing_support::SpawnArguments(program, words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    fs::path errors = environment_.Root() / "first-errors.txt";
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(posix_spawn(&first_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    fs::path socket = app::InstanceFolder(environment_.Env().RuntimeDir()) / app::kInstanceSocketFile;
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (!fs::exists(socket) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(socket)) << "the program listens for later starts";

    MakeControl({{"SRC", ServePlayableScore()}, {"PLY", "YES"}}, wxSize(800, 600), &launcher_);
    ASSERT_TRUE(WaitForDocument(1));
    ui_->OnCommand(viewer::kCommandPlay, false);
    ASSERT_TRUE(WaitForPieceWindow()) << "the running program shows the handed-over piece; windows: "
                                      << screen_.Titles() << "; its errors: " << FileText(errors);
    auto windows = screen_.Find(kTitle);
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front().second, static_cast<long>(first_)) << "the running program took it, no new one";
}

TEST_F(PlayHandOffTest, APlayWithoutTheProgramStartsItOnTheDocument)
{
    ASSERT_TRUE(screen_.Ok());
    // A document the page lets the user keep is kept as a file, which Play
    // can hand over at once.
    MakeControl({{"SRC", ServePlayableScore()}, {"SAV", "YES"}}, wxSize(800, 600), &launcher_);
    ASSERT_TRUE(WaitForDocument(1, true));
    // The program is there to hand over to: the toolbar offers Play.
    ASSERT_NE(ui_->Toolbar()->PlayButton(), nullptr);
    EXPECT_TRUE(ui_->Toolbar()->PlayButton()->IsShown());
    ui_->Toolbar()->PlayButton()->Click();
    ASSERT_TRUE(WaitForPieceWindow()) << "a new start of the program shows the piece";
}

} // namespace
} // namespace viewer_ui_test
