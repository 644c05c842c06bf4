// The option toggles and the page-key choice as menu commands: their items
// (labels, status-bar prompts, check marks from the options), what a
// command does to the options, and the piece-information rule of About
// This Piece.
#pragma once

#include "app/options/app_options.h"
#include "app/menu_model.h"

#include <span>

namespace app {

inline constexpr int kCmdPageKeyFirst = 400;
inline constexpr int kCmdPageKeyLast = 402;

inline constexpr int kCmdTogglePageNumbering = 32799;
inline constexpr int kCmdToggleExpandPlay = 32913;
inline constexpr int kCmdToggleLiteBack = 32922;
inline constexpr int kCmdToggleIncludeClef = 32926;
inline constexpr int kCmdToggleAutoOpenManager = 32931;
inline constexpr int kCmdToggleAutoStart = 32932;
inline constexpr int kCmdToggleAutoStartFull = 32962;
inline constexpr int kCmdToggleAutoBackStop = 32963;
inline constexpr int kCmdToggleAutoStopBack = 32964;
inline constexpr int kCmdToggleMinimizeOnBack = 32965;
inline constexpr int kCmdToggleCenterPrintJobs = 32966;

struct OptionCommandItem {
    int command;
    const char* label;  // "&" marks the access key
    const char* prompt; // the status bar's text
};

// The toggles in menu order, then the three page-key choices.
std::span<const OptionCommandItem> OptionToggleItems();
std::span<const OptionCommandItem> PageKeyItems();

// The "Quick Settings" submenu: one check item per toggle, ticked from the
// options, then the "Page Keys" items. The page-key items go into their
// own submenu, given as `pageKeys`.
MenuModel BuildOptionTogglesMenu(const AppOptions& options);
MenuModel BuildPageKeyMenu(const AppOptions& options);

// Runs a toggle or page-key command; false for any other command.
bool RunOptionCommand(AppOptions& options, int command);

// The check mark of a toggle or page-key command; false for another command
// (which `handled` reports).
struct OptionCommandState {
    bool handled = false;
    bool checked = false;
};
OptionCommandState UpdateOptionCommand(const AppOptions& options, int command);

// About This Piece: only a piece with more than 3 information entries has
// enough to show.
inline bool AboutPieceEnabled(unsigned infoEntries) { return infoEntries > 3; }

} // namespace app
