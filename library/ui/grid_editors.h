// The Key cell editors of the library grids: a drop-down list placed over
// the cell while it is edited, and its check-box form for the Sync grid.
// Each editor lives for one edit: it ends once (Tab and Enter take the
// result, Esc drops it, losing the focus to another window takes it), tells
// its grid, hides its control, and the grid destroys it from the event loop.
#pragma once

#include "common/ui/check_combo_box.h"
#include "library/ui/grid_list_ctrl.h"

#include <wx/odcombo.h>

#include <vector>

namespace library {

// The most items a Key editor's open list shows and its widest width.
inline constexpr int kEditorVisibleItems = 12;
inline constexpr int kEditorMaxDropWidth = 200;

// The drop-down list editor (control 1920).
class CGridEditorComboBox {
public:
    // Made over `cell` (in the grid window's coordinates), filled from `choices`.
    CGridEditorComboBox(CGridListCtrlEx& grid, int row, int column, const wxRect& cell, const GridChoices& choices);
    virtual ~CGridEditorComboBox();
    CGridEditorComboBox(const CGridEditorComboBox&) = delete;
    CGridEditorComboBox& operator=(const CGridEditorComboBox&) = delete;

    wxOwnerDrawnComboBox* Control() const { return control_; }
    int Row() const { return row_; }
    int Column() const { return column_; }
    bool Ended() const { return ended_; }
    bool Changed() const { return changed_; }
    // Ended with the result taken and the editor changed.
    bool Accepted() const { return accepted_; }

    // Ends the edit (once): hides the control and tells the grid.
    void EndEdit(bool accept);
    // The items with their checks as they are now, and the chosen one.
    GridChoices Choices() const;
    // Opens the list sized for its items.
    void DropDown();

protected:
    // The check form makes its own control, then calls Setup.
    CGridEditorComboBox(CGridListCtrlEx& grid, int row, int column);
    void Setup(wxOwnerDrawnComboBox* control, const wxRect& cell, const GridChoices& choices);
    virtual bool ItemChecked(int index) const;
    virtual void SetItemChecked(int index, bool checked);
    // The height of one item of the open list; the width items need besides their text.
    virtual int ItemHeight() const;
    virtual int ExtraWidth() const { return 0; }
    void MarkChanged() { changed_ = true; }
    CGridListCtrlEx& Grid() const { return grid_; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSelect(wxCommandEvent& event);
    void OnFocusLost(wxFocusEvent& event);
    void OnIdle(wxIdleEvent& event);
    void CheckFocus();
    bool OwnsWindow(const wxWindow* window) const;

    CGridListCtrlEx& grid_;
    int row_;
    int column_;
    wxOwnerDrawnComboBox* control_ = nullptr;
    std::vector<int> itemData_;
    bool ended_ = false;
    bool hadFocus_ = false;
    bool changed_ = false;
    bool accepted_ = false;
};

// The check-combo editor (control 1506): each item is a transposition with
// its download tick; a tick or another chosen item reaches the grid at once.
class CGridEditorComboBoxChk : public CGridEditorComboBox {
public:
    CGridEditorComboBoxChk(CGridListCtrlEx& grid, int row, int column, const wxRect& cell, const GridChoices& choices);

    common::CCheckComboBox* Box() const { return box_; }

protected:
    bool ItemChecked(int index) const override;
    void SetItemChecked(int index, bool checked) override;
    int ItemHeight() const override;
    int ExtraWidth() const override;

private:
    void OnToggled(wxCommandEvent& event);

    common::CCheckComboBox* box_ = nullptr;
};

// The combo-box column: the drop-down list editor.
class CGridColumnTraitCombo : public CGridColumnTrait {
public:
    CGridColumnTraitCombo() : CGridColumnTrait(GridColumnKind::kCombo) {}
    wxGridCellRenderer* Clone() const override { return new CGridColumnTraitCombo; }
    std::unique_ptr<CGridEditorComboBox> MakeEditor(CGridListCtrlEx& grid, int row, int column, const wxRect& cell,
                                                    const GridChoices& choices) const override;
};

// The check-combo column: a click on the cell's check image toggles it
// between the grid's two check images, elsewhere starts the check-combo edit.
class CGridColumnTraitComboChk : public CGridColumnTrait {
public:
    CGridColumnTraitComboChk() : CGridColumnTrait(GridColumnKind::kCheckCombo) {}
    wxGridCellRenderer* Clone() const override { return new CGridColumnTraitComboChk; }
    bool OnClick(CGridListCtrlEx& grid, int row, int column, const wxRect& cell, int x) const override;
    std::unique_ptr<CGridEditorComboBox> MakeEditor(CGridListCtrlEx& grid, int row, int column, const wxRect& cell,
                                                    const GridChoices& choices) const override;
};

// The trait of a column kind (a new object; the caller owns one reference).
CGridColumnTrait* MakeColumnTrait(GridColumnKind kind);

} // namespace library
