// The print engine: which sheets a job prints (cover page, pages, copies),
// where and at what scale a score page sits on the paper, and the drawing of
// one sheet (title block, or page header and page) onto a printer's page.
// The job itself runs over a PrintSurface; toolkit printing drives the same
// sheets one by one.
#pragma once

#include "app/printing/print_surface.h"
#include "score/draw/title_block.h"

#include <cstdint>
#include <string>
#include <vector>

namespace score {
class MtdFile;
} // namespace score

namespace app {

// Results of a print job.
inline constexpr int kPrintFailed = 0; // nothing to print, a failed dialog or a damaged page
inline constexpr int kPrintStartDocFailed = 1;
inline constexpr int kPrintEndDocFailed = 2;
inline constexpr int kPrintStartPageFailed = 3;
inline constexpr int kPrintEndPageFailed = 4;
inline constexpr int kPrintDrawingException = 5;
inline constexpr int kPrintNoPrinter = 6;
inline constexpr int kPrintNoScore = 7;
inline constexpr int kPrintDone = 10;
inline constexpr int kPrintBusyOrCancelled = 11;

// Where a page smaller than the paper sits.
inline constexpr int kPlaceCentre = 0;
inline constexpr int kPlaceRight = 1;
inline constexpr int kPlaceLeft = 2;
inline constexpr int kPlacePagewiseRightLeft = 3;
inline constexpr int kPlacePagewiseLeftRight = 4;
inline constexpr int kPlaceMiddle = 0;
inline constexpr int kPlaceBottom = 1;
inline constexpr int kPlaceTop = 2;

struct PrintJob {
    std::string title; // the document's name
    int firstPage = 0; // page indexes, inclusive
    int lastPage = 0;
    int copies = 1;    // whole passes over the pages
    bool coverPage = true;      // the first pass starts with the title block
    bool coverEachCopy = false; // every pass does
    bool titleAboveEveryPage = false;
    bool ignoreBorders = false; // place by the whole sheet
    bool expand = false;        // enlarge to fill larger paper
    int horizontal = kPlaceCentre;
    int vertical = kPlaceMiddle;
    bool antiAliased = true;
    platform::gfx::ColorRef ink = 0; // anti-aliased drawing only
    bool stopOnDamagedPage = false;  // a page whose drawing code fails ends the job
};

// One printed sheet: the cover page (page index -1) or a page, in a pass.
struct PrintedSheet {
    int copy = 0;
    int pageIndex = 0;
    bool operator==(const PrintedSheet&) const = default;
};

// The sheets of a job in the order they print.
std::vector<PrintedSheet> PlanSheets(const PrintJob& job);

// The page turned: it does not fit the paper unturned and the paper lies
// the other way than the page.
bool JobTurnsPaper(const score::MtdFile& document, const PaperMetrics& paper);

// Scale and position of a score page on the sheet: a page twip (x, y)
// lands at (shiftX + x * numerator / denominator, ...) twips from the
// sheet's corner.
struct PagePlacement {
    int32_t numerator = 1, denominator = 1;
    int32_t shiftX = 0, shiftY = 0;
};
PagePlacement PlacePage(const score::MtdFile& document, const PaperMetrics& sheet, const PrintJob& job, bool turned,
                        int pageIndex);
// Its two halves: the print scale and slack of the page on the sheet
// (`mode` 0 normal, 1 turned, 2 ignoring borders), and where the slack
// puts page `pageIndex` for the placement choices.
score::PrintScale ScaleOnSheet(const score::MtdFile& document, const PaperMetrics& sheet, int mode, bool expand);
PagePlacement PlaceOnSheet(const score::PrintScale& scale, int horizontal, int vertical, int pageIndex);

// Draws one sheet onto `page`, a target in points from the corner of
// `sheet` (already turned when the job turns the paper). Returns the page
// drawing code's result (kPageCodeOk, 0, on success).
int DrawSheet(const score::MtdFile& document, platform::gfx::Surface& page, const PaperMetrics& sheet, const PrintJob& job,
              bool turned, const PrintedSheet& sheetToPrint, score::StringResources resources);

// Runs the whole job: kPrintDone, or the code of the step that failed (the
// document is then aborted).
int RunPrintJob(const score::MtdFile& document, PrintSurface& printer, const PrintJob& job, score::StringResources resources);

} // namespace app
