// CPrintOptionsDlg: the program's print dialog (template 2500): the printer,
// the pages and copies, and the program's own options (cover page on each
// copy, title above every page, expand, ignore borders, enhanced graphics,
// ink colour, horizontal and vertical centring) over a PrintSettings record.
// The desktop's own print dialog stays one button away ("Properties").
#pragma once

#include "app/printing/web_print.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxRadioButton;
class wxSpinCtrl;

namespace app {

// Control ids of the dialog.
inline constexpr int kIdPrinterList = 1139;
inline constexpr int kIdPrinterProperties = 1025;
inline constexpr int kIdRangeAll = 1056;
inline constexpr int kIdRangePages = 1058;
inline constexpr int kIdFromPage = 1152;
inline constexpr int kIdToPage = 1153;
inline constexpr int kIdCopies = 1154;
inline constexpr int kIdCollate = 1041;
inline constexpr int kIdHorizontalList = 2501;
inline constexpr int kIdVerticalList = 2502;
inline constexpr int kIdCoverEachCopy = 2507;
inline constexpr int kIdColorButton = 2509;
inline constexpr int kIdTitleAboveEveryPage = 2511;
inline constexpr int kIdExpand = 2512;
inline constexpr int kIdIgnoreBorders = 2513;
inline constexpr int kIdEnhancedGraphics = 2514;

class CPrintOptionsDlg : public wxDialog {
public:
    // `printers`: the desktop's printers, listed for choosing.
    CPrintOptionsDlg(wxWindow* parent, PrintSettings& settings, const std::vector<std::string>& printers);

    // What the dialog answered; the settings hold the choices from then on.
    PrintDialogOutcome Run();

    wxComboBox* PrinterList() const { return printers_; }
    wxCheckBox* Option(int id) const;
    wxChoice* HorizontalList() const { return horizontal_; }
    wxChoice* VerticalList() const { return vertical_; }
    wxSpinCtrl* FromPage() const { return from_; }
    wxSpinCtrl* ToPage() const { return to_; }
    wxSpinCtrl* Copies() const { return copies_; }
    wxRadioButton* PagesRange() const { return pages_; }
    wxButton* ColorButton() const { return color_; }

private:
    void OnOption(wxCommandEvent& event);
    void OnColor(wxCommandEvent& event);
    void OnProperties(wxCommandEvent& event);
    void ShowInkOnButton();
    // What the dialog leaves in the settings when it closes.
    void TakeChoices();

    PrintSettings& settings_;
    wxComboBox* printers_ = nullptr;
    wxRadioButton* all_ = nullptr;
    wxRadioButton* pages_ = nullptr;
    wxSpinCtrl* from_ = nullptr;
    wxSpinCtrl* to_ = nullptr;
    wxSpinCtrl* copies_ = nullptr;
    wxChoice* horizontal_ = nullptr;
    wxChoice* vertical_ = nullptr;
    wxButton* color_ = nullptr;
};

// The WebPrint host of the program's windows: this dialog, and the
// desktop's printers (or a PDF file) for the job.
class DesktopWebPrintHost : public WebPrintHost {
public:
    explicit DesktopWebPrintHost(wxWindow* owner) : owner_(owner) {}
    PrintDialogOutcome RunPrintDialog(PrintSettings& settings) override;
    int PrintOnPrinter(const score::MtdFile& document, const PrintJob& job, const PrintSettings& settings) override;

private:
    wxWindow* owner_;
};

} // namespace app
