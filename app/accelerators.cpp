// The accelerator table.
#include "app/accelerators.h"

#include "app/commands/frame_ids.h"

namespace app {

namespace {

// One row of the table: a key as CommandForKey sees it after folding (an upper-case character or
// an AcceleratorKey value), the exact modifier bits that must be held, and the command id it
// sends.
struct Accelerator {
    int key;
    // Compared with == against the pressed bits, so a kModCtrl row does not fire for Ctrl+Shift;
    // such combinations need their own row, as the zoom and page rows show.
    int modifiers;
    int command;
};

constexpr int kNone = 0;
// Both bits together, value 3.
constexpr int kCtrlShift = kModCtrl | kModShift;

// Searched front to back, and the first matching row wins. The zoom rows give 620 to 623 for
// Shift+1 to Shift+4 and 624 to 626 for Ctrl+2 to Ctrl+4, so every id from kCmdZoomFirst to
// kCmdZoomLast is reachable. The literal ids equal constants in frame_ids.h: 4101 is
// kCmdDigitalAudioFile, 711 kCmdFocusPageBox, 32925 kCmdNoteColor, 32924 kCmdPlayBoxColor and
// 33012 kCmdGuitarChords, while kCmdPlaySourceFirst + 3 is kCmdFirstRecording (3099).
constexpr Accelerator kAccelerators[] = {
    {'F', kNone, kCmdZoomFirst},
    {'1', kModShift, kCmdZoomFirst},
    {'1', kModCtrl, kCmdZoomFirst},
    {'1', kCtrlShift, kCmdZoomFirst},
    {'2', kModShift, kCmdZoomFirst + 1},
    {'3', kModShift, kCmdZoomFirst + 2},
    {'4', kModShift, kCmdZoomFirst + 3},
    {'4', kCtrlShift, kCmdZoomFirst + 3},
    {'2', kModCtrl, kCmdZoomFirst + 4},
    {'2', kCtrlShift, kCmdZoomFirst + 4},
    {'3', kModCtrl, kCmdZoomFirst + 5},
    {'3', kCtrlShift, kCmdZoomFirst + 5},
    {'4', kModCtrl, kCmdZoomFirst + 6},
    {'I', kNone, kCmdFitIntoWindow},
    {'I', kModCtrl, kCmdFitIntoWindow},
    {'W', kNone, kCmdFitWidth},
    {'W', kModCtrl, kCmdFitWidth},
    {'B', kNone, kCmdZoomOnBox},
    {'B', kModCtrl, kCmdZoomOnBox},
    {'G', kNone, kCmdGoToPage},
    {'J', kNone, kCmdJumpToMeasure},
    {'J', kModCtrl, kCmdJumpToMeasure},
    {'C', kModCtrl, kCmdCopy},
    {kKeyInsert, kModCtrl, kCmdCopy},
    {'A', kModCtrl, kCmdCancelSelections},
    {'P', kModCtrl, kCmdPrint},
    {'O', kModCtrl, kCmdFileOpen},
    {'R', kNone, kCmdPlaySourceFirst + 3},
    {'R', kModCtrl, kCmdPlaySourceFirst + 3},
    {'D', kNone, 4101},
    {'D', kModCtrl, 4101},
    {kKeyHome, kNone, kCmdHomeKey},
    {kKeyEnd, kNone, kCmdEndKey},
    {kKeyPageUp, kNone, kCmdPageUpKey},
    {kKeyPageDown, kNone, kCmdPageDownKey},
    {kKeyPageUp, kModShift, kCmdPageUpKey},
    {kKeyPageDown, kModShift, kCmdPageDownKey},
    {kKeyHome, kModCtrl, kCmdFirstPage},
    {kKeyEnd, kModCtrl, kCmdLastPage},
    {kKeyPageDown, kModCtrl, kCmdNextPage},
    {kKeyPageUp, kModCtrl, kCmdPreviousPage},
    {kKeyPageDown, kCtrlShift, kCmdNextPage},
    {kKeyPageUp, kCtrlShift, kCmdPreviousPage},
    {kKeyUp, kNone, kCmdScrollLineUp},
    {kKeyDown, kNone, kCmdScrollLineDown},
    {kKeyUp, kModCtrl, kCmdScrollPageUp},
    {kKeyDown, kModCtrl, kCmdScrollPageDown},
    {kKeyRight, kNone, kCmdScrollLineRight},
    {kKeyLeft, kNone, kCmdScrollLineLeft},
    {kKeyRight, kModCtrl, kCmdScrollPageRight},
    {kKeyLeft, kModCtrl, kCmdScrollPageLeft},
    {kKeySpace, kNone, kCmdPlay},
    {kKeySpace, kModCtrl, kCmdPlayNow},
    {'+', kNone, kCmdFaster},
    {'+', kModShift, kCmdFaster},
    {'-', kNone, kCmdSlower},
    {'=', kNone, kCmdATempo},
    {'T', kNone, kCmdEditTempo},
    {'V', kModCtrl, kCmdAdjustVolume},
    {'H', kModCtrl, 33012},       // guitar chords on or off
    {'G', kModCtrl, 711},         // into the page-number box
    {'S', kModCtrl, kCmdManageMusic},
    {'K', kModCtrl, 32925},       // note colour
    {'K', kCtrlShift, 32924},     // play-box colour
    {kKeyEnter, kNone, kCmdZoomOnBoxAndSelect},
    {kKeyEnter, kModCtrl, kCmdClearSelectionKey},
};

} // namespace

int CommandForKey(int key, int modifiers)
{
    // Folds lower case by subtracting 32, so 'k' (107) matches the 'K' (75) rows; AcceleratorKey
    // values start at 0x10000 and pass through unchanged.
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    // Keys 1 to 9 and 0 without modifiers show pages.
    if (modifiers == kNone && key >= '1' && key <= '9')
        return kCmdDigitKeyFirst + (key - '1');
    // Worked: '3' with no modifiers gives kCmdDigitKeyFirst + 2 = 32948, and '0' gives 32955; with
    // any modifier held, digits go on to the table instead.
    if (modifiers == kNone && key == '0')
        return kCmdDigitKeyLast;
    for (const Accelerator& accelerator : kAccelerators) {
        if (accelerator.key == key && accelerator.modifiers == modifiers)
            return accelerator.command;
    }
    // 0 means no match; no id in kCommandRanges is 0, so callers can tell it apart.
    return 0;
}

} // namespace app
