// The score view's print job.
#include "app/view_print_job.h"

#include "app/options/app_options.h"
#include "score/document/mtdfile.h"
#include "score/file/digitalproduct.h"

#include <algorithm>

using score::MtdFile;
using score::kInfoTitle;

namespace app {

// Turns the 1-based command-line pages into 0-based indexes clamped to the piece: with 5 pages,
// first 3 and last 9 give 2 to 4, a first of 0 or below gives 0 to 4, and first 4 with last 2
// gives 3 to 3.
bool ViewPrintRange(int firstPage, int lastPage, int pageCount, int* first, int* last)
{
    if (pageCount <= 0)
        return false;
    const int lastIndex = pageCount - 1;
    int low = 0, high = lastIndex;
    if (firstPage > 0) {
        low = firstPage - 1;
        high = (lastPage > 0 ? lastPage : firstPage) - 1;
        high = std::min(high, lastIndex);
        low = std::min(low, lastIndex);
        // A range given backwards prints its first page.
        high = std::max(high, low);
    }
    *first = low;
    *last = high;
    return true;
}

PrintJob MakeViewPrintJob(const MtdFile& document, const std::string& title, int first, int last,
                          const AppOptions& options, bool antiAliased)
{
    PrintJob job;
    job.title = title;
    job.firstPage = first;
    job.lastPage = last;
    // A cover page comes only with a job that starts at index 0 of a document whose title info is
    // present.
    job.coverPage = first == 0 && document.GetInfo(kInfoTitle) != nullptr;
    // Only the value 1 centres the page; any other value places it at the top left.
    const bool centre = options.centerPrintJobs == 1;
    job.horizontal = centre ? kPlaceCentre : kPlaceLeft;
    job.vertical = centre ? kPlaceMiddle : kPlaceTop;
    job.antiAliased = antiAliased;
    return job;
}

} // namespace app
