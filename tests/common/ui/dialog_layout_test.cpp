// Dialog controls moved and resized by offsets.
#include "common/ui/dialog_layout.h"

#include "support/gui_test.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/stattext.h>

namespace {

using testing_support::GuiTest;

class DialogLayout : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        // Controls 1001 to 1003 are direct children of the dialog; 1004 sits inside the panel.
        dialog_ = new wxDialog(nullptr, wxID_ANY, "layout", wxPoint(50, 50), wxSize(400, 300));
        label_ = new wxStaticText(dialog_, 1001, "Title", wxPoint(10, 10), wxSize(100, 20));
        button_ = new wxButton(dialog_, 1002, "OK", wxPoint(200, 200), wxSize(90, 30));
        inner_ = new wxPanel(dialog_, 1003, wxPoint(10, 50), wxSize(200, 100));
        nested_ = new wxButton(inner_, 1004, "Deep", wxPoint(5, 5), wxSize(60, 25));
    }

    wxDialog* dialog_ = nullptr;
    wxStaticText* label_ = nullptr;
    wxButton* button_ = nullptr;
    wxPanel* inner_ = nullptr;
    wxButton* nested_ = nullptr;
};

TEST_F(DialogLayout, MovesAndResizesControlsByOffsets)
{
    common::MoveDlgItem(dialog_, 1002, 30, -20);
    // The position moves by (30, -20) from (200, 200); the size stays 90 by 30.
    EXPECT_EQ(button_->GetRect(), wxRect(230, 180, 90, 30));

    common::ResizeDlgItem(dialog_, 1001, 50, 4);
    // The size grows by (50, 4) from 100 by 20; the position stays.
    EXPECT_EQ(label_->GetRect(), wxRect(10, 10, 150, 24));

    // A window of another parent is measured in the given parent's client area.
    common::ResizeWindowBy(dialog_, nested_, 10, 5);
    // Only the size changes, from 60 by 25 to 70 by 30.
    EXPECT_EQ(nested_->GetRect(), wxRect(5, 5, 70, 30));

    // Shrinking past nothing stops at an empty size.
    common::ResizeWindowBy(dialog_, button_, -500, -500);
    // Only the position is checked here: it stays where the earlier move put it.
    EXPECT_EQ(button_->GetPosition(), wxPoint(230, 180));
}

TEST_F(DialogLayout, MissingDialogsAndControlsAreLeftAlone)
{
    // 1004 belongs to a child panel, not to the dialog.
    common::MoveDlgItem(dialog_, 1004, 40, 40);
    EXPECT_EQ(nested_->GetRect(), wxRect(5, 5, 60, 25));
    // 4711 matches no control, and null dialogs or windows are ignored, so none of these calls
    // changes anything.
    common::MoveDlgItem(dialog_, 4711, 40, 40);
    common::ResizeDlgItem(dialog_, 4711, 40, 40);
    common::MoveDlgItem(nullptr, 1002, 40, 40);
    common::ResizeWindowBy(nullptr, button_, 40, 40);
    common::ResizeWindowBy(dialog_, nullptr, 40, 40);
    EXPECT_EQ(button_->GetRect(), wxRect(200, 200, 90, 30));
    EXPECT_EQ(label_->GetRect(), wxRect(10, 10, 100, 20));
}

} // namespace
