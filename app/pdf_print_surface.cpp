// Printing to a PDF file.
#include "app/pdf_print_surface.h"

#include "platform/resources.h"

#include <cairo-pdf.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {

namespace gfx = platform::gfx;

// Runs the whole job on a PDF surface. On failure the surface's own message is preferred; without
// one, the text names the file and the job's result code.
int PrintJobToPdfFile(const MtdFile& document, const PrintJob& job, const std::filesystem::path& file,
                      std::string* error)
{
    PdfPrintSurface pdf(file);
    const int result = RunPrintJob(document, pdf, job, platform::ResourceString);
    if (result != kPrintDone && error)
        *error = pdf.Error().empty() ? file.string() + ": printing failed (" + std::to_string(result) + ")" : pdf.Error();
    return result;
}

// A case-blind test of whether the name ends in ".pdf": "Score.PDF" passes; any name under four
// characters fails.
bool IsPdfPrinterName(const std::string& printer)
{
    if (printer.size() < 4)
        return false;
    std::string extension = printer.substr(printer.size() - 4);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension == ".pdf";
}

namespace {

// Cairo's write callback; any short write is reported to cairo as a write error.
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

// Any earlier unfinished document is dropped first. Output goes to a hidden sibling,
// ".<name>.<pid>-<n>.tmp", which EndDocument renames over the target, so a failed print never
// leaves half a PDF under the chosen name.
bool PdfPrintSurface::BeginDocument(const std::string& title)
{
    AbortDocument();
    error_.clear();
    if (file_.empty() || paper_.width <= 0 || paper_.height <= 0) {
        error_ = "no PDF file to print to";
        return false;
    }
    // Only a regular file (or a new name) is ever replaced: never a device,
    // a pipe or a folder.
    std::error_code ec;
    std::filesystem::path target = file_;
    // A link is followed, so the rename later replaces the file it points to and leaves the link
    // in place.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec)))
        target = std::filesystem::weakly_canonical(target, ec);
    auto status = std::filesystem::status(target, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error_ = file_.string() + " is not a file";
        return false;
    }
    int fd = -1;
    // Up to 100 numbered names are tried; only "already exists" moves on to the next number, and
    // any other error stops at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        std::filesystem::path partial = target;
        partial.replace_filename("." + target.filename().string() + "." + std::to_string(::getpid()) + "-"
                                 + std::to_string(attempt) + ".tmp");
        // O_EXCL with O_NOFOLLOW means an existing file or link at the temporary name is never
        // opened or overwritten.
        fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            partial_ = partial;
        else if (errno != EEXIST)
            break;
    }
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!stream) {
        error_ = "cannot write " + file_.string() + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(partial_.c_str());
        }
        partial_.clear();
        return false;
    }
    stream_ = stream;
    target_ = target;
    // The paper is kept in twips; cairo's PDF surface takes its size in points.
    cairo_surface_t* native = cairo_pdf_surface_create_for_stream(WriteToFile, stream, paper_.width / kTwipsPerPoint,
                                                                  paper_.height / kTwipsPerPoint);
    if (!title.empty())
        cairo_pdf_surface_set_metadata(native, CAIRO_PDF_METADATA_TITLE, title.c_str());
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
    // Each page may turn the paper when its orientation differs from the paper's own.
    const PaperMetrics sheet = landscape != paper_.IsLandscape() ? paper_.Turned() : paper_;
    surface_->SetPageSize(sheet.width / kTwipsPerPoint, sheet.height / kTwipsPerPoint);
    pageOpen_ = true;
    return surface_.get();
}

bool PdfPrintSurface::EndPage()
{
    if (!surface_ || !pageOpen_)
        return false;
    pageOpen_ = false;
    cairo_surface_show_page(surface_->Native());
    // The page counts as written only if cairo's surface is still in a good state after showing
    // it.
    return cairo_surface_status(surface_->Native()) == CAIRO_STATUS_SUCCESS;
}

// Ends a document with no page open; ending with a page still open or with no document aborts
// instead. The steps run finish, flush, fsync, close and then rename, and any failure removes the
// temporary file and leaves the target as it was.
bool PdfPrintSurface::EndDocument()
{
    if (!surface_ || pageOpen_) {
        AbortDocument();
        return false;
    }
    bool written = surface_->Finish();
    surface_.reset();
    std::FILE* stream = stream_;
    stream_ = nullptr;
    written = std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0 && written;
    written = std::fclose(stream) == 0 && written;
    if (!written || ::rename(partial_.c_str(), target_.c_str()) != 0) {
        // errno can still be 0 when only the cairo finish failed; EIO is reported then.
        error_ = "cannot write " + file_.string() + ": " + std::strerror(errno ? errno : EIO);
        ::unlink(partial_.c_str());
        partial_.clear();
        return false;
    }
    partial_.clear();
    return true;
}

// Can be called any number of times: the destructor and BeginDocument both use it, and every step
// checks what is still held.
void PdfPrintSurface::AbortDocument()
{
    pageOpen_ = false;
    surface_.reset();
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!partial_.empty()) {
        ::unlink(partial_.c_str());
        partial_.clear();
    }
}

} // namespace app
