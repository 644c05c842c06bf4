// The commands that replace or narrow the score's current context. Playback
// stops before any of them runs: the player, the performance and its page
// worker were handed the context the performance started with.
#pragma once

#include "app/commands/frame_ids.h"

namespace app {

inline bool ChangesScoreContext(int id)
{
    if (id >= kCmdInstrumentFirst && id <= kCmdInstrumentLast)
        return true;
    if (id >= kCmdSelectionFirst && id <= kCmdSelectionLast)
        return true;
    switch (id) {
    case kCmdClearSelection:
    case kCmdClearSelectionKey:
    case kCmdCancelSelections:
    case kCmdBoxToSelection:
    case kCmdZoomOnBoxAndSelect:
        return true;
    default:
        return false;
    }
}

} // namespace app
