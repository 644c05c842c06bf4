// What the screen shows of a window, read back from the X server: a
// top-level window whole (with its menu, tool and status bars), a child
// window's client area with its children.
#pragma once

#include <wx/image.h>

class wxWindow;

namespace platform {

// An invalid image when there is no X display or the window is off screen.
wxImage CaptureWindowImage(wxWindow& window);

// What the screen shows in `area` (screen coordinates, cut to the screen);
// for windows the toolkit does not measure itself, such as its file dialog.
wxImage CaptureScreenArea(const wxRect& area);

} // namespace platform
