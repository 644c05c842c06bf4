// The control's string table.
#include "viewer_control/ui/viewer_strings.h"

#include <algorithm>
#include <iterator>

namespace viewer {

namespace {

// The `id` values have gaps, and the order must stay ascending, because the lookup is a binary
// search.
struct Entry {
    unsigned id;
    const char* text;
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {1, "Add \"%s\" to Shopping List"},
    {2, "Editable Page Number (1 - %d)"},
    {3, "\nCould not read reply."},
    {5, "Save Sample Digital Sheet Music"},
    {6, "Save Your New Digital Sheet Music"},
    {7, "Save your new digital sheet music somewhere else?\nIt can't go here:"},
    {8, "Make a paper copy of \"%s\""},
    {12, "Watch \"%s\" Play!"},
    {13, "Save Sample Fret Sage Session"},
    {14, "Save Your New Fret Sage Session"},
    {15, "To use this file, you will need the free Fret Sage program"},
    {32, "No printer device?\nPlease choose a printer."},
    {50, "opening %.50s %u%% of %dK (got page %d of %d)"},
    {51, "Velmora Viewer Plugin"},
    {52, "Failed to Read Music Document "},
    {53, "Dealer information is missing for this piece."},
    {54, "Finding Velmora dealer: "},
    {55, "Failed to reach Dealer "},
    {56, "No Music Font Available!"},
    {58, "Failed to download file from Dealer."},
    {59, "If you save your new digital sheet music as a file,\nyou can interact with it using the free Velmora "
         "Player.\n\nWouldn't you like to save your digital sheet music now?"},
    {61, "This file lacks the data needed to play.\nWould you like to view it in the Player, anyway?"},
    {62, "Sorry; this sample  is unavailable in playable format."},
    {63, "File unclosed"},
    {64, "File data garbled"},
    {65, "Not all sheet music data received"},
    {67, "No Temp File"},
    {68, "This music was specially formatted for the font:\n\n"},
    {69, "This music was specially formatted to use these fonts:\n\n"},
    {70, "\n\nYour system doesn't seem to have this font, yet.\nWould you like to get it?"},
    {72, "Successfully installed this font:\n"},
    {73, "Failed to install the font as the file:\n"},
    {74, "Successfully installed fonts. "},
    {201, "VL"},
};

} // namespace

const char* ViewerString(unsigned id)
{
    // lower_bound finds the first entry whose id is not below `id`. It counts only when that id is
    // equal. So 4 lands on 5 and gives nullptr, and 300 reaches the end and gives nullptr.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Entry& entry, unsigned wanted) { return entry.id < wanted; });
    // The texts are string literals, so a returned pointer stays valid for the whole run. Entry 50
    // uses printf-style marks, in which %% stands for a literal percent sign.
    return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}

} // namespace viewer
