// Two starts of the program itself on the test's X server: the first runs,
// a second `Brevilon FILE` hands its file (and a window to go back to) to
// the first and ends with 0, the first shows the file, and closing the first
// window ends it with 0. Children are killed whatever happens; every wait is
// bounded.
#include "app/app_options.h"
#include "app/instance_channel.h"
#include "app/startup_mode.h"
#include "app/web_links.h"
#include "platform/environment.h"
#include "../app_test_scores.h"
#include "support/brevilon_program.h"
#include "support/gui_test.h"
#include "support/temp_environment.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// A started Brevilon, killed unless it ended by itself.
class Child {
public:
    explicit Child(const std::vector<std::string>& words)
    {
        const std::string program = testing_support::BrevilonProgram();
        std::vector<char*> argv = testing_support::SpawnArguments(program, words);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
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
    std::optional<int> WaitForExit(const std::function<void()>& nudge = {})
    {
        int polls = 0;
        PollUntil([&] {
            if (nudge && polls++ % 40 == 0)
                nudge();
            return ExitCode().has_value();
        });
        return ExitCode();
    }

private:
    pid_t pid_ = 0;
    std::optional<int> exitCode_;
};

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Windows of the child come and go while we look: errors about those that
// went are expected, not fatal.
class IgnoreXErrors {
public:
    explicit IgnoreXErrors(Display* display) : display_(display)
    {
        XSync(display_, False);
        previous_ = XSetErrorHandler(IgnoreError);
    }
    ~IgnoreXErrors()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// The X server as another client sees it.
class Screen {
public:
    Screen()
    {
        const char* name = std::getenv("DISPLAY");
        display_ = name ? XOpenDisplay(name) : nullptr;
    }
    ~Screen()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool Ok() const { return display_ != nullptr; }
    Display* X() const { return display_; }

    // A mapped top-level window whose title begins with `prefix`; 0 for none.
    Window FindWindow(const std::string& prefix)
    {
        IgnoreXErrors ignore(display_);
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable &&
                Title(children[i]).rfind(prefix, 0) == 0)
                found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }

    // The titles of the mapped top-level windows, for a failure's message.
    std::string Titles()
    {
        IgnoreXErrors ignore(display_);
        std::string titles;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count))
            return titles;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
                titles += "\"" + Title(children[i]) + "\" ";
        }
        if (children)
            XFree(children);
        return titles;
    }

    // Asks the window to close, as a window manager's close button does.
    void RequestClose(Window window)
    {
        IgnoreXErrors ignore(display_);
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
    std::string Title(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 256, False,
                               XInternAtom(display_, "UTF8_STRING", False), &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 8)
            title.assign(reinterpret_cast<const char*>(data), items);
        if (data)
            XFree(data);
        return title;
    }

    Display* display_ = nullptr;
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
        << "the first instance shows the handed-over score";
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

} // namespace
