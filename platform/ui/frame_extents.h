// The frame a window manager puts around a top-level window (title bar and
// borders), learned before the program's first window is shown. Without it
// the toolkit creates that window at a pixel or two and lays it out once at
// that size while it waits for the manager's answer, and its menu bar and
// tabs complain about the size on the terminal.
#pragma once

#include <chrono>
#include <optional>

class wxTopLevelWindow;

namespace platform {

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

//! Asks the running window manager, on a display connection of our own, how
//! wide a frame it would put around an ordinary window. Nothing without an
//! X display, without a manager that offers the answer, or when none came
//! within `wait`.
std::optional<FrameExtents> AskFrameExtents(std::chrono::milliseconds wait);

//! Hands `extents` to a window that has not been shown yet. The window keeps
//! its outer size, and the toolkit creates and lays it out at its real inner
//! size at once. False when the window was shown already.
bool PresetFrameExtents(wxTopLevelWindow& window, const FrameExtents& extents);

} // namespace platform
