// CGridListCtrlEx: the report-style grid list under the Sheet Music
// Manager's four tabs, on wxGrid. Column 0 is a hidden first column; the
// visible columns are 1 to n. Each column has a kind that says how it draws
// and edits, rows carry item data and per-cell text and image, and the
// layout the user gives the columns is kept by name and profile
// (library/grid_column_layout.h).
//
// Rows: every row number in this interface is the row's index in the list
// last given to ShowRows (the order the manager keeps). A sort the user asks
// for by clicking a header changes only the order on screen, so row numbers
// stay valid until the next ShowRows.
#pragma once

#include "library/grid_column_layout.h"
#include "library/grid_row.h"

#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/menu.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace library {

// How a column draws and edits.
enum class GridColumnKind {
    kText,        // plain text, read-only
    kNumberText,  // text sorted as numbers
    kImageText,   // the cell's image in front of its text
    kCombo,       // drop-down list editor (arrow only when a cell has more than one choice)
    kCheckCombo,  // check-combo editor; a click on the cell's image toggles the check
    kDateTime,    // read-only date and time
};

// Column flags.
inline constexpr unsigned kColumnHiddenAtStart = 1u << 0;
inline constexpr unsigned kColumnAlwaysShown = 1u << 1;

// Control ids of the editors.
inline constexpr int kComboEditorId = 1920;
inline constexpr int kCheckComboEditorId = 1506;
// The row height over the text height.
inline constexpr double kGridRowMarginFactor = 1.2;

struct GridColumn {
    std::string title;
    int width = 80;
    int alignment = wxALIGN_LEFT;
    GridColumnKind kind = GridColumnKind::kText;
    unsigned flags = 0;
    int minimumWidth = 0;
};

// One choice of a Key editor.
struct GridChoice {
    std::string text;
    int itemData = -1;
    bool checked = false;
};

struct GridChoices {
    std::vector<GridChoice> items;
    int selected = -1;
};

// The end of a cell edit, as the manager hears it.
struct GridCellEdit {
    int row = -1;
    int column = -1;
    // A click on a check-combo cell's image toggled it; `image` is the new one.
    bool imageChanged = false;
    int image = kNoImage;
    // A committed, changed choice (Enter, Tab, focus lost): its text and the
    // item data of the chosen item. False when the edit was dropped.
    bool accepted = false;
    std::string text;
    int itemData = -1;
};

// Item ids of the header's column menu.
inline constexpr int kColumnMenuFirstColumn = 1;
inline constexpr int kColumnMenuFirstProfile = 500;

class CGridListTable;
class CGridEditorComboBox;
class CGridListCtrlEx;

} // namespace library

class wxOwnerDrawnComboBox;

namespace library {

// A column's trait: how its cells draw (the cell's image in front of its
// text, and for combo kinds the drop-down arrow at the right edge only when
// the grid reports more than one choice for the cell), what a click does and
// which editor a cell gets.
class CGridColumnTrait : public wxGridCellRenderer {
public:
    explicit CGridColumnTrait(GridColumnKind kind) : kind_(kind) {}

    GridColumnKind Kind() const { return kind_; }
    bool HasArrow() const { return kind_ == GridColumnKind::kCombo || kind_ == GridColumnKind::kCheckCombo; }

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

    // A click at `x` (grid coordinates) in `cell` of `row`; true when the
    // trait handled it, false lets a combo cell start its edit.
    virtual bool OnClick(CGridListCtrlEx& grid, int row, int column, const wxRect& cell, int x) const;
    // The editor over `cell` (grid-window coordinates), or null for none.
    virtual std::unique_ptr<CGridEditorComboBox> MakeEditor(CGridListCtrlEx& grid, int row, int column,
                                                            const wxRect& cell, const GridChoices& choices) const;

private:
    GridColumnKind kind_;
};

class CGridListCtrlEx : public wxGrid {
public:
    CGridListCtrlEx(wxWindow* parent, wxWindowID id);
    ~CGridListCtrlEx() override;

    // Events, all as std::function members (null: not listened to); rows
    // are rows as given to ShowRows.
    // A double-click on a row, with the column under the pointer. Enter in a
    // grid starts nothing.
    std::function<void(int row, int column)> onRowActivated;
    // Every finished cell edit: the check image toggled, a choice committed or dropped.
    std::function<void(const GridCellEdit& edit)> onCellEditEnded;
    // The Delete key with the grid focused.
    std::function<void()> onDeleteKey;

    // Columns. Column 0 is inserted first and never shown.
    void InsertHiddenFirstColumn();
    int InsertColumn(const GridColumn& column);
    int ColumnCount() const;
    const GridColumn& Column(int column) const;
    void ShowColumn(int column, bool shown);
    bool IsColumnShown(int column) const;
    void AutoSizeColumnToContents(int column);
    void SetRowMarginFactor(double factor);

    // Rows.
    void ShowRows(const std::vector<GridRow>& rows);
    void ShowRow(int row, const GridRow& content);
    void DeleteAllItems();
    int AppendRow(const GridRow& row);
    int RowCount() const;
    const GridRow* Row(int row) const;
    int GetItemData(int row) const;
    void SetItemData(int row, int data);
    void SetItemText(int row, int column, const std::string& text);
    void SetCellImage(int row, int column, int image);
    // The row shown at a screen position (0 at the top) and back.
    int RowAtDisplay(int displayRow) const;
    int DisplayOfRow(int row) const;
    // Selected rows from the top of the screen.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row, bool addToSelected = false);
    // Redraws one row.
    void RedrawRow(int row);

    // Sorting: by a column (the screen order; the header shows the arrow),
    // or only the arrow for rows given already sorted.
    void SortByColumn(int column, bool ascending);
    void SetSortIndicator(const GridSort& sort);
    GridSort Sort() const { return sort_; }

    // The text painted over an empty grid.
    void SetEmptyText(const std::string& text);
    const std::string& EmptyText() const { return emptyText_; }

    // The shared image list of the library grids.
    void SetImageList(std::shared_ptr<wxImageList> images);
    wxImageList* ImageList() const { return images_.get(); }

    // The saved column layout: its name and profiles; the first profile is
    // in force until the user picks another from the header's menu. An
    // empty name keeps no layout.
    void AttachLayoutStore(const std::string& name,
                           std::vector<std::string> profiles = {kLayoutProfileDefault, kLayoutProfileSpecial});
    void SaveLayout() const;
    // Empty without a layout store.
    std::string LayoutName() const { return layout_ ? layout_->Grid() : std::string(); }
    std::string LayoutProfile() const { return layout_ ? layout_->Profile() : std::string(); }
    void SelectLayoutProfile(const std::string& profile);

    // The header's menu (a right click): a check item per column, id
    // kColumnMenuFirstColumn + column, disabled for columns always shown; then
    // the profiles, id kColumnMenuFirstProfile + index. A choice flips the
    // column or takes the profile, and the layout is saved.
    std::unique_ptr<wxMenu> MakeColumnMenu() const;
    void ChooseFromColumnMenu(int id);

    // What the grids change of the kit's behaviour; `row` is a row as given
    // to ShowRows. Defaults: the stored text, image and the cell's own text
    // as its tip, the grid's colours, no editor, -1 choices.
    virtual std::string CellText(int row, int column) const;
    virtual int CellImage(int row, int column) const;
    virtual std::string CellToolTip(int row, int column) const;
    // The background of a row shown at `displayRow` (0 at the top);
    // wxNullColour keeps the grid's colour.
    virtual wxColour RowBackground(int row, int displayRow) const;
    // Fills the choices of an editor about to open; false opens none.
    virtual bool OnEditBegin(int row, int column, GridChoices& choices);
    // The editor closed; `choices` holds its items with their checks as left,
    // `chosen` the index of the chosen item (-1 for none), `accepted` whether
    // the result is taken.
    virtual void OnEditEnd(int row, int column, const GridChoices& choices, int chosen, bool accepted);
    // While a check-combo editor is open: an item's tick or the selection changed.
    virtual void OnEditorCheck(int row, int column, int item, bool checked);
    virtual void OnEditorSelect(int row, int column, int item);
    // The number of choices of a cell (a combo cell shows its arrow above 1).
    virtual int ChoiceCount(int row, int column) const;
    // Row order of a sort by the user: negative, zero, positive.
    virtual int CompareRows(int rowA, int rowB, int column) const;

    // The check images of check-combo columns (clear, ticked).
    void SetCheckImages(int cleared, int ticked);
    int ClearedCheckImage() const { return checkCleared_; }
    int TickedCheckImage() const { return checkTicked_; }
    // What a click on a check-combo cell's check image does.
    void ToggleCheckImage(int row, int column);

    // The tip the pointer last showed ("" for none).
    const std::string& CurrentToolTip() const;
    // The row under the pointer, -1 for none.
    int HotRow() const { return hotRow_; }

    // Opens the cell's editor as a click does; false when the cell has none.
    bool BeginCellEdit(int row, int column);
    // The open Key editor (a wxOwnerDrawnComboBox; for check-combo columns a
    // common::CCheckComboBox), or null.
    wxOwnerDrawnComboBox* ActiveEditor() const;
    // Closes an open editor, taking its result or dropping it.
    void EndCellEdit(bool accept);

    // Used by the editors.
    void NotifyEditEnded(const GridCellEdit& edit);
    // The editor ended; it is destroyed from the event loop.
    void EditorEnded(CGridEditorComboBox* editor);
    int EditingRow() const { return editingRow_; }
    void SetEditingRow(int row) { editingRow_ = row; }

private:
    void OnHeaderClick(wxGridEvent& event);
    void OnHeaderMenu(wxGridEvent& event);
    void OnCellClick(wxGridEvent& event);
    void OnCellDoubleClick(wxGridEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnGridMotion(wxMouseEvent& event);
    void OnGridPaint(wxPaintEvent& event);
    void OnGridLeave(wxMouseEvent& event);
    void OnColumnSized(wxGridSizeEvent& event);
    void SetHotRow(int row);
    // Columns 1 to n as the layout keeps them.
    std::vector<GridColumnState> LayoutColumns() const;
    void LoadLayout();
    void RefreshAll();

    CGridListTable* table_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<CGridColumnTrait*> traits_; // by column, shared with the column's cell attribute
    std::vector<int> shownWidths_; // width while shown, by column
    std::vector<bool> shown_;
    std::shared_ptr<wxImageList> images_;
    std::string emptyText_;
    GridSort sort_;
    std::unique_ptr<GridColumnLayout> layout_;
    std::string lastTip_;
    int checkCleared_ = kImageUnchecked;
    int checkTicked_ = kImageChecked;
    int editingRow_ = -1;
    int hotRow_ = -1;
    std::unique_ptr<CGridEditorComboBox> editor_;
    std::vector<std::unique_ptr<CGridEditorComboBox>> endedEditors_;
    double rowMarginFactor_ = kGridRowMarginFactor;
    bool loadingLayout_ = false;

    friend class CGridListTable;
};

} // namespace library
