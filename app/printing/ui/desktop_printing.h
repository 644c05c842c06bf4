// Printing on the desktop's printers through the toolkit: a printout that
// draws the print engine's sheets on the printer's page (or a preview's),
// and the command line's print to a named or the default printer.
#pragma once

#include <wx/cmndata.h>

#include "app/printing/print_engine.h"

#include <wx/print.h>

#include <ostream>
#include <string>
#include <vector>

namespace app {

// The printer's margins, in points, as its print service gives them.
struct PrinterMargins {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The paper `measured` from the device with the printable area inside
// `margins`, where the device gave the whole sheet as printable; a device
// that gave its own printable area, and margins that leave no area, keep
// the measure.
PaperMetrics ApplyPrinterMargins(const PaperMetrics& measured, const PrinterMargins& margins);

class PellumPrintout : public wxPrintout {
public:
    PellumPrintout(const score::MtdFile& document, PrintJob job);

    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;

    // The sheet printed as page `page` (1-based); nullptr for none.
    const PrintedSheet* SheetOfPage(int page) const;
    // Pages whose drawing code failed.
    int DamagedPages() const { return damagedPages_; }
    // Pages drawn so far (on a printer or a preview).
    int DrawnPages() const { return drawnPages_; }
    bool Turned() const { return turned_; }
    // The print data the printer runs with: its print service's margins are
    // read from it while printing.
    void UsePrintData(const wxPrintData& data) { printData_ = data; }

private:
    // The printer's paper, from the printout's device measures.
    PaperMetrics MeasurePaper() const;
    void ShowOnPreview(wxDC& dc, platform::gfx::Surface& sheetDrawing, const PaperMetrics& sheet);

    const score::MtdFile& document_;
    PrintJob job_;
    wxPrintData printData_;
    std::vector<PrintedSheet> sheets_;
    PaperMetrics paper_;
    bool turned_ = false;
    bool prepared_ = false;
    int damagedPages_ = 0;
    int drawnPages_ = 0;
};

// The desktop's printers as the print service lists them.
struct DesktopPrinters {
    bool known = false; // the service answered
    std::vector<std::string> names;
    std::string defaultName; // empty: no default printer
};
DesktopPrinters ListDesktopPrinters();

// Print data on the default paper, the one printing to a file takes too.
wxPrintData DefaultPrintData();

// Prints `job` on `printer` (empty: the default printer; a path ending in
// ".pdf": that file) without a dialog, the toolkit running. Returns
// kPrintDone or a failure code, with a message in `errors`.
int PrintOnToolkitPrinter(const score::MtdFile& document, const PrintJob& job, const std::string& printer,
                          std::ostream& errors, wxWindow* parent = nullptr);

// Prints `job` through the desktop's print dialog, which offers the print
// service's printers and printing to a file; `data` starts the dialog and
// takes the choices of a printed job. kPrintDone, kPrintBusyOrCancelled, or
// kPrintFailed with a message in `errors`.
int PrintWithDesktopDialog(const score::MtdFile& document, const PrintJob& job, wxPrintData& data, std::ostream& errors,
                           wxWindow* parent = nullptr);

// Whether a job for no named printer has to ask the desktop's print dialog
// where to go: the print service is unreachable or has no default printer.
bool NeedsDesktopPrintDialog(const std::string& printer);

// The same for the command line: the toolkit is started here.
int PrintOnDesktopPrinter(const score::MtdFile& document, const PrintJob& job, const std::string& printer,
                          std::ostream& errors);

} // namespace app
