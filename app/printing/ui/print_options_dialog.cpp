// The program's print dialog.
#include "app/printing/ui/print_options_dialog.h"

#include "app/help/help_ids.h"
#include "app/help/ui/help_popup.h"
#include "app/options/draw_backend_choice.h"
#include "app/printing/ui/desktop_printing.h"
#include "common/prompt.h"
#include "platform/cp1252.h"
#include "platform/resources.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cmndata.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/printdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <sstream>

using score::MtdFile;

namespace app {

namespace {

wxString Text(unsigned id)
{
    // The resource text is taken as UTF-8.
    return wxString::FromUTF8(platform::ResourceText(id));
}

wxColour ColourOf(platform::gfx::ColorRef ink)
{
    return wxColour(ink & 0xFF, (ink >> 8) & 0xFF, (ink >> 16) & 0xFF);
}

// Custom colours of the colour chooser, kept for the program's lifetime.
wxColourData& KeptColourData()
{
    // A function-local static keeps the chooser's custom colours from one opening of the dialog to
    // the next.
    static wxColourData data;
    return data;
}

struct OptionBox {
    int id;
    const char* label;
    // A pointer to a member lets one table drive both how each box starts and which field its
    // clicks change.
    bool PrintSettings::*flag;
};

// OnOption finds a box's field here by control id, so each id must appear once.
const OptionBox kOptionBoxes[] = {
    {kIdCoverEachCopy, "&Each copy has cover page", &PrintSettings::coverEachCopy},
    {kIdTitleAboveEveryPage, "Print title a&bove every page", &PrintSettings::titleAboveEveryPage},
    {kIdExpand, "E&xpand if extra-large paper", &PrintSettings::expand},
    {kIdIgnoreBorders, "&Ignore borders", &PrintSettings::ignoreBorders},
    {kIdEnhancedGraphics, "En&hanced graphics", &PrintSettings::enhancedGraphics},
};

} // namespace

CPrintOptionsDlg::CPrintOptionsDlg(wxWindow* parent, PrintSettings& settings, const std::vector<std::string>& printers)
    : wxDialog(parent, wxID_ANY, "Print"), settings_(settings)
{
    // The title is held as CP1252 bytes and converted to UTF-8 for the window's caption.
    if (settings.hasTitle && !settings.title.empty())
        SetTitle(wxString::FromUTF8(platform::Cp1252ToUtf8(settings.title)));
    auto* top = new wxBoxSizer(wxVERTICAL);

    // Printer.
    auto* printerBox = new wxStaticBoxSizer(wxVERTICAL, this, "Printer");
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(printerBox->GetStaticBox(), wxID_ANY, "&Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    printers_ = new wxComboBox(printerBox->GetStaticBox(), kIdPrinterList);
    printers_->SetToolTip("A printer's name, or a file name ending in \".pdf\"");
    nameRow->Add(printers_, 1, wxALIGN_CENTER_VERTICAL);
    nameRow->Add(new wxButton(printerBox->GetStaticBox(), kIdPrinterProperties, "&Properties"), 0, wxLEFT, 6);
    printerBox->Add(nameRow, 0, wxEXPAND | wxALL, 4);
    top->Add(printerBox, 0, wxEXPAND | wxALL, 8);
    for (const std::string& name : printers)
        printers_->Append(wxString::FromUTF8(name));
    // The printer of the last job, when the list holds exactly that name.
    if (settings.hasPreferredPrinter) {
        // Only an exact name match is selected; otherwise the combo box starts empty.
        for (size_t i = 0; i < printers.size(); ++i) {
            if (printers[i] == settings.preferredPrinter)
                printers_->SetSelection(static_cast<int>(i));
        }
    }

    // Print range and copies.
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* rangeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Print range");
    all_ = new wxRadioButton(rangeBox->GetStaticBox(), kIdRangeAll, "&All", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    pages_ = new wxRadioButton(rangeBox->GetStaticBox(), kIdRangePages, "Pa&ges");
    // The page count is kept at 1 or more so the spin ranges are valid. With pageCount 0 and
    // lastPage 5, both spinners run from 1 to 1, and "to" starts at 1.
    const int pageCount = std::max(settings.pageCount, 1);
    from_ = new wxSpinCtrl(rangeBox->GetStaticBox(), kIdFromPage, "", wxDefaultPosition, wxDefaultSize,
                           wxSP_ARROW_KEYS, 1, pageCount, 1);
    to_ = new wxSpinCtrl(rangeBox->GetStaticBox(), kIdToPage, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                         1, pageCount, std::clamp(settings.lastPage, 1, pageCount));
    rangeBox->Add(all_, 0, wxALL, 3);
    auto* pagesRow = new wxBoxSizer(wxHORIZONTAL);
    pagesRow->Add(pages_, 0, wxALIGN_CENTER_VERTICAL);
    pagesRow->Add(new wxStaticText(rangeBox->GetStaticBox(), wxID_ANY, "&from:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    pagesRow->Add(from_, 0, wxLEFT, 3);
    pagesRow->Add(new wxStaticText(rangeBox->GetStaticBox(), wxID_ANY, "&to:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    pagesRow->Add(to_, 0, wxLEFT, 3);
    rangeBox->Add(pagesRow, 0, wxALL, 3);
    middle->Add(rangeBox, 1, wxEXPAND | wxRIGHT, 8);

    auto* copiesBox = new wxStaticBoxSizer(wxVERTICAL, this, "Copies");
    auto* copiesRow = new wxBoxSizer(wxHORIZONTAL);
    copiesRow->Add(new wxStaticText(copiesBox->GetStaticBox(), wxID_ANY, "Number of &copies:"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // Copies can be from 1 to 999, starting at 1 every time the dialog opens.
    copies_ = new wxSpinCtrl(copiesBox->GetStaticBox(), kIdCopies, "", wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, 1, 999, 1);
    copiesRow->Add(copies_);
    copiesBox->Add(copiesRow, 0, wxALL, 3);
    auto* collate = new wxCheckBox(copiesBox->GetStaticBox(), kIdCollate, "C&ollate");
    // Copies are always whole passes, one after the other.
    collate->SetValue(true);
    copiesBox->Add(collate, 0, wxALL, 3);
    middle->Add(copiesBox, 1, wxEXPAND);
    top->Add(middle, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    // The program's options.
    auto* options = new wxFlexGridSizer(2, wxSize(12, 4));
    // Each box starts from its settings field and writes back to it at once through OnOption. A
    // cancelled dialog therefore still leaves its ticks in `settings`.
    for (const OptionBox& box : kOptionBoxes) {
        auto* check = new wxCheckBox(this, box.id, box.label);
        check->SetValue(settings.*box.flag);
        check->Bind(wxEVT_CHECKBOX, &CPrintOptionsDlg::OnOption, this);
        options->Add(check);
    }
    // A title above every page is offered only when the score has two or more pages.
    Option(kIdTitleAboveEveryPage)->Enable(settings.pageCount >= 2);
    if (!IsAntiAliasedUsable()) {
        Option(kIdEnhancedGraphics)->SetValue(false);
        Option(kIdEnhancedGraphics)->Disable();
    }
    color_ = new wxButton(this, kIdColorButton, "Co&lor");
    options->Add(color_);
    top->Add(options, 0, wxEXPAND | wxALL, 8);

    auto* centring = new wxBoxSizer(wxHORIZONTAL);
    centring->Add(new wxStaticText(this, wxID_ANY, "Cente&ring:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    horizontal_ = new wxChoice(this, kIdHorizontalList);
    // The placement entries come from a run of resource ids, so an entry's index is the value
    // stored in settings.horizontal and settings.vertical.
    for (unsigned id = platform::kIdsHorizontalPlacementFirst; id <= platform::kIdsHorizontalPlacementLast; ++id)
        horizontal_->Append(Text(id));
    vertical_ = new wxChoice(this, kIdVerticalList);
    for (unsigned id = platform::kIdsVerticalPlacementFirst; id <= platform::kIdsVerticalPlacementLast; ++id)
        vertical_->Append(Text(id));
    horizontal_->SetSelection(0);
    vertical_->SetSelection(0);
    centring->Add(horizontal_, 1, wxRIGHT, 6);
    centring->Add(vertical_, 1);
    top->Add(centring, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // The colour button is styled only after the layout is fitted. The button's size is therefore
    // worked out with the ordinary font.
    ShowInkOnButton();

    color_->Bind(wxEVT_BUTTON, &CPrintOptionsDlg::OnColor, this);
    Bind(wxEVT_BUTTON, &CPrintOptionsDlg::OnProperties, this, kIdPrinterProperties);
    // Changing either page number selects the "Pages" range.
    auto choosePages = [this](wxSpinEvent&) { pages_->SetValue(true); };
    from_->Bind(wxEVT_SPINCTRL, choosePages);
    to_->Bind(wxEVT_SPINCTRL, choosePages);
}

wxCheckBox* CPrintOptionsDlg::Option(int id) const
{
    // This gives nullptr when no child has the id or the child is not a check box.
    return dynamic_cast<wxCheckBox*>(FindWindow(id));
}

void CPrintOptionsDlg::OnOption(wxCommandEvent& event)
{
    // Ids that are not in the table, such as the colour button's, change nothing.
    for (const OptionBox& box : kOptionBoxes) {
        if (box.id == event.GetId())
            settings_.*box.flag = event.IsChecked();
    }
}

void CPrintOptionsDlg::ShowInkOnButton()
{
    // A chosen ink shows as the button's text: bold, underlined, in the ink.
    wxFont font = GetFont();
    // An ink of 0 means none was chosen, and the button keeps its default colour. A font that is
    // already heavier than normal is not changed.
    if (settings_.ink != 0) {
        if (font.GetWeight() == wxFONTWEIGHT_NORMAL)
            font.SetWeight(wxFONTWEIGHT_BOLD);
        font.SetUnderlined(true);
        color_->SetForegroundColour(ColourOf(settings_.ink));
    } else {
        color_->SetForegroundColour(wxNullColour);
    }
    color_->SetFont(font);
    color_->Refresh();
}

void CPrintOptionsDlg::OnColor(wxCommandEvent&)
{
    // The chooser opens on the current ink with the kept custom colours; a cancel leaves the ink
    // and the kept colours as they were.
    wxColourData& data = KeptColourData();
    data.SetColour(ColourOf(settings_.ink));
    wxColourDialog chooser(this, &data);
    if (chooser.ShowModal() != wxID_OK)
        return;
    data = chooser.GetColourData();
    const wxColour colour = data.GetColour();
    settings_.ink = static_cast<platform::gfx::ColorRef>(colour.Red() | colour.Green() << 8 | colour.Blue() << 16);
    ShowInkOnButton();
}

void CPrintOptionsDlg::OnProperties(wxCommandEvent&)
{
    // The desktop's own dialog chooses among its printers.
    wxPrintData data = DefaultPrintData();
    // The desktop dialog starts on the default paper and on whatever name is typed in the box.
    data.SetPrinterName(printers_->GetValue());
    wxPrintDialogData dialogData(data);
    wxPrintDialog dialog(this, &dialogData);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString name = dialog.GetPrintDialogData().GetPrintData().GetPrinterName();
    if (!name.empty()) {
        // A chosen name that is not yet in the list is added, matched case-sensitively, then shown
        // as the current value.
        if (printers_->FindString(name, true) == wxNOT_FOUND)
            printers_->Append(name);
        printers_->SetValue(name);
    }
}

void CPrintOptionsDlg::TakeChoices()
{
    // A list with nothing selected gives -1, which is stored as placement 0.
    settings_.horizontal = std::max(horizontal_->GetSelection(), 0);
    settings_.vertical = std::max(vertical_->GetSelection(), 0);
    const std::string printer = printers_->GetValue().utf8_string();
    settings_.hasChosenPrinter = !printer.empty();
    settings_.chosenPrinter = printer;
    // noPrinterChosen is only ever cleared here; once a name has been given it stays false.
    if (!printer.empty())
        settings_.noPrinterChosen = false;
}

PrintDialogOutcome CPrintOptionsDlg::Run()
{
    PrintDialogOutcome outcome;
    const int answer = ShowModal();
    // The choices are taken before the answer is checked, so the printer and placements reach
    // `settings` even when the dialog is cancelled.
    TakeChoices();
    if (answer != wxID_OK) {
        outcome.kind = PrintDialogOutcome::kCancelled;
        return outcome;
    }
    outcome.kind = PrintDialogOutcome::kOk;
    // Without a name the desktop's default printer prints.
    outcome.hasPrinter = true;
    outcome.copies = copies_->GetValue();
    if (pages_->GetValue()) {
        outcome.fromPage = from_->GetValue();
        // A "to" page below "from" is raised to it, so pages 5 to 3 print page 5 alone.
        outcome.toPage = std::max(to_->GetValue(), outcome.fromPage);
    } else {
        outcome.fromPage = 1;
        // "All" runs from page 1 to the score's page count.
        outcome.toPage = settings_.pageCount;
    }
    return outcome;
}

PrintDialogOutcome DesktopWebPrintHost::RunPrintDialog(PrintSettings& settings)
{
    // The combo box lists the print service's printers; it is empty when the service does not
    // answer.
    CPrintOptionsDlg dialog(owner_, settings, ListDesktopPrinters().names);
    SetWindowHelpId(&dialog, kHelpIdDialogBase + kDialogPrintOptions);
    return dialog.Run();
}

int DesktopWebPrintHost::PrintOnPrinter(const MtdFile& document, const PrintJob& job, const PrintSettings& settings)
{
    std::ostringstream errors;
    // With no printer to name, the desktop's print dialog asks where the job
    // goes: a printer, or a file. Its choices are not kept for a later job.
    wxPrintData data;
    // A named printer or file prints directly. An empty name goes through the desktop dialog only
    // when the service is unreachable or has no default. The dialog's `data` is a local, so its
    // choices are dropped once the job ends.
    const int result = NeedsDesktopPrintDialog(settings.chosenPrinter)
                           ? PrintWithDesktopDialog(document, job, data, errors, owner_)
                           : PrintOnToolkitPrinter(document, job, settings.chosenPrinter, errors, owner_);
    // Cancels and empty messages show nothing; any other failure is shown as a warning over the
    // owner window.
    if (result != kPrintDone && result != kPrintBusyOrCancelled && !errors.str().empty())
        common::ShowMessage(errors.str(), "Print", common::kMbOk | common::kMbIconWarning, owner_);
    return result;
}

} // namespace app
