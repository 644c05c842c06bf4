// The main frame's placement, and its look when another program starts it.
#include "app/ui/frame_screen.h"

#include "app/options/app_options.h"
#include "common/settings.h"
#include "common/ui/window_placement_ui.h"

#include <wx/frame.h>

namespace app {

namespace {

// Restore and save use this same entry, so a saved placement is the one read back.
constexpr const char* kPlacementEntry = common::window_place_names::kMainWindow;

} // namespace

void FrameScreen::RestorePlacement()
{
    // Reads the frame's placement from the options profile's section under the main-window entry.
    common::RestoreWindowPlacement(
        options_.Profile().Profile(), platform::kOptionsProfileSection, kPlacementEntry, &frame_, true);
}

void FrameScreen::SavePlacement()
{
    const platform::AppProfile& profile = options_.Profile().Profile();
    // After a launch by another program, only the normal rectangle is saved; the maximised flag is
    // carried over from the stored entry and the stored rectangle is discarded.
    if (launchedFromBrowser_) {
        // Maximised for the other program's sake: the user's own choice stays.
        platform::gfx::Rect remembered;
        bool maximized = false;
        common::ReadWindowPlacement(profile, platform::kOptionsProfileSection, kPlacementEntry, &remembered, &maximized);
        common::SaveWindowPlacement(
            profile, platform::kOptionsProfileSection, kPlacementEntry, common::NormalWindowRect(&frame_), maximized);
        return;
    }
    common::SaveWindowPlacement(profile, platform::kOptionsProfileSection, kPlacementEntry, &frame_, true);
}

void FrameScreen::SetLaunchedFromBrowser()
{
    launchedFromBrowser_ = true;
    // Only the value 1 maximises; any other value leaves the window as it is.
    if (options_.autoStartFull == 1)
        frame_.Maximize(true);
}

void FrameScreen::ShowForHandOver()
{
    if (options_.autoStartFull == 1) {
        frame_.Maximize(true);
    } else {
        // Otherwise the window is brought out of the taskbar and un-maximised, so it comes up
        // restored.
        frame_.Iconize(false);
        frame_.Maximize(false);
    }
    // Raised in either case.
    frame_.Raise();
}

} // namespace app
