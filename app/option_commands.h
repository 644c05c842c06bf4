// The option toggles and the page-key choice as menu commands: their items
// (labels, status-bar prompts, check marks from the options), what a
// command does to the options, and the piece-information rule of About
// This Piece.
#pragma once

#include "app/options/app_options.h"
#include "app/commands/frame_ids.h"
#include "app/menu_model.h"

#include <span>

namespace app {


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
