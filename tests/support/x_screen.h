// The test's X server as another client sees it: the mapped top-level
// windows, their titles and processes, and a window manager's close request.
// For tests that start the program itself and look at the windows it shows.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testing_support {

// Windows of a child come and go while we look: errors about those that went
// are expected, not fatal.
class IgnoreXErrors {
public:
    explicit IgnoreXErrors(Display* display) : display_(display)
    {
        XSync(display_, False);
        previous_ = XSetErrorHandler(&IgnoreXErrors::Ignore);
    }
    ~IgnoreXErrors()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    IgnoreXErrors(const IgnoreXErrors&) = delete;
    IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }

    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// The process that owns `window` (its _NET_WM_PID); 0 when it does not say.
inline long WindowPid(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success &&
        data && format == 32 && items == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return pid;
}

class XScreen {
public:
    XScreen()
    {
        const char* name = std::getenv("DISPLAY");
        display_ = name ? XOpenDisplay(name) : nullptr;
    }
    ~XScreen()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool Ok() const { return display_ != nullptr; }
    Display* X() const { return display_; }

    // The mapped top-level windows, lowest first. Under a window manager
    // these are the programs' windows it lists, not its frames around them.
    std::vector<Window> MappedWindows()
    {
        IgnoreXErrors ignore(display_);
        std::vector<Window> candidates = ManagedWindows();
        if (candidates.empty()) {
            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count))
                candidates.assign(children, children + count);
            if (children)
                XFree(children);
        }
        std::vector<Window> found;
        for (Window window : candidates) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable)
                found.push_back(window);
        }
        return found;
    }

    // The mapped top-level windows whose title begins with `prefix`, lowest first.
    std::vector<Window> Matching(const std::string& prefix)
    {
        IgnoreXErrors ignore(display_);
        std::vector<Window> found;
        for (Window window : MappedWindows())
            if (Title(window).rfind(prefix, 0) == 0)
                found.push_back(window);
        return found;
    }

    // The titles of the mapped top-level windows, for a failure's message.
    std::string Titles()
    {
        IgnoreXErrors ignore(display_);
        std::string titles;
        for (Window window : MappedWindows())
            titles += "\"" + Title(window) + "\" ";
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

    // The process that owns the window; 0 when it does not say.
    long Pid(Window window) { return WindowPid(display_, window); }

    // The window's title; empty when it has none.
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

private:
    // The window manager's list of the windows it manages; empty without one.
    std::vector<Window> ManagedWindows()
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Window> windows;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_CLIENT_LIST", False),
                               0, 4096, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
            data && format == 32) {
            const auto* list = reinterpret_cast<const unsigned long*>(data);
            windows.assign(list, list + items);
        }
        if (data)
            XFree(data);
        return windows;
    }

    Display* display_ = nullptr;
};

} // namespace testing_support
