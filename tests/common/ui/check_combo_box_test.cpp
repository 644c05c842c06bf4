// The check-box combo box: check states kept with the items, toggling by
// click and space in the closed box and in the open list.
#include "common/ui/check_combo_box.h"

#include "support/gui_test.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace common;
using testing_support::PumpEvents;

namespace {

// The box's window id; toggle events must carry it, as the expected event strings show.
constexpr int kBoxId = 1506;

class CheckComboTest : public testing_support::GuiTest {
protected:
    // If the base setup skipped the test, frame_ and box_ stay null and no window is made.
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        frame_ = new wxFrame(nullptr, wxID_ANY, "check combo", wxPoint(10, 10), wxSize(300, 200));
        box_ = new CCheckComboBox(frame_, kBoxId, wxPoint(10, 10), wxSize(200, -1));
        // Every toggle and selection is logged as text, so a test can compare the whole order of
        // events in one check.
        frame_->Bind(EVT_CHECK_COMBO_TOGGLED, [this](wxCommandEvent& event) {
            events_.push_back("toggle " + std::to_string(event.GetInt()) + " id " + std::to_string(event.GetId()));
        });
        frame_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
            events_.push_back("select " + std::to_string(event.GetInt()));
        });
        // Showing the frame and pumping events gives the box its real size before tests click on
        // it or measure it.
        frame_->Show();
        PumpEvents();
    }

    void Fill(std::initializer_list<const char*> items)
    {
        for (const char* item : items)
            box_->Append(item);
    }

    // m_isRepeat marks the auto-repeat of a held key; the tests expect these repeats to be
    // ignored.
    wxKeyEvent Key(int code, bool repeat)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_isRepeat = repeat;
        event.SetEventObject(box_);
        return event;
    }

    // Assumes the box's popup control is a CheckComboPopup. This Popup is not box_->Popup, which
    // opens the list.
    CheckComboPopup& Popup() { return *static_cast<CheckComboPopup*>(box_->GetPopupControl()); }

    // The width of the check-box strip in the box's font; tests use it to aim clicks at the middle
    // of the check box.
    int StripWidth()
    {
        wxClientDC dc(box_);
        dc.SetFont(box_->GetFont());
        return CCheckComboBox::CheckBoxStripWidth(dc);
    }

    wxFrame* frame_ = nullptr;
    CCheckComboBox* box_ = nullptr;
    std::vector<std::string> events_;
};

TEST_F(CheckComboTest, ChecksStayWithTheirItems)
{
    Fill({"a", "b", "c"});
    // SetCheck returns the earlier state: false on this call, then true once item 1 is checked.
    EXPECT_FALSE(box_->SetCheck(1, true));
    EXPECT_TRUE(box_->SetCheck(1, 7));   // any true state
    EXPECT_TRUE(box_->GetCheck(1));
    // Deleting item 0 moves "b" and its check to index 0; the new index 1 ("c") is unchecked.
    box_->Delete(0);
    EXPECT_EQ(box_->GetString(0), "b");
    EXPECT_TRUE(box_->GetCheck(0));
    EXPECT_FALSE(box_->GetCheck(1));
    // An inserted item starts unchecked and pushes the checked "b" to index 1.
    box_->Insert("z", 0);
    EXPECT_FALSE(box_->GetCheck(0));
    EXPECT_TRUE(box_->GetCheck(1));

    // Clear drops the old checks, so the fresh item at 0 is unchecked. Indexes past the end or
    // below zero throw.
    box_->Clear();
    box_->Append("x");
    EXPECT_FALSE(box_->GetCheck(0));
    EXPECT_THROW(box_->GetCheck(1), std::out_of_range);
    EXPECT_THROW(box_->SetCheck(-1, true), std::out_of_range);
    EXPECT_TRUE(events_.empty());   // setting checks in code sends nothing
}

TEST_F(CheckComboTest, SortedBoxKeepsChecksWhereItemsLand)
{
    auto* sorted = new CCheckComboBox(frame_, wxID_ANY, wxPoint(10, 60), wxSize(200, -1), wxCB_SORT);
    sorted->Append("m");
    sorted->SetCheck(0, true);
    wxArrayString more;
    more.Add("z");
    more.Add("a");
    // The sorted box puts "a" before "m", and the check moves with "m" from index 0 to index 1.
    sorted->Append(more);
    ASSERT_EQ(sorted->GetCount(), 3u);
    EXPECT_EQ(sorted->GetString(0), "a");
    EXPECT_EQ(sorted->GetString(1), "m");
    EXPECT_TRUE(sorted->GetCheck(1));
    EXPECT_FALSE(sorted->GetCheck(0));
    EXPECT_FALSE(sorted->GetCheck(2));
}

TEST_F(CheckComboTest, SpaceInTheClosedBoxTogglesTheCurrentItemOnce)
{
    Fill({"a", "b"});
    wxKeyEvent none = Key(WXK_SPACE, false);
    // No item is selected yet, so space has nothing to toggle.
    box_->ProcessWindowEvent(none);   // no current item: nothing
    EXPECT_TRUE(events_.empty());

    box_->SetSelection(1);
    wxKeyEvent press = Key(WXK_SPACE, false);
    box_->ProcessWindowEvent(press);
    wxKeyEvent repeat = Key(WXK_SPACE, true);
    // The repeat is ignored, so the item ends checked after one toggle and one event.
    box_->ProcessWindowEvent(repeat);
    EXPECT_TRUE(box_->GetCheck(1));
    EXPECT_FALSE(box_->GetCheck(0));
    EXPECT_EQ(events_, (std::vector<std::string>{"toggle 1 id 1506"}));
}

TEST_F(CheckComboTest, ClickOnTheCheckBoxOfTheClosedBoxTicksWithoutOpening)
{
    Fill({"a", "b"});
    box_->SetSelection(0);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    // Half the strip width and half the height lands on the check box of the shown item.
    click.SetPosition(wxPoint(StripWidth() / 2, box_->GetClientSize().y / 2));
    click.SetEventObject(box_);
    box_->ProcessWindowEvent(click);
    PumpEvents();
    EXPECT_TRUE(box_->GetCheck(0));
    EXPECT_FALSE(box_->IsPopupShown());
    EXPECT_EQ(events_, (std::vector<std::string>{"toggle 0 id 1506"}));
}

TEST_F(CheckComboTest, OpenListTicksOnTheCheckBoxAndClosesOnTheText)
{
    Fill({"a", "b", "c"});
    box_->SetSelection(0);
    box_->Popup();
    PumpEvents();
    ASSERT_TRUE(box_->IsPopupShown());
    auto& list = Popup();
    auto* listWindow = static_cast<wxVListBox*>(list.GetControl());
    const wxRect row2 = listWindow->GetItemRect(2);

    // The release of the press that opened the list is kept.
    EXPECT_FALSE(list.Release());
    EXPECT_TRUE(box_->IsPopupShown());

    // x + 2 lies in the check strip of row 2, so the press selects the row and ticks it, with
    // select logged before toggle.
    list.PressAt(wxPoint(row2.x + 2, row2.y + row2.height / 2));
    // Releasing after a tick keeps the list open.
    EXPECT_FALSE(list.Release());
    EXPECT_TRUE(box_->IsPopupShown());
    EXPECT_TRUE(box_->GetCheck(2));
    EXPECT_EQ(events_, (std::vector<std::string>{"select 2", "toggle 2 id 1506"}));

    // Space toggles the list's selected item and keeps the list open.
    events_.clear();
    listWindow->SetSelection(1);
    // The second call is a repeat and is ignored.
    list.Space(false);
    list.Space(true);
    EXPECT_TRUE(box_->GetCheck(1));
    EXPECT_TRUE(box_->IsPopupShown());
    EXPECT_EQ(events_, (std::vector<std::string>{"toggle 1 id 1506"}));

    // A press on an item's text selects it; its release closes the list.
    events_.clear();
    const wxRect row0 = listWindow->GetItemRect(0);
    // Two pixels from the row's right end is on the text, not the check strip: the press selects,
    // Release reports true, the list closes and the check is unchanged.
    list.PressAt(wxPoint(row0.GetRight() - 2, row0.y + row0.height / 2));
    EXPECT_TRUE(list.Release());
    PumpEvents();
    EXPECT_FALSE(box_->IsPopupShown());
    EXPECT_EQ(box_->GetSelection(), 0);
    EXPECT_FALSE(box_->GetCheck(0));
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.front(), "select 0");
}

TEST_F(CheckComboTest, MouseAndKeyEventsOfTheOpenListReachIt)
{
    Fill({"a", "b"});
    box_->SetSelection(0);
    box_->Popup();
    PumpEvents();
    ASSERT_TRUE(box_->IsPopupShown());
    auto* listWindow = static_cast<wxVListBox*>(Popup().GetControl());
    const wxRect row1 = listWindow->GetItemRect(1);
    // Sends real mouse events through the list window's own handlers instead of the popup's helper
    // methods.
    auto mouse = [&](wxEventType type, wxPoint at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(listWindow);
        listWindow->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, wxPoint(row1.x + 2, row1.y + row1.height / 2));
    mouse(wxEVT_LEFT_UP, wxPoint(row1.x + 2, row1.y + row1.height / 2));
    PumpEvents();
    EXPECT_TRUE(box_->GetCheck(1));
    EXPECT_TRUE(box_->IsPopupShown());

    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(box_);
    box_->ProcessWindowEvent(space);   // the box hands it to its open list
    // The earlier click made item 1 the list's selection, so the forwarded space toggles it back
    // off.
    EXPECT_FALSE(box_->GetCheck(1));
    EXPECT_TRUE(box_->IsPopupShown());
    // Closes the list before teardown.
    box_->Dismiss();
}

TEST_F(CheckComboTest, DisabledItemsAreGreyOnTheButtonFace)
{
    Fill({"item"});
    box_->SetCheck(0, true);
    box_->Disable();
    // Pixel (195, 12) lies right of the short text "item", so it samples the background.
    wxBitmap bitmap(200, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(box_->GetFont());
    const wxRect row(0, 0, 200, 24);
    // Flags 0 draw an ordinary row, not the selected one.
    box_->OnDrawBackground(dc, row, 0, 0);
    box_->OnDrawItem(dc, row, 0, 0);
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    EXPECT_EQ(wxColour(image.GetRed(195, 12), image.GetGreen(195, 12), image.GetBlue(195, 12)), face);

    box_->Enable();
    // The same bitmap is drawn over, now enabled and selected, where the background must be the
    // selection colour.
    wxMemoryDC enabled(bitmap);
    enabled.SetFont(box_->GetFont());
    box_->OnDrawBackground(enabled, row, 0, wxODCB_PAINTING_SELECTED);
    box_->OnDrawItem(enabled, row, 0, wxODCB_PAINTING_SELECTED);
    enabled.SelectObject(wxNullBitmap);
    image = bitmap.ConvertToImage();
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    EXPECT_EQ(wxColour(image.GetRed(195, 12), image.GetGreen(195, 12), image.GetBlue(195, 12)), highlight);
}

TEST_F(CheckComboTest, ItemHeightFollowsTheFont)
{
    Fill({"a"});
    wxClientDC dc(box_);
    dc.SetFont(box_->GetFont());
    wxFontMetrics metrics = dc.GetFontMetrics();
    // For example, a font 15 pixels high with 1 pixel of external leading gives 18.
    EXPECT_EQ(box_->OnMeasureItem(0), metrics.height + metrics.externalLeading + 2);
}

} // namespace
