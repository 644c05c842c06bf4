// Printing through the toolkit's printers and preview.
#include "app/ui/desktop_printing.h"

#include "platform/gfx/surface.h"
#include "platform/resources.h"
#include "score/drawcode.h"

#include <wx/dc.h>
#include <wx/init.h>

#include <cairo.h>

#include <cmath>

namespace app {

namespace gfx = platform::gfx;

namespace {

// Converts a device length to twips as pixels × kTwipsPerInch ÷ ppi, rounded to the nearest whole
// twip. A ppi of zero or less returns the pixel count unchanged, so nothing is ever divided by
// zero.
int32_t PixelsToTwipsOn(int pixels, int ppi)
{
    return ppi > 0 ? static_cast<int32_t>(std::lround(static_cast<double>(pixels) * kTwipsPerInch / ppi)) : pixels;
}

} // namespace

PellumPrintout::PellumPrintout(const MtdFile& document, PrintJob job)
    : wxPrintout(wxString::FromUTF8(job.title)), document_(document), job_(std::move(job))
{
}

// The paper rectangle comes relative to the printable area's corner, so its x and y are zero or
// negative. Negating them gives the printable area's offset from the paper's corner.
PaperMetrics PellumPrintout::MeasurePaper() const
{
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    const wxRect paper = GetPaperRectPixels(); // relative to the printable area's corner
    int printableWidth = 0, printableHeight = 0;
    GetPageSizePixels(&printableWidth, &printableHeight);
    PaperMetrics metrics;
    metrics.width = PixelsToTwipsOn(paper.width, ppiX);
    metrics.height = PixelsToTwipsOn(paper.height, ppiY);
    metrics.offsetX = PixelsToTwipsOn(-paper.x, ppiX);
    metrics.offsetY = PixelsToTwipsOn(-paper.y, ppiY);
    metrics.printableWidth = PixelsToTwipsOn(printableWidth, ppiX);
    metrics.printableHeight = PixelsToTwipsOn(printableHeight, ppiY);
    // A width or height that is not positive means the printer reported no usable paper. Letter
    // size with the PDF margin stands in for it.
    if (metrics.width <= 0 || metrics.height <= 0)
        metrics = PaperMetrics::WithMargin(kLetterWidth, kLetterHeight, kPdfPaperMargin);
    return metrics;
}

// HasPage, GetPageInfo and OnPrintPage all read sheets_, paper_ and turned_, so they see no pages
// before this runs. turned_ is decided from the paper, so the paper must be measured first.
void PellumPrintout::OnPreparePrinting()
{
    sheets_ = PlanSheets(job_);
    paper_ = MeasurePaper();
    turned_ = JobTurnsPaper(document_, paper_);
}

bool PellumPrintout::HasPage(int page)
{
    return SheetOfPage(page) != nullptr;
}

// Pages count from 1. With no sheets, both the first and the last page are 0.
void PellumPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    const int count = static_cast<int>(sheets_.size());
    *minPage = count > 0 ? 1 : 0;
    *maxPage = count;
    *pageFrom = *minPage;
    *pageTo = count;
}

// Maps the 1-based page number onto the sheet vector; any number outside 1 to the sheet count
// gives null.
const PrintedSheet* PellumPrintout::SheetOfPage(int page) const
{
    if (page < 1 || page > static_cast<int>(sheets_.size()))
        return nullptr;
    return &sheets_[static_cast<size_t>(page - 1)];
}

// Returning false ends the job. That happens only when the page, the DC or its cairo context is
// missing. A sheet that draws badly still prints.
bool PellumPrintout::OnPrintPage(int page)
{
    const PrintedSheet* sheetToPrint = SheetOfPage(page);
    wxDC* dc = GetDC();
    if (!sheetToPrint || !dc || !dc->GetImpl())
        return false;
    auto* cr = static_cast<cairo_t*>(dc->GetImpl()->GetCairoContext());
    if (!cr)
        return false;
    // The sheet is drawn as the engine lays it out (turned when the page
    // needs it) into a recording, then laid onto the printer's paper.
    const PaperMetrics sheet = turned_ ? paper_.Turned() : paper_;
    // Twips become points, cairo's unit for the recording surface.
    const double widthPoints = sheet.width / kTwipsPerPoint, heightPoints = sheet.height / kTwipsPerPoint;
    cairo_rectangle_t extents{0, 0, widthPoints, heightPoints};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    std::unique_ptr<gfx::Surface> target = gfx::Surface::WrapVector(recording, widthPoints, heightPoints);
    cairo_surface_destroy(recording);
    if (!target)
        return false;
    // A drawing result other than kPageCodeOk is only counted in damagedPages_; the page is still
    // laid onto the paper and true is returned.
    if (DrawSheet(document_, *target, sheet, job_, turned_, *sheetToPrint, platform::ResourceString) != kPageCodeOk)
        ++damagedPages_;
    // Finishes pending drawing on the recording before it is used as a paint source.
    cairo_surface_flush(target->Native());

    cairo_save(cr);
    if (IsPreview()) {
        // The preview's context maps the printer's pixels from the
        // printable area's corner.
        int ppiX = 0, ppiY = 0;
        GetPPIPrinter(&ppiX, &ppiY);
        const wxRect paper = GetPaperRectPixels();
        cairo_translate(cr, paper.x, paper.y);
        // Points to printer pixels: at 600 ppi, one point covers 600 ÷ 72 ≈ 8.33 pixels.
        cairo_scale(cr, ppiX / 72.0, ppiY / 72.0);
    } else {
        // The printer's own surface counts points from the paper's corner.
        cairo_identity_matrix(cr);
    }
    if (turned_) {
        // A landscape sheet onto portrait paper: a quarter turn.
        cairo_translate(cr, paper_.width / kTwipsPerPoint, 0);
        cairo_rotate(cr, M_PI / 2);
    }
    cairo_set_source_surface(cr, target->Native(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

// Brings the toolkit up for this call alone and reports kPrintNoPrinter without a display. An
// empty printer name keeps the default printer. The printout is sent with no parent window and no
// print dialog. A cancelled job and a failed one give different codes.
int PrintOnDesktopPrinter(const MtdFile& document, const PrintJob& job, const std::string& printer,
                          std::ostream& errors)
{
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        errors << "no display: only printing to a PDF file works without one";
        return kPrintNoPrinter;
    }
    wxPrintData data;
    if (!printer.empty())
        data.SetPrinterName(wxString::FromUTF8(printer));
    wxPrintDialogData dialogData(data);
    wxPrinter desktopPrinter(&dialogData);
    PellumPrintout printout(document, job);
    if (!desktopPrinter.Print(nullptr, &printout, false)) {
        errors << (wxPrinter::GetLastError() == wxPRINTER_CANCELLED ? "printing was cancelled" : "printing failed");
        return wxPrinter::GetLastError() == wxPRINTER_CANCELLED ? kPrintBusyOrCancelled : kPrintFailed;
    }
    return kPrintDone;
}

} // namespace app
