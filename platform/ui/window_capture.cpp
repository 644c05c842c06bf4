// Reading a window's pixels back from the X server.
#include "platform/ui/window_capture.h"

#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace platform {

wxImage CaptureWindowImage(wxWindow& window)
{
    // A top-level window is taken whole from its screen position and full size; a child gives only
    // its client area, with its origin turned into screen coordinates.
    const wxPoint origin = window.IsTopLevel() ? window.GetScreenPosition() : window.ClientToScreen(wxPoint(0, 0));
    const wxSize size = window.IsTopLevel() ? window.GetSize() : window.GetClientSize();
    return CaptureScreenArea(wxRect(origin, size));
}

wxImage CaptureScreenArea(const wxRect& area)
{
    Display* display = static_cast<Display*>(wxGetDisplay());
    if (!display)
        return wxImage();
    // Waits until the server has handled every request sent so far, so the pixels read back
    // include drawing still pending.
    XSync(display, False);
    const wxPoint origin = area.GetPosition();
    const wxSize size = area.GetSize();
    int screenWidth = DisplayWidth(display, DefaultScreen(display));
    int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // The area is cut to the screen: at (-10, 5) with size 100 x 50 it reads x from 0 to 90 and y
    // from 5 to 55; when nothing is left, the image is invalid.
    int left = std::max(origin.x, 0), top = std::max(origin.y, 0);
    int right = std::min(origin.x + size.x, screenWidth), bottom = std::min(origin.y + size.y, screenHeight);
    if (right <= left || bottom <= top)
        return wxImage();

    // Reading the root window gives what the screen shows there, overlapping windows included.
    XImage* shot = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(right - left),
                             unsigned(bottom - top), AllPlanes, ZPixmap);
    if (!shot)
        return wxImage();
    // Scales a masked field to 0-255: a mask of 0xF800 shifts by 11 with a maximum of 31, so a
    // field of 31 gives 255 and 16 gives 131.
    auto channel = [](unsigned long pixel, unsigned long mask) -> unsigned char {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        unsigned long value = (pixel & mask) >> shift, maximum = mask >> shift;
        return static_cast<unsigned char>(value * 255 / maximum);
    };
    wxImage image(right - left, bottom - top);
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            unsigned long pixel = XGetPixel(shot, x, y);
            image.SetRGB(x, y, channel(pixel, shot->red_mask), channel(pixel, shot->green_mask),
                         channel(pixel, shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return image;
}

} // namespace platform
