// Printing to a PDF file.
#include "app/printing/pdf_print_surface.h"

#include "platform/resources.h"

#include <cairo-pdf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

using score::MtdFile;

namespace app {

namespace gfx = platform::gfx;

int PrintJobToPdfFile(const MtdFile& document, const PrintJob& job, const std::filesystem::path& file,
                      std::string* error)
{
    // The paper here comes from DefaultPdfPaper, not from the constructor's default argument.
    PdfPrintSurface pdf(file, DefaultPdfPaper());
    const int result = RunPrintJob(document, pdf, job, platform::ResourceString);
    // The surface's own reason wins; without one, the message names the file and the numeric code,
    // e.g. "out.pdf: printing failed (3)" when a page could not start.
    if (result != kPrintDone && error)
        *error = pdf.Error().empty() ? file.string() + ": printing failed (" + std::to_string(result) + ")" : pdf.Error();
    return result;
}

bool IsPdfPrinterName(const std::string& printer)
{
    // Names shorter than four characters cannot end in ".pdf", and the check keeps the substr
    // start below from wrapping around.
    if (printer.size() < 4)
        return false;
    std::string extension = printer.substr(printer.size() - 4);
    // Lowercases ASCII letters only, so "Score.PDF" matches.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension == ".pdf";
}

namespace {

// Cairo's stream callback. The closure is the FILE the replacement file hands out, and a short
// write becomes a write error, which cairo keeps in the surface's status.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                   : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

PdfPrintSurface::PdfPrintSurface(std::filesystem::path file, PaperMetrics paper)
    : file_(std::move(file)), paper_(paper)
{
}

PdfPrintSurface::~PdfPrintSurface()
{
    AbortDocument();
}

bool PdfPrintSurface::BeginDocument(const std::string& title)
{
    // A document left open by an earlier call is discarded first, so each BeginDocument starts
    // with no surface and no partial file.
    AbortDocument();
    error_.clear();
    if (file_.empty() || paper_.width <= 0 || paper_.height <= 0) {
        error_ = "no PDF file to print to";
        return false;
    }
    // Only a regular file (or a new name) is ever replaced, keeping its mode:
    // never a device, a pipe or a folder.
    if (!output_.Open(file_, error_))
        return false;
    // Cairo measures the PDF page in points, so the paper's twips are converted with
    // kTwipsPerPoint.
    cairo_surface_t* native = cairo_pdf_surface_create_for_stream(
        WriteToFile, output_.Stream(), paper_.width / kTwipsPerPoint, paper_.height / kTwipsPerPoint);
    gfx::SetDocumentTitle(native, title);
    surface_ = gfx::Surface::WrapVector(native, paper_.width / kTwipsPerPoint, paper_.height / kTwipsPerPoint);
    cairo_surface_destroy(native);
    if (!surface_) {
        error_ = "cannot make a PDF document";
        AbortDocument();
        return false;
    }
    return true;
}

gfx::Surface* PdfPrintSurface::BeginPage(bool landscape)
{
    if (!surface_ || pageOpen_)
        return nullptr;
    // Each page may take its own orientation: when the asked one differs from the paper's, the
    // page uses the turned metrics, so portrait Letter paper gives an 11 by 8.5 inch page.
    const PaperMetrics sheet = landscape != paper_.IsLandscape() ? paper_.Turned() : paper_;
    surface_->SetPageSize(sheet.width / kTwipsPerPoint, sheet.height / kTwipsPerPoint);
    pageOpen_ = true;
    return surface_.get();
}

bool PdfPrintSurface::EndPage()
{
    if (!surface_ || !pageOpen_)
        return false;
    // The flag is cleared before the page is shown, so a failing page still leaves the surface
    // ready for the next BeginPage or EndDocument.
    pageOpen_ = false;
    cairo_surface_show_page(surface_->Native());
    return cairo_surface_status(surface_->Native()) == CAIRO_STATUS_SUCCESS;
}

bool PdfPrintSurface::EndDocument()
{
    // Ending while a page is still open counts as failure and discards the file.
    if (!surface_ || pageOpen_) {
        AbortDocument();
        return false;
    }
    const bool drawn = surface_->Finish();
    surface_.reset();
    if (!drawn) {
        // errno can be zero when cairo fails without a system error, and EIO then still gives the
        // message a reason.
        error_ = "cannot write " + file_.string() + ": " + std::strerror(errno ? errno : EIO);
        output_.Abort();
        return false;
    }
    // Only here does the written file take its final name; a failing commit leaves its own reason
    // in error_.
    return output_.Commit(error_);
}

void PdfPrintSurface::AbortDocument()
{
    // The surface is released before the output it writes into is abandoned.
    pageOpen_ = false;
    surface_.reset();
    output_.Abort();
}

} // namespace app
