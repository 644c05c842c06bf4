// The grid list kit of the library grids.
#include "library/ui/grid_list_ctrl.h"

#include "library/ui/grid_editors.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <charconv>
#include <numeric>

namespace library {

namespace {

// Library texts are UTF-8; anything else is shown byte for byte.
wxString ToWx(const std::string& text)
{
    // FromUTF8 returns an empty string for bytes that are not valid UTF-8, so a non-empty input
    // that comes back empty is converted again as ISO-8859-1, one character per byte; "caf\xE9"
    // fails as UTF-8 and is shown as "café".
    wxString converted = wxString::FromUTF8(text.data(), text.size());
    if (converted.empty() && !text.empty())
        converted = wxString(text.data(), wxConvISO8859_1, text.size());
    return converted;
}

// The drop button is as wide as the cell is tall, up to 18 pixels: a 22-pixel row gives 18 and a
// 14-pixel row gives 14.
int ArrowWidth(const wxRect& cell)
{
    return std::min(cell.height, 18);
}

// The number at the start of a text, for number columns; texts without one
// sort after every number.
bool LeadingNumber(const std::string& text, long long& value)
{
    // Only leading spaces are skipped. from_chars takes an optional minus sign and decimal digits,
    // so " 12 bars" gives 12, while "+5", "abc" and any number too big for long long give false.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && *first == ' ')
        ++first;
    return std::from_chars(first, last, value).ec == std::errc();
}

} // namespace

// The rows in the order the manager gave them, and the order on screen.
class CGridListTable : public wxGridTableBase {
public:
    // The table keeps the rows itself; its columns are read from the grid's columns_.
    explicit CGridListTable(CGridListCtrlEx& grid) : grid_(grid) {}

    int GetNumberRows() override { return static_cast<int>(order_.size()); }
    int GetNumberCols() override { return static_cast<int>(grid_.columns_.size()); }
    wxString GetValue(int row, int col) override
    {
        // The display row is mapped to a row in rows_, and a display row out of range gives empty
        // text.
        const int logical = RowAt(row);
        return logical < 0 ? wxString() : ToWx(grid_.CellText(logical, col));
    }
    // Writes through the table are dropped; rows change only through the grid's own row methods.
    void SetValue(int, int, const wxString&) override {}
    bool IsEmptyCell(int row, int col) override { return GetValue(row, col).empty(); }
    wxString GetColLabelValue(int col) override
    {
        return col >= 0 && col < GetNumberCols() ? ToWx(grid_.columns_[static_cast<std::size_t>(col)].title) : wxString();
    }

    // Out of range gives -1, which every caller treats as no row.
    int RowAt(int display) const
    {
        return display >= 0 && display < static_cast<int>(order_.size()) ? order_[static_cast<std::size_t>(display)] : -1;
    }

    // The order goes back to identity (display n shows row n), so an earlier sort is lost;
    // ShowRows also clears the sort indicator to match.
    void Replace(std::vector<GridRow> rows)
    {
        const int before = static_cast<int>(order_.size());
        rows_ = std::move(rows);
        order_.resize(rows_.size());
        std::iota(order_.begin(), order_.end(), 0);
        displayOf_ = order_;
        NotifyRowCount(before);
    }
    // A new row goes last in rows_ and also last on screen, even while the grid is sorted; the
    // return value is its index in rows_.
    int Append(const GridRow& row)
    {
        const int before = static_cast<int>(order_.size());
        rows_.push_back(row);
        order_.push_back(static_cast<int>(rows_.size()) - 1);
        displayOf_.push_back(static_cast<int>(order_.size()) - 1);
        NotifyRowCount(before);
        return static_cast<int>(rows_.size()) - 1;
    }
    // wxGrid must learn of the new column before InsertColumn sets an attribute or a size on that
    // index.
    void NotifyColumnAdded()
    {
        if (wxGrid* view = GetView()) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, 1);
            view->ProcessTableMessage(message);
        }
    }

    // The order changed: where each row is shown now.
    void Reindex()
    {
        // Inverts order_: for order_ {2, 0, 1}, displayOf_ becomes {1, 2, 0}.
        displayOf_.assign(order_.size(), -1);
        for (std::size_t display = 0; display < order_.size(); ++display)
            displayOf_[static_cast<std::size_t>(order_[display])] = static_cast<int>(display);
    }

    // Rows stay in the order they were given; the "row" that the grid's public methods take is an
    // index into this vector.
    std::vector<GridRow> rows_;
    std::vector<int> order_;     // display row to row
    std::vector<int> displayOf_; // row to display row

private:
    // wxGrid keeps its own row count and is told each change either as rows deleted from the end
    // or as rows appended; replacing 5 rows with 3 sends ROWS_DELETED at position 3 with a count
    // of 2.
    void NotifyRowCount(int before)
    {
        wxGrid* view = GetView();
        const int after = static_cast<int>(order_.size());
        if (!view || before == after)
            return;
        if (after < before) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, after, before - after);
            view->ProcessTableMessage(message);
        } else {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, after - before);
            view->ProcessTableMessage(message);
        }
    }

    CGridListCtrlEx& grid_;
};

// Column traits: a cell drawn by its column's kind, the image in front, the
// text cut with an ellipsis, and a combo cell's arrow only when it offers a
// choice (in its hot look while the pointer is over the row).
void CGridColumnTrait::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                            bool isSelected)
{
    // The cast relies on the trait being drawn by a CGridListCtrlEx, the grid that InsertColumn
    // attaches it to.
    auto& list = static_cast<CGridListCtrlEx&>(grid);
    const int logical = list.RowAtDisplay(row);
    wxColour background = attr.GetBackgroundColour();
    wxColour foreground = attr.GetTextColour();
    if (isSelected) {
        // The selection colour is used only while the grid or its grid window has the focus;
        // otherwise selected rows take the button-shadow colour.
        background = grid.HasFocus() || grid.GetGridWindow()->HasFocus() ? grid.GetSelectionBackground()
                                                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
        foreground = grid.GetSelectionForeground();
    } else if (wxColour rowColour = list.RowBackground(logical, row); rowColour.IsOk()) {
        background = rowColour;
    }
    dc.SetBrush(wxBrush(background));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    // Display rows with no table row get only the background.
    if (logical < 0)
        return;

    wxRect text = rect;
    text.Deflate(2, 0);
    const int image = list.CellImage(logical, col);
    // Negative image indexes, or indexes past the list's count, draw nothing and leave the text
    // its full width.
    if (wxImageList* images = list.ImageList(); images && image >= 0 && image < images->GetImageCount()) {
        int width = 0;
        int height = 0;
        images->GetSize(image, width, height);
        images->Draw(image, dc, rect.x + 2, rect.y + (rect.height - height) / 2, wxIMAGELIST_DRAW_TRANSPARENT);
        // The text starts 4 pixels after the image: a 22-pixel image moves it 26 pixels right.
        text.x += width + 4;
        text.width -= width + 4;
    }
    // The arrow is drawn only when the row has more than one choice; the base ChoiceCount returns
    // -1, so without an override no arrow ever shows.
    if (HasArrow() && list.ChoiceCount(logical, col) > 1) {
        const int arrow = ArrowWidth(rect);
        const wxRect arrowRect(rect.GetRight() - arrow + 1, rect.y, arrow, rect.height);
        // HotRow holds a row index, not a display row, so it is compared with logical.
        const int flags = list.HotRow() == logical ? static_cast<int>(wxCONTROL_CURRENT) : 0;
        wxRendererNative::Get().DrawComboBoxDropButton(&grid, dc, arrowRect, flags);
        text.width -= arrow;
    }
    // When the image and the arrow leave no room, the text is not drawn.
    if (text.width <= 0)
        return;
    dc.SetFont(attr.GetFont());
    dc.SetTextForeground(foreground);
    const wxString shown = wxControl::Ellipsize(ToWx(list.CellText(logical, col)), dc, wxELLIPSIZE_END, text.width);
    int horizontal = wxALIGN_LEFT;
    int vertical = wxALIGN_CENTRE;
    attr.GetAlignment(&horizontal, &vertical);
    // Only the attribute's horizontal alignment is used; the text is always centred vertically.
    dc.DrawLabel(shown, text, horizontal | wxALIGN_CENTRE_VERTICAL);
}

wxSize CGridColumnTrait::GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col)
{
    auto& list = static_cast<CGridListCtrlEx&>(grid);
    const int logical = list.RowAtDisplay(row);
    dc.SetFont(attr.GetFont());
    // The best width is the text plus 8 pixels, plus the image width and 4 when the cell has an
    // image, plus 18 for a column with an arrow; AutoSizeColumn uses this.
    wxSize size = dc.GetTextExtent(logical < 0 ? wxString() : ToWx(list.CellText(logical, col)));
    size.x += 8;
    if (wxImageList* images = list.ImageList(); images && logical >= 0 && list.CellImage(logical, col) >= 0) {
        int width = 0;
        int height = 0;
        // Image 0's size stands for every image, since the images of one wxImageList share a size.
        images->GetSize(0, width, height);
        size.x += width + 4;
        size.y = std::max(size.y, height);
    }
    // 18 is the widest that ArrowWidth allows, reserved whatever the row's choice count is.
    if (HasArrow())
        size.x += 18;
    return size;
}

wxGridCellRenderer* CGridColumnTrait::Clone() const
{
    // Subclasses override Clone so that a copy keeps their own type.
    return new CGridColumnTrait(kind_);
}

bool CGridColumnTrait::OnClick(CGridListCtrlEx&, int, int, const wxRect&, int) const
{
    // In the base class a click never consumes, so OnCellClick goes on to start an edit.
    return false;
}

std::unique_ptr<CGridEditorComboBox> CGridColumnTrait::MakeEditor(CGridListCtrlEx&, int, int, const wxRect&,
                                                                  const GridChoices&) const
{
    // Base kinds have no editor, and BeginCellEdit then gives up.
    return nullptr;
}

CGridListCtrlEx::CGridListCtrlEx(wxWindow* parent, wxWindowID id)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_SUNKEN)
{
    table_ = new CGridListTable(*this);
    // The grid takes ownership of the table, and selection is by whole rows only.
    SetTable(table_, true, wxGridSelectRows);
    SetRowLabelSize(0);
    // wxGrid's own editors never open; combo edits go through BeginCellEdit instead.
    EnableEditing(false);
    EnableGridLines(false);
    EnableDragRowSize(false);
    DisableDragColMove();
    // Zero-width highlight pens hide the current-cell frame, so rows look like those of a list.
    SetCellHighlightPenWidth(0);
    SetCellHighlightROPenWidth(0);
    SetColLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    // Headings in the list's own font, as a desktop list shows them; the
    // toolkit's bold would load a second face for a handful of words.
    SetLabelFont(GetFont());
    // No images are set yet, so only the text height counts here; SetImageList works the height
    // out again.
    SetRowMarginFactor(kGridRowMarginFactor);

    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &CGridListCtrlEx::OnHeaderClick, this);
    Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &CGridListCtrlEx::OnHeaderMenu, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CGridListCtrlEx::OnCellClick, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CGridListCtrlEx::OnCellDoubleClick, this);
    Bind(wxEVT_GRID_COL_SIZE, &CGridListCtrlEx::OnColumnSized, this);
    Bind(wxEVT_KEY_DOWN, &CGridListCtrlEx::OnKeyDown, this);
    // Mouse motion, painting and leaving go to the grid window child, not the grid, so these
    // handlers are bound there.
    GetGridWindow()->Bind(wxEVT_MOTION, &CGridListCtrlEx::OnGridMotion, this);
    GetGridWindow()->Bind(wxEVT_PAINT, &CGridListCtrlEx::OnGridPaint, this);
    GetGridWindow()->Bind(wxEVT_LEAVE_WINDOW, &CGridListCtrlEx::OnGridLeave, this);
}

CGridListCtrlEx::~CGridListCtrlEx()
{
    // The editors' controls are children of the grid window: gone before it.
    editor_.reset();
    // The parked editors are also destroyed here, while the grid window still exists.
    endedEditors_.clear();
    // The grid window outlives this part of the object.
    GetGridWindow()->Unbind(wxEVT_MOTION, &CGridListCtrlEx::OnGridMotion, this);
    GetGridWindow()->Unbind(wxEVT_PAINT, &CGridListCtrlEx::OnGridPaint, this);
    GetGridWindow()->Unbind(wxEVT_LEAVE_WINDOW, &CGridListCtrlEx::OnGridLeave, this);
    // Each trait got one IncRef in InsertColumn besides the reference held by its column
    // attribute; this drops the grid's own reference.
    for (CGridColumnTrait* trait : traits_)
        trait->DecRef();
}

void CGridListCtrlEx::InsertHiddenFirstColumn()
{
    // Column 0 is added only into an empty grid. ShowColumn keeps it hidden and the index checks
    // skip it, so real data starts at column 1.
    if (!columns_.empty())
        return;
    GridColumn hidden;
    hidden.width = 0;
    hidden.flags = kColumnHiddenAtStart;
    InsertColumn(hidden);
}

int CGridListCtrlEx::InsertColumn(const GridColumn& column)
{
    // Columns are only ever appended, so the new index is the old count.
    const int index = static_cast<int>(columns_.size());
    columns_.push_back(column);
    // shownWidths_ is the width to restore when the column is shown again, at least 1 so that a
    // zero-width column still comes back visible.
    shownWidths_.push_back(std::max(column.width, 1));
    shown_.push_back(true);
    // This must come before SetColAttr and SetColSize, which need wxGrid to know the column.
    table_->NotifyColumnAdded();

    auto* attr = new wxGridCellAttr;
    CGridColumnTrait* trait = MakeColumnTrait(column.kind);
    trait->IncRef();
    traits_.push_back(trait);
    attr->SetRenderer(trait);
    // Read-only, so wxGrid never opens its own editor on these cells.
    attr->SetReadOnly();
    attr->SetAlignment(column.alignment, wxALIGN_CENTRE);
    SetColAttr(index, attr);
    if (column.minimumWidth > 0)
        SetColMinimalWidth(index, column.minimumWidth);
    SetColSize(index, std::max(column.width, 1));
    // The column is hidden through ShowColumn, which keeps column 0 hidden and a
    // kColumnAlwaysShown column shown even when it is flagged hidden at start.
    if (index == 0 || (column.flags & kColumnHiddenAtStart))
        ShowColumn(index, false);
    return index;
}

int CGridListCtrlEx::ColumnCount() const
{
    return static_cast<int>(columns_.size());
}

const GridColumn& CGridListCtrlEx::Column(int column) const
{
    // Out-of-range indexes get a default column, so callers can read its kind and flags without
    // checking first.
    static const GridColumn none;
    return column >= 0 && column < ColumnCount() ? columns_[static_cast<std::size_t>(column)] : none;
}

void CGridListCtrlEx::ShowColumn(int column, bool shown)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // A column shown or hidden moves the cells, so an open editor is ended, with its result taken,
    // first.
    EndCellEdit(true);
    if (column == 0)
        shown = false;
    else if (columns_[static_cast<std::size_t>(column)].flags & kColumnAlwaysShown)
        shown = true;
    shown_[static_cast<std::size_t>(column)] = shown;
    // Hiding leaves shownWidths_ alone, so showing the column later brings the old width back.
    if (shown)
        SetColSize(column, shownWidths_[static_cast<std::size_t>(column)]);
    else
        HideCol(column);
}

bool CGridListCtrlEx::IsColumnShown(int column) const
{
    // Column 0 always counts as hidden, so the layout, menu and sort code treat it as absent.
    return column > 0 && column < ColumnCount() && shown_[static_cast<std::size_t>(column)];
}

void CGridListCtrlEx::AutoSizeColumnToContents(int column)
{
    if (!IsColumnShown(column))
        return;
    AutoSizeColumn(column, false);
    // The new width is never below the column's minimum or 1, and it becomes the remembered shown
    // width.
    const int width = std::max({GetColSize(column), Column(column).minimumWidth, 1});
    shownWidths_[static_cast<std::size_t>(column)] = width;
    SetColSize(column, width);
}

void CGridListCtrlEx::SetRowMarginFactor(double factor)
{
    const int textHeight = GetCharHeight();
    int imageHeight = 0;
    if (images_ && images_->GetImageCount() > 0) {
        int width = 0;
        images_->GetSize(0, width, imageHeight);
    }
    // 13-pixel text with a factor of 1.5 gives 20 + 2 = 22, but 23-pixel images need 25, so the
    // rows are 25 high.
    const int height = std::max(static_cast<int>(textHeight * factor + 0.5) + 2, imageHeight + 2);
    // The true argument resizes the existing rows too.
    SetDefaultRowSize(height, true);
    rowMarginFactor_ = factor;
}

void CGridListCtrlEx::ShowRows(const std::vector<GridRow>& rows)
{
    // The edit is dropped, not accepted, because its row may not exist after the replacement.
    EndCellEdit(false);
    table_->Replace(rows);
    // Replace has put the rows back in their given order, so the sort state and the header
    // indicator are cleared to match.
    sort_ = GridSort{};
    UnsetSortingColumn();
    ClearSelection();
    RefreshAll();
}

void CGridListCtrlEx::ShowRow(int row, const GridRow& content)
{
    // row indexes rows_; the row keeps its display position even if its new content would sort
    // elsewhere.
    if (row < 0 || row >= RowCount())
        return;
    table_->rows_[static_cast<std::size_t>(row)] = content;
    RedrawRow(row);
}

void CGridListCtrlEx::DeleteAllItems()
{
    ShowRows({});
}

int CGridListCtrlEx::AppendRow(const GridRow& row)
{
    // The appended row is shown at the end, whatever the current sort.
    const int index = table_->Append(row);
    RefreshAll();
    return index;
}

int CGridListCtrlEx::RowCount() const
{
    return static_cast<int>(table_->rows_.size());
}

const GridRow* CGridListCtrlEx::Row(int row) const
{
    return row >= 0 && row < RowCount() ? &table_->rows_[static_cast<std::size_t>(row)] : nullptr;
}

int CGridListCtrlEx::GetItemData(int row) const
{
    const GridRow* shown = Row(row);
    // -1 also stands for a missing row.
    return shown ? shown->itemData : -1;
}

void CGridListCtrlEx::SetItemData(int row, int data)
{
    if (row >= 0 && row < RowCount())
        table_->rows_[static_cast<std::size_t>(row)].itemData = data;
}

void CGridListCtrlEx::SetItemText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return;
    GridRow& shown = table_->rows_[static_cast<std::size_t>(row)];
    // A row shorter than the column gets both its texts and its images grown, with empty texts and
    // kNoImage images.
    if (shown.cells.size() <= static_cast<std::size_t>(column)) {
        shown.cells.resize(static_cast<std::size_t>(column) + 1);
        shown.images.resize(static_cast<std::size_t>(column) + 1, kNoImage);
    }
    shown.cells[static_cast<std::size_t>(column)] = text;
    RedrawRow(row);
}

void CGridListCtrlEx::SetCellImage(int row, int column, int image)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return;
    GridRow& shown = table_->rows_[static_cast<std::size_t>(row)];
    if (shown.images.size() <= static_cast<std::size_t>(column)) {
        shown.cells.resize(static_cast<std::size_t>(column) + 1);
        shown.images.resize(static_cast<std::size_t>(column) + 1, kNoImage);
    }
    shown.images[static_cast<std::size_t>(column)] = image;
    RedrawRow(row);
}

int CGridListCtrlEx::RowAtDisplay(int displayRow) const
{
    return table_->RowAt(displayRow);
}

int CGridListCtrlEx::DisplayOfRow(int row) const
{
    const auto& displayOf = table_->displayOf_;
    return row >= 0 && row < static_cast<int>(displayOf.size()) ? displayOf[static_cast<std::size_t>(row)] : -1;
}

std::vector<int> CGridListCtrlEx::SelectedRows() const
{
    std::vector<int> displayRows;
    // GetSelectedRows gives display rows; sorted, they map to rows in screen order. With order_
    // {2, 0, 1, 4}, display rows {3, 1} give {0, 4}.
    for (int display : GetSelectedRows())
        displayRows.push_back(display);
    std::sort(displayRows.begin(), displayRows.end());
    std::vector<int> rows;
    for (int display : displayRows)
        if (const int row = RowAtDisplay(display); row >= 0)
            rows.push_back(row);
    return rows;
}

void CGridListCtrlEx::SelectRow(int row, bool addToSelected)
{
    const int display = DisplayOfRow(row);
    if (display < 0)
        return;
    wxGrid::SelectRow(display, addToSelected);
    // The cursor goes to that row in the current column, and to at least column 1, since column 0
    // is hidden.
    SetGridCursor(display, std::max(GetGridCursorCol(), 1));
}

void CGridListCtrlEx::RedrawRow(int row)
{
    const int display = DisplayOfRow(row);
    if (display < 0 || !GetGridWindow())
        return;
    // y comes from column 0's rect turned into grid-window coordinates; x spans the whole client
    // width, so hidden or scrolled columns do not matter. Row -1 does nothing.
    wxRect rect = CellToRect(display, 0);
    rect.x = 0;
    rect.width = GetGridWindow()->GetClientSize().x;
    int x = 0;
    int y = 0;
    CalcScrolledPosition(0, rect.y, &x, &y);
    rect.y = y;
    GetGridWindow()->RefreshRect(rect);
}

void CGridListCtrlEx::RefreshAll()
{
    if (GetGridWindow())
        GetGridWindow()->Refresh();
}

void CGridListCtrlEx::SortByColumn(int column, bool ascending)
{
    // Column 0 is never sorted.
    if (column <= 0 || column >= ColumnCount())
        return;
    EndCellEdit(true);
    // Keep the selection on the same rows.
    const std::vector<int> selected = SelectedRows();
    auto& order = table_->order_;
    // stable_sort keeps the previous order among equal rows, and descending uses compared > 0, so
    // ties keep that order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int compared = CompareRows(a, b, column);
        return ascending ? compared < 0 : compared > 0;
    });
    // Reindex must follow the sort, since SelectRow looks rows up in displayOf_.
    table_->Reindex();
    SetSortIndicator(GridSort{column, ascending});
    ClearSelection();
    for (int row : selected)
        SelectRow(row, true);
    RefreshAll();
}

void CGridListCtrlEx::SetSortIndicator(const GridSort& sort)
{
    // The state is stored even for a column outside the range, and the header then shows no
    // indicator.
    sort_ = sort;
    if (sort.column > 0 && sort.column < ColumnCount())
        SetSortingColumn(sort.column, sort.ascending);
    else
        UnsetSortingColumn();
}

void CGridListCtrlEx::SetEmptyText(const std::string& text)
{
    emptyText_ = text;
    RefreshAll();
}

void CGridListCtrlEx::SetImageList(std::shared_ptr<wxImageList> images)
{
    images_ = std::move(images);
    // Row height depends on the images' height, so it is worked out again.
    SetRowMarginFactor(rowMarginFactor_);
    RefreshAll();
}

void CGridListCtrlEx::SetCheckImages(int cleared, int ticked)
{
    // ToggleCheckImage switches a cell between these two image indexes.
    checkCleared_ = cleared;
    checkTicked_ = ticked;
}

void CGridListCtrlEx::AttachLayoutStore(const std::string& name, std::vector<std::string> profiles)
{
    layout_.reset();
    // An empty name only detaches; any other name loads the stored layout at once.
    if (name.empty())
        return;
    layout_ = std::make_unique<GridColumnLayout>(name, std::move(profiles));
    LoadLayout();
}

std::vector<GridColumnState> CGridListCtrlEx::LayoutColumns() const
{
    std::vector<GridColumnState> columns;
    // Column 0 is left out, so entry i describes column i + 1.
    for (int column = 1; column < ColumnCount(); ++column)
        columns.push_back(
            {IsColumnShown(column), shownWidths_[static_cast<std::size_t>(column)], Column(column).minimumWidth});
    return columns;
}

void CGridListCtrlEx::SaveLayout() const
{
    // Nothing is saved while LoadLayout is applying a layout.
    if (layout_ && !loadingLayout_)
        layout_->Save(LayoutColumns());
}

void CGridListCtrlEx::LoadLayout()
{
    std::vector<GridColumnState> columns = LayoutColumns();
    // Restore gets the current states and may change them; when it returns false the columns stay
    // as they are. Callers make sure layout_ is set.
    if (!layout_->Restore(columns))
        return;
    loadingLayout_ = true;
    for (int column = 1; column < ColumnCount(); ++column) {
        const GridColumnState& restored = columns[static_cast<std::size_t>(column - 1)];
        // The width is set before ShowColumn, so a column that is shown takes its restored width.
        shownWidths_[static_cast<std::size_t>(column)] = restored.width;
        ShowColumn(column, restored.shown);
    }
    loadingLayout_ = false;
}

void CGridListCtrlEx::SelectLayoutProfile(const std::string& profile)
{
    if (!layout_ || !layout_->CanSwitchTo(profile))
        return;
    // The current profile is saved before switching, the new one is loaded and then saved in the
    // current columns' form.
    SaveLayout();
    layout_->SwitchTo(profile);
    LoadLayout();
    SaveLayout();
}

std::string CGridListCtrlEx::CellText(int row, int column) const
{
    const GridRow* shown = Row(row);
    return shown ? shown->Text(column) : std::string();
}

int CGridListCtrlEx::CellImage(int row, int column) const
{
    const GridRow* shown = Row(row);
    return shown ? shown->Image(column) : kNoImage;
}

std::string CGridListCtrlEx::CellToolTip(int row, int column) const
{
    // Subclasses can override this; the default tip is the cell's text.
    return CellText(row, column);
}

wxColour CGridListCtrlEx::RowBackground(int, int) const
{
    return wxNullColour;
}

bool CGridListCtrlEx::OnEditBegin(int, int, GridChoices&)
{
    // The base grid refuses every edit.
    return false;
}

void CGridListCtrlEx::OnEditEnd(int, int, const GridChoices&, int, bool) {}

void CGridListCtrlEx::OnEditorCheck(int, int, int, bool) {}

void CGridListCtrlEx::OnEditorSelect(int, int, int) {}

int CGridListCtrlEx::ChoiceCount(int, int) const
{
    // -1 is never above 1, so by default no cell draws an arrow.
    return -1;
}

int CGridListCtrlEx::CompareRows(int rowA, int rowB, int column) const
{
    const std::string a = CellText(rowA, column);
    const std::string b = CellText(rowB, column);
    // In number columns the leading number decides first: "9 x" comes before "10 x", and texts
    // with no number come after all those with one. Equal numbers, or two texts with none, fall
    // back to text compared without case.
    if (Column(column).kind == GridColumnKind::kNumberText) {
        long long numberA = 0;
        long long numberB = 0;
        const bool hasA = LeadingNumber(a, numberA);
        const bool hasB = LeadingNumber(b, numberB);
        if (hasA != hasB)
            return hasA ? -1 : 1;
        if (hasA && numberA != numberB)
            return numberA < numberB ? -1 : 1;
    }
    return ToWx(a).CmpNoCase(ToWx(b));
}

bool CGridListCtrlEx::BeginCellEdit(int row, int column)
{
    // An open edit ends with its result taken first, so at most one editor is open.
    EndCellEdit(true);
    const GridColumnKind kind = Column(column).kind;
    if (kind != GridColumnKind::kCombo && kind != GridColumnKind::kCheckCombo)
        return false;
    const int display = DisplayOfRow(row);
    if (display < 0 || !IsColumnShown(column))
        return false;
    GridChoices choices;
    // editingRow_ is set before OnEditBegin so the hook can tell the row, and it is reset on every
    // path that gives up.
    editingRow_ = row;
    if (!OnEditBegin(row, column, choices) || choices.items.empty()) {
        editingRow_ = -1;
        return false;
    }
    // The cell is scrolled into view first, so that its scrolled position lies inside the grid
    // window, where the editor is placed.
    MakeCellVisible(display, column);
    wxRect cell = CellToRect(display, column);
    int x = 0;
    int y = 0;
    CalcScrolledPosition(cell.x, cell.y, &x, &y);
    cell.SetPosition(wxPoint(x, y));
    editor_ = traits_[static_cast<std::size_t>(column)]->MakeEditor(*this, row, column, cell, choices);
    if (!editor_) {
        editingRow_ = -1;
        return false;
    }
    editor_->DropDown();
    return true;
}

wxOwnerDrawnComboBox* CGridListCtrlEx::ActiveEditor() const
{
    // An editor that has ended but not yet been destroyed counts as none.
    return editor_ && !editor_->Ended() ? editor_->Control() : nullptr;
}

void CGridListCtrlEx::EndCellEdit(bool accept)
{
    if (editor_ && !editor_->Ended())
        editor_->EndEdit(accept);
}

void CGridListCtrlEx::EditorEnded(CGridEditorComboBox* editor)
{
    // Only the current editor is handled; a call from any other does nothing.
    if (!editor || editor != editor_.get())
        return;
    const int row = editor->Row();
    const int column = editor->Column();
    // Everything is read before editor_ is moved away.
    const GridChoices choices = editor->Choices();
    const bool accepted = editor->Accepted();
    // The editor's control may be inside its own handler now: destroyed later.
    endedEditors_.push_back(std::move(editor_));
    CallAfter([this] { endedEditors_.clear(); });

    // OnEditEnd gets the editor's choices even when the result was not taken.
    OnEditEnd(row, column, choices, choices.selected, accepted);
    editingRow_ = -1;
    GridCellEdit edit;
    edit.row = row;
    edit.column = column;
    // Only a taken result with a valid selection reports text and data. The cell is written only
    // if the row already holds that column, without padding.
    if (accepted && choices.selected >= 0 && choices.selected < static_cast<int>(choices.items.size())) {
        const GridChoice& chosen = choices.items[static_cast<std::size_t>(choices.selected)];
        edit.accepted = true;
        edit.text = chosen.text;
        edit.itemData = chosen.itemData;
        if (row >= 0 && row < RowCount()) {
            GridRow& shown = table_->rows_[static_cast<std::size_t>(row)];
            if (static_cast<std::size_t>(column) < shown.cells.size())
                shown.cells[static_cast<std::size_t>(column)] = chosen.text;
        }
    }
    RedrawRow(row);
    NotifyEditEnded(edit);
    // The focus goes back to the grid window so keys keep working once the control is hidden.
    if (GetGridWindow() && IsShownOnScreen())
        GetGridWindow()->SetFocus();
}

void CGridListCtrlEx::NotifyEditEnded(const GridCellEdit& edit)
{
    if (onCellEditEnded)
        onCellEditEnded(edit);
}

void CGridListCtrlEx::OnHeaderClick(wxGridEvent& event)
{
    const int column = event.GetCol();
    // Only the headers of real columns sort; row -1 is the header row.
    if (event.GetRow() != -1 || column <= 0) {
        event.Skip();
        return;
    }
    // A click on the column sorted ascending sorts it descending; any other header click sorts
    // ascending.
    SortByColumn(column, !(sort_.column == column && sort_.ascending));
}

// The column chooser: the columns to show and the saved layout profiles.
void CGridListCtrlEx::OnHeaderMenu(wxGridEvent& event)
{
    if (event.GetRow() != -1) {
        event.Skip();
        return;
    }
    const std::unique_ptr<wxMenu> menu = MakeColumnMenu();
    // The id chosen, or wxID_NONE when the menu is closed without a choice, is passed on.
    ChooseFromColumnMenu(GetPopupMenuSelectionFromUser(*menu, event.GetPosition()));
}

std::unique_ptr<wxMenu> CGridListCtrlEx::MakeColumnMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    for (int column = 1; column < ColumnCount(); ++column) {
        // Column c has id kColumnMenuFirstColumn + c; profile i has kColumnMenuFirstProfile + i,
        // and profiles are listed only when there are at least two.
        wxMenuItem* item = menu->AppendCheckItem(kColumnMenuFirstColumn + column, ToWx(Column(column).title));
        item->Check(IsColumnShown(column));
        item->Enable(!(Column(column).flags & kColumnAlwaysShown));
    }
    if (layout_ && layout_->Profiles().size() > 1) {
        const std::vector<std::string>& profiles = layout_->Profiles();
        menu->AppendSeparator();
        for (std::size_t index = 0; index < profiles.size(); ++index) {
            wxMenuItem* item
                = menu->AppendRadioItem(kColumnMenuFirstProfile + static_cast<int>(index), ToWx(profiles[index]));
            item->Check(profiles[index] == layout_->Profile());
        }
    }
    return menu;
}

void CGridListCtrlEx::ChooseFromColumnMenu(int id)
{
    const int profileCount = layout_ ? static_cast<int>(layout_->Profiles().size()) : 0;
    if (id >= kColumnMenuFirstProfile && id < kColumnMenuFirstProfile + profileCount) {
        SelectLayoutProfile(layout_->Profiles()[static_cast<std::size_t>(id - kColumnMenuFirstProfile)]);
    } else if (id > kColumnMenuFirstColumn && id < kColumnMenuFirstColumn + ColumnCount()) {
        const int column = id - kColumnMenuFirstColumn;
        if (Column(column).flags & kColumnAlwaysShown)
            return;
        ShowColumn(column, !IsColumnShown(column));
        // Each toggle is saved at once.
        SaveLayout();
    }
}

void CGridListCtrlEx::OnCellClick(wxGridEvent& event)
{
    // The event is skipped so wxGrid still selects the row.
    event.Skip();
    const int row = RowAtDisplay(event.GetRow());
    const int column = event.GetCol();
    if (row < 0 || column < 0 || column >= ColumnCount())
        return;
    const CGridColumnTrait* trait = traits_[static_cast<std::size_t>(column)];
    if (!trait->HasArrow())
        return;
    const wxRect cell = CellToRect(event.GetRow(), column);
    // x is in unscrolled coordinates, like CellToRect's cell; when the trait consumes the click,
    // as on a check image, no edit starts.
    if (trait->OnClick(*this, row, column, cell, CalcUnscrolledPosition(event.GetPosition()).x))
        return;
    // The edit begins from the event loop, after this click has been fully handled.
    CallAfter([this, row, column] { BeginCellEdit(row, column); });
}

void CGridListCtrlEx::ToggleCheckImage(int row, int column)
{
    const int image = CellImage(row, column);
    // A ticked image becomes the cleared one, and any other image, none included, becomes ticked.
    // The change is reported with imageChanged but not as accepted.
    const int toggled = image == checkTicked_ ? checkCleared_ : checkTicked_;
    SetCellImage(row, column, toggled);
    GridCellEdit edit;
    edit.row = row;
    edit.column = column;
    edit.imageChanged = true;
    edit.image = toggled;
    NotifyEditEnded(edit);
}

void CGridListCtrlEx::OnCellDoubleClick(wxGridEvent& event)
{
    const int row = RowAtDisplay(event.GetRow());
    if (row >= 0 && onRowActivated)
        onRowActivated(row, event.GetCol());
}

void CGridListCtrlEx::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        // Delete is consumed even when no handler is set.
        if (onDeleteKey)
            onDeleteKey();
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Enter in a grid starts nothing and must not reach the window's default button.
        return;
    default:
        event.Skip();
    }
}

void CGridListCtrlEx::OnGridMotion(wxMouseEvent& event)
{
    event.Skip();
    // The grid window's position is unscrolled to find the cell under the pointer.
    const wxPoint position = CalcUnscrolledPosition(event.GetPosition());
    const wxGridCellCoords cell = XYToCell(position);
    const int row = RowAtDisplay(cell.GetRow());
    SetHotRow(row);
    std::string tip;
    if (row >= 0 && cell.GetCol() >= 0)
        tip = CellToolTip(row, cell.GetCol());
    // The tooltip is set only when the text under the pointer changes.
    if (tip == lastTip_)
        return;
    lastTip_ = tip;
    if (tip.empty())
        GetGridWindow()->UnsetToolTip();
    else
        GetGridWindow()->SetToolTip(ToWx(tip));
}

void CGridListCtrlEx::OnGridLeave(wxMouseEvent& event)
{
    event.Skip();
    SetHotRow(-1);
}

void CGridListCtrlEx::SetHotRow(int row)
{
    if (row == hotRow_)
        return;
    const int before = hotRow_;
    hotRow_ = row;
    // Both the old and the new row are redrawn so the hot arrow follows the pointer.
    RedrawRow(before);
    RedrawRow(row);
}

const std::string& CGridListCtrlEx::CurrentToolTip() const
{
    return lastTip_;
}

void CGridListCtrlEx::OnGridPaint(wxPaintEvent& event)
{
    // The message replaces the normal paint only when there are no rows and a text is set;
    // otherwise wxGrid paints.
    if (RowCount() > 0 || emptyText_.empty()) {
        event.Skip();
        return;
    }
    wxWindow* window = GetGridWindow();
    wxPaintDC dc(window);
    dc.SetBackground(wxBrush(GetDefaultCellBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetDefaultCellFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    const wxSize client = window->GetClientSize();
    // The message sits one row below the top, two rows tall, centred across the width.
    dc.DrawLabel(ToWx(emptyText_), wxRect(0, GetDefaultRowSize(), client.x, GetDefaultRowSize() * 2),
                 wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
}

void CGridListCtrlEx::OnColumnSized(wxGridSizeEvent& event)
{
    event.Skip();
    // An open editor would no longer lie over its cell.
    EndCellEdit(true);
    const int column = event.GetRowOrCol();
    if (column <= 0 || column >= ColumnCount())
        return;
    // A width of 0, as on hiding, is not remembered, so the old width comes back when the column
    // is shown.
    if (const int width = GetColSize(column); width > 0)
        shownWidths_[static_cast<std::size_t>(column)] = width;
    SaveLayout();
}

} // namespace library
