// The print options and their store.
#include "app/printing/print_settings.h"

#include "common/settings.h"
#include "platform/cp1252.h"
#include "score/file/digitalproduct.h"
#include "score/document/mtdfile.h"

using common::PrintFlag;
using playback::OptionsProfile;

using score::MtdFile;
using score::kInfoTitle;

namespace app {

// Resets everything from the document, then reads the stored flags and preferred printer from the
// profile. lastPage starts as the page count, one past the last index, which MakeJob turns back
// into an index.
void PrintSettings::Load(const MtdFile& document, const OptionsProfile& profile)
{
    score = &document;
    pageCount = lastPage = document.PageCount();
    copies = 1;
    horizontal = kPlaceCentre;
    vertical = kPlaceMiddle;
    const char* name = document.GetInfo(kInfoTitle);
    // hasTitle tells a missing title apart from an empty one, since title becomes "" in both
    // cases.
    hasTitle = name != nullptr;
    title = name ? name : "";
    rotated = false;
    noPrinterChosen = true;
    hasPreferredPrinter = hasChosenPrinter = false;
    preferredPrinter.clear();
    chosenPrinter.clear();
    const common::PrintOptionSettings stored(profile.Profile(), profile.Section());
    ignoreBorders = stored.Flag(PrintFlag::kIgnoreBorders);
    titleAboveEveryPage = stored.Flag(PrintFlag::kTitleAboveEveryPage);
    expand = stored.Flag(PrintFlag::kExpand);
    coverEachCopy = stored.Flag(PrintFlag::kCoverEachCopy);
    enhancedGraphics = stored.EnhancedGraphics();
    std::string preferred = stored.PreferredPrinter();
    if (!preferred.empty()) {
        hasPreferredPrinter = true;
        preferredPrinter = std::move(preferred);
    }
}

// Options are stored only after a finished job, while the printer choice is cleared either way, so
// the next Load starts without one.
void PrintSettings::Save(int result, const OptionsProfile& profile)
{
    if (result == kPrintDone) {
        const common::PrintOptionSettings stored(profile.Profile(), profile.Section());
        stored.SetFlag(PrintFlag::kIgnoreBorders, ignoreBorders);
        // Stored only when it could have mattered; the same holds for cover-each-copy below, which
        // needs more than one copy.
        if (pageCount > 1)
            stored.SetFlag(PrintFlag::kTitleAboveEveryPage, titleAboveEveryPage);
        stored.SetFlag(PrintFlag::kExpand, expand);
        if (copies > 1)
            stored.SetFlag(PrintFlag::kCoverEachCopy, coverEachCopy);
        stored.SetEnhancedGraphics(enhancedGraphics);
        // With no printer chosen the stored preference is forgotten; a chosen printer is stored
        // only when it differs from the one already preferred.
        if (noPrinterChosen)
            stored.ForgetPreferredPrinter();
        else if (hasChosenPrinter && (!hasPreferredPrinter || chosenPrinter != preferredPrinter))
            stored.SetPreferredPrinter(chosenPrinter);
    }
    hasPreferredPrinter = hasChosenPrinter = false;
    preferredPrinter.clear();
    chosenPrinter.clear();
}

void PrintSettings::ComputePlacement(const PaperMetrics& sheet)
{
    if (!score)
        return;
    // The same mode choice as PlacePage, with the dialog's rotated flag in place of the job's
    // turn.
    const int mode = ignoreBorders ? 2 : rotated ? 1 : 0;
    scale = ScaleOnSheet(*score, sheet, mode, expand);
    const PagePlacement first = PlaceOnSheet(scale, horizontal, vertical, 0);
    // The offsets hold the negated shift of page 0.
    offsetX = -first.shiftX;
    offsetY = -first.shiftY;
    // parity is the index parity whose pages get no horizontal offset: 1 for RightLeft, 0 for
    // LeftRight, -1 when the choice is not pagewise. For pagewise choices offsetX then holds the
    // whole negated slack, which the pages of the other parity use.
    parity = horizontal == kPlacePagewiseRightLeft ? 1 : horizontal == kPlacePagewiseLeftRight ? 0 : -1;
    if (parity >= 0)
        offsetX = -scale.offsetX;
}

std::pair<int32_t, int32_t> PrintSettings::GetPageOffset(int pageIndex) const
{
    const int32_t x = parity >= 0 && (pageIndex & 1) == parity ? 0 : offsetX;
    return {x, offsetY};
}

PrintJob PrintSettings::MakeJob(int firstPage) const
{
    PrintJob job;
    job.title = platform::Cp1252ToUtf8(title);
    job.firstPage = firstPage;
    // lastPage holds a count, while the job wants an inclusive index.
    job.lastPage = lastPage - 1;
    job.copies = copies;
    job.coverPage = true;
    job.coverEachCopy = coverEachCopy;
    job.titleAboveEveryPage = titleAboveEveryPage;
    job.ignoreBorders = ignoreBorders;
    job.expand = expand;
    job.horizontal = horizontal;
    job.vertical = vertical;
    job.antiAliased = enhancedGraphics;
    job.ink = ink;
    // Jobs built from the dialog always stop at a damaged page.
    job.stopOnDamagedPage = true;
    return job;
}

} // namespace app
