// The four grids of the Sheet Music Manager: My Sheet Music (library
// groups), My Samples (sample records), Sync My Music (the account's songs)
// and Print My Music (the pieces offered for printing). Each keeps a pointer
// to the list it shows (null until the manager sets it) and finds a row's
// element through the row's item data; a row outside its list, or a grid
// without a list, has no editor, no choices and no path tip.
//
// Events (std::function members of CGridListCtrlEx): onRowActivated,
// onCellEditEnded, onDeleteKey; and on the Sync grid onSyncRowChanged, the
// notice a Key editor sends while open when a tick or its selection changed
// (the row as given to ShowRows), so the manager rewrites that row at once;
// on the Print grid onPrintRowChanged when its Key choice changed a row.
#pragma once

#include "library/ui/grid_list_ctrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace library {

class CFileInfoGroupList;
class CFileInfoList;
class SongEntryList;
class PrintEntryList;

// Control ids of the grids.
inline constexpr int kSheetMusicGridId = 1906;
inline constexpr int kSamplesGridId = 1907;
inline constexpr int kSyncGridId = 1908;
inline constexpr int kPrintGridId = 1909;

// Empty-grid texts.
inline constexpr const char* kEmptyTextInitializing = "Initializing...";
inline constexpr const char* kEmptyTextNoMusic = "No sheetmusic files located.";
inline constexpr const char* kEmptyTextLogin = "Click the Login button on the right to see your sheet music.";

// Columns the manager names.
inline constexpr int kSheetMusicKeyColumn = 7;
inline constexpr int kSheetMusicLicenseeColumn = 11;
inline constexpr int kSyncKeyColumn = 4;
inline constexpr int kSyncPurchasedColumn = 7;
inline constexpr int kSyncStatusColumn = 8;
inline constexpr int kPrintKeyColumn = 4;
inline constexpr int kPrintPurchasedColumn = 6;

// The light grey of odd Print rows.
inline constexpr unsigned char kPrintOddRowGrey = 240;

// My Sheet Music: one row per library group.
class CFileGroupGridCtrl : public CGridListCtrlEx {
public:
    CFileGroupGridCtrl(wxWindow* parent, wxWindowID id);

    void SetList(CFileInfoGroupList* groups) { groups_ = groups; }
    CFileInfoGroupList* List() const { return groups_; }

    std::string CellToolTip(int row, int column) const override;
    bool OnEditBegin(int row, int column, GridChoices& choices) override;
    int ChoiceCount(int row, int column) const override;

private:
    CFileInfoGroupList* groups_ = nullptr;
};

// My Samples: one row per sample record of the library.
class CFileGridCtrl : public CGridListCtrlEx {
public:
    CFileGridCtrl(wxWindow* parent, wxWindowID id);

    void SetList(CFileInfoList* records) { records_ = records; }
    CFileInfoList* List() const { return records_; }

    std::string CellToolTip(int row, int column) const override;

private:
    CFileInfoList* records_ = nullptr;
};

// Sync My Music: one row per song chain of the account.
class CSyncGridCtrl : public CGridListCtrlEx {
public:
    CSyncGridCtrl(wxWindow* parent, wxWindowID id);

    void SetList(SongEntryList* songs) { songs_ = songs; }
    SongEntryList* List() const { return songs_; }

    // The row whose Key editor is open, -1 after the edit ended.
    int EditingRow() const { return CGridListCtrlEx::EditingRow(); }

    // The open Key editor changed a tick or the chosen transposition of `row`.
    std::function<void(int row)> onSyncRowChanged;

    bool OnEditBegin(int row, int column, GridChoices& choices) override;
    void OnEditEnd(int row, int column, const GridChoices& choices, int chosen, bool accepted) override;
    void OnEditorCheck(int row, int column, int item, bool checked) override;
    void OnEditorSelect(int row, int column, int item) override;
    int ChoiceCount(int row, int column) const override;
    int CompareRows(int rowA, int rowB, int column) const override;

private:
    SongEntryList* songs_ = nullptr;
};

// Print My Music: one row per piece offered for printing; texts and images
// come from the list itself.
class CPrintGridCtrl : public CGridListCtrlEx {
public:
    CPrintGridCtrl(wxWindow* parent, wxWindowID id);

    void SetList(PrintEntryList* entries) { entries_ = entries; }
    PrintEntryList* List() const { return entries_; }

    int EditingRow() const { return CGridListCtrlEx::EditingRow(); }
    const wxColour& OddRowColour() const { return oddRowColour_; }

    // The Key combo chose another transposition of `row` (the row is redrawn).
    std::function<void(int row)> onPrintRowChanged;

    std::string CellText(int row, int column) const override;
    int CellImage(int row, int column) const override;
    wxColour RowBackground(int row, int displayRow) const override;
    bool OnEditBegin(int row, int column, GridChoices& choices) override;
    void OnEditEnd(int row, int column, const GridChoices& choices, int chosen, bool accepted) override;
    void OnEditorSelect(int row, int column, int item) override;
    int ChoiceCount(int row, int column) const override;
    int CompareRows(int rowA, int rowB, int column) const override;

private:
    PrintEntryList* entries_ = nullptr;
    wxColour oddRowColour_{kPrintOddRowGrey, kPrintOddRowGrey, kPrintOddRowGrey};
};

// The product-type image of an account song's type text ("vl", "me", "gt",
// "mt"), or -1 for another text.
int ProductTypeTextImage(const std::string& productType);

// Makes the shared image list and gives it to every grid, with the check
// images of check-combo columns; the list lives as long as any grid holds it.
void SetupGridImages(const std::vector<CGridListCtrlEx*>& grids);

} // namespace library
