// Command identifiers, private message numbers and status-pane ids of the
// desktop program's frame, view and document: one table for the whole
// subsystem, the numbers the menus, accelerators and senders use.
#pragma once

namespace app {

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
inline constexpr int kCmdZoomLast = 626;

// Selections and play sources.
inline constexpr int kCmdInstrumentFirst = 1024; // all instruments
inline constexpr int kCmdInstrumentLast = 1152;
inline constexpr int kCmdSelectionFirst = 2048;
inline constexpr int kCmdSelectionLast = 3071;
inline constexpr int kCmdPlaySourceFirst = 3096;
inline constexpr int kCmdPlaySourceLast = 4119;

// Page keys and page commands.
inline constexpr int kCmdPageDownKey = 32772;
inline constexpr int kCmdPageUpKey = 32773;
inline constexpr int kCmdHomeKey = 32778;
inline constexpr int kCmdEndKey = 32779;
inline constexpr int kCmdNextPage = 32780;
inline constexpr int kCmdPreviousPage = 32781;
inline constexpr int kCmdFirstPage = 32782;
inline constexpr int kCmdLastPage = 32783;
inline constexpr int kCmdJumpToMeasure = 32797;
inline constexpr int kCmdGoToPage = 32798;
inline constexpr int kCmdPageNumbering = 32799;
inline constexpr int kCmdZoomOnBox = 32813;
inline constexpr int kCmdFitWidth = 32815;
inline constexpr int kCmdFitIntoWindow = 32816;
inline constexpr int kCmdBoxToSelection = 32821;
inline constexpr int kCmdClearSelection = 32822;
inline constexpr int kCmdAboutPiece = 32839;
inline constexpr int kCmdSaveSelection = 32843;
inline constexpr int kCmdPlay = 32848;
inline constexpr int kCmdPause = 32849;
inline constexpr int kCmdStop = 32850;
inline constexpr int kCmdAdjustVolume = 32851;
inline constexpr int kCmdManageMusic = 32866;
inline constexpr int kCmdGoOnline = 32864;
inline constexpr int kCmdPlayNow = 32916;
inline constexpr int kCmdSaveAsMidi = 32933;
inline constexpr int kCmdConfigureMidiGeneration = 32935;
inline constexpr int kCmdZoomOnBoxAndSelect = 32936;
inline constexpr int kCmdClearSelectionKey = 32937;
inline constexpr int kCmdFaster = 32941;
inline constexpr int kCmdSlower = 32942;
inline constexpr int kCmdATempo = 32943;
inline constexpr int kCmdEditTempo = 750;    // the tempo control's edit box takes the keys
inline constexpr int kCmdDigitKeyFirst = 32946; // keys 1 to 9, then 0
inline constexpr int kCmdDigitKeyLast = 32955;
inline constexpr int kCmdChangeInstruments = 32996;
inline constexpr int kCmdSystemInfo = 32927;
inline constexpr int kCmdTuneGuitar = 32907;
inline constexpr int kCmdUninstall = 32967;

// The class library's commands the program uses.
inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdPrintSetup = 57606;
inline constexpr int kCmdRecentFileFirst = 57616; // to 57619: the File menu's recent files
inline constexpr int kCmdPrint = 57607;
inline constexpr int kCmdPrintDirect = 57608;
inline constexpr int kCmdPrintPreview = 57609;
inline constexpr int kCmdCopy = 57634;
inline constexpr int kCmdCancelSelections = 57642;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdAbout = 57664;

// Controls of the toolbar and panes of the status bar.
inline constexpr int kIdPageNumberBox = 1401;
inline constexpr int kIdTempoControl = 2000;
inline constexpr int kIdInstrumentBox = 2001;
inline constexpr int kPaneTransposition = 9002;
inline constexpr int kPaneMeasure = 9001;
inline constexpr int kPanePage = 9000;

// Private messages.
inline constexpr int kMsgGoTo = 8000;        // the go-to dialogs and the page-number box, to the view
inline constexpr int kMsgBaseTempo = 8022;   // new base tempo for the tempo control
inline constexpr int kMsgPlayPosition = 8023;
inline constexpr int kTimerStartDelay = 8024;

// Requests of message 8000.
inline constexpr int kGoToNumberingOff = 0;
inline constexpr int kGoToNumberingOn = 1;
inline constexpr int kGoToPageDialogClosed = 2;
inline constexpr int kGoToMeasure = 3;
inline constexpr int kGoToMeasureDialogClosed = 4;

// The toolkit takes window ids below 32767 only: commands from 32768 on
// (32772 to 34567, 57601 to 57665) live 26000 lower, where no other id is.
inline constexpr int kWindowIdShift = 26000;
inline constexpr int ToWindowId(int command)
{
    return command >= 32768 ? command - kWindowIdShift : command;
}
inline constexpr int FromWindowId(int id)
{
    return id >= 32768 - kWindowIdShift && id < 35000 - kWindowIdShift ? id + kWindowIdShift
           : id >= 57000 - kWindowIdShift && id < 58000 - kWindowIdShift ? id + kWindowIdShift
                                                                         : id;
}

} // namespace app
