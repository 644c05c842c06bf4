// Window tests: the toolkit started once per test program on a display server
// of the program's own (Xvfb, 1280x1024, so that tests running in parallel do
// not share a screen, pointer or focus; the inherited DISPLAY when Xvfb is
// missing), with fixed fonts and toolkit settings so that text metrics do not
// depend on the machine; events pumped in bounded rounds (never by waiting on
// the clock); windows captured to PNG for a person to look at.
//
// Link a test with velmora_gui_test and label it "gui":
//   velmora_test(foo_ui_tests DEPENDS velmora_foo_ui velmora_gui_test LABELS gui)
// and derive fixtures from testing_support::GuiTest. Without a display every
// GuiTest is skipped with the reason.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

class wxWindow;
class wxImage;
class wxRect;

namespace testing_support {

// Point size of the harness's default GUI font ("DejaVu Sans").
inline constexpr int kGuiFontPointSize = 10;

// Registers the toolkit's global test environment (once, whatever the number
// of including files); set up before the first test, torn down after the last.
::testing::Environment* RegisterGuiEnvironment();
inline ::testing::Environment* const kGuiEnvironment = RegisterGuiEnvironment();

// True once the toolkit has started on a display.
bool GuiAvailable();

// Hands everything queued to the toolkit: waits for the display server to
// have answered every request so far, then dispatches toolkit events, queued
// wx events and idle processing. `rounds` bounds the work; no clock is used.
void PumpEvents(int rounds = 5);

// Pumps until `done` holds or `maxRounds` rounds have passed; returns `done`'s
// last answer. Between rounds it waits for the toolkit's next event (its
// frame clock drives layout and redraws), each wait bounded.
bool PumpUntil(const std::function<bool()>& done, int maxRounds = 200);

// Shows a top-level window and pumps until the toolkit has laid it out and
// painted it once (bounded as PumpUntil); false when that did not happen.
bool ShowAndWait(wxWindow& window);

// Asks `window` to repaint and pumps until it has (bounded as PumpUntil),
// then waits for the display server; false when no paint came.
bool PaintNow(wxWindow& window);

// What the screen shows of `window`, once it has repainted: a top-level window whole, with its
// menu, tool and status bars (the test display has no window manager, so no
// title bar), a child window's client area with its children.
wxImage CaptureWindow(wxWindow& window);

// Saves CaptureWindow(window) as "<name>.png" in the screenshot folder
// ($VELMORA_SCREENSHOT_DIR, else "screenshots" in the build folder, else the
// temp folder) and returns the path, or an empty path when it failed.
std::filesystem::path SaveScreenshot(wxWindow& window, const std::string& name);
// Where a top-level window lies on the screen as GTK has it: the toolkit's
// own file dialog knows only the size it was created with. Empty when unknown.
wxRect NativeScreenRect(wxWindow& window);
// The same for an area of the screen (a window the toolkit does not measure).
std::filesystem::path SaveScreenshot(const wxRect& area, const std::string& name);

// Fixture for window tests: skips without a display, and destroys every
// top-level window a test left open (with a final pump) when the test ends.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace testing_support
