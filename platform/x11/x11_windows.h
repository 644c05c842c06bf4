// Other programs' top-level windows on the X server: whether one still
// exists, which top-level window holds a given one, and raising it. Window
// ids come from outside (a command line, another instance): each is only
// ever put to the X server, under an error trap, never trusted otherwise.
// Without an X display (no DISPLAY, another window system) nothing exists.
#pragma once

#include <cstdint>

struct _XDisplay;

namespace platform {

class X11Windows {
public:
    X11Windows() = default;
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // The window the user sees for `window`: the highest of it and its
    // ancestors that a window manager manages, else the one just below the
    // root. 0 when the window does not exist.
    uint32_t TopLevelOf(uint32_t window);
    bool Exists(uint32_t window);
    // Asks the window manager to activate the window and raises it; false
    // when the window does not exist.
    bool Raise(uint32_t window);

private:
    // Our own connection, opened on first use; null without an X display.
    _XDisplay* Connection();

    _XDisplay* display_ = nullptr;
    bool opened_ = false;
};

} // namespace platform
