// Printing to a PDF file: the file is written beside its final name and
// takes that name only when the document ends well; an aborted or failed
// document leaves nothing behind.
#pragma once

#include "app/printing/print_engine.h"
#include "app/printing/print_surface.h"
#include "platform/file_access.h"

#include <filesystem>
#include <memory>

namespace app {

class PdfPrintSurface : public PrintSurface {
public:
    explicit PdfPrintSurface(std::filesystem::path file,
                             PaperMetrics paper = PaperMetrics::WithMargin(kLetterWidth, kLetterHeight, kPdfPaperMargin));
    ~PdfPrintSurface() override;

    PaperMetrics Paper() const override { return paper_; }
    bool BeginDocument(const std::string& title) override;
    platform::gfx::Surface* BeginPage(bool landscape) override;
    bool EndPage() override;
    bool EndDocument() override;
    void AbortDocument() override;

    // Why the last step failed, in words for the user.
    const std::string& Error() const { return error_; }

private:
    std::filesystem::path file_;
    platform::ReplacementFile output_; // the document until it ends well
    PaperMetrics paper_;
    std::unique_ptr<platform::gfx::Surface> surface_;
    bool pageOpen_ = false;
    std::string error_;
};

// Prints `job` to the PDF file `file`: kPrintDone or the failing step's
// code, with the reason in `error` (when given) on failure.
int PrintJobToPdfFile(const score::MtdFile& document, const PrintJob& job, const std::filesystem::path& file,
                      std::string* error = nullptr);

// A printer name that names a PDF file: a path ending in ".pdf" (any case).
bool IsPdfPrinterName(const std::string& printer);

} // namespace app
