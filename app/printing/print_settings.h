// PrintSettings: the print options a job of the program's own print dialog
// uses, loaded with a score and kept in the options profile between jobs
// (only after a job that printed, and only where they differ from their
// defaults).
#pragma once

#include "app/printing/print_engine.h"
#include "playback/options_profile.h"

#include <cstdint>
#include <string>
#include <utility>

namespace score {
class MtdFile;
} // namespace score

namespace app {

struct PrintSettings {
    int lastPage = 0; // 1-based
    int copies = 1;
    bool hasTitle = false;
    std::string title; // the piece's "INAM" bytes
    int horizontal = kPlaceCentre;
    int vertical = kPlaceMiddle;
    score::PrintScale scale;  // from the last ComputePlacement
    int32_t offsetX = 0, offsetY = 0;
    int parity = -1;
    bool hasPreferredPrinter = false;
    std::string preferredPrinter;
    bool hasChosenPrinter = false;
    std::string chosenPrinter;
    const score::MtdFile* score = nullptr;
    int pageCount = 0;
    platform::gfx::ColorRef ink = 0;
    bool rotated = false;
    bool ignoreBorders = false;
    bool titleAboveEveryPage = false;
    bool expand = false;
    bool coverEachCopy = false;
    bool noPrinterChosen = true;
    bool enhancedGraphics = true;

    // Fresh settings for `score`, with the stored options.
    void Load(const score::MtdFile& document, const playback::OptionsProfile& profile);
    // Stores the options when `result` is kPrintDone; the printer names are
    // forgotten in any case.
    void Save(int result, const playback::OptionsProfile& profile);
    // Scale and offsets of the score's pages on `sheet`.
    void ComputePlacement(const PaperMetrics& sheet);
    // The window origin of page `pageIndex`: minus where it moves on the paper.
    std::pair<int32_t, int32_t> GetPageOffset(int pageIndex) const;
    // The job for pages `firstPage` (0-based) to lastPage - 1.
    PrintJob MakeJob(int firstPage) const;
};

} // namespace app
