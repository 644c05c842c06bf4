// The program's help ids and the pages of its help book they open.
#include "app/help_topics.h"

#include "app/device_menu.h"
#include "app/document_menus.h"
#include "app/commands/frame_ids.h"
#include "app/play_controls.h"

#include <array>
#include <string_view>

namespace app {
namespace {

// An inclusive id range and its page; when `anchored`, the page gets an anchor built from the full
// help id.
struct HelpRange {
    int first;
    int last;
    std::string_view page;
    bool anchored = false; // the page has an anchor per id: "#id<N>"
};

// A command's help id is the command base plus its id, e.g. Command(5) is 0x10005; Dialog adds the
// dialog base to a template id the same way.
constexpr int Command(int id) { return kHelpIdCommandBase + id; }
constexpr int Dialog(int id) { return kHelpIdDialogBase + id; }

// Searched in order: the first range holding the id wins.
constexpr std::array kHelpRanges{
    HelpRange{kHelpIdHelpMarks, kHelpIdHelpMarks, "helpmarks.htm"},
    HelpRange{kHelpIdMarkingsFirst, kHelpIdDynamicsFirst - 1, "marks.htm"},
    HelpRange{kHelpIdDynamicsFirst, kHelpIdKeySignaturesFirst - 1, "dynamics.htm"},
    HelpRange{kHelpIdKeySignaturesFirst, kHelpIdClefsFirst - 1, "keysignatures.htm"},
    HelpRange{kHelpIdClefsFirst, kHelpIdOrnamentsFirst - 1, "clefs.htm", true},
    HelpRange{kHelpIdOrnamentsFirst, kHelpIdOrnamentsFirst + 119, "marks.htm"},
    HelpRange{kHelpIdNoteHeadsFirst, kHelpIdNoteValuesFirst - 1, "noteheads.htm"},
    HelpRange{kHelpIdNoteValuesFirst, kHelpIdNoteValuesFirst + 31, "notevalues.htm"},

    // Menu items and toolbar buttons, by what they are about.
    HelpRange{Command(kCmdPlay), Command(kCmdAdjustVolume), "playing.htm"},
    HelpRange{Command(kCmdFaster), Command(kCmdATempo), "playing.htm"},
    HelpRange{Command(kCmdNoDelay), Command(kCmdDelay10), "playing.htm"},
    HelpRange{Command(kCmdMidiDeviceDefault), Command(kCmdMidiDeviceLast), "playing.htm"},
    HelpRange{Command(kCmdChangeInstruments), Command(kCmdChangeInstruments), "playing.htm"},
    HelpRange{Command(kCmdPlaySourceFirst), Command(kCmdPlaySourceLast), "recordings.htm"},
    HelpRange{Command(kCmdAudioCd), Command(kCmdDigitalAudioFile), "recordings.htm"},
    HelpRange{Command(kCmdWatchForCds), Command(kCmdWatchForCds), "recordings.htm"},
    HelpRange{Command(kCmdInstrumentFirst), Command(kCmdInstrumentLast), "selections.htm"},
    HelpRange{Command(kCmdSelectionFirst), Command(kCmdSelectionLast), "selections.htm"},
    HelpRange{Command(kCmdClearSelection), Command(kCmdClearSelection), "selections.htm"},
    HelpRange{Command(kCmdSaveSelection), Command(kCmdSaveSelection), "selections.htm"},
    HelpRange{Command(kCmdCancelSelections), Command(kCmdCancelSelections), "selections.htm"},
    HelpRange{Command(kIdTempoControl), Command(kIdInstrumentBox), "toolbar.htm"},
    HelpRange{Command(kIdPageNumberBox), Command(kIdPageNumberBox), "toolbar.htm"},
    // The open dialog's folder buttons.
    HelpRange{Command(1013), Command(1048), "openmusic.htm"},
    HelpRange{Command(1), Command(0xFFFF), "menus.htm"},

    // Dialogs: one page, an anchor per dialog.
    HelpRange{Dialog(1), Dialog(0xFFFF), "dialogs.htm", true},
};

} // namespace

std::string HelpPageForId(int id)
{
    // Table order decides overlaps: 2046 lies inside the markings range 2000..2999 but meets
    // helpmarks.htm first, and a command listed before the catch-all Command(1)..Command(0xFFFF)
    // gets its own page instead of menus.htm.
    for (const HelpRange& range : kHelpRanges) {
        if (id < range.first || id > range.last)
            continue;
        std::string page(range.page);
        // The anchor uses the whole help id, not the offset: clef id 3065 gives
        // "clefs.htm#id3065", and the Go to Page template 135 gives Dialog(135) = 131207, so
        // "dialogs.htm#id131207".
        if (range.anchored)
            page += "#id" + std::to_string(id);
        return page;
    }
    // Ids in no range, such as 0, 3500 or the bare command base, give an empty page.
    return {};
}

platform::gfx::Rect HelpPopupRect(platform::gfx::Point pointer, const common::ScreenLayout& screen)
{
    // Before fitting, a pointer at (100, 50) gives corners (132, 50) and (532, 440): 32 pixels to
    // the right, level with the pointer, 400 wide and 390 high.
    platform::gfx::Rect rect{pointer.x + kHelpPopupOffset, pointer.y, pointer.x + kHelpPopupOffset + kHelpPopupWidth,
                             pointer.y + kHelpPopupHeight};
    common::FitRectToScreen(rect, true, screen);
    return rect;
}

F1Help ResolveF1Help(int trackedItem, const std::vector<WindowHelp>& chain)
{
    // A tracked menu item wins over every window; its help id is the command base plus the item's
    // id.
    if (trackedItem != 0)
        return {F1Help::kTopic, kHelpIdCommandBase + trackedItem};
    for (const WindowHelp& window : chain) {
        // Windows that do not answer are passed over; the first one that answers decides, and an
        // id of 0 stops the search with the contents rather than asking windows further out.
        if (!window.answers)
            continue;
        if (window.helpId == 0)
            break;
        return {F1Help::kTopic, window.helpId};
    }
    // An empty chain, or one where no window answers, also gives the contents.
    return {F1Help::kContents, 0};
}

} // namespace app
