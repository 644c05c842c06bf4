// PrintSurface: what the print engine needs of a printer. The paper and its
// printable area in twips, a document of pages, and for each page a vector
// drawing target in points from the paper's corner. A PDF file is one such
// printer; the desktop's printers (through the toolkit) are another.
#pragma once

#include "platform/gfx/surface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

inline constexpr int32_t kTwipsPerInch = 1440;
inline constexpr double kTwipsPerPoint = 20.0;

// A sheet of paper in twips: its whole size and the printable area on it.
struct PaperMetrics {
    int32_t width = 0, height = 0;
    int32_t offsetX = 0, offsetY = 0; // the printable area's corner on the sheet
    int32_t printableWidth = 0, printableHeight = 0;

    bool IsLandscape() const { return height < width; }
    // The same sheet turned a quarter (portrait to landscape and back).
    PaperMetrics Turned() const;
    // A sheet with the same margin on all four sides.
    static PaperMetrics WithMargin(int32_t width, int32_t height, int32_t margin);
};

// US letter with a quarter-inch border, the sheet a PDF is printed on.
inline constexpr int32_t kLetterWidth = 12240;
inline constexpr int32_t kLetterHeight = 15840;
inline constexpr int32_t kPdfPaperMargin = 360;

// The sheet a print starts on when nobody chose one, in tenths of a
// millimetre: the print system's default printer's paper, else the locale's
// paper size. The print dialog and printing to a file both start from it.
struct PaperSize {
    int width = 0;
    int height = 0;
    bool operator==(const PaperSize&) const = default;
};
PaperSize DefaultPaperSize();
// A paper name of the print system ("iso_a4_210x297mm", "na_letter_8.5x11in",
// "A4", "Letter", "Legal"); nothing for a name it does not tell the size of.
std::optional<PaperSize> PaperSizeOfName(std::string_view name);
// The locale's paper (LC_PAPER, LC_ALL, LANG as the C library reads them).
PaperSize LocalePaperSize();
// The default sheet with the PDF border.
PaperMetrics DefaultPdfPaper();

class PrintSurface {
public:
    virtual ~PrintSurface() = default;

    // The paper as the printer holds it (portrait unless turned).
    virtual PaperMetrics Paper() const = 0;
    virtual bool BeginDocument(const std::string& title) = 0;
    // The target of a new page, turned to landscape when asked; nullptr when
    // the page cannot begin. Valid until EndPage.
    virtual platform::gfx::Surface* BeginPage(bool landscape) = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDocument() = 0;
    // Drops what was printed: nothing half-written stays behind.
    virtual void AbortDocument() = 0;
};

} // namespace app
