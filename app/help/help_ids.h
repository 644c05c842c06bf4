// The help ids windows answer F1 with: bases for commands and dialogs, the
// ranges the marks of a score carry, and the dialogs with a page of their own.
// Header-only, so that every library of app/ with a window may name its id.
#pragma once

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

} // namespace app
