// The library grids: the Key cell's arrow and editors, tips, the Print
// grid's shading, the Sync grid's ticks while its editor is open, sorting by
// a header and the saved column layouts.
#include "library/ui/library_grids.h"

#include "common/ui/check_combo_box.h"
#include "library/music_manager_model.h"
#include "library/song_entry_list.h"
#include "library/ui/grid_editors.h"
#include "library/ui/grid_images.h"
#include "platform/app_profile.h"
#include "support/gui_test.h"
#include "support/temp_environment.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using library::CFileGroupGridCtrl;
using library::CFileStoreInfo;
using library::CGridListCtrlEx;
using library::CPrintGridCtrl;
using library::CSyncGridCtrl;
using library::GridCellEdit;
using library::GridRow;
using library::kCheckComboEditorId;
using library::kColumnMenuFirstColumn;
using library::kColumnMenuFirstProfile;
using library::kComboEditorId;
using library::kEmptyTextNoMusic;
using library::kGridImageCount;
using library::kGridImageHeight;
using library::kGridImageWidth;
using library::kImageChecked;
using library::kImageUnchecked;
using library::kLayoutFileList;
using library::kLayoutPrintList;
using library::kLayoutProfileDefault;
using library::kLayoutProfileSpecial;
using library::kLayoutSyncList;
using library::kNoImage;
using library::kPrintGridId;
using library::kPrintKeyColumn;
using library::kProductStatusFull;
using library::kSheetMusicGridId;
using library::kSheetMusicKeyColumn;
using library::kSyncGridId;
using library::kSyncKeyColumn;
using library::kSyncPurchasedColumn;
using library::MakeGridImage;
using library::MakeGridImageList;
using library::MusicManagerModel;
using library::SetPurchaseDateFormatter;
using library::SetupGridImages;
using library::SongEntry;
using library::TranspositionEntry;
using library::TranspositionSet;

using testing_support::PaintNow;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

namespace {

// The record has full status, one page, product type 1 and a fixed performer, so tips over the
// performer column read the same for every row.
std::unique_ptr<CFileStoreInfo> Record(const std::string& path, const std::string& ppn, const std::string& title,
                                       const std::string& key)
{
    auto record = std::make_unique<CFileStoreInfo>();
    record->Path = path;
    record->PPN = ppn;
    record->Title = title;
    record->Performer = "Pat Doe";
    record->Key = key;
    record->Pages = 1;
    record->ProductType = 1;
    record->ProductStatus = kProductStatusFull;
    return record;
}

// With no keys, the song gets no transposition set at all. Otherwise the first entry keeps the
// song's own product number and the current index is 0, so the first key is the one shown.
std::unique_ptr<SongEntry> Song(const std::string& ppn, const std::string& title, double purchased,
                                const std::vector<std::string>& keys, const std::string& type = "vl")
{
    auto song = std::make_unique<SongEntry>();
    song->productNumber = ppn;
    song->title = title;
    song->artist = "Pat Doe";
    song->ppt = type;
    song->purchaseTime = purchased;
    if (!keys.empty()) {
        auto set = std::make_shared<TranspositionSet>(ppn);
        for (std::size_t index = 0; index < keys.size(); ++index) {
            auto entry = std::make_unique<TranspositionEntry>();
            // For example, "ZZ1000001" with keys C, D and E gives ZZ1000001, ZZ1000001_U1 and
            // ZZ1000001_U2.
            entry->productNumber = index == 0 ? ppn : ppn + "_U" + std::to_string(index);
            entry->key = keys[index];
            set->Append(std::move(entry));
        }
        set->SetCurrentIndex(0);
        song->transpositions = set;
    }
    return song;
}

// A key pressed in `target`.
void Press(wxWindow* target, int code)
{
    // Only the key-down event is built. It goes straight to the target's handlers, whether or not
    // the target has the focus.
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(target);
    target->ProcessWindowEvent(event);
}

// The user chooses item `index` in the open list of an editor.
void ChooseItem(wxOwnerDrawnComboBox* editor, int index)
{
    // SetSelection alone sends no event, so a combo-box event carrying the index is built and
    // processed as a user's choice would be.
    editor->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, editor->GetId());
    event.SetInt(index);
    event.SetEventObject(editor);
    editor->ProcessWindowEvent(event);
}

class LibraryGridsTest : public testing_support::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        // The frame is shown only once MakeGrid has put a grid in it.
        frame_ = new wxFrame(nullptr, wxID_ANY, "grids", wxPoint(0, 0), wxSize(1000, 420));
    }

    template <class Grid>
    Grid* MakeGrid(int id)
    {
        // The grid fills the frame's client area and gets the shared images before the frame is
        // shown.
        auto* grid = new Grid(frame_, id);
        grid->SetSize(frame_->GetClientSize());
        SetupGridImages({grid});
        // Every finished edit is collected here, and the tests read the row, column, acceptance,
        // text and item data from edits_.
        grid->onCellEditEnded = [this](const GridCellEdit& edit) { edits_.push_back(edit); };
        EXPECT_TRUE(testing_support::ShowAndWait(*frame_));
        return grid;
    }

    // A cell's rectangle in the grid window, for the row as given to ShowRows.
    static wxRect CellRect(CGridListCtrlEx& grid, int row, int column)
    {
        // DisplayOfRow turns the manager's row into its place on screen after any sort.
        // CalcScrolledPosition then turns logical coordinates into window ones, so the rectangle
        // is still right when the grid is scrolled.
        wxRect rect = grid.CellToRect(grid.DisplayOfRow(row), column);
        int x = 0;
        int y = 0;
        grid.CalcScrolledPosition(rect.x, rect.y, &x, &y);
        rect.SetPosition(wxPoint(x, y));
        return rect;
    }

    // Pixels of `area` of the painted grid window that differ from `colour` by more than a shade.
    static int PixelsUnlike(CGridListCtrlEx& grid, const wxRect& area, const wxColour& colour)
    {
        // The window is painted before the capture, so the pixels reflect the current state.
        EXPECT_TRUE(PaintNow(*grid.GetGridWindow()));
        const wxImage shot = testing_support::CaptureWindow(*grid.GetGridWindow());
        int count = 0;
        for (int y = area.y; y < area.GetBottom(); ++y)
            for (int x = area.x; x < area.GetRight(); ++x) {
                // Points of the area that lie outside the captured image are skipped.
                if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight())
                    continue;
                // The differences of the three channels are summed, and a total above 24 counts.
                // For example, white against (240, 240, 240) gives 15 × 3 = 45 and counts.
                const int difference = std::abs(shot.GetRed(x, y) - colour.Red()) +
                                       std::abs(shot.GetGreen(x, y) - colour.Green()) +
                                       std::abs(shot.GetBlue(x, y) - colour.Blue());
                count += difference > 24;
            }
        return count;
    }

    static wxColour PixelAt(CGridListCtrlEx& grid, const wxPoint& point)
    {
        EXPECT_TRUE(PaintNow(*grid.GetGridWindow()));
        const wxImage shot = testing_support::CaptureWindow(*grid.GetGridWindow());
        return wxColour(shot.GetRed(point.x, point.y), shot.GetGreen(point.x, point.y), shot.GetBlue(point.x, point.y));
    }

    // The tip shown after the pointer moved over a cell.
    static wxString TipOver(CGridListCtrlEx& grid, int row, int column)
    {
        const wxRect cell = CellRect(grid, row, column);
        wxMouseEvent motion(wxEVT_MOTION);
        // The pointer lands 4 pixels in from the cell's left edge at half its height.
        motion.SetPosition(wxPoint(cell.x + 4, cell.y + cell.height / 2));
        motion.SetEventObject(grid.GetGridWindow());
        grid.GetGridWindow()->ProcessWindowEvent(motion);
        // The tip is read off the grid window after the motion handler has run.
        return grid.GetGridWindow()->GetToolTipText();
    }

    // A left click in the grid window.
    static void ClickAt(CGridListCtrlEx& grid, const wxPoint& point)
    {
        // Down and then up, with the left button flagged only on the down event. The pump
        // afterwards lets any work the click queued run.
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent mouse(type);
            mouse.SetPosition(point);
            mouse.m_leftDown = type == wxEVT_LEFT_DOWN;
            mouse.SetEventObject(grid.GetGridWindow());
            grid.GetGridWindow()->ProcessWindowEvent(mouse);
        }
        PumpEvents();
    }

    testing_support::TempEnvironment env_;
    wxFrame* frame_ = nullptr;
    std::vector<GridCellEdit> edits_;
};

// A library of three groups: Alpha alone, Beta with a transposition, Gamma alone.
class SheetMusicGridTest : public LibraryGridsTest {
protected:
    void SetUp() override
    {
        LibraryGridsTest::SetUp();
        if (IsSkipped())
            return;
        std::vector<std::unique_ptr<CFileStoreInfo>> records;
        records.push_back(Record("/music/alpha.mtd", "AB1000001", "Alpha", "C"));
        records.push_back(Record("/music/beta.mtd", "AB2000002", "Beta", "D"));
        // The second Beta record joins the Beta group, so four records make three rows.
        records.push_back(Record("/music/beta-up.mtd", "AB2000002_U2", "Beta", "E"));
        records.push_back(Record("/music/gamma.mtd", "AB3000003", "Gamma", "F"));
        for (auto& record : records)
            ASSERT_TRUE(model_.Library().Add(record));
        model_.RebuildLibraryRows();
        ASSERT_EQ(model_.SheetMusicRows().size(), 3u);
        grid_ = MakeGrid<CFileGroupGridCtrl>(kSheetMusicGridId);
        grid_->SetList(&model_.Groups());
        grid_->ShowRows(model_.SheetMusicRows());
        // No row starts selected, so each test's own selection is the only one.
        grid_->ClearSelection();
    }

    // The row returned is the manager's row, found by the title in column 1, and -1 means no row
    // has that title.
    int RowOf(const std::string& title) const
    {
        for (int row = 0; row < grid_->RowCount(); ++row)
            if (grid_->CellText(row, 1) == title)
                return row;
        return -1;
    }

    MusicManagerModel model_;
    CFileGroupGridCtrl* grid_ = nullptr;
};

TEST_F(SheetMusicGridTest, KeyCellShowsItsArrowOnlyWithMoreThanOneRecord)
{
    struct Case {
        const char* title;
        bool arrow;
    };
    // Only Beta has two records, so only Beta's cell draws an arrow.
    for (const Case& c : {Case{"Alpha", false}, Case{"Beta", true}, Case{"Gamma", false}}) {
        const int row = RowOf(c.title);
        ASSERT_GE(row, 0) << c.title;
        const wxRect cell = CellRect(*grid_, row, kSheetMusicKeyColumn);
        // The key's text stands at the left; the arrow's place is the cell's right end.
        const wxRect arrowPlace(cell.GetRight() - 14, cell.y + 2, 12, cell.height - 4);
        const int drawn = PixelsUnlike(*grid_, arrowPlace, grid_->GetDefaultCellBackgroundColour());
        if (c.arrow)
            EXPECT_GT(drawn, 10) << c.title;
        else
            EXPECT_EQ(drawn, 0) << c.title;
    }
    testing_support::SaveScreenshot(*frame_, "library_grids_sheet_music");
}

TEST_F(SheetMusicGridTest, KeyEditorListsTheGroupsKeysAndReportsHowItEnded)
{
    struct Case {
        const char* name;
        int choose;       // item chosen in the open list, -1 none
        int key;          // how the edit ends
        bool accepted;
        std::string text;
    };
    // Enter or Tab after a choice accepts it. Esc refuses even after a choice, and Enter with no
    // choice refuses with empty text.
    const Case cases[] = {
        {"Enter after a choice", 1, WXK_RETURN, true, "E"},
        {"Tab after a choice", 1, WXK_TAB, true, "E"},
        {"Esc after a choice", 1, WXK_ESCAPE, false, ""},
        {"Enter without a choice", -1, WXK_RETURN, false, ""},
    };
    const int beta = RowOf("Beta");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edits_.clear();
        // The cell is reset to D each round, because an accepted case has rewritten it to E.
        grid_->SetItemText(beta, kSheetMusicKeyColumn, "D");
        ASSERT_TRUE(grid_->BeginCellEdit(beta, kSheetMusicKeyColumn));
        wxOwnerDrawnComboBox* editor = grid_->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetId(), kComboEditorId);
        ASSERT_EQ(editor->GetCount(), 2u);
        EXPECT_EQ(editor->GetString(0), "D") << "group order";
        EXPECT_EQ(editor->GetString(1), "E");
        // The editor opens on the item equal to the cell's text, which is D, item 0.
        EXPECT_EQ(editor->GetSelection(), 0) << "the item equal to the cell's text";
        if (c.choose >= 0)
            ChooseItem(editor, c.choose);
        Press(editor, c.key);
        EXPECT_EQ(grid_->ActiveEditor(), nullptr) << "the edit ended";
        ASSERT_EQ(edits_.size(), 1u);
        EXPECT_EQ(edits_[0].row, beta);
        EXPECT_EQ(edits_[0].column, kSheetMusicKeyColumn);
        EXPECT_EQ(edits_[0].accepted, c.accepted);
        EXPECT_EQ(edits_[0].text, c.text);
        // An accepted edit carries the chosen index (1) as item data; a refused one carries -1.
        EXPECT_EQ(edits_[0].itemData, c.accepted ? 1 : -1);
        EXPECT_EQ(grid_->CellText(beta, kSheetMusicKeyColumn), c.accepted ? c.text : "D");
        PumpEvents();
    }
    EXPECT_FALSE(grid_->BeginCellEdit(beta, 1)) << "a text column has no editor";

    // Columns moving under an open editor end it with its choice.
    edits_.clear();
    ASSERT_TRUE(grid_->BeginCellEdit(beta, kSheetMusicKeyColumn));
    ChooseItem(grid_->ActiveEditor(), 1);
    // Showing a column while the editor is open ends the edit and keeps the choice, so the single
    // reported edit is accepted.
    grid_->ShowColumn(3, true);
    EXPECT_EQ(grid_->ActiveEditor(), nullptr);
    ASSERT_EQ(edits_.size(), 1u);
    EXPECT_TRUE(edits_[0].accepted);
    PumpEvents();
}

TEST_F(SheetMusicGridTest, TitleTipIsTheSelectedRecordsPathOtherTipsTheCellsText)
{
    const int beta = RowOf("Beta");
    // The title tip is the path of the group's selected record, which starts as the first record;
    // other columns tip their own text.
    EXPECT_EQ(TipOver(*grid_, beta, 1), "/music/beta.mtd");
    EXPECT_EQ(TipOver(*grid_, beta, 2), "Pat Doe");
    // The row's item data is its group's index in the list, and Select(1) makes the second Beta
    // record the selected one.
    model_.Groups().At(grid_->GetItemData(beta))->Select(1);
    EXPECT_EQ(TipOver(*grid_, beta, 1), "/music/beta-up.mtd") << "follows the group's selected record";
}

TEST_F(SheetMusicGridTest, WithoutItsListTheGridShowsTextsButNoEditorsTipsOrArrows)
{
    // With no list the texts still show, but the title tip falls back to the text, no editor opens
    // and the key cell offers no choices.
    grid_->SetList(nullptr);
    const int beta = RowOf("Beta");
    ASSERT_GE(beta, 0);
    EXPECT_EQ(grid_->CellText(beta, 1), "Beta");
    EXPECT_EQ(TipOver(*grid_, beta, 1), "Beta") << "no path tip";
    EXPECT_FALSE(grid_->BeginCellEdit(beta, kSheetMusicKeyColumn));
    EXPECT_EQ(grid_->ChoiceCount(beta, kSheetMusicKeyColumn), 0);

    // A row whose item data lies outside the list behaves the same.
    grid_->SetList(&model_.Groups());
    GridRow stray = *grid_->Row(beta);
    // Item data 99 lies past the three groups, and the grid then behaves as it does without a
    // list.
    stray.itemData = 99;
    grid_->ShowRow(beta, stray);
    EXPECT_EQ(TipOver(*grid_, beta, 1), "Beta");
    EXPECT_FALSE(grid_->BeginCellEdit(beta, kSheetMusicKeyColumn));
}

TEST_F(SheetMusicGridTest, HeaderClickSortsTheScreenOnlyAndRowNumbersStay)
{
    const int gamma = RowOf("Gamma");
    grid_->SelectRow(gamma);
    // Row -1 makes this a click on the header of column 1.
    wxGridEvent click(grid_->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, grid_, -1, 1);
    grid_->ProcessWindowEvent(click);
    EXPECT_TRUE(grid_->IsSortingBy(1));
    EXPECT_TRUE(grid_->IsSortOrderAscending());
    grid_->ProcessWindowEvent(click);
    EXPECT_FALSE(grid_->IsSortOrderAscending()) << "a second click turns the order";
    // On the second click Gamma is on top. GetCellValue takes the screen row, while CellText takes
    // the manager's row, and both read Gamma.
    EXPECT_EQ(grid_->RowAtDisplay(0), gamma) << "Gamma on top, descending";
    EXPECT_EQ(grid_->SelectedRows(), std::vector<int>{gamma}) << "the selection went with its row";
    EXPECT_EQ(grid_->GetCellValue(0, 1), "Gamma") << "what the screen shows";
    EXPECT_EQ(grid_->CellText(gamma, 1), "Gamma") << "row numbers are the manager's";

    // New rows clear the sort, so they show in the order given.
    grid_->ShowRows(model_.SheetMusicRows());
    EXPECT_FALSE(grid_->IsSortingBy(1)) << "new rows come in their own order";
}

TEST_F(SheetMusicGridTest, DoubleClickActivatesTheRowDeleteIsReportedEnterStartsNothing)
{
    std::vector<std::pair<int, int>> activated;
    int deletes = 0;
    grid_->onRowActivated = [&](int row, int column) { activated.emplace_back(row, column); };
    grid_->onDeleteKey = [&] { ++deletes; };
    // The descending sort makes the screen order differ from the manager's rows, so the activated
    // row shows which of the two is reported.
    grid_->SortByColumn(1, false);

    const int gamma = RowOf("Gamma");
    const wxRect cell = CellRect(*grid_, gamma, 2);
    wxMouseEvent doubleClick(wxEVT_LEFT_DCLICK);
    doubleClick.SetPosition(wxPoint(cell.x + 4, cell.y + cell.height / 2));
    doubleClick.SetEventObject(grid_->GetGridWindow());
    grid_->GetGridWindow()->ProcessWindowEvent(doubleClick);
    PumpEvents();
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0], std::make_pair(gamma, 2)) << "the manager's row, whatever the screen order";

    // Enter reaches the grid window without starting an edit or an activation, while Delete is
    // reported through onDeleteKey.
    Press(grid_->GetGridWindow(), WXK_RETURN);
    EXPECT_EQ(activated.size(), 1u) << "Enter opens nothing";
    Press(grid_->GetGridWindow(), WXK_DELETE);
    EXPECT_EQ(deletes, 1);
}

TEST_F(SheetMusicGridTest, KeyEditorTakesItsChoiceWhenTheFocusGoesElsewhere)
{
    // The button sits inside the 1000 by 420 frame, as the place the focus moves to.
    auto* elsewhere = new wxButton(frame_, wxID_ANY, "elsewhere", wxPoint(900, 380));
    const int beta = RowOf("Beta");
    ASSERT_TRUE(grid_->BeginCellEdit(beta, kSheetMusicKeyColumn));
    wxOwnerDrawnComboBox* editor = grid_->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    ChooseItem(editor, 1);
    // The popup is closed first, so the focus moving away is the only thing that ends the edit.
    editor->Dismiss();
    // Without a window manager the X focus follows the pointer: put it over
    // the frame, and wait for the toolkit's own focus event, since FindFocus
    // already answers with a focus only asked for.
    bool focused = false;
    editor->Bind(wxEVT_SET_FOCUS, [&focused](wxFocusEvent& event) {
        focused = true;
        event.Skip();
    });
    frame_->Raise();
    frame_->WarpPointer(20, 20);
    editor->SetFocus();
    if (!PumpUntil([&focused] { return focused; }))
        GTEST_SKIP() << "this display gives no keyboard focus";
    // Moving the focus ends the edit, accepted with E, the item chosen before.
    elsewhere->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return !edits_.empty(); }));
    EXPECT_EQ(grid_->ActiveEditor(), nullptr);
    EXPECT_TRUE(edits_[0].accepted);
    EXPECT_EQ(edits_[0].text, "E");
}

TEST_F(SheetMusicGridTest, EmptyGridShowsItsText)
{
    grid_->ShowRows({});
    // The area is three default rows high across the grid window's full width.
    const wxRect top(0, 0, grid_->GetGridWindow()->GetClientSize().x, grid_->GetDefaultRowSize() * 3);
    // An empty text draws nothing on the background, while the no-music text draws more than 20
    // differing pixels.
    grid_->SetEmptyText("");
    EXPECT_EQ(PixelsUnlike(*grid_, top, grid_->GetDefaultCellBackgroundColour()), 0);
    grid_->SetEmptyText(kEmptyTextNoMusic);
    EXPECT_GT(PixelsUnlike(*grid_, top, grid_->GetDefaultCellBackgroundColour()), 20);
    testing_support::SaveScreenshot(*frame_, "library_grids_empty");
}

class SyncGridTest : public LibraryGridsTest {
protected:
    void SetUp() override
    {
        LibraryGridsTest::SetUp();
        if (IsSkipped())
            return;
        // In the list Zebra comes first; the grid's sort puts Apple on top.
        model_.Songs().Insert(Song("ZZ1000001", "Zebra", 45000.0, {"C", "D", "E"}));
        model_.Songs().Insert(Song("AA2000002", "Apple", 44000.0, {"G", "A"}));
        model_.Songs().Insert(Song("MM3000003", "Mango", 46000.0, {}));
        model_.FillSyncList(true);
        grid_ = MakeGrid<CSyncGridCtrl>(kSyncGridId);
        grid_->SetList(&model_.Songs());
        grid_->ShowRows(model_.SyncRows());
        grid_->SetSortIndicator(model_.SyncSort());
        // Each change is recorded together with whether the editor was still open. The model's row
        // is then rebuilt and shown again, so CellText and CellImage read the rewritten row.
        grid_->onSyncRowChanged = [this](int row) {
            changedRows_.push_back(row);
            editorOpenAtChange_.push_back(grid_->ActiveEditor() != nullptr);
            model_.UpdateSyncRow(row);
            grid_->ShowRow(row, model_.SyncRows()[static_cast<std::size_t>(row)]);
        };
    }

    MusicManagerModel model_;
    CSyncGridCtrl* grid_ = nullptr;
    std::vector<int> changedRows_;
    std::vector<bool> editorOpenAtChange_;
};

TEST_F(SyncGridTest, TickInTheOpenKeyEditorMarksAndRewritesTheGridRowAtOnce)
{
    ASSERT_EQ(grid_->CellText(0, 1), "Apple");
    // Apple is the second song in the list but grid row 0 after the sort, so the reported row
    // tells the two apart.
    SongEntry& apple = *model_.Songs().Chain(1);
    ASSERT_TRUE(grid_->BeginCellEdit(0, kSyncKeyColumn));
    EXPECT_EQ(grid_->EditingRow(), 0);
    auto* box = dynamic_cast<common::CCheckComboBox*>(grid_->ActiveEditor());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetId(), kCheckComboEditorId);
    ASSERT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(box->GetString(1), "A");
    EXPECT_FALSE(box->GetCheck(1));

    // Ticking A both marks it and makes it the current transposition.
    box->ToggleCheck(1);
    ASSERT_EQ(changedRows_, std::vector<int>{0}) << "the grid row, not the song's index in the list";
    EXPECT_TRUE(editorOpenAtChange_[0]) << "rewritten before the editor closes";
    EXPECT_EQ(library::song_entry::GetTranspositionIndex(apple), 1);
    EXPECT_TRUE(library::song_entry::IsMarked(apple)) << "marked at once";
    EXPECT_EQ(grid_->CellText(0, kSyncKeyColumn), "A") << "the row shows the ticked transposition";
    EXPECT_EQ(grid_->CellImage(0, kSyncKeyColumn), kImageChecked);
    testing_support::SaveScreenshot(*frame_, "library_grids_sync_editor");

    // Choosing G also reports a change: G becomes current, and the image goes to unchecked because
    // G carries no mark.
    ChooseItem(box, 0);
    EXPECT_EQ(changedRows_.size(), 2u) << "another item chosen is sent too";
    EXPECT_EQ(library::song_entry::GetTranspositionIndex(apple), 0);
    EXPECT_EQ(grid_->CellImage(0, kSyncKeyColumn), kImageUnchecked) << "G is not marked";

    // Enter closes the editor and clears the edited row; G stays current and the tick on A stays.
    Press(box, WXK_RETURN);
    EXPECT_EQ(grid_->ActiveEditor(), nullptr);
    EXPECT_EQ(grid_->EditingRow(), -1) << "the edited row is forgotten";
    EXPECT_EQ(library::song_entry::GetTranspositionIndex(apple), 0) << "the chosen item is current";
    EXPECT_TRUE(apple.transpositions->At(1)->mark) << "the tick stays";
    ASSERT_EQ(edits_.size(), 1u);
    EXPECT_EQ(edits_[0].column, kSyncKeyColumn);
    EXPECT_TRUE(edits_[0].accepted);
    EXPECT_EQ(edits_[0].itemData, 0);
    EXPECT_FALSE(model_.Songs().Chain(0)->transpositions->At(0)->mark) << "Zebra untouched";
}

TEST_F(SyncGridTest, ClickOnTheCheckImageTogglesItAndTheTextOpensTheEditor)
{
    // A click 6 pixels into the cell lands on the check image, and one 40 pixels in lands on the
    // key's text.
    const wxRect cell = CellRect(*grid_, 0, kSyncKeyColumn);
    ClickAt(*grid_, wxPoint(cell.x + 6, cell.y + cell.height / 2));
    ASSERT_EQ(edits_.size(), 1u);
    EXPECT_TRUE(edits_[0].imageChanged);
    EXPECT_EQ(edits_[0].image, kImageChecked);
    EXPECT_EQ(grid_->CellImage(0, kSyncKeyColumn), kImageChecked);
    EXPECT_EQ(grid_->ActiveEditor(), nullptr) << "a click on the check does not edit";

    ClickAt(*grid_, wxPoint(cell.x + 6, cell.y + cell.height / 2));
    EXPECT_EQ(grid_->CellImage(0, kSyncKeyColumn), kImageUnchecked);

    ClickAt(*grid_, wxPoint(cell.x + 40, cell.y + cell.height / 2));
    EXPECT_TRUE(PumpUntil([this] { return grid_->ActiveEditor() != nullptr; }));
    // The editor opened by the text click is ended without its choice.
    grid_->EndCellEdit(false);
    PumpEvents();
}

TEST_F(SyncGridTest, SongWithoutTranspositionsOpensNoEditor)
{
    // FindSyncRow maps the song's index in the list (Mango is 2) to its grid row.
    const int mango = model_.FindSyncRow(2);
    ASSERT_GE(mango, 0);
    EXPECT_FALSE(grid_->BeginCellEdit(mango, kSyncKeyColumn));
    EXPECT_EQ(grid_->ActiveEditor(), nullptr);
    EXPECT_EQ(grid_->EditingRow(), -1);
    EXPECT_EQ(grid_->ChoiceCount(mango, kSyncKeyColumn), 0);
    // Zebra's cell offers its three keys as choices.
    EXPECT_EQ(grid_->ChoiceCount(model_.FindSyncRow(0), kSyncKeyColumn), 3);
}

TEST_F(SyncGridTest, PurchasedSortsByDateNotByText)
{
    // Texts whose order is the other way round from the dates'.
    SetPurchaseDateFormatter([](double date) { return "day " + std::to_string(50000 - static_cast<int>(date)); });
    model_.FillSyncList(false);
    grid_->ShowRows(model_.SyncRows());
    grid_->SortByColumn(kSyncPurchasedColumn, true);
    // The formatter is reset only after the sort, which is all it is needed for.
    SetPurchaseDateFormatter(nullptr);
    EXPECT_EQ(grid_->CellText(grid_->RowAtDisplay(0), 1), "Apple");
    EXPECT_EQ(grid_->CellText(grid_->RowAtDisplay(1), 1), "Zebra");
    EXPECT_EQ(grid_->CellText(grid_->RowAtDisplay(2), 1), "Mango");
}

TEST_F(SyncGridTest, KeyEditorOfManyTranspositionsShowsTwelveAndCutsWideItems)
{
    std::vector<std::string> keys;
    for (int index = 0; index < 20; ++index)
        keys.push_back(index == 5 ? std::string(80, 'W') : "K" + std::to_string(index));
    model_.Songs().Insert(Song("WW4000004", "Wide", 47000.0, keys));
    model_.FillSyncList(false);
    grid_->ShowRows(model_.SyncRows());
    // The wide song was inserted fourth, so its index in the list is 3.
    const int wide = model_.FindSyncRow(3);
    ASSERT_TRUE(grid_->BeginCellEdit(wide, kSyncKeyColumn));
    auto* box = dynamic_cast<common::CCheckComboBox*>(grid_->ActiveEditor());
    ASSERT_NE(box, nullptr);
    // The sizes are read only once the popup is really on screen.
    ASSERT_TRUE(PumpUntil([box] { return box->IsPopupShown() && box->GetPopupWindow()->IsShownOnScreen(); }));
    const int itemHeight = box->OnMeasureItem(0);
    const wxSize popup = box->GetPopupWindow()->GetSize();
    // The popup is between twelve item heights and twelve plus 8 pixels of frame.
    EXPECT_LE(popup.y, itemHeight * 12 + 8) << "at most twelve items";
    EXPECT_GE(popup.y, itemHeight * 12) << "twelve items";
    // The popup stays narrower than 400 pixels despite the 80-character item.
    EXPECT_LT(popup.x, 400) << "an item wider than 200 pixels is cut, not the list widened";
    grid_->EndCellEdit(false);
    PumpEvents();
}

class PrintGridTest : public LibraryGridsTest {
protected:
    void SetUp() override
    {
        LibraryGridsTest::SetUp();
        if (IsSkipped())
            return;
        // In the checked cases the types map to images 0, 1, 2 and 4, and the last type has none.
        const char* types[] = {"vl", "me", "gt", "mt", "zz"};
        // Purchase dates are 44000 plus the index, and only entry 0 has transpositions (C and D).
        for (int index = 0; index < 5; ++index)
            model_.PrintList().Append(Song("PP" + std::to_string(1000000 + index), "Piece " + std::to_string(index),
                                           44000.0 + index, index == 0 ? std::vector<std::string>{"C", "D"}
                                                                       : std::vector<std::string>{},
                                           types[index]));
        model_.FillPrintList(false);
        grid_ = MakeGrid<CPrintGridCtrl>(kPrintGridId);
        grid_->SetList(&model_.PrintList());
        grid_->ShowRows(model_.PrintRows());
        grid_->ClearSelection();
        grid_->onPrintRowChanged = [this](int row) { changedRows_.push_back(row); };
    }

    MusicManagerModel model_;
    CPrintGridCtrl* grid_ = nullptr;
    std::vector<int> changedRows_;
};

TEST_F(PrintGridTest, OddRowsAreLightGreyEvenRowsKeepTheBackground)
{
    const wxColour normal = grid_->GetDefaultCellBackgroundColour();
    for (int display = 0; display < 5; ++display) {
        const wxRect cell = CellRect(*grid_, grid_->RowAtDisplay(display), 2);
        // The pixel is sampled 3 pixels in from the right and 2 pixels below the top, away from
        // the text at the left.
        const wxColour seen = PixelAt(*grid_, wxPoint(cell.GetRight() - 3, cell.y + 2));
        // Shading follows the place on screen: display rows 1 and 3 are (240, 240, 240), and the
        // others keep the default background.
        const wxColour expected = display % 2 == 1 ? wxColour(240, 240, 240) : normal;
        EXPECT_EQ(seen.GetRGB(), expected.GetRGB()) << "display row " << display;
    }
    testing_support::SaveScreenshot(*frame_, "library_grids_print");
}

TEST_F(PrintGridTest, TextsAndTypeImagesComeFromTheList)
{
    struct Case {
        int entry;
        int image;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{4, kNoImage}}) {
        const int row = c.entry; // filled unsorted: row = entry
        EXPECT_EQ(grid_->CellImage(row, 1), c.image) << "entry " << c.entry;
        EXPECT_EQ(grid_->CellText(row, 1), "Piece " + std::to_string(c.entry));
        // Column 0 carries no text for any entry.
        EXPECT_EQ(grid_->CellText(row, 0), "");
    }
}

TEST_F(PrintGridTest, KeyChoiceMakesItsTranspositionCurrentAtOnce)
{
    SongEntry& entry = *model_.PrintList().At(0);
    EXPECT_EQ(grid_->CellText(0, kPrintKeyColumn), "C");
    ASSERT_TRUE(grid_->BeginCellEdit(0, kPrintKeyColumn));
    EXPECT_EQ(grid_->EditingRow(), 0);
    wxOwnerDrawnComboBox* editor = grid_->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(dynamic_cast<common::CCheckComboBox*>(editor), nullptr) << "a plain list";
    ChooseItem(editor, 1);
    // The choice becomes current and reported at once; the Esc that follows does not take it back.
    EXPECT_EQ(library::song_entry::GetTranspositionIndex(entry), 1);
    EXPECT_EQ(grid_->CellText(0, kPrintKeyColumn), "D") << "the row shows it before the editor closes";
    EXPECT_EQ(changedRows_, std::vector<int>{0});
    Press(editor, WXK_ESCAPE);
    EXPECT_EQ(grid_->EditingRow(), -1);
    EXPECT_FALSE(grid_->BeginCellEdit(1, kPrintKeyColumn)) << "no transpositions, no editor";
    EXPECT_EQ(grid_->ChoiceCount(0, kPrintKeyColumn), 2);
}

TEST_F(LibraryGridsTest, ColumnLayoutsAreSavedByNameAndProfile)
{
    auto* first = MakeGrid<CSyncGridCtrl>(kSyncGridId);
    // Attaching the store loads the layout saved under this name for the profile in force.
    first->AttachLayoutStore(kLayoutSyncList);
    EXPECT_FALSE(first->IsColumnShown(3)) << "Scoring starts hidden";
    first->ShowColumn(3, true);
    // SetColSize alone is not enough, so a column-size event is sent as a drag would send one, and
    // the grid records the width.
    first->SetColSize(2, 150);
    wxGridSizeEvent sized(first->GetId(), wxEVT_GRID_COL_SIZE, first, 2);
    first->ProcessWindowEvent(sized);
    // A column that is always shown stays shown whatever is asked.
    first->ShowColumn(kSyncKeyColumn, false);
    EXPECT_TRUE(first->IsColumnShown(kSyncKeyColumn));
    first->SaveLayout();

    // After the switch, changes go to the Special profile; Default keeps column 3 shown.
    first->SelectLayoutProfile(kLayoutProfileSpecial);
    first->ShowColumn(3, false);
    first->SaveLayout();
    first->Destroy();

    auto* second = MakeGrid<CSyncGridCtrl>(kSyncGridId);
    second->AttachLayoutStore(kLayoutSyncList);
    // A new grid with the same name starts in the profile last in force, and Default still holds
    // the shown column and the 150 width.
    EXPECT_EQ(second->LayoutProfile(), kLayoutProfileSpecial) << "the profile in force is kept";
    EXPECT_FALSE(second->IsColumnShown(3));
    second->SelectLayoutProfile(kLayoutProfileDefault);
    EXPECT_TRUE(second->IsColumnShown(3));
    EXPECT_EQ(second->GetColSize(2), 150);

    auto* other = MakeGrid<CPrintGridCtrl>(kPrintGridId);
    other->AttachLayoutStore(kLayoutPrintList);
    // The Print list's layout is separate, and its default hides column 3.
    EXPECT_FALSE(other->IsColumnShown(3)) << "another name keeps its own layout";
}

TEST_F(LibraryGridsTest, HeaderMenuShowsAndHidesColumnsAndSwitchesProfiles)
{
    auto* grid = MakeGrid<CFileGroupGridCtrl>(kSheetMusicGridId);
    grid->AttachLayoutStore(kLayoutFileList);
    const std::unique_ptr<wxMenu> menu = grid->MakeColumnMenu();
    struct Case {
        int column;
        const char* title;
        bool checked;
        bool enabled;
    };
    // Checked means shown, and disabled marks the columns that cannot be hidden (Title and Key).
    for (const Case& c : {Case{1, "Title", true, false}, Case{2, "Artist", true, true}, Case{3, "Composer", false, true},
                          Case{kSheetMusicKeyColumn, "Key", true, false}, Case{8, "Pages", false, true},
                          Case{11, "Licensee", false, true}}) {
        const wxMenuItem* item = menu->FindItem(kColumnMenuFirstColumn + c.column);
        ASSERT_NE(item, nullptr) << c.title;
        EXPECT_EQ(item->GetItemLabelText(), c.title);
        EXPECT_EQ(item->IsChecked(), c.checked) << c.title;
        EXPECT_EQ(item->IsEnabled(), c.enabled) << c.title;
    }
    // Profile items follow kColumnMenuFirstProfile: Default at its offset 0 and Special at offset
    // 1.
    ASSERT_NE(menu->FindItem(kColumnMenuFirstProfile + 1), nullptr);
    EXPECT_EQ(menu->FindItem(kColumnMenuFirstProfile + 1)->GetItemLabelText(), kLayoutProfileSpecial);

    // Choosing a column item toggles that column's shown state, but Title stays shown.
    grid->ChooseFromColumnMenu(kColumnMenuFirstColumn + 3);
    EXPECT_TRUE(grid->IsColumnShown(3));
    grid->ChooseFromColumnMenu(kColumnMenuFirstColumn + 1);
    EXPECT_TRUE(grid->IsColumnShown(1)) << "Title cannot be hidden";
    grid->ChooseFromColumnMenu(kColumnMenuFirstProfile + 1);
    EXPECT_EQ(grid->LayoutProfile(), kLayoutProfileSpecial);
    grid->ChooseFromColumnMenu(kColumnMenuFirstColumn + 3);
    EXPECT_FALSE(grid->IsColumnShown(3)) << "hidden in Special";
    // Back in Default, column 3 is shown as it was left there.
    grid->ChooseFromColumnMenu(kColumnMenuFirstProfile);
    EXPECT_TRUE(grid->IsColumnShown(3)) << "Default shows it as it was left";
}

TEST_F(LibraryGridsTest, DamagedSavedLayoutsAreIgnored)
{
    // The Print grid's section, as earlier versions stored it.
    const std::string section = "Grid Layout Print List";
    // Any damaged text is ignored as a whole, so the defaults remain: column 3 hidden and column 2
    // at 104.
    const char* damaged[] = {
        "1:202,1:104",                                  // another number of columns
        "1:202,1:104,1:160,1:84,1:102,1:108,1:5",       // one too many
        "1:202,1:104,1:-160,1:84,1:102,1:108",          // a negative width
        "1:202,1:104,1:99999999999,1:84,1:102,1:108",   // a width past any screen
        "1:202,1:104,2:160,1:84,1:102,1:108",           // a shown flag other than 0 or 1
        "1:202,1:104,1:160x,1:84,1:102,1:108",          // trailing bytes
        "garbage",
        ",,,,,",
    };
    for (const char* text : damaged) {
        ASSERT_TRUE(platform::AppProfile::Current().WriteProfileString(section, kLayoutProfileDefault, text));
        auto* grid = MakeGrid<CPrintGridCtrl>(kPrintGridId);
        grid->AttachLayoutStore(kLayoutPrintList);
        EXPECT_FALSE(grid->IsColumnShown(3)) << text;
        EXPECT_EQ(grid->GetColSize(2), 104) << text;
        grid->Destroy();
    }
    // Six well-formed pairs are taken: column 3 shows and column 2 reads 120 instead of 104.
    ASSERT_TRUE(platform::AppProfile::Current().WriteProfileString(section, kLayoutProfileDefault,
                                                                   "1:202,1:120,1:160,1:84,0:102,1:108"));
    auto* grid = MakeGrid<CPrintGridCtrl>(kPrintGridId);
    grid->AttachLayoutStore(kLayoutPrintList);
    EXPECT_TRUE(grid->IsColumnShown(3)) << "a sound layout is taken";
    EXPECT_EQ(grid->GetColSize(2), 120);
}

TEST_F(LibraryGridsTest, ImageListHoldsEveryPictureAtItsIndex)
{
    // The list holds kGridImageCount pictures of the size given by the constants.
    const std::shared_ptr<wxImageList> images = MakeGridImageList();
    ASSERT_EQ(images->GetImageCount(), kGridImageCount);
    int width = 0;
    int height = 0;
    images->GetSize(0, width, height);
    EXPECT_EQ(width, kGridImageWidth);
    EXPECT_EQ(height, kGridImageHeight);
    // Every picture draws something, and the two check boxes differ.
    for (int index = 0; index < kGridImageCount; ++index) {
        const wxImage picture = MakeGridImage(index).ConvertToImage();
        int opaque = 0;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                opaque += !picture.HasAlpha() || picture.GetAlpha(x, y) > 0;
        EXPECT_GT(opaque, 10) << "picture " << index;
    }
    const wxImage cleared = MakeGridImage(kImageUnchecked).ConvertToImage();
    const wxImage ticked = MakeGridImage(kImageChecked).ConvertToImage();
    // The RGB bytes (width × height × 3) of the two check pictures are compared, so they must
    // differ in colour, not only in alpha.
    EXPECT_NE(std::vector<unsigned char>(cleared.GetData(), cleared.GetData() + cleared.GetWidth() * cleared.GetHeight() * 3),
              std::vector<unsigned char>(ticked.GetData(), ticked.GetData() + ticked.GetWidth() * ticked.GetHeight() * 3));
}

} // namespace
