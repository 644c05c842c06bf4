// The texts of the status bar's panes: page, measure and transposition.
#pragma once

#include <string>

namespace app {

// "Page %d of %d" while the document's last page number is above 0.
std::string PagePaneText(bool hasDocument, int currentPage, int pageCount, int firstPageNumber);
// "Measure 12", "Line 12" for a lyric sheet, "Pickup" for 0, empty below 0.
std::string MeasurePaneText(int measure, bool lyricSheet);
// "MIDI +2 Half Steps"; empty without a transposition.
std::string TranspositionPaneText(int halfSteps);

} // namespace app
