// The print engine.
#include "app/printing/print_engine.h"

#include "platform/gfx/dc.h"
#include "platform/gfx/graphics.h"
#include "score/draw/drawcode.h"
#include "score/draw/plain_drawops.h"
#include "score/draw/antialiased_drawops.h"
#include "score/document/mtdfile.h"

#include <algorithm>
#include <exception>
#include <memory>

using score::DrawPageHeader;
using score::DrawPageWithGdi;
using score::DrawPageWithGdiPlus;
using score::DrawTitleBlock;
using score::GetPrintScale;
using score::IsPageRotated;
using score::MtdFile;
using score::PageHeaderInfo;
using score::PrintScale;
using score::StringResources;
using score::kPageCodeDamaged;
using score::kPageCodeOk;

namespace app {

namespace gfx = platform::gfx;

namespace {

// Printer contexts count in twips: one device unit per twip.
gfx::DeviceInfo PrinterInfo(const PaperMetrics& sheet)
{
    // Using twips per inch as the resolution makes one device unit one twip; the printable area
    // becomes the context's size, and the full sheet with its margins its physical extent.
    gfx::DeviceInfo info;
    info.printer = true;
    info.dpiX = info.dpiY = kTwipsPerInch;
    info.width = sheet.printableWidth;
    info.height = sheet.printableHeight;
    info.physicalWidth = sheet.width;
    info.physicalHeight = sheet.height;
    info.physicalOffsetX = sheet.offsetX;
    info.physicalOffsetY = sheet.offsetY;
    return info;
}

// A context that only answers questions about the printer.
std::unique_ptr<gfx::DeviceContext> MeasuringContext(const PaperMetrics& sheet)
{
    // One 1x1 image is made once and shared by every measuring context; only the device info
    // differs between them.
    static std::unique_ptr<gfx::Surface> pixel = gfx::Surface::CreateImage(1, 1);
    return gfx::DeviceContext::ForSurface(*pixel, PrinterInfo(sheet));
}

// Twips from the printable area's corner, y growing downward: the mapping
// the title block and the page header are drawn in.
void MapPrintableArea(gfx::DeviceContext& dc, const PaperMetrics& sheet)
{
    // A one-to-one mapping with its origin moved to the printable corner, so (0, 0) in drawing
    // code is offsetX, offsetY twips into the sheet.
    dc.SetMapMode(gfx::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(1, 1);
    dc.SetViewportOrg(sheet.offsetX, sheet.offsetY);
}

gfx::Argb InkArgb(gfx::ColorRef ink)
{
    // The colour is read byte by byte from the low end as red, green and blue, and the result is
    // fully opaque: 0x0000FF gives alpha 255, red 255, green 0 and blue 0.
    return gfx::MakeArgb(0xFF, ink & 0xFF, (ink >> 8) & 0xFF, (ink >> 16) & 0xFF);
}

// Returns how much of the horizontal slack lies left of the page. With RightLeft, even indexes
// (including page 0) go right and odd ones left; LeftRight is the reverse; any unknown value
// centres the page.
int32_t PlaceAlong(int32_t slack, int place, int pageIndex)
{
    switch (place) {
    case kPlaceRight:
        return slack;
    case kPlaceLeft:
        return 0;
    case kPlacePagewiseRightLeft:
        return (pageIndex & 1) == 1 ? 0 : slack;
    case kPlacePagewiseLeftRight:
        return (pageIndex & 1) == 0 ? 0 : slack;
    default:
        return slack / 2;
    }
}

} // namespace

std::vector<PrintedSheet> PlanSheets(const PrintJob& job)
{
    std::vector<PrintedSheet> sheets;
    // An inverted or negative range gives no sheets, which RunPrintJob reports as kPrintFailed.
    if (job.lastPage < job.firstPage || job.firstPage < 0)
        return sheets;
    // A copy count of zero or less still prints one pass.
    for (int copy = 0; copy < std::max(job.copies, 1); ++copy) {
        // The cover sheet has page index -1: two copies of pages 0 to 2 with a cover on the first
        // pass only give -1, 0, 1, 2, 0, 1, 2.
        if (job.coverPage && (copy == 0 || job.coverEachCopy))
            sheets.push_back({copy, -1});
        for (int page = job.firstPage; page <= job.lastPage; ++page)
            sheets.push_back({copy, page});
    }
    return sheets;
}

bool JobTurnsPaper(const MtdFile& document, const PaperMetrics& paper)
{
    // Negative paper sizes are clamped to zero before the unsigned comparison, so they never fit
    // instead of wrapping to huge values.
    const bool fits = document.GetPageWidth() <= static_cast<uint32_t>(std::max(paper.width, 0))
        && document.GetPageHeight() <= static_cast<uint32_t>(std::max(paper.height, 0));
    std::unique_ptr<gfx::DeviceContext> printer = MeasuringContext(paper);
    // The score is asked about rotation only when the page does not fit, and the measuring context
    // is built on the unturned paper.
    return !fits && printer && IsPageRotated(document, *printer);
}

PrintScale ScaleOnSheet(const MtdFile& document, const PaperMetrics& sheet, int mode, bool expand)
{
    std::unique_ptr<gfx::DeviceContext> printer = MeasuringContext(sheet);
    return printer ? GetPrintScale(document, *printer, mode, expand) : PrintScale{};
}

PagePlacement PlaceOnSheet(const PrintScale& scale, int horizontal, int vertical, int pageIndex)
{
    PagePlacement placement;
    placement.numerator = scale.numerator;
    placement.denominator = scale.denominator;
    placement.shiftX = PlaceAlong(scale.offsetX, horizontal, pageIndex);
    // Bottom puts all the vertical slack above the page, top puts none there, and any other value
    // splits it in half.
    placement.shiftY = vertical == kPlaceBottom ? scale.offsetY : vertical == kPlaceTop ? 0 : scale.offsetY / 2;
    return placement;
}

PagePlacement PlacePage(const MtdFile& document, const PaperMetrics& sheet, const PrintJob& job, bool turned,
                        int pageIndex)
{
    // Ignoring borders wins over turning when the scale mode is chosen.
    const int mode = job.ignoreBorders ? 2 : turned ? 1 : 0;
    return PlaceOnSheet(ScaleOnSheet(document, sheet, mode, job.expand), job.horizontal, job.vertical, pageIndex);
}

int DrawSheet(const MtdFile& document, gfx::Surface& page, const PaperMetrics& sheet, const PrintJob& job, bool turned,
              const PrintedSheet& sheetToPrint, StringResources resources)
{
    std::unique_ptr<gfx::DeviceContext> dc = gfx::DeviceContext::ForSurface(page, PrinterInfo(sheet));
    if (!dc)
        return kPageCodeDamaged;
    MapPrintableArea(*dc, sheet);
    // A negative page index is the cover sheet: only the title block is drawn, and it is always
    // reported as OK.
    if (sheetToPrint.pageIndex < 0) {
        DrawTitleBlock(document, *dc, resources, nullptr);
        return kPageCodeOk;
    }
    PageHeaderInfo header;
    header.copyNumber = sheetToPrint.copy;
    // Page index 0 never gets the title line; later pages get it only when the job asks.
    header.titleLine = sheetToPrint.pageIndex != 0 && job.titleAboveEveryPage;
    header.titleLineOffset = 1;
    DrawPageHeader(document, *dc, resources, dc.get(), header);

    const PagePlacement placement = PlacePage(document, sheet, job, turned, sheetToPrint.pageIndex);
    if (job.antiAliased) {
        // The context through which the header was drawn is dropped before a Graphics object draws
        // the score page on the same page.
        dc.reset();
        gfx::Graphics graphics(page);
        // The Graphics page is in points while the placement is in twips, so scale and shifts are
        // divided by kTwipsPerPoint: a 3/4 placement at 20 twips to the point gives 0.0375.
        const double scale = static_cast<double>(placement.numerator) / placement.denominator / kTwipsPerPoint;
        graphics.SetPageTransform(gfx::Matrix{scale, 0, 0, scale, placement.shiftX / kTwipsPerPoint,
                                              placement.shiftY / kTwipsPerPoint});
        return DrawPageWithGdiPlus(document, sheetToPrint.pageIndex, graphics, InkArgb(job.ink));
    }
    // Without anti-aliasing the page is drawn in twips through the device context: denominator
    // over numerator as window and viewport extents applies the scale, the viewport origin the
    // shift, and job.ink is not used.
    dc->SetMapMode(gfx::MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(placement.denominator, placement.denominator);
    dc->SetViewportExt(placement.numerator, placement.numerator);
    dc->SetViewportOrg(placement.shiftX, placement.shiftY);
    return DrawPageWithGdi(document, sheetToPrint.pageIndex, *dc, gfx::kBlack);
}

int RunPrintJob(const MtdFile& document, PrintSurface& printer, const PrintJob& job, StringResources resources)
{
    const std::vector<PrintedSheet> sheets = PlanSheets(job);
    // Pages past the document's end fail before anything is begun on the surface, so no document
    // is ever started for them.
    if (sheets.empty() || document.PageCount() <= 0 || job.lastPage >= document.PageCount())
        return kPrintFailed;
    const PaperMetrics paper = printer.Paper();
    // The turn is decided once for the whole job, so every sheet uses the same metrics and
    // orientation.
    const bool turned = JobTurnsPaper(document, paper);
    const PaperMetrics sheet = turned ? paper.Turned() : paper;
    if (!printer.BeginDocument(job.title))
        return kPrintStartDocFailed;
    int result = kPrintDone;
    for (const PrintedSheet& printed : sheets) {
        gfx::Surface* page = nullptr;
        // Exceptions from the surface become result codes, so the document is still aborted below.
        try {
            page = printer.BeginPage(sheet.IsLandscape());
        } catch (const std::exception&) {
            page = nullptr;
        }
        if (!page) {
            result = kPrintStartPageFailed;
            break;
        }
        try {
            const int drawn = DrawSheet(document, *page, sheet, job, turned, printed, resources);
            // A damaged page ends the job only when the job asks; otherwise printing goes on past
            // it.
            if (drawn != kPageCodeOk && job.stopOnDamagedPage)
                result = kPrintFailed;
        } catch (const std::exception&) {
            result = kPrintDrawingException;
        }
        // EndPage runs even after a drawing failure, so the open page is closed before the abort;
        // its own failure only replaces a result that is still good.
        bool ended = false;
        try {
            ended = printer.EndPage();
        } catch (const std::exception&) {
            ended = false;
        }
        if (result == kPrintDone && !ended)
            result = kPrintEndPageFailed;
        if (result != kPrintDone)
            break;
    }
    // A failed job is aborted rather than ended, which for the PDF surface leaves no file.
    if (result == kPrintDone) {
        if (!printer.EndDocument())
            result = kPrintEndDocFailed;
    } else {
        printer.AbortDocument();
    }
    return result;
}

} // namespace app
