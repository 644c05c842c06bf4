// What a click on the music does, without a window: the response to the
// action of the mark a click, a modified (Shift or Ctrl) click or a double
// click hit. Presses that sound a note are the note preview's.
#pragma once

namespace app {

enum class ClickResponse {
    kNone,
    kSelectPlayer, // the part becomes the chosen instrument
    kOpenSection, // the section's selection command
    kShowHelpPopup, // the mark's help
    kSelectRange, // a modified click selects the range or element
};

enum class DoubleClickResponse {
    kNone,
    kSelectPlayer,
    kShowPieceInformation,
};

ClickResponse ResponseToClick(int clickAction, bool modified);
// `clickValue` names the information shown; a negative one shows none.
DoubleClickResponse ResponseToDoubleClick(int doubleClickAction, int clickValue);

} // namespace app
