// Play hands the document to the desktop program itself: over its instance
// socket when one runs (which then shows the piece), else by starting it on
// the document. The program is the one built beside the tests; every wait
// on it is bounded and whatever it left open is closed at the end.
#include "control_fixture.h"

#include "app/app_options.h"
#include "app/instance_channel.h"
#include "app/startup_mode.h"
#include "app/web_links.h"
#include "support/brevilon_program.h"
#include "tools/scoregen/score_description.h"
#include "viewer_control/player_launcher.h"
#include "viewer_control/ui/viewer_toolbar.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The X server's top-level windows as another client sees them.
class Screen {
public:
    Screen() : display_(XOpenDisplay(std::getenv("DISPLAY"))) {}
    ~Screen()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool Ok() const { return display_ != nullptr; }

    // Every mapped top-level window's title, for a failure's message.
    std::string Titles()
    {
        std::string titles;
        for (const auto& [window, pid] : Find(""))
            titles += "\"" + Property(window, "_NET_WM_NAME") + "\" ";
        return titles;
    }

    // The mapped top-level windows whose title begins with `prefix`, with their process.
    std::vector<std::pair<Window, long>> Find(const std::string& prefix)
    {
        std::vector<std::pair<Window, long>> found;
        XSync(display_, False);
        auto previous = XSetErrorHandler(IgnoreXError);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            for (unsigned index = 0; index < count; ++index) {
                XWindowAttributes attributes;
                if (!XGetWindowAttributes(display_, children[index], &attributes) ||
                    attributes.map_state != IsViewable)
                    continue;
                if (Property(children[index], "_NET_WM_NAME").rfind(prefix, 0) == 0)
                    found.emplace_back(children[index], Pid(children[index]));
            }
        }
        if (children)
            XFree(children);
        XSync(display_, False);
        XSetErrorHandler(previous);
        return found;
    }

    // Asks the window to close, as a window manager's close button does.
    void RequestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

private:
    std::string Property(Window window, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 256, False, AnyPropertyType,
                               &type, &format, &items, &after, &data) == Success &&
            data && format == 8)
            text.assign(reinterpret_cast<char*>(data), items);
        if (data)
            XFree(data);
        return text;
    }
    long Pid(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = 0;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
            data && format == 32 && items == 1)
            pid = *reinterpret_cast<long*>(data);
        if (data)
            XFree(data);
        return pid;
    }

    Display* display_;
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
