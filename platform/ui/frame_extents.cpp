// Asking the window manager for its frame before the first window shows, and
// handing the answer to the toolkit.
#include "platform/ui/frame_extents.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <vector>

namespace platform {

namespace {

// Errors on our own connection (a manager's check window that is gone) are
// answers, not failures; others go on to the handler that was there.
Display* ownDisplay = nullptr;
int (*previousHandler)(Display*, XErrorEvent*) = nullptr;

int IgnoreOwnErrors(Display* display, XErrorEvent* error)
{
    if (display == ownDisplay)
        return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

class OwnConnection {
public:
    explicit OwnConnection(const char* name) : display_(XOpenDisplay(name))
    {
        if (!display_)
            return;
        ownDisplay = display_;
        previousHandler = XSetErrorHandler(&IgnoreOwnErrors);
    }
    ~OwnConnection()
    {
        if (!display_)
            return;
        XSync(display_, False);
        XSetErrorHandler(previousHandler);
        ownDisplay = nullptr;
        XCloseDisplay(display_);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    Display* X() const { return display_; }

private:
    Display* display_;
};

// The property's 32-bit items; empty when it is missing or of another type.
std::vector<unsigned long> Property(Display* display, Window window, const char* name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actualType,
            &format, &items, &after, &data)
            == Success
        && data && format == 32 && actualType == type) {
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        values.assign(list, list + items);
    }
    if (data)
        XFree(data);
    return values;
}

// A manager runs (its check window names itself) and says it answers the request.
bool ManagerAnswersRequests(Display* display)
{
    const Window root = DefaultRootWindow(display);
    const std::vector<unsigned long> check = Property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.size() != 1 || Property(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != check)
        return false;
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    for (unsigned long supported : Property(display, root, "_NET_SUPPORTED", XA_ATOM))
        if (supported == request)
            return true;
    return false;
}

} // namespace

std::optional<FrameExtents> AskFrameExtents(std::chrono::milliseconds wait)
{
    auto* shared = static_cast<Display*>(wxGetDisplay());
    if (!shared)
        return std::nullopt;
    OwnConnection connection(DisplayString(shared));
    Display* display = connection.X();
    if (!display || !ManagerAnswersRequests(display))
        return std::nullopt;

    // An ordinary window that is never shown asks in the program's place.
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window probe = XCreateWindow(
        display, root, 0, 0, 100, 100, 0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attributes);
    const Atom extentsAtom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request);
    XFlush(display);

    std::optional<FrameExtents> extents;
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!extents) {
        while (!extents && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != PropertyNotify || event.xproperty.window != probe || event.xproperty.atom != extentsAtom)
                continue;
            const std::vector<unsigned long> values = Property(display, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL);
            if (values.size() == 4)
                extents = FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                    static_cast<int>(values[2]), static_cast<int>(values[3])};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (extents || left.count() <= 0)
            break;
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(left.count()));
    }
    XDestroyWindow(display, probe);
    return extents;
}

bool PresetFrameExtents(wxTopLevelWindow& window, const FrameExtents& extents)
{
    if (window.IsShown())
        return false;
    // The toolkit takes a frame from a saved geometry: these fields, with the
    // place the window already has so that nothing else changes.
    class Geometry final : public wxTopLevelWindow::GeometrySerializer {
    public:
        Geometry(const FrameExtents& extents, wxPoint position) : extents_(extents), position_(position) { }
        bool SaveField(const wxString&, int) const override { return true; }
        bool RestoreField(const wxString& name, int* value) override
        {
            if (name == "decor_l")
                *value = extents_.left;
            else if (name == "decor_r")
                *value = extents_.right;
            else if (name == "decor_t")
                *value = extents_.top;
            else if (name == "decor_b")
                *value = extents_.bottom;
            else if (name == "x")
                *value = position_.x;
            else if (name == "y")
                *value = position_.y;
            else
                return false;
            return true;
        }

    private:
        FrameExtents extents_;
        wxPoint position_;
    } geometry(extents, window.GetPosition());
    if (!window.RestoreToGeometry(geometry))
        return false;
    // The inner size follows only a change of the outer one: the same outer
    // size once more, now with the frame taken off inside.
    const wxSize size = window.GetSize();
    window.SetSize(size + wxSize(1, 0));
    window.SetSize(size);
    return true;
}

} // namespace platform
