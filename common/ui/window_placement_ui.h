// Window placements on the real screen: the monitors as wxDisplay reports
// them, and top-level windows saved to and restored from the options profile.
#pragma once

#include "common/window_placement.h"

class wxTopLevelWindow;

namespace common {

// The monitors attached now.
ScreenLayout CurrentScreenLayout();

// FitRectToScreen on the monitors attached now.
bool FitRectToScreen(platform::gfx::Rect& rect, bool useWorkArea);

// ReadWindowPlacement fitted onto the monitors attached now.
bool ReadWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                         platform::gfx::Rect* rect, bool* maximized = nullptr);

// The window's normal rectangle, also while it is maximized or minimized.
platform::gfx::Rect NormalWindowRect(wxTopLevelWindow* window);

// Stores the window's normal (not maximized) rectangle under `name`, with the
// maximized flag when `withMaximized` is set. Nothing without a window.
void SaveWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                         wxTopLevelWindow* window, bool withMaximized);

// Places the window where the profile remembers it (maximizing it when the
// flag says so and `withMaximized` is set); false, and the window untouched,
// without a stored placement. From then on the window's normal rectangle is
// kept while it is maximized, so that SaveWindowPlacement stores that one.
bool RestoreWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                            wxTopLevelWindow* window, bool withMaximized);

// Keeps `window`'s normal rectangle while it is maximized or minimized.
void RememberNormalRect(wxTopLevelWindow* window);

} // namespace common
