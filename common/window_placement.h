// Remembered window placements and keeping windows on a visible screen.
// A placement is one string entry of the options profile: "%d,%d,%d,%d"
// (left, top, right, bottom of the normal rectangle, screen pixels) or
// "%d,%d,%d,%d %d" with the maximized flag. The screen is described by value,
// so everything here runs without a display; common/ui supplies the real one.
#pragma once

#include "platform/gfx/geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class AppProfile;
}

namespace common {

struct MonitorArea {
    platform::gfx::Rect bounds;   // the whole monitor
    platform::gfx::Rect workArea; // less panels and docks
};

struct ScreenLayout {
    platform::gfx::Rect virtualScreen; // bounding box of every monitor
    int fullScreenWidth = 0;       // the primary monitor's usable size,
    int fullScreenHeight = 0;      // used when the virtual screen is empty
    std::vector<MonitorArea> monitors;
};

struct ParsedPlacement {
    platform::gfx::Rect rect;
    std::optional<int> maximized;   // the fifth number, when the text has one
};

// The text stored for a placement: four numbers, or five when `maximized` is set.
std::string FormatWindowPlacement(const platform::gfx::Rect& rect, std::optional<bool> maximized);

// Reads "%d,%d,%d,%d" and an optional " %d" as the C library's scanner would
// (blanks before a number allowed, anything after the numbers ignored);
// nullopt without four numbers or with a number out of the int range.
std::optional<ParsedPlacement> ParseWindowPlacement(std::string_view text);

// Moves `rect`, keeping its size, onto the monitor that holds it (or, when no
// monitor does, onto the work area of the one nearest its centre): right and
// bottom edges first, then top and left, so a rectangle larger than the bounds
// keeps its top-left corner in them. With `useWorkArea` the bounds are the
// monitor's work area, else the virtual screen. True when the rectangle fits.
bool FitRectToScreen(platform::gfx::Rect& rect, bool useWorkArea, const ScreenLayout& screen);

// The placement stored under `name` in `section`, fitted onto the screen.
// False (and `rect` untouched) without `rect`, or when the entry is missing or
// unreadable. `maximized`, when given, receives the stored flag, and is left
// as the caller set it when the text has none.
bool ReadWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                         platform::gfx::Rect* rect, bool* maximized, const ScreenLayout& screen);

// Stores `rect` (and, when `maximized` is set, the flag) under `name`.
bool SaveWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                         const platform::gfx::Rect& rect, std::optional<bool> maximized);

} // namespace common
