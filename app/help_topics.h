// The pages of the help book that the help ids (app/help/help_ids.h) open,
// where the help popup goes, and which window answers F1.
#pragma once

#include "app/help/help_ids.h"
#include "common/window_placement.h"

#include <string>
#include <vector>

namespace app {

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
