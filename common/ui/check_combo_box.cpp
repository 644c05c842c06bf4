// The check-box combo box and its open list.
#include "common/ui/check_combo_box.h"

#include "common/theme.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <cstring>
#include <stdexcept>

namespace common {

wxDEFINE_EVENT(EVT_CHECK_COMBO_TOGGLED, wxCommandEvent);

// Double clicks go to the same handlers as single presses, in this table and the list's below, so
// a quick second click on a check box toggles it again instead of being lost.
wxBEGIN_EVENT_TABLE(CCheckComboBox, wxOwnerDrawnComboBox)
    EVT_KEY_DOWN(CCheckComboBox::OnKeyDown)
    EVT_CHAR(CCheckComboBox::OnChar)
    EVT_LEFT_DOWN(CCheckComboBox::OnLeftDown)
    EVT_LEFT_DCLICK(CCheckComboBox::OnLeftDown)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CheckComboPopup, wxVListBoxComboPopup)
    EVT_LEFT_DOWN(CheckComboPopup::OnLeftDown)
    EVT_LEFT_DCLICK(CheckComboPopup::OnLeftDown)
    EVT_LEFT_UP(CheckComboPopup::OnLeftUp)
    EVT_KEY_DOWN(CheckComboPopup::OnKeyDown)
    EVT_CHAR(CheckComboPopup::OnChar)
wxEND_EVENT_TABLE()

namespace {

// Check-box states of the "BUTTON" theme class.
constexpr int kCheckUncheckedDisabled = 4;
constexpr int kCheckCheckedDisabled = 8;

// The toolkit leaves the repeat flag unset on some key events it makes itself
// (its bool then holds any byte), so the flag is read as the byte it is.
bool IsAutoRepeat(const wxKeyEvent& event)
{
    unsigned char flag = 0;
    std::memcpy(&flag, &event.m_isRepeat, 1);
    // Any other byte, 0 included, counts as a first press.
    return flag == 1;
}

} // namespace

CCheckComboBox::CCheckComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Goes through Create, so this constructor also forces the read-only style and installs the
    // check list popup.
    Create(parent, id, pos, size, style);
}

bool CCheckComboBox::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    style |= wxCB_READONLY;
    if (!wxOwnerDrawnComboBox::Create(parent, id, wxEmptyString, pos, size, 0, nullptr, style))
        return false;
    // The popup keeps a reference to this box and reaches its checks and ToggleCheck through it.
    SetPopupControl(new CheckComboPopup(*this));
    return true;
}

void CCheckComboBox::CheckIndex(int index) const
{
    // checks_ is kept the same length as the item list by DoInsertItems, DoDeleteOneItem and
    // DoClear, so its size is the item count.
    if (index < 0 || static_cast<std::size_t>(index) >= checks_.size())
        throw std::out_of_range("check combo box item index");
}

bool CCheckComboBox::SetCheck(int index, bool checked)
{
    CheckIndex(index);
    // Stored as 0 or 1, so setting the state it already has changes nothing and redraws nothing.
    std::uint8_t state = checked ? 1 : 0;
    bool previous = checks_[index] != 0;
    if (checks_[index] != state) {
        checks_[index] = state;
        // The closed box and the open list both draw checks, so both are refreshed; the list only
        // once its control exists.
        Refresh(false);
        wxComboPopup* popup = GetPopupControl();
        if (popup && popup->IsCreated() && popup->GetControl())
            popup->GetControl()->Refresh(false);
    }
    return previous;
}

bool CCheckComboBox::GetCheck(int index) const
{
    CheckIndex(index);
    return checks_[index] != 0;
}

void CCheckComboBox::ToggleCheck(int index)
{
    // GetCheck throws for a bad index before anything changes; the event goes out after the
    // change, so a handler's GetCheck sees the new state.
    SetCheck(index, !GetCheck(index));
    wxCommandEvent event(EVT_CHECK_COMBO_TOGGLED, GetId());
    event.SetEventObject(this);
    event.SetInt(index);
    ProcessWindowEvent(event);
}

int CCheckComboBox::CheckBoxStripWidth(wxDC& dc)
{
    wxFontMetrics metrics = dc.GetFontMetrics();
    // Font height plus leading plus 6: with height 16 and leading 0 the strip is 22 wide, 4 more
    // than the 18-pixel row from OnMeasureItem.
    return metrics.height + metrics.externalLeading + 6;
}

int CCheckComboBox::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                                  wxClientDataType type)
{
    // One at a time, so that a sorted box tells where each item went.
    int last = wxNOT_FOUND;
    for (unsigned int k = 0; k < items.GetCount(); ++k) {
        wxArrayStringsAdapter one(items[k]);
        // Inserting "b" then "a" into a sorted box holding "c" gives index 0 both times, so each
        // check entry goes in at 0 whatever pos + k is.
        int index = wxOwnerDrawnComboBox::DoInsertItems(one, pos + k, clientData ? clientData + k : nullptr, type);
        // On failure, items inserted before it keep their check entries, so both lists stay the
        // same length.
        if (index < 0)
            return index;
        // Clamped so an index past the current checks appends instead of inserting out of range.
        std::size_t at = std::min(static_cast<std::size_t>(index), checks_.size());
        // New items start unchecked.
        checks_.insert(checks_.begin() + at, 0);
        last = index;
    }
    return last;
}

void CCheckComboBox::DoDeleteOneItem(unsigned int n)
{
    wxOwnerDrawnComboBox::DoDeleteOneItem(n);
    // Removed at the same index after the base removes the item.
    if (n < checks_.size())
        checks_.erase(checks_.begin() + n);
}

void CCheckComboBox::DoClear()
{
    checks_.clear();
    wxOwnerDrawnComboBox::DoClear();
}

wxCoord CCheckComboBox::OnMeasureItem(size_t) const
{
    wxClientDC dc(const_cast<CCheckComboBox*>(this));
    dc.SetFont(GetFont());
    // The item is ignored: every row is font height plus leading plus 2, e.g. 18 for a 16-pixel
    // font.
    wxFontMetrics metrics = dc.GetFontMetrics();
    return metrics.height + metrics.externalLeading + 2;
}

void CCheckComboBox::OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int) const
{
    // The row behind the check box; the text part gets its colours when drawn.
    wxColour back = wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE);
    dc.SetBrush(wxBrush(back));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    if (item < 0 && GetCount() > 0) {
        // A box with items always shows one: the first, until another is chosen.
        auto* self = const_cast<CCheckComboBox*>(this);
        // Deferred so the selection is not changed while painting; the test is repeated because
        // items or selection may change before it runs.
        self->CallAfter([self] {
            if (self->GetSelection() < 0 && self->GetCount() > 0)
                self->SetSelection(0);
        });
    }
}

void CCheckComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const
{
    // Rows without a check entry are left unpainted.
    if (item < 0 || static_cast<std::size_t>(item) >= checks_.size())
        return;
    auto* self = const_cast<CCheckComboBox*>(this);
    const bool checked = checks_[item] != 0;
    const bool enabled = IsEnabled();
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;

    int strip = CheckBoxStripWidth(dc);
    // A 100x18 row with a 22 strip gives a 22x16 box one pixel down and text from x+22, 78 wide;
    // max(0, ...) stops narrow rows going negative.
    wxRect boxRect(rect.x, rect.y + 1, strip, std::max(0, rect.height - 2));
    wxRect textRect(rect.x + strip, rect.y, std::max(0, rect.width - strip), rect.height);

    CThemeApi& theme = CThemeApi::Global();
    ThemeHandle handle = theme.OpenThemeData(self, "BUTTON");
    // With theme data open the theme's check-box part draws the box; otherwise the native renderer
    // does.
    if (handle) {
        int state = checked ? (enabled ? kCheckBoxCheckedNormal : kCheckCheckedDisabled)
                            : (enabled ? kCheckBoxUncheckedNormal : kCheckUncheckedDisabled);
        // Right and bottom are one past the last pixel: a 22-wide box at x 0 spans 0 to 22.
        platform::gfx::Rect box{boxRect.GetLeft(), boxRect.GetTop(), boxRect.GetRight() + 1, boxRect.GetBottom() + 1};
        theme.DrawThemeBackground(handle, &dc, kButtonCheckBox, state, &box, nullptr);
        theme.CloseThemeData(handle);
    } else {
        int boxFlags = (checked ? int(wxCONTROL_CHECKED) : 0) | (enabled ? 0 : int(wxCONTROL_DISABLED));
        wxRendererNative::Get().DrawCheckBox(self, dc, boxRect, boxFlags);
    }

    wxColour back;
    wxColour fore;
    // These colours fill only the text part; the check box sits on the background from
    // OnDrawBackground.
    if (selected) {
        back = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        fore = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    } else if (enabled) {
        back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        fore = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    } else {
        back = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        fore = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    }
    dc.SetBrush(wxBrush(back));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(textRect);

    // A leading space keeps the text off the strip; text too wide for the text part ends in an
    // ellipsis.
    wxString text = wxControl::Ellipsize(" " + GetString(item), dc, wxELLIPSIZE_END, textRect.width);
    dc.SetTextForeground(fore);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Keeps the text out of the check box strip and the neighbouring rows.
    wxDCClipper clip(dc, textRect);
    int textHeight = dc.GetTextExtent(text).y;
    // Centred vertically: an 18-pixel row and 15-pixel text start one pixel down.
    dc.DrawText(text, textRect.x, textRect.y + (textRect.height - textHeight) / 2);

    if (selected && HasFocus())
        wxRendererNative::Get().DrawFocusRect(self, dc, textRect);
}

void CCheckComboBox::OnKeyDown(wxKeyEvent& event)
{
    // Other keys, and every key while the list is open, keep their normal handling; the popup
    // handles space there.
    if (event.GetKeyCode() != WXK_SPACE || IsPopupShown()) {
        event.Skip();
        return;
    }
    // A space held down toggles once; the key itself goes no further.
    int current = GetSelection();
    // With no selection the space is still consumed, but nothing toggles.
    if (!IsAutoRepeat(event) && current >= 0)
        ToggleCheck(current);
}

void CCheckComboBox::OnChar(wxKeyEvent& event)
{
    // Swallowing the character too keeps the space from being handled as typed text.
    if (event.GetKeyCode() == WXK_SPACE && !IsPopupShown())
        return;
    event.Skip();
}

void CCheckComboBox::OnLeftDown(wxMouseEvent& event)
{
    int current = GetSelection();
    // With the list open or nothing selected, the click gets the base handling.
    if (IsPopupShown() || current < 0) {
        event.Skip();
        return;
    }
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // Only presses inside the strip count: with a 22-pixel strip x 21 toggles and x 22 is passed
    // on.
    if (event.GetX() < 0 || event.GetX() >= CheckBoxStripWidth(dc) || event.GetY() < 0 ||
        event.GetY() >= GetClientSize().y) {
        event.Skip();
        return;
    }
    // A click on the check box ticks; the list does not open.
    if (!HasFocus())
        SetFocus();
    // Not skipped, so the list stays closed.
    ToggleCheck(current);
}

void CheckComboPopup::PressAt(const wxPoint& point)
{
    // Presses outside the list or on no row do nothing and leave passButtonUp_ as it is.
    if (!GetClientRect().Contains(point))
        return;
    int item = VirtualHitTest(point.y);
    if (item == wxNOT_FOUND)
        return;
    RefreshRow(item);
    // The selection moves to the pressed item first.
    box_.SetSelection(item);
    // Sent from the box as a user choice would be, before any toggle, so listeners see the
    // selection change first.
    wxCommandEvent selection(wxEVT_COMBOBOX, box_.GetId());
    selection.SetEventObject(&box_);
    selection.SetInt(item);
    selection.SetString(box_.GetString(item));
    box_.ProcessWindowEvent(selection);

    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // Inside the strip the item toggles and the list stays open; elsewhere the next release closes
    // it.
    if (point.x < CCheckComboBox::CheckBoxStripWidth(dc))
        box_.ToggleCheck(item);
    else
        passButtonUp_ = true;
}

bool CheckComboPopup::Release()
{
    // Only the release of a press on an item's text closes the list; every
    // other one (a check-box click, the press that opened the list) is kept.
    if (!passButtonUp_)
        return false;
    // Cleared first so a later release starts with no close pending.
    passButtonUp_ = false;
    DismissWithEvent();
    return true;
}

void CheckComboPopup::Space(bool autoRepeat)
{
    if (autoRepeat)
        return;
    // The list's own highlighted row, not the box's selection.
    int item = wxVListBox::GetSelection();
    if (item < 0)
        return;
    RefreshRow(item);
    box_.ToggleCheck(item);
}

void CheckComboPopup::OnLeftDown(wxMouseEvent& event)
{
    PressAt(event.GetPosition());
    // Skipped so the list's own press handling runs as well.
    event.Skip();
}

void CheckComboPopup::OnLeftUp(wxMouseEvent&)
{
    Release();
}

void CheckComboPopup::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE) {
        // Space never reaches the list's own key handling.
        Space(IsAutoRepeat(event));
        return;
    }
    event.Skip();
}

void CheckComboPopup::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE)
        return;
    event.Skip();
}

} // namespace common
