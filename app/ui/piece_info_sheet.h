// The piece information sheet: a modeless window of tabbed pages with the
// open piece's descriptive texts, and the copyright dialog that leads to it.
#pragma once

#include "app/piece_info_model.h"

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxNotebook;

namespace app {

class CPellumDoc;

class CAboutPieceDialog : public wxDialog {
public:
    // `slot` is the owner's pointer to the sheet: set now, cleared when the
    // sheet goes. `command` runs a main-window command.
    CAboutPieceDialog(wxWindow* parent, const wxString& caption, const CPellumDoc& document,
                      CAboutPieceDialog** slot, std::function<void(int)> command);
    ~CAboutPieceDialog() override;

    // Every field shows the document's text again.
    void FillFields();
    // Page `index` among those shown (past the end: the first).
    void SelectPage(int index);
    wxNotebook* Book() const { return book_; }
    // The template ids of the pages shown, in order.
    const std::vector<int>& Slots() const { return slots_; }

private:
    wxWindow* BuildPage(int slot);
    PieceInfoLookup Lookup() const;

    const CPellumDoc& document_;
    CAboutPieceDialog** slot_;
    std::function<void(int)> command_;
    wxNotebook* book_ = nullptr;
    std::vector<int> slots_;
};

// "Your Right to Use This File": the piece's usage notice; modal.
class CAboutCopyright : public wxDialog {
public:
    // `codecCopyrights` gives the codec plug-ins' texts (empty: none);
    // `showPieceInfo` opens the piece information sheet on a page.
    CAboutCopyright(wxWindow* parent, const CPellumDoc* document, std::function<std::string()> codecCopyrights,
                    std::function<void(int)> showPieceInfo);

    wxString Notice() const;

private:
    std::function<std::string()> codecCopyrights_;
    std::function<void(int)> showPieceInfo_;
};

} // namespace app
