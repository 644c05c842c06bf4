// The print options and their store.
#include "app/printing/print_settings.h"

#include "platform/cp1252.h"
#include "score/file/digitalproduct.h"
#include "score/document/mtdfile.h"

using playback::OptionsProfile;

using score::MtdFile;
using score::kInfoTitle;

namespace app {

void PrintSettings::Load(const MtdFile& document, const OptionsProfile& profile)
{
    score = &document;
    pageCount = lastPage = document.PageCount();
    copies = 1;
    horizontal = kPlaceCentre;
    vertical = kPlaceMiddle;
    const char* name = document.GetInfo(kInfoTitle);
    hasTitle = name != nullptr;
    title = name ? name : "";
    rotated = false;
    noPrinterChosen = true;
    hasPreferredPrinter = hasChosenPrinter = false;
    preferredPrinter.clear();
    chosenPrinter.clear();
    ignoreBorders = profile.GetInt(kIgnoreBordersEntry, 0) != 0;
    titleAboveEveryPage = profile.GetInt(kTitleAboveEveryPageEntry, 0) != 0;
    expand = profile.GetInt(kExpandEntry, 0) != 0;
    coverEachCopy = profile.GetInt(kCoverEachCopyEntry, 0) != 0;
    enhancedGraphics = profile.GetInt(kEnhancedGraphicsEntry, 1) != 0;
    std::string preferred = profile.GetString(kPreferredPrinterEntry);
    if (!preferred.empty()) {
        hasPreferredPrinter = true;
        preferredPrinter = std::move(preferred);
    }
}

namespace {

// On: 1; off, the default: no value at all.
void StoreFlag(const OptionsProfile& profile, const char* entry, bool on)
{
    if (on)
        profile.WriteInt(entry, 1);
    else
        profile.DeleteEntry(entry);
}

} // namespace

void PrintSettings::Save(int result, const OptionsProfile& profile)
{
    if (result == kPrintDone) {
        StoreFlag(profile, kIgnoreBordersEntry, ignoreBorders);
        if (pageCount > 1)
            StoreFlag(profile, kTitleAboveEveryPageEntry, titleAboveEveryPage);
        StoreFlag(profile, kExpandEntry, expand);
        if (copies > 1)
            StoreFlag(profile, kCoverEachCopyEntry, coverEachCopy);
        if (enhancedGraphics)
            profile.DeleteEntry(kEnhancedGraphicsEntry);
        else
            profile.WriteInt(kEnhancedGraphicsEntry, 0);
        if (noPrinterChosen)
            profile.DeleteEntry(kPreferredPrinterEntry);
        else if (hasChosenPrinter && (!hasPreferredPrinter || chosenPrinter != preferredPrinter))
            profile.WriteString(kPreferredPrinterEntry, chosenPrinter);
    }
    hasPreferredPrinter = hasChosenPrinter = false;
    preferredPrinter.clear();
    chosenPrinter.clear();
}

void PrintSettings::ComputePlacement(const PaperMetrics& sheet)
{
    if (!score)
        return;
    const int mode = ignoreBorders ? 2 : rotated ? 1 : 0;
    scale = ScaleOnSheet(*score, sheet, mode, expand);
    const PagePlacement first = PlaceOnSheet(scale, horizontal, vertical, 0);
    offsetX = -first.shiftX;
    offsetY = -first.shiftY;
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
    job.stopOnDamagedPage = true;
    return job;
}

} // namespace app
