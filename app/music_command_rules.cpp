// Which commands have music to act on.
#include "app/music_command_rules.h"

#include "app/commands/frame_ids.h"

namespace app {

namespace {

bool IsTempoCommand(int command)
{
    // kIdTempoControl is the toolbar control, while the other three are menu commands. All four
    // are decided together by TempoCommandsEnabled.
    return command == kIdTempoControl || command == kCmdFaster || command == kCmdSlower || command == kCmdATempo;
}

} // namespace

bool CommandNeedsMusic(int command)
{
    // Both ends of the zoom range are included.
    if (command >= kCmdZoomFirst && command <= kCmdZoomLast)
        return true;
    if (IsTempoCommand(command))
        return true;
    switch (command) {
    case kCmdFirstPage:
    case kCmdPreviousPage:
    case kCmdNextPage:
    case kCmdLastPage:
    case kCmdFitWidth:
    case kCmdFitIntoWindow:
    case kCmdZoomOnBox:
    case kCmdPause:
    case kCmdStop:
    case kIdPageNumberBox:
    case kIdInstrumentBox:
        return true;
    default:
        return false;
    }
}

bool TempoCommandsEnabled(const MusicFacts& facts)
{
    return facts.hasDocument && facts.hasScore && facts.midiCurrent;
}

bool MusicAllows(int command, const MusicFacts& facts)
{
    // Tempo commands are decided before CommandNeedsMusic, so they need a score and the MIDI
    // player as well as a document. With hasDocument true and midiCurrent false, Faster is refused
    // while Next Page is allowed.
    if (IsTempoCommand(command))
        return TempoCommandsEnabled(facts);
    // Commands outside these lists always pass this test.
    return !CommandNeedsMusic(command) || facts.hasDocument;
}

} // namespace app
