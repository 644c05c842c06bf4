// The program's help ids and the pages of its help book they open: the
// marks in the music, menu commands and dialogs, where the help popup goes,
// and which window answers F1.
#pragma once

#include "common/window_placement.h"

#include <string>
#include <vector>

namespace app {

// Menu items, toolbar buttons and dialog controls: the base plus their id.
inline constexpr int kHelpIdCommandBase = 0x10000;
// Dialogs: the base plus their template id.
inline constexpr int kHelpIdDialogBase = 0x20000;
// The help marks themselves: shown in the main help window, not the popup.
inline constexpr int kHelpIdHelpMarks = 2046;

// Help ids the marks of a score carry (the value of a mark's click).
inline constexpr int kHelpIdMarkingsFirst = 2000;
inline constexpr int kHelpIdDynamicsFirst = 3000;
inline constexpr int kHelpIdKeySignaturesFirst = 3020;
inline constexpr int kHelpIdClefsFirst = 3060;
inline constexpr int kHelpIdOrnamentsFirst = 3080;
inline constexpr int kHelpIdNoteHeadsFirst = 4100;
inline constexpr int kHelpIdNoteValuesFirst = 4140;

// The main window itself (its resource id): the score window's section.
inline constexpr int kHelpIdMainWindow = kHelpIdDialogBase + 128;

// Dialog templates with a page of their own in the help book.
inline constexpr int kDialogOptions = 1150;
inline constexpr int kDialogPieceInfo = 799;
inline constexpr int kDialogCopyright = 136;
inline constexpr int kDialogPrintOptions = 2500;
inline constexpr int kDialogInstruments = 1300;
inline constexpr int kDialogVolume = 700;
inline constexpr int kDialogSeekCd = 144;
inline constexpr int kDialogCdTrack = 1500;
inline constexpr int kDialogTuner = 160;
inline constexpr int kDialogSystemInfo = 650;
inline constexpr int kDialogAbout = 100;
inline constexpr int kDialogGoToPage = 135;
inline constexpr int kDialogLicence = 179;
inline constexpr int kDialogUninstall = 204;
inline constexpr int kDialogJumpToMeasure = 1701;

// The help book's page (with an anchor where the page has one for the id)
// for a help id; empty when the book has nothing for it.
std::string HelpPageForId(int id);

// The help popup: 400 x 390, its top-left corner 32 pixels right of the
// pointer, kept on the screen's work area.
inline constexpr int kHelpPopupOffset = 32;
inline constexpr int kHelpPopupWidth = 400;
inline constexpr int kHelpPopupHeight = 390;
platform::gfx::Rect HelpPopupRect(platform::gfx::Point pointer, const common::ScreenLayout& screen);

// One window asked for its help with F1, from the focus outwards.
struct WindowHelp {
    bool answers = false; // it handles the request (a dialog with an id, the main window)
    int helpId = 0;       // its topic; 0 for the help's contents
};

// What F1 shows.
struct F1Help {
    enum Kind { kTopic, kContents };
    Kind kind = kContents;
    int helpId = 0;
};

// F1: while a menu item is tracked (`trackedItem` not 0) that item's help;
// otherwise the first window of `chain` that answers decides (the main
// window answers with the mark under the pointer); when none answers, or
// the answer has no id, the help's contents.
F1Help ResolveF1Help(int trackedItem, const std::vector<WindowHelp>& chain);

} // namespace app
