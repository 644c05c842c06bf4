// The piece information sheet's pages and the copyright dialog.
#include "app/ui/piece_info_sheet.h"

#include "app/pellum_doc.h"
#include "common/prompt.h"
#include "common/ui/html_static.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "score/draw/title_block.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

using score::BuildCopyrightNotice;

namespace app {

namespace {

// Fields are half of 48 'M' widths wide: MakeField computes width = M width × 48 / 2, so an 'M' of
// 10 pixels gives fields 240 pixels wide.
constexpr int kCharsWide = 48;
// A multi-line field is three text rows high plus 8 pixels; with a 15-pixel character height that
// is 53 pixels.
constexpr int kMultiLineRows = 3;
// Added to each tab title's text width when the constructor estimates the notebook's minimum
// width.
constexpr int kTabPadding = 36;
// Both the image list and the File tab's bitmap use this square size.
constexpr int kTabImageSize = 16;
// The one page whose tab gets the icon; it is also the layout in PageLayout that lists product,
// version and credits.
constexpr int kFilePageTemplate = 801;
// Caps the notebook's minimum width, however many tabs there are.
constexpr int kMaxTabsWidth = 760;

// One line of a page's layout.
struct Row {
    // BuildPage puts labelled kField and kMultiLine rows in the current two-column grid, and
    // unlabelled ones across the full width. A kHeadline is a bold, centred field on the page
    // itself. kGroup and kEndGroup open and close a framed box. kButton, kIcon and kComment sit
    // directly on the page.
    enum Kind { kField, kMultiLine, kHeadline, kPair, kGroup, kEndGroup, kButton, kIcon, kComment };
    Kind kind;
    // Null means no label: the control then spans the row instead of taking the grid's second
    // column.
    const char* label;
    // The control's window id. FillBelow looks the text up by this id, so it is what ties a
    // control to its text.
    int id = 0;
    int second = 0;   // kPair: the field on the same line
};

// Each known template id has a fixed list of rows, and 806 to 809 go through the album table. Any
// other id gives an empty list, so its page holds only the margin sizer.
std::vector<Row> PageLayout(int templateId)
{
    switch (templateId) {
    case 800:
        return {{Row::kMultiLine, nullptr, 832}, {Row::kField, "Published by:", 833}, {Row::kField, "Date:", 834},
                {Row::kField, "Catalog:", 835},  {Row::kMultiLine, "Arranger:", 886}, {Row::kMultiLine, "Editor:", 885},
                {Row::kField, "Anthologist:", 884}, {Row::kMultiLine, "Transcriber:", 883},
                {Row::kField, "Translator:", 882}};
    case 161:
        return {{Row::kHeadline, nullptr, 821},       {Row::kMultiLine, "From:", 832},
                {Row::kField, "Publisher:", 833},     {Row::kMultiLine, "Copyright:", 839},
                {Row::kMultiLine, nullptr, 877},      {Row::kButton, "&More About Copyright", kMoreAboutCopyrightButton}};
    case 801:
        return {{Row::kIcon, nullptr, 1036},
                {Row::kField, "Product:", 892},
                {Row::kField, "Version:", 893},
                {Row::kField, "Product Date:", 847},
                {Row::kField, "Authorized\nfor use by:", 894},
                {Row::kGroup, "Credits"},
                {Row::kField, "Engraver:", 878},
                {Row::kField, "Technician:", 881},
                {Row::kField, "Production Manager:", 879},
                {Row::kField, "Production Software:", 880},
                {Row::kEndGroup, nullptr}};
    case 802:
        return {{Row::kHeadline, nullptr, 821},  {Row::kMultiLine, nullptr, 891}, {Row::kField, "Opus:", 895},
                {Row::kMultiLine, "From:", 896}, {Row::kMultiLine, "Music by:", 830}, {Row::kField, "Date:", 838},
                {Row::kGroup, "Classification"}, {Row::kField, "Style:", 850},     {Row::kField, "Form:", 823},
                {Row::kEndGroup, nullptr}};
    case 804:
        return {{Row::kHeadline, nullptr, 821},         {Row::kMultiLine, "Arranged by:", 848},
                {Row::kMultiLine, "Edited by:", 844},    {Row::kMultiLine, "Scored for:", 849},
                {Row::kMultiLine, "Instrument Ranges:", 852}, {Row::kField, "Key:", 898}};
    case 803:
        return {{Row::kHeadline, nullptr, 821}, {Row::kMultiLine, "Words by:", 831}, {Row::kField, "Editor:", 840},
                {Row::kField, "Translator:", 841}, {Row::kField, "Paraphraser:", 842},
                {Row::kField, "Verse Metrics:", 843}};
    // A single HTML comment control under a headline.
    case kCommentPageTemplate:
        return {{Row::kHeadline, nullptr, 821}, {Row::kComment, "Comment:", kCommentField}};
    case 171:
        return {{Row::kGroup, "Music"},           {Row::kField, "Tune:", 887},        {Row::kField, "Alias:", 888},
                {Row::kField, "Alternate:", 889}, {Row::kField, "Provenance:", 890}, {Row::kEndGroup, nullptr},
                {Row::kGroup, "Classification"},  {Row::kField, "Topic:", 871},       {Row::kField, "Subtopic:", 872},
                {Row::kField, "Rubric:", 873},    {Row::kField, "Subrubric:", 874},
                {Row::kMultiLine, "Festival:", 875}, {Row::kMultiLine, "Scripture:", 876}, {Row::kEndGroup, nullptr}};
    default:
        break;
    }
    // The four album pages share one layout.
    struct Album {
        // The field ids that make up one album page.
        int title, album, left, right, catalog, track, artists;
    };
    // Indexed by templateId − 806: template 806 uses the first row and 809 the last.
    static constexpr Album kAlbums[] = {
        {825, 820, 826, 827, 835, 829, 828},
        {853, 859, 854, 855, 836, 851, 846},
        {856, 857, 861, 863, 865, 867, 869},
        {858, 860, 862, 864, 866, 868, 870},
    };
    // Keeps the index inside the four-entry table; ids outside 806..809 get an empty layout.
    if (templateId < 806 || templateId > 809)
        return {};
    const Album& a = kAlbums[templateId - 806];
    // The Track line pairs the album's track field with field 821, the same id the other pages use
    // for their headline.
    return {{Row::kHeadline, nullptr, a.title},         {Row::kHeadline, nullptr, a.album},
            {Row::kPair, nullptr, a.left, a.right},      {Row::kField, "Catalog No.:", a.catalog},
            {Row::kPair, "Track:", a.track, 821},         {Row::kMultiLine, "Artists:", a.artists}};
}

// Makes a read-only text control with a simple border. Multi-line fields get no vertical scroll
// bar; a headline is centred and bold.
wxTextCtrl* MakeField(wxWindow* parent, int id, bool multiLine, bool headline)
{
    long style = wxTE_READONLY | wxBORDER_SIMPLE;
    if (multiLine)
        style |= wxTE_MULTILINE | wxTE_NO_VSCROLL;
    if (headline)
        style |= wxTE_CENTRE;
    // A height of −1 lets wx choose the default single-line height.
    wxSize size(parent->GetTextExtent("M").x * kCharsWide / 2, -1);
    if (multiLine)
        size.y = parent->GetCharHeight() * kMultiLineRows + 8;
    auto* field = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, style);
    if (headline)
        field->SetFont(field->GetFont().Bold());
    return field;
}

// Sets the text of every field below `window`, at any depth.
void FillBelow(wxWindow* window, const PieceInfoLookup& lookup)
{
    // This recurses, because fields in a group are children of the group's static box, not of the
    // page panel.
    for (wxWindow* child : window->GetChildren()) {
        // Windows whose id names no field, such as labels, get no text but are still searched for
        // children.
        if (const PieceInfoField* field = FindPieceInfoField(child->GetId())) {
            const std::string text = PieceInfoFieldText(*field, lookup);
            // The comment control takes HTML and text controls take plain text. ChangeValue sets
            // the text without sending a text-change event.
            if (auto* html = dynamic_cast<common::CHTMLStatic*>(child))
                html->SetHtmlText(text);
            else if (auto* edit = dynamic_cast<wxTextCtrl*>(child))
                edit->ChangeValue(wxString::FromUTF8(text));
        }
        FillBelow(child, lookup);
    }
}

} // namespace

CAboutPieceDialog::CAboutPieceDialog(wxWindow* parent, const wxString& caption, const CPellumDoc& document,
                                     CAboutPieceDialog** slot, std::function<void(int)> command)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      document_(document), slot_(slot), command_(std::move(command))
{
    // Registers the sheet in the owner's pointer at once, so the owner sees it while it is built.
    if (slot_)
        *slot_ = this;
    book_ = new wxNotebook(this, wxID_ANY);
    // The entries are used as indexes into kPieceInfoPages, which gives each shown page's template
    // and title.
    slots_ = ShownPieceInfoPages(Lookup());
    // The File tab carries the program's picture; the others none.
    auto* images = new wxImageList(kTabImageSize, kTabImageSize);
    const wxBitmap fileIcon = wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_OTHER, wxSize(kTabImageSize, kTabImageSize));
    // The icon is used only if the bitmap loaded and became image 0; otherwise every tab gets −1,
    // meaning no image.
    const bool withIcon = fileIcon.IsOk() && images->Add(fileIcon) == 0;
    // AssignImageList hands ownership of the list to the notebook.
    book_->AssignImageList(images);
    for (int slot : slots_) {
        const PieceInfoPage& page = kPieceInfoPages[static_cast<size_t>(slot)];
        // Notebook page positions follow the order of slots_, and SelectPage relies on that.
        book_->AddPage(BuildPage(slot), page.title, false, withIcon && page.templateId == kFilePageTemplate ? 0 : -1);
    }
    // Runs only after every page exists, so FillBelow reaches every field.
    FillFields();
    // Wide enough for every tab of a piece without albums.
    int tabsWidth = 0;
    // For tabs with titles 60, 80 and 70 pixels wide, the sum is 210 + 3 × 36 = 318, which stays
    // under the 760 cap.
    for (int slot : slots_)
        tabsWidth += GetTextExtent(kPieceInfoPages[static_cast<size_t>(slot)].title).x + kTabPadding;
    book_->SetMinSize(wxSize(std::min(tabsWidth, kMaxTabsWidth), -1));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(book_, 1, wxEXPAND | wxALL, 8);
    auto* close = new wxButton(this, wxID_CLOSE, "Close");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    top->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // The dialog starts at the size its sizers ask for.
    SetSizerAndFit(top);

    // Enter or Escape, on release, closes the sheet from any field.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // Close waits until this key event has finished; all other keys pass on to the focused
        // control.
        if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
            CallAfter([this] { Close(); });
        else
            event.Skip();
    });
    // The close is never vetoed. The owner's pointer is cleared before Destroy so it never points
    // at a dead sheet. slot_ is reset so the destructor leaves it alone.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (slot_)
            *slot_ = nullptr;
        slot_ = nullptr;
        Destroy();
    });
}

// Covers destruction that does not go through the close event, such as the parent destroying its
// children.
CAboutPieceDialog::~CAboutPieceDialog()
{
    if (slot_)
        *slot_ = nullptr;
}

// Absent tags and empty texts both come back as nullopt, so an empty text counts as missing. The
// closure captures this, so it must not outlive the dialog.
PieceInfoLookup CAboutPieceDialog::Lookup() const
{
    return [this](const char* tag) -> std::optional<std::string> {
        if (!document_.HasInfo(tag))
            return std::nullopt;
        std::string text = document_.InfoText(tag);
        if (text.empty())
            return std::nullopt;
        return text;
    };
}

void CAboutPieceDialog::FillFields()
{
    FillBelow(book_, Lookup());
}

// PieceInfoStartPage maps the index first. A negative result, cast to size_t, becomes huge and
// also falls back to the first page.
void CAboutPieceDialog::SelectPage(int index)
{
    index = PieceInfoStartPage(index);
    if (static_cast<size_t>(index) >= book_->GetPageCount())
        index = 0;
    book_->SetSelection(static_cast<size_t>(index));
}

wxWindow* CAboutPieceDialog::BuildPage(int slot)
{
    const int templateId = kPieceInfoPages[static_cast<size_t>(slot)].templateId;
    // The panel's window id is the page's template id.
    auto* page = new wxPanel(book_, templateId);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // parent is the window new controls are created in (the page, or a group's static box). target
    // is the sizer new grids go into. grid is the current label/field grid.
    wxWindow* parent = page;
    wxFlexGridSizer* grid = nullptr;
    wxSizer* target = top;
    // A grid has 2 columns, a vertical gap of 4 and a horizontal gap of 6; column 1 grows so
    // fields stretch. A fresh grid after each full-width item keeps later rows below it, in layout
    // order.
    auto newGrid = [&] {
        grid = new wxFlexGridSizer(2, 4, 6);
        grid->AddGrowableCol(1);
        target->Add(grid, 0, wxEXPAND | wxALL, 4);
    };
    // Gives the first labelled row a grid to go into.
    newGrid();
    for (const Row& row : PageLayout(templateId)) {
        switch (row.kind) {
        case Row::kHeadline:
            // A headline always goes on the page's own sizer, even inside a group.
            top->Add(MakeField(page, row.id, false, true), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
            newGrid();
            break;
        case Row::kField:
        case Row::kMultiLine:
            if (row.label) {
                // Top-aligned, with a 3-pixel nudge, so the label lines up with the first text
                // line of a tall field.
                grid->Add(new wxStaticText(parent, wxID_ANY, row.label), 0, wxALIGN_TOP | wxTOP, 3);
                grid->Add(MakeField(parent, row.id, row.kind == Row::kMultiLine, false), 1, wxEXPAND);
            } else {
                // Spans the width of the page or group; the new grid after it keeps later rows
                // beneath.
                target->Add(MakeField(parent, row.id, row.kind == Row::kMultiLine, false), 0,
                            wxEXPAND | wxLEFT | wxRIGHT, 4);
                newGrid();
            }
            break;
        case Row::kPair: {
            auto* line = new wxBoxSizer(wxHORIZONTAL);
            line->Add(MakeField(parent, row.id, false, false), 1, wxEXPAND | wxRIGHT, 4);
            // Proportions 1 and 2: the second field gets two thirds of the line.
            line->Add(MakeField(parent, row.second, false, false), 2, wxEXPAND);
            if (row.label) {
                grid->Add(new wxStaticText(parent, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
                grid->Add(line, 1, wxEXPAND);
            } else {
                target->Add(line, 0, wxEXPAND | wxALL, 4);
                newGrid();
            }
            break;
        }
        case Row::kGroup: {
            // Controls inside the group are created in its static box, which is why FillBelow must
            // recurse.
            auto* box = new wxStaticBoxSizer(wxVERTICAL, page, row.label);
            top->Add(box, 0, wxEXPAND | wxALL, 4);
            parent = box->GetStaticBox();
            target = box;
            newGrid();
            break;
        }
        case Row::kEndGroup:
            // Later rows go back onto the page itself.
            parent = page;
            target = top;
            newGrid();
            break;
        case Row::kButton: {
            auto* button = new wxButton(page, row.id, row.label);
            button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
                // The copyright dialog takes over from the sheet.
                // Queued on the owner: the sheet itself is gone by then.
                if (command_ && GetParent())
                    GetParent()->CallAfter([command = command_] { command(kCmdAboutCopyright); });
                // Close destroys the sheet through the close handler. That is why command_ is
                // copied into the queued call rather than reached through this.
                Close();
            });
            top->Add(button, 0, wxALIGN_RIGHT | wxALL, 6);
            break;
        }
        case Row::kIcon:
            // The picture is the standard information bitmap at message-box size.
            top->Add(new wxStaticBitmap(page, row.id, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
                     0, wxALL, 6);
            newGrid();
            break;
        case Row::kComment: {
            top->Add(new wxStaticText(page, wxID_ANY, row.label), 0, wxLEFT | wxTOP, 6);
            // 22 'M' widths wide and 16 rows high; proportion 1 in the next line gives it the
            // page's spare height.
            auto* html = new common::CHTMLStatic(page, row.id, wxDefaultPosition,
                                                 wxSize(page->GetTextExtent("M").x * 22, page->GetCharHeight() * 16),
                                                 wxBORDER_SIMPLE | wxVSCROLL);
            top->Add(html, 1, wxEXPAND | wxALL, 6);
            break;
        }
        }
    }
    // A margin inside the tab, so no field touches the page's edge.
    auto* margin = new wxBoxSizer(wxVERTICAL);
    // 8 pixels on every side.
    margin->Add(top, 1, wxEXPAND | wxALL, 8);
    page->SetSizer(margin);
    return page;
}

// ---- copyright dialog -------------------------------------------------------

CAboutCopyright::CAboutCopyright(wxWindow* parent, const CPellumDoc* document,
                                 std::function<std::string()> codecCopyrights, std::function<void(int)> showPieceInfo)
    : wxDialog(parent, wxID_ANY, "Your Right to Use This File"), codecCopyrights_(std::move(codecCopyrights)),
      showPieceInfo_(std::move(showPieceInfo))
{
    // Room for a notice of several lines; a longer one scrolls.
    auto* notice = new wxTextCtrl(this, kCopyrightNoticeField, wxEmptyString, wxDefaultPosition,
                                  wxSize(GetTextExtent("M").x * 34, GetCharHeight() * 9),
                                  wxTE_READONLY | wxTE_MULTILINE | wxTE_CENTRE);
    // Only a document with pages gets a notice. A null result from BuildCopyrightNotice leaves the
    // field empty; otherwise the CP1252 text is converted to UTF-8 for display.
    if (document && document->HasPages()) {
        if (std::unique_ptr<std::string> text = BuildCopyrightNotice(document->File(), platform::ResourceString))
            notice->ChangeValue(wxString::FromUTF8(platform::Cp1252ToUtf8(*text)));
    }
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    auto* thirdParty = new wxButton(this, kThirdPartyCopyrightsButton, "3rd &Party Copyrights...");
    auto* more = new wxButton(this, kMoreAboutCopyrightButton, "&More About Copyright");
    thirdParty->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // With no callback, or an empty text, the button does nothing.
        const std::string texts = codecCopyrights_ ? codecCopyrights_() : std::string();
        if (!texts.empty())
            common::ShowMessage(texts, GetTitle().utf8_string(), common::kMbOk, this);
    });
    more->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (showPieceInfo_)
            showPieceInfo_(kPieceInfoCopyrightPage);
        // The sheet is opened first, then this modal dialog ends with return code 0.
        EndModal(0);
    });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(thirdParty, 0, wxRIGHT, 6);
    buttons->Add(more);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Notice:"), 0, wxLEFT | wxTOP, 8);
    top->Add(notice, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
}

wxString CAboutCopyright::Notice() const
{
    // Finds the notice field by its id; gives an empty string if it is not found.
    auto* notice = dynamic_cast<wxTextCtrl*>(FindWindow(kCopyrightNoticeField));
    return notice ? notice->GetValue() : wxString();
}

} // namespace app
