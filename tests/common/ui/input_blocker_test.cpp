// The busy overlay keeps clicks and keys away from the controls it covers,
// shows the wait cursor, and lets them through again once destroyed.
#include "common/ui/input_blocker.h"

#include "support/gui_test.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace {

using testing_support::GuiTest;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

// The frame holds a panel with a button that counts its clicks and an empty text field;
// ShowAndWait makes sure the frame is on screen before real input is sent.
class BusyOverlay : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        frame_ = new wxFrame(nullptr, wxID_ANY, "busy", wxPoint(40, 40), wxSize(320, 200));
        panel_ = new wxPanel(frame_);
        button_ = new wxButton(panel_, wxID_OK, "Sync", wxPoint(20, 20), wxSize(120, 40));
        text_ = new wxTextCtrl(panel_, wxID_ANY, "", wxPoint(20, 90), wxSize(200, 30));
        button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++buttonClicks_; });
        ASSERT_TRUE(testing_support::ShowAndWait(*frame_));
    }

    // Clicks the middle of the button through the display server.
    void ClickButton()
    {
        // The simulator sends real input through the display server, so hit-testing decides which
        // window gets it; (60, 20) is the middle of the 120x40 button.
        wxUIActionSimulator input;
        input.MouseMove(button_->GetScreenRect().GetPosition() + wxPoint(60, 20));
        // Lets the pointer move be processed before the click.
        PumpEvents();
        input.MouseClick();
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    wxButton* button_ = nullptr;
    wxTextCtrl* text_ = nullptr;
    int buttonClicks_ = 0;
};

TEST_F(BusyOverlay, CoversTheParentAndSwallowsInputUntilDestroyed)
{
    auto* overlay = new common::CInvisoWnd;
    ASSERT_TRUE(overlay->Create(panel_));
    int overlayPresses = 0;
    // The handler skips the event so the overlay's own processing still runs; the count proves the
    // press arrived at the overlay.
    overlay->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        ++overlayPresses;
        event.Skip();
    });
    PumpEvents();

    // The overlay spans exactly the panel's client area, takes the focus, shows the hourglass, and
    // is the window found at the button's centre.
    EXPECT_EQ(overlay->GetRect(), wxRect(panel_->GetClientSize()));
    EXPECT_EQ(wxWindow::FindFocus(), overlay);
    EXPECT_TRUE(overlay->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
    EXPECT_EQ(wxFindWindowAtPoint(button_->GetScreenRect().GetPosition() + wxPoint(60, 20)), overlay);
    testing_support::SaveScreenshot(*frame_, "busy_overlay");

    ClickButton();
    EXPECT_TRUE(PumpUntil([&] { return overlayPresses == 1; }));
    // Pumps further after the overlay saw the press, so a late button event would be counted
    // before the check.
    PumpEvents();
    EXPECT_EQ(buttonClicks_, 0);

    wxUIActionSimulator().Text("abc");
    PumpEvents();
    EXPECT_EQ(text_->GetValue(), "");

    // Once the owner is done, the same click reaches the button.
    overlay->Destroy();
    PumpEvents();
    ClickButton();
    EXPECT_TRUE(PumpUntil([&] { return buttonClicks_ == 1; }));
}

TEST_F(BusyOverlay, NeedsAParent)
{
    common::CInvisoWnd overlay;
    // Without a parent, Create fails and no native window is made.
    EXPECT_FALSE(overlay.Create(nullptr));
    EXPECT_EQ(overlay.GetHandle(), nullptr);
}

} // namespace
