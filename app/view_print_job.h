// The job the score view prints: the piece's own page numbers, the page
// range of the command line, the cover page with the title block when the
// job starts at the first page of a piece with a title, and the placement
// the "CenterPrintJobs" option asks for.
#pragma once

#include "app/printing/print_engine.h"

namespace score {
class MtdFile;
} // namespace score

namespace app {

class AppOptions;

// The first and last page index (0-based) of the view's job for the
// command line's first page f and last page l (f 0: the whole piece; l 0:
// page f alone). False for a document without pages.
bool ViewPrintRange(int firstPage, int lastPage, int pageCount, int* first, int* last);

// The job for pages `first` to `last`; `antiAliased` is the frame's back end.
PrintJob MakeViewPrintJob(const score::MtdFile& document, const std::string& title, int first, int last,
                          const AppOptions& options, bool antiAliased);

} // namespace app
