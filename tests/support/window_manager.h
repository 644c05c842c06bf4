// A window manager on the test's display (openbox, as scripts/install-deps
// installs it), for tests of what a program does once a real one reparents
// and decorates its windows: frame extents are asked for and answered, and
// the first sizes come from the manager, not from the program alone.
#pragma once

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace testing_support {

class WindowManager {
public:
    // Starts it on $DISPLAY and waits (bounded) until it manages the screen.
    WindowManager()
    {
        const char* name = std::getenv("DISPLAY");
        display_ = name ? XOpenDisplay(name) : nullptr;
        if (!display_)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char program[] = "openbox";
        char noSession[] = "--sm-disable";
        char* argv[] = {program, noSession, nullptr};
        if (posix_spawnp(&pid_, program, &actions, nullptr, argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ <= 0)
            return;
        // It announces itself before it handles requests: ready is when it
        // answers one, as a program's first window will ask it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ok_ && std::chrono::steady_clock::now() < end && Running())
            ok_ = AnswersFrameRequest();
    }
    ~WindowManager()
    {
        if (pid_ > 0 && Running()) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (display_)
            XCloseDisplay(display_);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once the manager handles requests.
    bool Ok() const { return ok_; }

private:
    bool Running()
    {
        if (!exited_ && waitpid(pid_, nullptr, WNOHANG) != 0)
            exited_ = true;
        return !exited_;
    }

    // Asks for the frame of a window that is never shown; true when the
    // manager set it within a tenth of a second.
    bool AnswersFrameRequest()
    {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        const Window probe = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, CopyFromParent,
            InputOutput, CopyFromParent, CWEventMask, &attributes);
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = probe;
        request.xclient.message_type = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
        request.xclient.format = 32;
        XSendEvent(
            display_, DefaultRootWindow(display_), False, SubstructureNotifyMask | SubstructureRedirectMask, &request);
        const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
        bool answered = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (!answered && std::chrono::steady_clock::now() < end) {
            XEvent event;
            if (XCheckTypedWindowEvent(display_, probe, PropertyNotify, &event))
                answered = event.xproperty.atom == extents;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XDestroyWindow(display_, probe);
        XSync(display_, False);
        return answered;
    }

    Display* display_ = nullptr;
    pid_t pid_ = 0;
    bool exited_ = false;
    bool ok_ = false;
};

} // namespace testing_support
