// The four grids of the Sheet Music Manager.
#include "library/ui/library_grids.h"

#include "library/file_info_group_list.h"
#include "library/file_info_list.h"
#include "library/song_entry_list.h"
#include "library/ui/grid_images.h"

#include <optional>

namespace library {

namespace {

// One row of a column table: the width, kind and flags a grid column starts with; a row that gives
// only three values keeps a minimum width of 0, so in these tables only the first My Sheet Music
// column has a minimum width (100).
struct ColumnSpec {
    int width;
    GridColumnKind kind;
    unsigned flags;
    int minimumWidth = 0;
};

// Short names for the two column flags used in the tables below.
constexpr unsigned kHidden = kColumnHiddenAtStart;
constexpr unsigned kAlways = kColumnAlwaysShown;

// My Sheet Music, columns 1 to 11; My Samples takes the widths by position.
constexpr ColumnSpec kSheetMusicColumns[] = {
    {242, GridColumnKind::kImageText, kAlways, 100},
    {179, GridColumnKind::kText, 0},
    {135, GridColumnKind::kText, kHidden},
    {163, GridColumnKind::kText, kHidden},
    {269, GridColumnKind::kText, kHidden},
    {137, GridColumnKind::kText, kHidden},
    {67, GridColumnKind::kCombo, kAlways},
    {50, GridColumnKind::kNumberText, kHidden},
    {48, GridColumnKind::kText, kHidden},
    {93, GridColumnKind::kText, kHidden},
    {100, GridColumnKind::kText, kHidden},
};

// Column 7 here is plain text, not a combo as in My Sheet Music, so a My Samples cell in that
// column draws no arrow and opens no editor.
constexpr ColumnSpec kSampleColumns[] = {
    {242, GridColumnKind::kImageText, kAlways},
    {179, GridColumnKind::kText, 0},
    {135, GridColumnKind::kText, kHidden},
    {163, GridColumnKind::kText, kHidden},
    {269, GridColumnKind::kText, kHidden},
    {137, GridColumnKind::kText, kHidden},
    {67, GridColumnKind::kText, 0},
    {50, GridColumnKind::kText, kHidden},
};

// Spec index i becomes grid column i + 1, so index 3 (check-combo) is kSyncKeyColumn 4, index 6
// (date and time) is kSyncPurchasedColumn 7 and index 7 is kSyncStatusColumn 8.
constexpr ColumnSpec kSyncColumns[] = {
    {202, GridColumnKind::kImageText, kAlways},
    {104, GridColumnKind::kText, 0},
    {160, GridColumnKind::kText, kHidden},
    {110, GridColumnKind::kCheckCombo, kAlways},
    {46, GridColumnKind::kText, kHidden},
    {102, GridColumnKind::kText, kHidden},
    {94, GridColumnKind::kDateTime, 0},
    {128, GridColumnKind::kImageText, kAlways},
};

// Index 3 (combo) becomes kPrintKeyColumn 4 and index 5 (date and time) becomes
// kPrintPurchasedColumn 6.
constexpr ColumnSpec kPrintColumns[] = {
    {202, GridColumnKind::kImageText, kAlways},
    {104, GridColumnKind::kText, 0},
    {160, GridColumnKind::kText, kHidden},
    {84, GridColumnKind::kCombo, kAlways},
    {102, GridColumnKind::kText, kHidden},
    {108, GridColumnKind::kDateTime, 0},
};

// N is taken from the table's array size. The title function gets the 0-based spec index, so grid
// column 7 asks title(6).
template <std::size_t N>
void InsertColumns(CGridListCtrlEx& grid, const ColumnSpec (&specs)[N], const char* (*title)(int))
{
    // The hidden column must be inserted first so that the spec columns land at 1 to N and match
    // the column constants in the header.
    grid.InsertHiddenFirstColumn();
    for (std::size_t index = 0; index < N; ++index) {
        GridColumn column;
        column.title = title(static_cast<int>(index));
        column.width = specs[index].width;
        column.kind = specs[index].kind;
        column.flags = specs[index].flags;
        column.minimumWidth = specs[index].minimumWidth;
        grid.InsertColumn(column);
    }
}

// Two rows' songs by purchase time; nothing when either row has none.
std::optional<int> ComparePurchases(const SongEntry* a, const SongEntry* b)
{
    // Returning nothing lets the caller fall back to the base CompareRows for rows without a song.
    if (!a || !b)
        return std::nullopt;
    // Three-way comparison, e.g. purchase times 5 and 9 give -1, 9 and 5 give 1, and equal times
    // give 0.
    return a->purchaseTime < b->purchaseTime ? -1 : (a->purchaseTime > b->purchaseTime ? 1 : 0);
}

// A row's transpositions; none without a song.
int TranspositionCount(const SongEntry* song)
{
    return song ? song_entry::GetTranspositionCount(*song) : 0;
}

// Whether the editor item `item` names one of the song's transpositions.
bool HasTransposition(const SongEntry* song, int item)
{
    // A null song has zero transpositions, so the test fails for every item; callers can therefore
    // dereference the song once this returns true.
    return item >= 0 && item < TranspositionCount(song);
}

// The transpositions of a song as editor items, each with its tick.
GridChoices TranspositionChoices(const SongEntry& song)
{
    GridChoices choices;
    // A song without a transposition set yields no items and a selection of -1.
    const TranspositionSet* set = song.transpositions.get();
    if (!set)
        return choices;
    for (int index = 0; index < set->Count(); ++index) {
        const TranspositionEntry* entry = set->At(index);
        // The item data is the transposition's index, which OnEditEnd and ChoiceData map back to
        // the song; a null entry gives an unticked item.
        choices.items.push_back(GridChoice{set->KeyAt(index), index, entry && entry->mark});
    }
    choices.selected = set->CurrentIndex();
    return choices;
}

// The item data of an editor item, or -1.
int ChoiceData(const GridChoices& choices, int item)
{
    // Out-of-range items, including -1 for "none chosen", give -1, which callers treat as no
    // choice.
    return item >= 0 && item < static_cast<int>(choices.items.size()) ? choices.items[static_cast<std::size_t>(item)].itemData
                                                                      : -1;
}

} // namespace

// The comparison is exact and case-sensitive, so "VL" or an empty string gives -1.
int ProductTypeTextImage(const std::string& productType)
{
    if (productType == "vl")
        return 0;
    if (productType == "me")
        return 1;
    if (productType == "gt")
        return 2;
    if (productType == "mt")
        return 4;
    return -1;
}

void SetupGridImages(const std::vector<CGridListCtrlEx*>& grids)
{
    // A single list is shared by every grid through the shared pointer, so it is freed only when
    // the last grid releases it.
    const std::shared_ptr<wxImageList> images = MakeGridImageList();
    for (CGridListCtrlEx* grid : grids) {
        // Null entries in the vector are skipped.
        if (!grid)
            continue;
        grid->SetImageList(images);
        grid->SetCheckImages(kImageUnchecked, kImageChecked);
    }
}

// My Sheet Music.

CFileGroupGridCtrl::CFileGroupGridCtrl(wxWindow* parent, wxWindowID id) : CGridListCtrlEx(parent, id)
{
    InsertColumns(*this, kSheetMusicColumns, &CFileInfoList::GetColumnName);
    // My Samples sets no empty text, while this grid starts with the initializing text.
    SetEmptyText(kEmptyTextInitializing);
}

std::string CFileGroupGridCtrl::CellToolTip(int row, int column) const
{
    // Only column 1 shows the group's path; the row's item data indexes the group list, and a
    // missing group falls through to the default tip.
    if (column == 1 && groups_) {
        if (const CFileInfoGroup* group = groups_->At(GetItemData(row)))
            return group->GetPath();
    }
    return CGridListCtrlEx::CellToolTip(row, column);
}

bool CFileGroupGridCtrl::OnEditBegin(int row, int column, GridChoices& choices)
{
    if (column != kSheetMusicKeyColumn || !groups_)
        return false;
    const CFileInfoGroup* group = groups_->At(GetItemData(row));
    if (!group)
        return false;
    // Each key of the group becomes an item whose data is its index; none is ticked and the
    // selection stays -1.
    for (int index = 0; index < group->Count(); ++index)
        choices.items.push_back(GridChoice{group->GetKeyAt(index), index, false});
    return true;
}

// The column is ignored, so every column reports the group's count, but only combo columns use it
// to draw an arrow.
int CFileGroupGridCtrl::ChoiceCount(int row, int) const
{
    const CFileInfoGroup* group = groups_ ? groups_->At(GetItemData(row)) : nullptr;
    return group ? group->Count() : 0;
}

// My Samples.

CFileGridCtrl::CFileGridCtrl(wxWindow* parent, wxWindowID id) : CGridListCtrlEx(parent, id)
{
    InsertColumns(*this, kSampleColumns, &CFileInfoList::GetSampleColumnName);
}

std::string CFileGridCtrl::CellToolTip(int row, int column) const
{
    if (column == 1 && records_) {
        if (const CFileStoreInfo* record = records_->At(GetItemData(row)))
            return record->Path;
    }
    return CGridListCtrlEx::CellToolTip(row, column);
}

// Sync My Music.

CSyncGridCtrl::CSyncGridCtrl(wxWindow* parent, wxWindowID id) : CGridListCtrlEx(parent, id)
{
    InsertColumns(*this, kSyncColumns, &SongEntryList::GetColumnName);
    SetEmptyText(kEmptyTextLogin);
}

bool CSyncGridCtrl::OnEditBegin(int row, int column, GridChoices& choices)
{
    if (column != kSyncKeyColumn || !songs_)
        return false;
    const SongEntry* song = songs_->Chain(GetItemData(row));
    // A song with no transpositions, or no song at all, opens no editor.
    if (TranspositionCount(song) <= 0)
        return false;
    choices = TranspositionChoices(*song);
    return true;
}

// The accepted flag is not read, so the ticks and the chosen item are written back whether the
// edit was taken or dropped.
void CSyncGridCtrl::OnEditEnd(int row, int column, const GridChoices& choices, int chosen, bool)
{
    if (column != kSyncKeyColumn || !songs_)
        return;
    SongEntry* song = songs_->Chain(GetItemData(row));
    if (!song)
        return;
    // The ticks as the editor leaves them, then its chosen transposition.
    for (const GridChoice& item : choices.items) {
        // SetTranspositionIndex makes the item current, and SetMarked then sets its tick; when the
        // index is rejected, no tick is set.
        if (song_entry::SetTranspositionIndex(*song, item.itemData))
            song_entry::SetMarked(*song, item.checked);
    }
    // The loop leaves the last item current, so the chosen one is made current again afterwards;
    // for example, with three items and chosen 1 the loop ends on 2 and this sets 1. With no
    // choice, the last item stays current.
    if (const int data = ChoiceData(choices, chosen); data >= 0)
        song_entry::SetTranspositionIndex(*song, data);
}

void CSyncGridCtrl::OnEditorCheck(int row, int column, int item, bool checked)
{
    if (column != kSyncKeyColumn || !songs_)
        return;
    SongEntry* song = songs_->Chain(GetItemData(row));
    if (!HasTransposition(song, item))
        return;
    // Ticking an item also makes it the current transposition, because SetMarked works on the
    // current one.
    song_entry::SetTranspositionIndex(*song, item);
    song_entry::SetMarked(*song, checked);
    // The manager is told at once so it can rewrite the row while the editor is still open.
    if (onSyncRowChanged)
        onSyncRowChanged(row);
}

void CSyncGridCtrl::OnEditorSelect(int row, int column, int item)
{
    if (column != kSyncKeyColumn || !songs_)
        return;
    SongEntry* song = songs_->Chain(GetItemData(row));
    if (!HasTransposition(song, item))
        return;
    song_entry::SetTranspositionIndex(*song, item);
    if (onSyncRowChanged)
        onSyncRowChanged(row);
}

int CSyncGridCtrl::ChoiceCount(int row, int) const
{
    return TranspositionCount(songs_ ? songs_->Chain(GetItemData(row)) : nullptr);
}

int CSyncGridCtrl::CompareRows(int rowA, int rowB, int column) const
{
    if (column == kSyncPurchasedColumn && songs_) {
        // When either row has no song, the base comparison decides.
        if (const auto order = ComparePurchases(songs_->Chain(GetItemData(rowA)), songs_->Chain(GetItemData(rowB))))
            return *order;
    }
    return CGridListCtrlEx::CompareRows(rowA, rowB, column);
}

// Print My Music.

CPrintGridCtrl::CPrintGridCtrl(wxWindow* parent, wxWindowID id) : CGridListCtrlEx(parent, id)
{
    InsertColumns(*this, kPrintColumns, &PrintEntryList::GetColumnName);
    SetEmptyText(kEmptyTextLogin);
}

std::string CPrintGridCtrl::CellText(int row, int column) const
{
    // The hidden column 0 always shows empty text.
    if (column == 0)
        return {};
    if (entries_ && entries_->At(GetItemData(row)))
        return entries_->GetCellText(GetItemData(row), column - 1);
    return CGridListCtrlEx::CellText(row, column);
}

int CPrintGridCtrl::CellImage(int row, int column) const
{
    if (column == 1 && entries_) {
        if (const SongEntry* entry = entries_->At(GetItemData(row))) {
            // Only column 1 shows a product-type image; an unknown type text falls back to the
            // stored image.
            if (const int image = ProductTypeTextImage(entry->ppt); image >= 0)
                return image;
        }
    }
    return CGridListCtrlEx::CellImage(row, column);
}

wxColour CPrintGridCtrl::RowBackground(int, int displayRow) const
{
    // The stripe follows the screen position rather than the list row, so it stays alternating
    // after a sort; display row 0 keeps the grid colour and row 1 is grey.
    return displayRow % 2 == 1 ? oddRowColour_ : wxNullColour;
}

bool CPrintGridCtrl::OnEditBegin(int row, int column, GridChoices& choices)
{
    if (column != kPrintKeyColumn || !entries_)
        return false;
    const SongEntry* entry = entries_->At(GetItemData(row));
    if (TranspositionCount(entry) <= 0)
        return false;
    choices = TranspositionChoices(*entry);
    // The Print Key column is a plain combo, so the ticks copied from the song are cleared.
    for (GridChoice& item : choices.items)
        item.checked = false;
    return true;
}

void CPrintGridCtrl::OnEditEnd(int row, int column, const GridChoices& choices, int chosen, bool)
{
    if (column != kPrintKeyColumn || !entries_)
        return;
    // An edit with no chosen item changes nothing, but the row is still redrawn.
    if (SongEntry* entry = entries_->At(GetItemData(row)); entry && ChoiceData(choices, chosen) >= 0)
        song_entry::SetTranspositionIndex(*entry, ChoiceData(choices, chosen));
    RedrawRow(row);
}

void CPrintGridCtrl::OnEditorSelect(int row, int column, int item)
{
    if (column != kPrintKeyColumn || !entries_)
        return;
    SongEntry* entry = entries_->At(GetItemData(row));
    if (!HasTransposition(entry, item))
        return;
    // The row is redrawn before the manager is notified, so the new key is already on screen when
    // it hears of the change.
    song_entry::SetTranspositionIndex(*entry, item);
    RedrawRow(row);
    if (onPrintRowChanged)
        onPrintRowChanged(row);
}

int CPrintGridCtrl::ChoiceCount(int row, int) const
{
    return TranspositionCount(entries_ ? entries_->At(GetItemData(row)) : nullptr);
}

int CPrintGridCtrl::CompareRows(int rowA, int rowB, int column) const
{
    if (column == kPrintPurchasedColumn && entries_) {
        if (const auto order = ComparePurchases(entries_->At(GetItemData(rowA)), entries_->At(GetItemData(rowB))))
            return *order;
    }
    return CGridListCtrlEx::CompareRows(rowA, rowB, column);
}

} // namespace library
