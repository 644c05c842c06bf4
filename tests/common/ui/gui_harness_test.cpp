// The window-test harness itself: fixed fonts, bounded pumping, screenshots.
#include "support/gui_test.h"

#include <gtest/gtest-spi.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/settings.h>

namespace {

using testing_support::GuiTest;

class GuiHarnessTest : public GuiTest {};

TEST_F(GuiHarnessTest, DefaultFontIsTheFixedTestFace)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The harness fixes the font face and size so text widths match from one machine to the next.
    EXPECT_EQ(font.GetFaceName(), "DejaVu Sans");
    EXPECT_EQ(font.GetPointSize(), testing_support::kGuiFontPointSize);

    // The same text measures the same on every machine.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "metrics");
    wxClientDC dc(frame);
    dc.SetFont(font);
    wxSize extent = dc.GetTextExtent("Velmora");
    EXPECT_GT(extent.x, 40);
    // Loose bounds for a seven-letter word at that font size.
    EXPECT_LT(extent.x, 70);
}

TEST_F(GuiHarnessTest, QueuedEventsRunWithinTheBoundedPump)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "pump");
    int calls = 0;
    // CallAfter only queues the call; it runs when events are pumped.
    frame->CallAfter([&calls] { ++calls; });
    EXPECT_EQ(calls, 0);
    // PumpUntil returns true once the condition holds within its limit.
    EXPECT_TRUE(testing_support::PumpUntil([&] { return calls == 1; }));
}

TEST_F(GuiHarnessTest, ScreenshotShowsThePaintedWindow)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "screenshot", wxPoint(20, 20), wxSize(200, 120));
    auto* panel = new wxPanel(frame);
    panel->SetBackgroundColour(wxColour(200, 30, 40));
    ASSERT_TRUE(testing_support::ShowAndWait(*frame));

    wxImage shot = testing_support::CaptureWindow(*panel);
    ASSERT_TRUE(shot.IsOk());
    // The capture covers the panel's client area, and its middle pixel must show the background
    // colour.
    EXPECT_EQ(shot.GetSize(), panel->GetClientSize());
    int x = shot.GetWidth() / 2, y = shot.GetHeight() / 2;
    EXPECT_EQ(shot.GetRed(x, y), 200);
    EXPECT_EQ(shot.GetGreen(x, y), 30);
    EXPECT_EQ(shot.GetBlue(x, y), 40);
    // Saving the shot returns a non-empty name.
    EXPECT_FALSE(testing_support::SaveScreenshot(*panel, "gui_harness_panel").empty());
}

TEST_F(GuiHarnessTest, ToolkitAssertionsFailTheTestAndLogsNeverOpenABox)
{
    // A toolkit assertion becomes a non-fatal test failure that carries its message.
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("checked by the harness"), "checked by the harness");
    wxLogError("a logged error goes to the error output");
    testing_support::PumpEvents();
    // The logged error opened no window: nothing has the focus and no top-level window exists.
    EXPECT_EQ(wxWindow::FindFocus(), nullptr);   // no log box took the focus
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

} // namespace
