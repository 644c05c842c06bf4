// Command identifiers, private message numbers and status-pane ids of the
// desktop program's frame, view and document: one table for the whole
// subsystem, the numbers the menus, accelerators and senders use.
#pragma once

#include <array>
#include <cstddef>

namespace app {

// Every command id lives here, in ascending order, each single id or range
// listed in kCommandRanges below: two ranges that shared ids once sent one
// menu's commands to another's handler, so the table is checked at compile time.

// The page-key choice of the options.
inline constexpr int kCmdPageKeyFirst = 400;
// Three ids, 400 to 402.
inline constexpr int kCmdPageKeyLast = 402;

// Score view: scroll keys and zoom levels.
inline constexpr int kCmdScrollLineUp = 600;
inline constexpr int kCmdScrollLineDown = 601;
inline constexpr int kCmdScrollPageUp = 602;
inline constexpr int kCmdScrollPageDown = 603;
inline constexpr int kCmdScrollLineRight = 604;
inline constexpr int kCmdScrollLineLeft = 605;
inline constexpr int kCmdScrollPageRight = 606;
inline constexpr int kCmdScrollPageLeft = 607;
inline constexpr int kCmdZoomFirst = 620; // full size
// Seven zoom ids, 620 to 626; the accelerators reach each one as kCmdZoomFirst plus 0 to 6.
inline constexpr int kCmdZoomLast = 626;
// Ctrl+G in the accelerator table sends this value as the literal 711.
inline constexpr int kCmdFocusPageBox = 711;
inline constexpr int kCmdEditTempo = 750; // the tempo control's edit box takes the keys

// Selections, CD drives and play sources.
inline constexpr int kCmdInstrumentFirst = 1024; // all instruments
// 129 ids: the first for all instruments, then 128 more.
inline constexpr int kCmdInstrumentLast = 1152;
inline constexpr int kCmdSelectDriveFirst = 1160; // drive 0 with its first track
// Eight ids, 1160 to 1167.
inline constexpr int kCmdSelectDriveLast = 1167;

// Controls of the toolbar, which share the menus' window ids.
inline constexpr int kIdPageNumberBox = 1401;
// Listed in kCommandRanges as well, so no command can be given one of these window ids.
inline constexpr int kIdTempoControl = 2000;
inline constexpr int kIdInstrumentBox = 2001;

// Start-delay popup of the Play button.
inline constexpr int kCmdNoDelay = 2010;
inline constexpr int kCmdDelay1 = 2011;
inline constexpr int kCmdDelay2 = 2012;
inline constexpr int kCmdDelay5 = 2013;
// The five delay ids run from 2010 to 2014 without gaps.
inline constexpr int kCmdDelay10 = 2014;

inline constexpr int kCmdSelectionFirst = 2048;
// 1024 ids, 2048 to 3071.
inline constexpr int kCmdSelectionLast = 3071;
inline constexpr int kCmdPlaySourceFirst = 3096;
// Falls inside the play-source range (3096 to 4099), so it has no entry of its own in
// kCommandRanges; the 'R' accelerators send it as kCmdPlaySourceFirst + 3.
inline constexpr int kCmdFirstRecording = 3099; // play source 3 + n
inline constexpr int kCmdPlaySourceLast = 4099;
// The two audio ids follow the play sources directly, at 4100 and 4101.
inline constexpr int kCmdAudioCd = 4100;
// The 'D' accelerators send this value as the literal 4101.
inline constexpr int kCmdDigitalAudioFile = 4101;

// Page keys, page commands and the rest of the menus.
inline constexpr int kCmdPageDownKey = 32772;
// Like every id from 32768 on, this becomes a window id 26000 lower: 32773 becomes 6773.
inline constexpr int kCmdPageUpKey = 32773;
inline constexpr int kCmdHomeKey = 32778;
inline constexpr int kCmdEndKey = 32779;
inline constexpr int kCmdNextPage = 32780;
inline constexpr int kCmdPreviousPage = 32781;
// Ctrl+Home sends this, while Home alone sends kCmdHomeKey.
inline constexpr int kCmdFirstPage = 32782;
inline constexpr int kCmdLastPage = 32783;
inline constexpr int kCmdJumpToMeasure = 32797;
inline constexpr int kCmdGoToPage = 32798;
inline constexpr int kCmdTogglePageNumbering = 32799;
inline constexpr int kCmdZoomOnBox = 32813;
inline constexpr int kCmdFitWidth = 32815;
inline constexpr int kCmdFitIntoWindow = 32816;
inline constexpr int kCmdBoxToSelection = 32821;
inline constexpr int kCmdClearSelection = 32822;
inline constexpr int kCmdCheckUpdates = 32838;
inline constexpr int kCmdAboutPiece = 32839;
inline constexpr int kCmdHelpContents = 32840;
inline constexpr int kCmdSearchOnlineHelp = 32841;
inline constexpr int kCmdSaveSelection = 32843;
// Space in the accelerator table sends this; Ctrl+Space sends kCmdPlayNow instead.
inline constexpr int kCmdPlay = 32848;
inline constexpr int kCmdPause = 32849;
inline constexpr int kCmdStop = 32850;
inline constexpr int kCmdAdjustVolume = 32851;
inline constexpr int kCmdGoOnline = 32864;
inline constexpr int kCmdManageMusic = 32866;
inline constexpr int kCmdPlaceholderSelection = 32902; // "pas"
inline constexpr int kCmdWatchForCds = 32904;
inline constexpr int kCmdTuneGuitar = 32907;
inline constexpr int kCmdAboutCopyright = 32909;
inline constexpr int kCmdToggleExpandPlay = 32913;
inline constexpr int kCmdPlayNow = 32916;
inline constexpr int kCmdToggleLiteBack = 32922;
inline constexpr int kCmdPlayBoxColor = 32924;
inline constexpr int kCmdNoteColor = 32925;
inline constexpr int kCmdToggleIncludeClef = 32926;
inline constexpr int kCmdSystemInfo = 32927;
inline constexpr int kCmdToggleAutoOpenManager = 32931;
inline constexpr int kCmdToggleAutoStart = 32932;
inline constexpr int kCmdSaveAsMidi = 32933;
inline constexpr int kCmdConfigureMidiGeneration = 32935;
// Enter alone sends this, and Ctrl+Enter sends kCmdClearSelectionKey.
inline constexpr int kCmdZoomOnBoxAndSelect = 32936;
inline constexpr int kCmdClearSelectionKey = 32937;
inline constexpr int kCmdFaster = 32941;
inline constexpr int kCmdSlower = 32942;
inline constexpr int kCmdATempo = 32943;
inline constexpr int kCmdPlaceholderInstrument = 32944; // "trk"
inline constexpr int kCmdDigitKeyFirst = 32946; // keys 1 to 9, then 0
// Ten ids: keys '1' to '9' give 32946 to 32954, and '0' gives 32955.
inline constexpr int kCmdDigitKeyLast = 32955;
inline constexpr int kCmdToggleAutoStartFull = 32962;
inline constexpr int kCmdToggleAutoBackStop = 32963;
inline constexpr int kCmdToggleAutoStopBack = 32964;
inline constexpr int kCmdToggleMinimizeOnBack = 32965;
inline constexpr int kCmdToggleCenterPrintJobs = 32966;
inline constexpr int kCmdUninstall = 32967;
inline constexpr int kCmdChangeInstruments = 32996;
inline constexpr int kCmdGuitarChords = 33012;
inline constexpr int kCmdMidiDeviceDefault = 33200;
inline constexpr int kCmdMidiDeviceFirst = 33201;
// 32 device ids, 33201 to 33232, following the default's 33200.
inline constexpr int kCmdMidiDeviceLast = 33232;
// The highest of the shifted block: its window id is 8567, still under 9000, the top of the band
// that FromWindowId shifts back.
inline constexpr int kCmdOptions = 34567;

// The class library's commands the program uses.
inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdPrintSetup = 57606;
inline constexpr int kCmdPrint = 57607;
inline constexpr int kCmdPrintDirect = 57608;
inline constexpr int kCmdPrintPreview = 57609;
inline constexpr int kCmdRecentFileFirst = 57616; // the File menu's recent files
// Four recent-file ids, 57616 to 57619.
inline constexpr int kCmdRecentFileLast = 57619;
inline constexpr int kCmdCopy = 57634;
inline constexpr int kCmdCancelSelections = 57642;
inline constexpr int kCmdAbout = 57664;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdHelpIndex = 57666;
inline constexpr int kCmdHelpTopics = 57667;
inline constexpr int kCmdContextHelp = 57669;
inline constexpr int kCmdHelp = 57670;
// The class library's ids map to window ids 31601 to 31671, below kWindowIdLimit and inside
// FromWindowId's 31000 to 31999 band.
inline constexpr int kCmdDefaultHelp = 57671;

// The ids of one command, or of a numbered family of them.
struct CommandRange {
    // Inclusive at both ends: a single command has first equal to last.
    int first;
    int last;
};

// Every id above, ascending.
inline constexpr std::array kCommandRanges{
    CommandRange{kCmdPageKeyFirst, kCmdPageKeyLast},
    CommandRange{kCmdScrollLineUp, kCmdScrollLineUp},
    CommandRange{kCmdScrollLineDown, kCmdScrollLineDown},
    CommandRange{kCmdScrollPageUp, kCmdScrollPageUp},
    CommandRange{kCmdScrollPageDown, kCmdScrollPageDown},
    CommandRange{kCmdScrollLineRight, kCmdScrollLineRight},
    CommandRange{kCmdScrollLineLeft, kCmdScrollLineLeft},
    CommandRange{kCmdScrollPageRight, kCmdScrollPageRight},
    CommandRange{kCmdScrollPageLeft, kCmdScrollPageLeft},
    CommandRange{kCmdZoomFirst, kCmdZoomLast},
    CommandRange{kCmdFocusPageBox, kCmdFocusPageBox},
    CommandRange{kCmdEditTempo, kCmdEditTempo},
    CommandRange{kCmdInstrumentFirst, kCmdInstrumentLast},
    CommandRange{kCmdSelectDriveFirst, kCmdSelectDriveLast},
    CommandRange{kIdPageNumberBox, kIdPageNumberBox},
    CommandRange{kIdTempoControl, kIdTempoControl},
    CommandRange{kIdInstrumentBox, kIdInstrumentBox},
    CommandRange{kCmdNoDelay, kCmdNoDelay},
    CommandRange{kCmdDelay1, kCmdDelay1},
    CommandRange{kCmdDelay2, kCmdDelay2},
    CommandRange{kCmdDelay5, kCmdDelay5},
    CommandRange{kCmdDelay10, kCmdDelay10},
    CommandRange{kCmdSelectionFirst, kCmdSelectionLast},
    CommandRange{kCmdPlaySourceFirst, kCmdPlaySourceLast},
    CommandRange{kCmdAudioCd, kCmdAudioCd},
    CommandRange{kCmdDigitalAudioFile, kCmdDigitalAudioFile},
    CommandRange{kCmdPageDownKey, kCmdPageDownKey},
    CommandRange{kCmdPageUpKey, kCmdPageUpKey},
    CommandRange{kCmdHomeKey, kCmdHomeKey},
    CommandRange{kCmdEndKey, kCmdEndKey},
    CommandRange{kCmdNextPage, kCmdNextPage},
    CommandRange{kCmdPreviousPage, kCmdPreviousPage},
    CommandRange{kCmdFirstPage, kCmdFirstPage},
    CommandRange{kCmdLastPage, kCmdLastPage},
    CommandRange{kCmdJumpToMeasure, kCmdJumpToMeasure},
    CommandRange{kCmdGoToPage, kCmdGoToPage},
    CommandRange{kCmdTogglePageNumbering, kCmdTogglePageNumbering},
    CommandRange{kCmdZoomOnBox, kCmdZoomOnBox},
    CommandRange{kCmdFitWidth, kCmdFitWidth},
    CommandRange{kCmdFitIntoWindow, kCmdFitIntoWindow},
    CommandRange{kCmdBoxToSelection, kCmdBoxToSelection},
    CommandRange{kCmdClearSelection, kCmdClearSelection},
    CommandRange{kCmdCheckUpdates, kCmdCheckUpdates},
    CommandRange{kCmdAboutPiece, kCmdAboutPiece},
    CommandRange{kCmdHelpContents, kCmdHelpContents},
    CommandRange{kCmdSearchOnlineHelp, kCmdSearchOnlineHelp},
    CommandRange{kCmdSaveSelection, kCmdSaveSelection},
    CommandRange{kCmdPlay, kCmdPlay},
    CommandRange{kCmdPause, kCmdPause},
    CommandRange{kCmdStop, kCmdStop},
    CommandRange{kCmdAdjustVolume, kCmdAdjustVolume},
    CommandRange{kCmdGoOnline, kCmdGoOnline},
    CommandRange{kCmdManageMusic, kCmdManageMusic},
    CommandRange{kCmdPlaceholderSelection, kCmdPlaceholderSelection},
    CommandRange{kCmdWatchForCds, kCmdWatchForCds},
    CommandRange{kCmdTuneGuitar, kCmdTuneGuitar},
    CommandRange{kCmdAboutCopyright, kCmdAboutCopyright},
    CommandRange{kCmdToggleExpandPlay, kCmdToggleExpandPlay},
    CommandRange{kCmdPlayNow, kCmdPlayNow},
    CommandRange{kCmdToggleLiteBack, kCmdToggleLiteBack},
    CommandRange{kCmdPlayBoxColor, kCmdPlayBoxColor},
    CommandRange{kCmdNoteColor, kCmdNoteColor},
    CommandRange{kCmdToggleIncludeClef, kCmdToggleIncludeClef},
    CommandRange{kCmdSystemInfo, kCmdSystemInfo},
    CommandRange{kCmdToggleAutoOpenManager, kCmdToggleAutoOpenManager},
    CommandRange{kCmdToggleAutoStart, kCmdToggleAutoStart},
    CommandRange{kCmdSaveAsMidi, kCmdSaveAsMidi},
    CommandRange{kCmdConfigureMidiGeneration, kCmdConfigureMidiGeneration},
    CommandRange{kCmdZoomOnBoxAndSelect, kCmdZoomOnBoxAndSelect},
    CommandRange{kCmdClearSelectionKey, kCmdClearSelectionKey},
    CommandRange{kCmdFaster, kCmdFaster},
    CommandRange{kCmdSlower, kCmdSlower},
    CommandRange{kCmdATempo, kCmdATempo},
    CommandRange{kCmdPlaceholderInstrument, kCmdPlaceholderInstrument},
    CommandRange{kCmdDigitKeyFirst, kCmdDigitKeyLast},
    CommandRange{kCmdToggleAutoStartFull, kCmdToggleAutoStartFull},
    CommandRange{kCmdToggleAutoBackStop, kCmdToggleAutoBackStop},
    CommandRange{kCmdToggleAutoStopBack, kCmdToggleAutoStopBack},
    CommandRange{kCmdToggleMinimizeOnBack, kCmdToggleMinimizeOnBack},
    CommandRange{kCmdToggleCenterPrintJobs, kCmdToggleCenterPrintJobs},
    CommandRange{kCmdUninstall, kCmdUninstall},
    CommandRange{kCmdChangeInstruments, kCmdChangeInstruments},
    CommandRange{kCmdGuitarChords, kCmdGuitarChords},
    CommandRange{kCmdMidiDeviceDefault, kCmdMidiDeviceDefault},
    CommandRange{kCmdMidiDeviceFirst, kCmdMidiDeviceLast},
    CommandRange{kCmdOptions, kCmdOptions},
    CommandRange{kCmdFileOpen, kCmdFileOpen},
    CommandRange{kCmdPrintSetup, kCmdPrintSetup},
    CommandRange{kCmdPrint, kCmdPrint},
    CommandRange{kCmdPrintDirect, kCmdPrintDirect},
    CommandRange{kCmdPrintPreview, kCmdPrintPreview},
    CommandRange{kCmdRecentFileFirst, kCmdRecentFileLast},
    CommandRange{kCmdCopy, kCmdCopy},
    CommandRange{kCmdCancelSelections, kCmdCancelSelections},
    CommandRange{kCmdAbout, kCmdAbout},
    CommandRange{kCmdAppExit, kCmdAppExit},
    CommandRange{kCmdHelpIndex, kCmdHelpIndex},
    CommandRange{kCmdHelpTopics, kCmdHelpTopics},
    CommandRange{kCmdContextHelp, kCmdContextHelp},
    CommandRange{kCmdHelp, kCmdHelp},
    CommandRange{kCmdDefaultHelp, kCmdDefaultHelp},
};

// Panes of the status bar.
inline constexpr int kPaneTransposition = 9002;
inline constexpr int kPaneMeasure = 9001;
// The pane ids 9000 to 9002 are not in kCommandRanges, so the static_asserts do not cover them;
// 9000 lies just above FromWindowId's first band, which ends at 8999.
inline constexpr int kPanePage = 9000;

// Private messages.
inline constexpr int kMsgGoTo = 8000;        // the go-to dialogs and the page-number box, to the view
// Messages and the timer id also sit outside kCommandRanges and are not checked against the
// command ids.
inline constexpr int kMsgBaseTempo = 8022;   // new base tempo for the tempo control
inline constexpr int kMsgPlayPosition = 8023;
inline constexpr int kTimerStartDelay = 8024;

// Requests of message 8000.
inline constexpr int kGoToNumberingOff = 0;
inline constexpr int kGoToNumberingOn = 1;
inline constexpr int kGoToPageDialogClosed = 2;
inline constexpr int kGoToMeasure = 3;
// The five requests, 0 to 4, travel with kMsgGoTo.
inline constexpr int kGoToMeasureDialogClosed = 4;

// The toolkit takes window ids below 32767 only: commands from 32768 on
// (32772 to 34567, 57601 to 57671) live 26000 lower, where no other id is.
inline constexpr int kWindowIdShift = 26000;
// 0x7FFF is 32767; WindowIdsApart requires every shifted last id to be below it.
inline constexpr int kWindowIdLimit = 0x7FFF; // the toolkit takes menu item ids below it
inline constexpr int ToWindowId(int command)
{
    // Worked: 57671 becomes 31671 and 32848 becomes 6848, while 2048 stays 2048.
    return command >= 32768 ? command - kWindowIdShift : command;
}
inline constexpr int FromWindowId(int id)
{
    // Inverts ToWindowId on only two bands, 6768 to 8999 and 31000 to 31999, which hold the
    // shifted ids of commands 32768 to 34999 and 57000 to 57999; every other id comes back
    // unchanged.
    return id >= 32768 - kWindowIdShift && id < 35000 - kWindowIdShift ? id + kWindowIdShift
           : id >= 57000 - kWindowIdShift && id < 58000 - kWindowIdShift ? id + kWindowIdShift
                                                                         : id;
}

// Ranges ascend and share no id.
constexpr bool CommandRangesApart()
{
    // Each range must run forward and must begin above the previous range's last id.
    for (std::size_t i = 0; i < kCommandRanges.size(); ++i) {
        // A reversed range, with first above last, fails at once.
        if (kCommandRanges[i].first > kCommandRanges[i].last)
            return false;
        // Comparing neighbours is enough: with the starts ascending and each range ending before
        // the next begins, no two ranges can overlap.
        if (i > 0 && kCommandRanges[i - 1].last >= kCommandRanges[i].first)
            return false;
    }
    return true;
}

// As window ids too: each range lies below the toolkit's limit, on one side
// of the shift, maps back to itself and meets no other range.
constexpr bool WindowIdsApart()
{
    // Every earlier range is compared, not just the previous one, so the check does not rely on
    // the shifted ids keeping the table's order.
    for (std::size_t i = 0; i < kCommandRanges.size(); ++i) {
        const CommandRange& range = kCommandRanges[i];
        const int first = ToWindowId(range.first);
        const int last = ToWindowId(range.last);
        // Worked: a range from 32760 to 32770 would map to 32760 to 6770, a different span, and
        // fail here; this keeps any range from straddling 32768.
        if (first <= 0 || last >= kWindowIdLimit || last - first != range.last - range.first)
            return false;
        // Worked: a new command 35000 maps to 9000, which FromWindowId returns as 9000, so
        // compilation stops here.
        if (FromWindowId(first) != range.first || FromWindowId(last) != range.last)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            // Two inclusive ranges meet when each one starts no later than the other ends.
            if (ToWindowId(kCommandRanges[j].first) <= last && first <= ToWindowId(kCommandRanges[j].last))
                return false;
        }
    }
    return true;
}

// Both checks run at compile time; adding an id that breaks either one stops the build with its
// message.
static_assert(CommandRangesApart(), "command ranges must ascend without sharing an id");
static_assert(WindowIdsApart(), "command window ids must fit the toolkit and not meet");

} // namespace app
