// Other programs' windows, asked of the X server on a connection of our own.
#include "platform/x11/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace platform {

namespace {

// Errors reported while a trap is set. The handler is process-wide; traps are
// set only on the window thread, around requests of our own connection.
int trappedErrors = 0;

int CountError(Display*, XErrorEvent*)
{
    ++trappedErrors;
    return 0;
}

// Turns the X errors of the requests made meanwhile into a result instead of
// the default handler's exit.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display)
    {
        XSync(display_, False);
        trappedErrors = 0;
        previous_ = XSetErrorHandler(CountError);
    }
    ~ErrorTrap()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool Failed()
    {
        XSync(display_, False);
        return trappedErrors != 0;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// X resource ids have their top three bits clear; anything else names nothing.
bool PlausibleId(uint32_t window)
{
    return window != 0 && (window & 0xE0000000u) == 0;
}

// Walking up from a window never takes more steps than this.
constexpr int kMaxDepth = 64;

} // namespace

X11Windows::~X11Windows()
{
    if (display_)
        XCloseDisplay(display_);
}

Display* X11Windows::Connection()
{
    if (!opened_) {
        opened_ = true;
        const char* name = std::getenv("DISPLAY");
        if (name && *name)
            display_ = XOpenDisplay(name);
    }
    return display_;
}

bool X11Windows::Exists(uint32_t window)
{
    Display* display = Connection();
    if (!display || !PlausibleId(window))
        return false;
    ErrorTrap trap(display);
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(display, window, &attributes);
    return !trap.Failed() && status != 0;
}

uint32_t X11Windows::TopLevelOf(uint32_t window)
{
    Display* display = Connection();
    if (!display || !PlausibleId(window) || !Exists(window))
        return 0;
    const Window root = DefaultRootWindow(display);
    if (window == root)
        return 0;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    ErrorTrap trap(display);
    Window current = window, managed = 0;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, current, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            type != None)
            managed = current;
        if (data)
            XFree(data);
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count) || trap.Failed())
            return 0;
        if (children)
            XFree(children);
        if (parent == 0 || parent == root)
            break;
        current = parent;
    }
    return static_cast<uint32_t>(managed != 0 ? managed : current);
}

bool X11Windows::Raise(uint32_t window)
{
    Display* display = Connection();
    if (!display || !Exists(window))
        return false;
    ErrorTrap trap(display);
    // A window manager decides what comes to the front; without one, raising does.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // asked for by the user
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(display, window);
    return !trap.Failed();
}

} // namespace platform
