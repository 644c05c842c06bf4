// The Key cell editors of the library grids.
#include "library/ui/grid_editors.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

namespace library {

namespace {

// Text that is not valid UTF-8 decodes to an empty string, so it is read again as Latin-1, one
// byte per character: a lone byte 0xE9 gives "é" instead of nothing.
wxString ToWx(const std::string& text)
{
    wxString converted = wxString::FromUTF8(text.data(), text.size());
    if (converted.empty() && !text.empty())
        converted = wxString(text.data(), wxConvISO8859_1, text.size());
    return converted;
}

// The plain editor's items all have one known height, so the open list can
// be sized to a number of items.
class KeyComboControl : public wxOwnerDrawnComboBox {
public:
    KeyComboControl(wxWindow* parent, const wxRect& cell)
        : wxOwnerDrawnComboBox(parent, kComboEditorId, wxString(), cell.GetPosition(), cell.GetSize(), 0, nullptr,
                               wxCB_READONLY | wxWANTS_CHARS)
    {
    }

    // One height for every item; ItemHeight measures item 0 and DropDown multiplies it by the
    // number of rows shown.
    wxCoord OnMeasureItem(size_t) const override { return GetCharHeight() + 4; }

protected:
    // The open list is no wider than the widest item up to its limit: longer texts are cut.
    wxCoord OnMeasureItemWidth(size_t item) const override
    {
        return std::min(GetTextExtent(GetString(static_cast<unsigned>(item))).x, kEditorMaxDropWidth);
    }
};

class CheckKeyComboControl : public common::CCheckComboBox {
public:
    CheckKeyComboControl(wxWindow* parent, const wxRect& cell)
        : common::CCheckComboBox(parent, kCheckComboEditorId, cell.GetPosition(), cell.GetSize(), wxWANTS_CHARS)
    {
    }

protected:
    // The check-box strip is added after the cap, so the width can be up to kEditorMaxDropWidth
    // plus the strip.
    wxCoord OnMeasureItemWidth(size_t item) const override
    {
        wxClientDC dc(const_cast<CheckKeyComboControl*>(this));
        dc.SetFont(GetFont());
        return std::min(dc.GetTextExtent(GetString(static_cast<unsigned>(item))).x, kEditorMaxDropWidth) +
               CheckBoxStripWidth(dc);
    }
};

} // namespace

CGridEditorComboBox::CGridEditorComboBox(CGridListCtrlEx& grid, int row, int column, const wxRect& cell,
                                         const GridChoices& choices)
    : grid_(grid), row_(row), column_(column)
{
    // The control is a child of the grid's window, placed on the cell; Setup fills, sizes and
    // binds it.
    Setup(new KeyComboControl(grid.GetGridWindow(), cell), cell, choices);
}

// For subclasses that build their own control and then call Setup themselves; until then control_
// is null.
CGridEditorComboBox::CGridEditorComboBox(CGridListCtrlEx& grid, int row, int column)
    : grid_(grid), row_(row), column_(column)
{
}

CGridEditorComboBox::~CGridEditorComboBox()
{
    if (control_)
        control_->Destroy();
}

void CGridEditorComboBox::Setup(wxOwnerDrawnComboBox* control, const wxRect& cell, const GridChoices& choices)
{
    control_ = control;
    // itemData_ runs parallel to the control's items by index; Choices reads it back the same way.
    for (const GridChoice& choice : choices.items) {
        control_->Append(ToWx(choice.text));
        itemData_.push_back(choice.itemData);
    }
    // Checks are set only after every item exists; in the plain editor SetItemChecked does
    // nothing.
    for (std::size_t index = 0; index < choices.items.size(); ++index)
        if (choices.items[index].checked)
            SetItemChecked(static_cast<int>(index), true);
    // The item equal to the cell's text, unless the grid chose one.
    int selected = choices.selected;
    if (selected < 0 || selected >= static_cast<int>(choices.items.size())) {
        const wxString cellText = ToWx(grid_.CellText(row_, column_));
        // Case-sensitive exact match; with no match FindString gives -1 and nothing is selected.
        selected = control_->FindString(cellText, true);
    }
    if (selected >= 0)
        control_->SetSelection(selected);

    // Wide enough for the widest item; as high as the cell.
    int widest = 0;
    {
        wxClientDC dc(control_);
        dc.SetFont(control_->GetFont());
        for (const GridChoice& choice : choices.items)
            widest = std::max(widest, dc.GetTextExtent(ToWx(choice.text)).x);
    }
    widest = std::min(widest, kEditorMaxDropWidth);
    // Example: widest text 80, scroll bar 17, no check strip: 80 + 17 + 12 = 109, so a 90-pixel
    // cell gets a 109-pixel editor; a cell wider than needed keeps its own width.
    const int needed = widest + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) + 12 + ExtraWidth();
    wxRect placed = cell;
    placed.width = std::max(cell.width, needed);
    control_->SetSize(placed);

    control_->Bind(wxEVT_KEY_DOWN, &CGridEditorComboBox::OnKeyDown, this);
    control_->Bind(wxEVT_CHAR, &CGridEditorComboBox::OnChar, this);
    control_->Bind(wxEVT_COMBOBOX, &CGridEditorComboBox::OnSelect, this);
    control_->Bind(wxEVT_KILL_FOCUS, &CGridEditorComboBox::OnFocusLost, this);
    // Idle events back up the focus-lost event, which GTK can miss.
    control_->Bind(wxEVT_IDLE, &CGridEditorComboBox::OnIdle, this);
    // Focus goes to the control at once so keys reach OnKeyDown and the idle check can set
    // hadFocus_.
    control_->SetFocus();
}

int CGridEditorComboBox::ItemHeight() const
{
    // The cast holds for the plain editor's KeyComboControl; the check editor overrides ItemHeight
    // with its own control.
    return control_ ? static_cast<const KeyComboControl*>(control_)->OnMeasureItem(0) : 0;
}

void CGridEditorComboBox::DropDown()
{
    if (!control_ || ended_)
        return;
    const int count = static_cast<int>(control_->GetCount());
    if (count == 0)
        return;
    const int shown = std::min(count, kEditorVisibleItems);
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
    // The list shows at most kEditorVisibleItems rows, plus 2 pixels of border; more items scroll.
    control_->SetPopupMaxHeight(ItemHeight() * shown + 2);
    int widest = 0;
    int zeroWidth = 0;
    {
        wxClientDC dc(control_);
        dc.SetFont(control_->GetFont());
        for (int item = 0; item < count; ++item)
            widest = std::max(widest, dc.GetTextExtent(control_->GetString(static_cast<unsigned>(item))).x);
        zeroWidth = dc.GetTextExtent("0").x;
    }
    // Example: widest 60, no strip, scroll bar 17, "0" 7 wide, more items than rows: 60 + 17, then
    // + 7 + 17 + 4, giving 105.
    int width = std::min(widest + ExtraWidth(), kEditorMaxDropWidth);
    if (count > kEditorVisibleItems)
        width += scrollBar;
    width += zeroWidth + scrollBar + 4;
    control_->SetPopupMinWidth(width);
    control_->Popup();
}

GridChoices CGridEditorComboBox::Choices() const
{
    GridChoices choices;
    if (!control_)
        return choices;
    for (unsigned index = 0; index < control_->GetCount(); ++index) {
        GridChoice choice;
        choice.text = control_->GetString(index).utf8_string();
        // -1 stands for an item without stored data.
        choice.itemData = index < itemData_.size() ? itemData_[index] : -1;
        choice.checked = ItemChecked(static_cast<int>(index));
        choices.items.push_back(std::move(choice));
    }
    choices.selected = control_->GetSelection();
    return choices;
}

// The plain editor has no check boxes; CGridEditorComboBoxChk overrides both.
bool CGridEditorComboBox::ItemChecked(int) const
{
    return false;
}

void CGridEditorComboBox::SetItemChecked(int, bool) {}

void CGridEditorComboBox::EndEdit(bool accept)
{
    if (ended_ || !control_)
        return;
    // ended_ makes a second call (Esc, then the focus loss it causes) do nothing.
    ended_ = true;
    // Accepting without any change counts as not accepted.
    accepted_ = accept && changed_;
    // The open list is dismissed before hiding, so no popup stays on screen; the grid is told
    // last, once the editor's state is final.
    if (control_->IsPopupShown())
        control_->Dismiss();
    control_->Hide();
    grid_.EditorEnded(this);
}

void CGridEditorComboBox::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_TAB: {
        // Shift is read before EndEdit, which hides the control; the grid then moves to the
        // neighbouring cell.
        const bool backward = event.ShiftDown();
        EndEdit(true);
        grid_.Navigate(backward ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        EndEdit(true);
        return;
    case WXK_ESCAPE:
        EndEdit(false);
        return;
    default:
        event.Skip();
    }
}

void CGridEditorComboBox::OnChar(wxKeyEvent& event)
{
    // Typing counts as a change, as the combo may select an item by its letters.
    MarkChanged();
    event.Skip();
}

void CGridEditorComboBox::OnSelect(wxCommandEvent& event)
{
    // A selection that arrives after the edit ended is ignored, so the grid is not told twice.
    if (ended_)
        return;
    MarkChanged();
    grid_.OnEditorSelect(row_, column_, event.GetSelection());
}

void CGridEditorComboBox::OnFocusLost(wxFocusEvent& event)
{
    event.Skip();
    // Where the focus went is only known once it got there.
    control_->CallAfter([this] { CheckFocus(); });
}

// GTK does not always tell the combo that it lost the focus (a focus moved by
// the program inside an inactive window), so the focus is also looked at when
// the loop goes idle, once the editor has had it.
void CGridEditorComboBox::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (ended_ || !control_)
        return;
    // hadFocus_ keeps an editor that has not yet received focus from ending itself on the first
    // idle pass.
    if (OwnsWindow(wxWindow::FindFocus()))
        hadFocus_ = true;
    else if (hadFocus_)
        CheckFocus();
}

void CGridEditorComboBox::CheckFocus()
{
    // While the list is open, focus sits in the popup, so the edit is not ended.
    if (ended_ || !control_ || control_->IsPopupShown())
        return;
    if (!OwnsWindow(wxWindow::FindFocus()))
        EndEdit(true);
}

bool CGridEditorComboBox::OwnsWindow(const wxWindow* window) const
{
    // Parents are walked so any child of the combo or its popup counts as inside.
    for (; window; window = window->GetParent()) {
        if (window == control_ || window == control_->GetPopupWindow())
            return true;
    }
    return false;
}

CGridEditorComboBoxChk::CGridEditorComboBoxChk(CGridListCtrlEx& grid, int row, int column, const wxRect& cell,
                                               const GridChoices& choices)
    : CGridEditorComboBox(grid, row, column)
{
    // box_ must exist before Setup, which calls the overridden ItemChecked and SetItemChecked.
    box_ = new CheckKeyComboControl(grid.GetGridWindow(), cell);
    box_->Bind(common::EVT_CHECK_COMBO_TOGGLED, &CGridEditorComboBoxChk::OnToggled, this);
    Setup(box_, cell, choices);
}

bool CGridEditorComboBoxChk::ItemChecked(int index) const
{
    return index >= 0 && index < static_cast<int>(box_->GetCount()) && box_->GetCheck(index);
}

void CGridEditorComboBoxChk::SetItemChecked(int index, bool checked)
{
    if (index >= 0 && index < static_cast<int>(box_->GetCount()))
        box_->SetCheck(index, checked);
}

int CGridEditorComboBoxChk::ItemHeight() const
{
    return box_->OnMeasureItem(0);
}

int CGridEditorComboBoxChk::ExtraWidth() const
{
    wxClientDC dc(box_);
    dc.SetFont(box_->GetFont());
    return common::CCheckComboBox::CheckBoxStripWidth(dc);
}

void CGridEditorComboBoxChk::OnToggled(wxCommandEvent& event)
{
    if (Ended())
        return;
    // The event's integer is the toggled item's index; the grid is given its new state.
    const int item = event.GetInt();
    MarkChanged();
    Grid().OnEditorCheck(Row(), Column(), item, ItemChecked(item));
}

std::unique_ptr<CGridEditorComboBox> CGridColumnTraitCombo::MakeEditor(CGridListCtrlEx& grid, int row, int column,
                                                                       const wxRect& cell,
                                                                       const GridChoices& choices) const
{
    return std::make_unique<CGridEditorComboBox>(grid, row, column, cell, choices);
}

bool CGridColumnTraitComboChk::OnClick(CGridListCtrlEx& grid, int row, int column, const wxRect& cell, int x) const
{
    const int image = grid.CellImage(row, column);
    // Only a cell showing the cleared or ticked check image reacts; the check toggles just when x
    // falls within the image's width plus 4 from the cell's left edge: with cell.x 100 and a
    // 16-pixel image, x below 120.
    if (image != grid.ClearedCheckImage() && image != grid.TickedCheckImage())
        return false;
    wxImageList* images = grid.ImageList();
    if (!images || image < 0 || image >= images->GetImageCount())
        return false;
    int width = 0;
    int height = 0;
    images->GetSize(image, width, height);
    if (x >= cell.x + width + 4)
        return false;
    grid.ToggleCheckImage(row, column);
    return true;
}

std::unique_ptr<CGridEditorComboBox> CGridColumnTraitComboChk::MakeEditor(CGridListCtrlEx& grid, int row, int column,
                                                                          const wxRect& cell,
                                                                          const GridChoices& choices) const
{
    return std::make_unique<CGridEditorComboBoxChk>(grid, row, column, cell, choices);
}

// The caller takes ownership of the new trait; kinds without a combo editor get the plain trait.
CGridColumnTrait* MakeColumnTrait(GridColumnKind kind)
{
    switch (kind) {
    case GridColumnKind::kCombo:
        return new CGridColumnTraitCombo;
    case GridColumnKind::kCheckCombo:
        return new CGridColumnTraitComboChk;
    default:
        return new CGridColumnTrait(kind);
    }
}

} // namespace library
