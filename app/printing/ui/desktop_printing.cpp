// Printing through the toolkit's printers and preview.
#include "app/printing/ui/desktop_printing.h"

#include "app/printing/pdf_print_surface.h"
#include "platform/gfx/surface.h"
#include "platform/resources.h"
#include "score/draw/drawcode.h"
#include "sysinfo/fact_source.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/gtk/print.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/paper.h>

#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <optional>

using score::MtdFile;
using score::kPageCodeOk;

namespace app {

namespace gfx = platform::gfx;

namespace {

int32_t PixelsToTwipsOn(int pixels, int ppi)
{
    // With no resolution the pixel count is passed through unchanged. At 600 ppi, 4960 pixels give
    // 4960 × 1440 / 600 = 11904 twips.
    return ppi > 0 ? static_cast<int32_t>(std::lround(static_cast<double>(pixels) * kTwipsPerInch / ppi)) : pixels;
}

int32_t PointsToTwips(double points)
{
    // There are 20 twips to a point, so an 18-point margin is 360 twips.
    return static_cast<int32_t>(std::lround(points * kTwipsPerPoint));
}

// The margins of the page the toolkit's print service is printing on. The
// toolkit counts its printer's page as the whole sheet, while the service
// prints only inside these margins. The toolkit is GTK, whose library the
// process has loaded.
std::optional<PrinterMargins> PrintServiceMargins(const wxPrintData& data)
{
    // The print context exists only while the GTK backend is printing; outside a job, or with
    // another backend, there are no margins to read.
    auto* native = wxDynamicCast(data.GetNativeData(), wxGtkPrintNativeData);
    GtkPrintContext* context = native ? native->GetPrintContext() : nullptr;
    if (!context)
        return std::nullopt;
    using PageSetupOf = void* (*)(GtkPrintContext*);
    using Margin = double (*)(void*, int);
    // The GTK functions are looked up once, on the first call, among symbols already loaded. If
    // any of the five is missing, no margins are given.
    static const auto pageSetup = reinterpret_cast<PageSetupOf>(dlsym(RTLD_DEFAULT, "gtk_print_context_get_page_setup"));
    static const Margin margin[4] = {reinterpret_cast<Margin>(dlsym(RTLD_DEFAULT, "gtk_page_setup_get_left_margin")),
                                     reinterpret_cast<Margin>(dlsym(RTLD_DEFAULT, "gtk_page_setup_get_top_margin")),
                                     reinterpret_cast<Margin>(dlsym(RTLD_DEFAULT, "gtk_page_setup_get_right_margin")),
                                     reinterpret_cast<Margin>(dlsym(RTLD_DEFAULT, "gtk_page_setup_get_bottom_margin"))};
    void* setup = pageSetup ? pageSetup(context) : nullptr;
    if (!setup || std::find(std::begin(margin), std::end(margin), nullptr) != std::end(margin))
        return std::nullopt;
    // The four getters are called in PrinterMargins' order: left, top, right, bottom.
    constexpr int kUnitPoints = 1; // GTK_UNIT_POINTS
    return PrinterMargins{margin[0](setup, kUnitPoints), margin[1](setup, kUnitPoints), margin[2](setup, kUnitPoints),
                          margin[3](setup, kUnitPoints)};
}

} // namespace

PaperMetrics ApplyPrinterMargins(const PaperMetrics& measured, const PrinterMargins& margins)
{
    // Margins are applied only when the device reported the whole sheet as printable; a device
    // that gave its own printable area is left alone.
    const bool wholeSheet = measured.offsetX == 0 && measured.offsetY == 0 &&
                            measured.printableWidth == measured.width && measured.printableHeight == measured.height;
    for (double side : {margins.left, margins.top, margins.right, margins.bottom}) {
        // A single negative or non-finite margin keeps the device's measure for all four sides.
        if (!wholeSheet || !std::isfinite(side) || side < 0)
            return measured;
    }
    PaperMetrics paper = measured;
    paper.offsetX = PointsToTwips(margins.left);
    paper.offsetY = PointsToTwips(margins.top);
    // With an 11906-twip sheet and 18 pt on each side, the offset is 360 and the printable width
    // is 11906 − 360 − 360 = 11186.
    paper.printableWidth = measured.width - paper.offsetX - PointsToTwips(margins.right);
    paper.printableHeight = measured.height - paper.offsetY - PointsToTwips(margins.bottom);
    if (paper.printableWidth <= 0 || paper.printableHeight <= 0)
        return measured;
    return paper;
}

PellumPrintout::PellumPrintout(const MtdFile& document, PrintJob job)
    : wxPrintout(wxString::FromUTF8(job.title)), document_(document), job_(std::move(job)), sheets_(PlanSheets(job_))
{
}

PaperMetrics PellumPrintout::MeasurePaper() const
{
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    // The paper rectangle is counted from the printable area's corner, so its negated x and y are
    // the printable area's offset on the sheet.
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
    // A device that measures no paper is given the default sheet with the PDF border.
    if (metrics.width <= 0 || metrics.height <= 0)
        return DefaultPdfPaper();
    // Lines laid out to the sheet's edge would be cut by the printer.
    if (!IsPreview()) {
        // The print data set through UsePrintData is where the service's page setup is read. The
        // preview has no print service behind it, so its paper stays as measured.
        if (const std::optional<PrinterMargins> margins = PrintServiceMargins(printData_))
            metrics = ApplyPrinterMargins(metrics, *margins);
    }
    return metrics;
}

void PellumPrintout::OnPreparePrinting()
{
    paper_ = MeasurePaper();
    // The paper and its turning are fixed here, once, for every page that follows.
    turned_ = JobTurnsPaper(document_, paper_);
    prepared_ = true;
}

bool PellumPrintout::HasPage(int page)
{
    // A page is present exactly when it maps to a planned sheet, so the range reported by
    // GetPageInfo and HasPage agree.
    return SheetOfPage(page) != nullptr;
}

void PellumPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    // Pages run from 1 to the number of planned sheets, all of them selected; with no sheets, both
    // ends are 0.
    const int count = static_cast<int>(sheets_.size());
    *minPage = count > 0 ? 1 : 0;
    *maxPage = count;
    *pageFrom = *minPage;
    *pageTo = count;
}

const PrintedSheet* PellumPrintout::SheetOfPage(int page) const
{
    // Page numbers are 1-based, so page 1 is sheets_[0]; anything outside 1 to the sheet count
    // gives nullptr.
    if (page < 1 || page > static_cast<int>(sheets_.size()))
        return nullptr;
    return &sheets_[static_cast<size_t>(page - 1)];
}

void PellumPrintout::ShowOnPreview(wxDC& dc, gfx::Surface& sheetDrawing, const PaperMetrics& sheet)
{
    // The preview's paper in its own pixels: the sheet is rasterised at
    // that size and laid on it unscaled.
    const wxSize logicalPaper(paper_.width, paper_.height); // twips
    // Fitting the paper's size in twips maps the logical units onto the preview's paper. The two
    // calls below then give the paper's corner and size in device pixels.
    FitThisSizeToPaper(logicalPaper);
    const int left = dc.LogicalToDeviceX(0), top = dc.LogicalToDeviceY(0);
    const int width = dc.LogicalToDeviceXRel(logicalPaper.x), height = dc.LogicalToDeviceYRel(logicalPaper.y);
    // If the image cannot be made, nothing is drawn for the page.
    std::unique_ptr<gfx::Surface> image = gfx::Surface::CreateImage(width, height);
    if (!image)
        return;
    cairo_t* cr = cairo_create(image->Native());
    if (turned_) {
        cairo_translate(cr, width, 0);
        cairo_rotate(cr, M_PI / 2);
        // After the quarter turn the drawing's x axis runs down the image. So the sheet's width in
        // points is stretched over the image height and its height over the image width.
        cairo_scale(cr, height / (sheet.width / kTwipsPerPoint), width / (sheet.height / kTwipsPerPoint));
    } else {
        cairo_scale(cr, width / (sheet.width / kTwipsPerPoint), height / (sheet.height / kTwipsPerPoint));
    }
    cairo_set_source_surface(cr, sheetDrawing.Native(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->Native());

    wxImage picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const gfx::Argb pixel = image->Pixel(x, y);
            // The pixel's alpha is dropped; only its red, green and blue bytes go into the
            // picture.
            picture.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    }
    // The DC's scale and origins are saved and then cleared, so the bitmap lands at device pixels
    // without being scaled twice. They are put back afterwards for the preview's own drawing.
    double scaleX = 1, scaleY = 1;
    dc.GetUserScale(&scaleX, &scaleY);
    const wxPoint logicalOrigin = dc.GetLogicalOrigin(), deviceOrigin = dc.GetDeviceOrigin();
    dc.SetUserScale(1, 1);
    dc.SetLogicalOrigin(0, 0);
    dc.SetDeviceOrigin(0, 0);
    dc.DrawBitmap(wxBitmap(picture), left, top);
    dc.SetUserScale(scaleX, scaleY);
    dc.SetLogicalOrigin(logicalOrigin.x, logicalOrigin.y);
    dc.SetDeviceOrigin(deviceOrigin.x, deviceOrigin.y);
}

bool PellumPrintout::OnPrintPage(int page)
{
    const PrintedSheet* sheetToPrint = SheetOfPage(page);
    wxDC* dc = GetDC();
    if (!sheetToPrint || !dc || !dc->GetImpl())
        return false;
    // When a page comes before OnPreparePrinting has run, the paper is measured here first.
    if (!prepared_)
        OnPreparePrinting();
    auto* cr = static_cast<cairo_t*>(dc->GetImpl()->GetCairoContext());
    // A printer needs the DC's cairo context; the preview is drawn through the DC instead, so it
    // goes on without one.
    if (!cr && !IsPreview())
        return false;
    // The sheet is drawn as the engine lays it out (turned when the page
    // needs it) into a recording, then laid onto the printer's paper.
    const PaperMetrics sheet = turned_ ? paper_.Turned() : paper_;
    const double widthPoints = sheet.width / kTwipsPerPoint, heightPoints = sheet.height / kTwipsPerPoint;
    cairo_rectangle_t extents{0, 0, widthPoints, heightPoints};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    std::unique_ptr<gfx::Surface> target = gfx::Surface::WrapVector(recording, widthPoints, heightPoints);
    cairo_surface_destroy(recording);
    if (!target)
        return false;
    // A page whose drawing code failed is still shown and counted as drawn; it is only tallied in
    // DamagedPages.
    if (DrawSheet(document_, *target, sheet, job_, turned_, *sheetToPrint, platform::ResourceString) != kPageCodeOk)
        ++damagedPages_;
    cairo_surface_flush(target->Native());

    if (IsPreview()) {
        ShowOnPreview(*dc, *target, sheet);
    } else {
        // Printed to a PDF file by the print service: it carries the title too.
        gfx::SetDocumentTitle(cairo_get_target(cr), job_.title);
        // The printer's own surface counts points from the paper's corner.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        if (turned_) {
            // A landscape sheet onto portrait paper: a quarter turn.
            cairo_translate(cr, paper_.width / kTwipsPerPoint, 0);
            cairo_rotate(cr, M_PI / 2);
        }
        cairo_set_source_surface(cr, target->Native(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    ++drawnPages_;
    return true;
}

DesktopPrinters ListDesktopPrinters()
{
    DesktopPrinters printers;
    // Without an answer from the print service the list stays unknown and empty.
    const std::optional<std::vector<sysinfo::PrinterEntry>> entries = sysinfo::SystemFactSource().QueryPrinters();
    if (!entries)
        return printers;
    printers.known = true;
    for (const sysinfo::PrinterEntry& entry : *entries) {
        printers.names.push_back(entry.name);
        // When several entries claim to be the default, the last one is kept.
        if (entry.isDefault)
            printers.defaultName = entry.name;
    }
    return printers;
}

namespace {

// Printing without a dialog waits for its printer to appear: one the print
// service does not know is refused before.
bool CheckDesktopPrinter(const std::string& printer, std::ostream& errors)
{
    // One message is written for the first check that fails. An empty printer name stands for the
    // default printer, which must then exist.
    const DesktopPrinters printers = ListDesktopPrinters();
    if (!printers.known) {
        errors << "the print service cannot be reached";
        return false;
    }
    if (printer.empty() && printers.defaultName.empty()) {
        errors << "no default printer is set up";
        return false;
    }
    if (!printer.empty() && std::find(printers.names.begin(), printers.names.end(), printer) == printers.names.end()) {
        errors << "no printer is named " << printer;
        return false;
    }
    return true;
}

} // namespace

wxPrintData DefaultPrintData()
{
    wxPrintData data;
    const PaperSize paper = DefaultPaperSize();
    // The paper database is given the size in tenths of a millimetre. A size it does not know is
    // set as a custom paper in whole millimetres, so 1000 by 1500 becomes 100 by 150 mm.
    const wxPaperSize id = wxThePrintPaperDatabase ? wxThePrintPaperDatabase->GetSize(wxSize(paper.width, paper.height))
                                                   : wxPAPER_NONE;
    data.SetPaperId(id);
    if (id == wxPAPER_NONE)
        data.SetPaperSize(wxSize(paper.width / 10, paper.height / 10));
    return data;
}

int PrintOnToolkitPrinter(const MtdFile& document, const PrintJob& job, const std::string& printer,
                          std::ostream& errors, wxWindow* parent)
{
    // A PDF file name skips the desktop's printers altogether, and the file printer's error goes
    // to `errors` as it is.
    if (IsPdfPrinterName(printer)) {
        std::string error;
        const int result = PrintJobToPdfFile(document, job, printer, &error);
        errors << error;
        return result;
    }
    if (!CheckDesktopPrinter(printer, errors))
        return kPrintNoPrinter;
    wxPrintData data = DefaultPrintData();
    if (!printer.empty())
        data.SetPrinterName(wxString::FromUTF8(printer));
    wxPrintDialogData dialogData(data);
    wxPrinter desktopPrinter(&dialogData);
    PellumPrintout printout(document, job);
    printout.UsePrintData(dialogData.GetPrintData());
    // A cancelled print maps to kPrintBusyOrCancelled; any other failure maps to kPrintFailed.
    if (!desktopPrinter.Print(parent, &printout, false)) {
        errors << (wxPrinter::GetLastError() == wxPRINTER_CANCELLED ? "printing was cancelled" : "printing failed");
        return wxPrinter::GetLastError() == wxPRINTER_CANCELLED ? kPrintBusyOrCancelled : kPrintFailed;
    }
    return kPrintDone;
}

int PrintWithDesktopDialog(const MtdFile& document, const PrintJob& job, wxPrintData& data, std::ostream& errors,
                           wxWindow* parent)
{
    wxPrintDialogData dialogData(data);
    wxPrinter desktopPrinter(&dialogData);
    PellumPrintout printout(document, job);
    printout.UsePrintData(dialogData.GetPrintData());
    if (desktopPrinter.Print(parent, &printout, true)) {
        // Only a job that printed writes the dialog's final print data back to the caller's
        // `data`.
        data = desktopPrinter.GetPrintDialogData().GetPrintData();
        return kPrintDone;
    }
    // Anything but a toolkit error, a cancel included, returns without a message.
    if (wxPrinter::GetLastError() != wxPRINTER_ERROR)
        return kPrintBusyOrCancelled;
    errors << "printing failed";
    return kPrintFailed;
}

bool NeedsDesktopPrintDialog(const std::string& printer)
{
    // A named printer, or a PDF file name, never needs the dialog.
    if (!printer.empty())
        return false;
    const DesktopPrinters printers = ListDesktopPrinters();
    return !printers.known || printers.defaultName.empty();
}

int PrintOnDesktopPrinter(const MtdFile& document, const PrintJob& job, const std::string& printer,
                          std::ostream& errors)
{
    // The printer is checked before the toolkit starts, so an unknown printer is reported even
    // with no display. PDF file names are not checked.
    if (!IsPdfPrinterName(printer) && !CheckDesktopPrinter(printer, errors))
        return kPrintNoPrinter;
    // The toolkit stays initialised until this function returns, covering the whole print.
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        errors << "no display: only printing to a PDF file works without one";
        return kPrintNoPrinter;
    }
    return PrintOnToolkitPrinter(document, job, printer, errors);
}

} // namespace app
