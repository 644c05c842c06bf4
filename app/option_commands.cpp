// The option toggles and the page-key choice as menu commands.
#include "app/option_commands.h"

namespace app {

namespace {

// Menu order of the toggle items. BuildOptionTogglesMenu walks this array front to back and puts a
// separator before the auto-open-manager item and another before the fullscreen item, so moving
// those entries moves their separators with them.
constexpr OptionCommandItem kToggleItems[] = {
    {kCmdTogglePageNumbering, "Use &Printed Page Numbers", "Show page numbers as printed on the score"},
    {kCmdToggleExpandPlay, "&Zoom In when Playing", "Zoom in to focus on detail when playing."},
    {kCmdToggleIncludeClef, "Include &Clef when Zooming", "If Play Zooms in, make sure left side shows"},
    {kCmdToggleLiteBack, "&Light Background of Playing Notes", "Illuminate background of Playing Notes"},
    {kCmdToggleCenterPrintJobs, "Cen&ter Printed Pages", "Center document on printed page"},
    {kCmdToggleAutoOpenManager, "Launch &Music Manager at Startup", "Pop up \"Open File\" if starting with nothing"},
    {kCmdToggleAutoStart, "&Read Welcome Music at Startup", "Read in \"autostart.mtd\" if starting with nothing"},
    {kCmdToggleAutoStartFull, "&Fullscreen from Viewer", "Show Player full screen when launched from Viewer"},
    {kCmdToggleAutoBackStop, "Stop Play goes &Back To Web",
     "Go back to Browser when done playing sample launched from Browser"},
    {kCmdToggleAutoStopBack, "Back To Web &stops Play", "Stop playback when returning to Browser"},
    {kCmdToggleMinimizeOnBack, "Mi&nimize on Back To Web", "Minimize Player when returning to Browser"},
};

// Each item's command minus kCmdPageKeyFirst is the pgKeyOption value it selects: the first item
// selects 0, the second 1, the third 2.
constexpr OptionCommandItem kPageKeyItems[] = {
    {kCmdPageKeyFirst, "&Scroll down, then flip to next page", "Page keys scroll down, then flip to next page"},
    {kCmdPageKeyFirst + 1, "Scroll &through page, stopping at end", "Page keys scroll through page, stopping at end."},
    {kCmdPageKeyFirst + 2, "&Flip to the next page without scrolling",
     "Page keys flip to the next page without scrolling."},
};

} // namespace

std::span<const OptionCommandItem> OptionToggleItems()
{
    return kToggleItems;
}

std::span<const OptionCommandItem> PageKeyItems()
{
    return kPageKeyItems;
}

// A toggle is ticked only when its value is exactly 1. Any other value shows unticked, including
// the -1 ToggleValue gives for a command it does not know.
MenuModel BuildOptionTogglesMenu(const AppOptions& options)
{
    MenuModel menu;
    for (const OptionCommandItem& item : kToggleItems) {
        // The separator goes before the item, so it opens the group that starts with that item.
        if (item.command == kCmdToggleAutoOpenManager || item.command == kCmdToggleAutoStartFull)
            menu.AppendSeparator();
        menu.AppendCheck(item.command, item.label, options.ToggleValue(item.command) == 1, item.prompt);
    }
    return menu;
}

MenuModel BuildPageKeyMenu(const AppOptions& options)
{
    MenuModel menu;
    // When pgKeyOption is 0, 1 or 2, exactly one item is ticked. Any other stored value ticks none
    // of them.
    for (const OptionCommandItem& item : kPageKeyItems)
        menu.AppendCheck(item.command, item.label, options.pgKeyOption == item.command - kCmdPageKeyFirst,
                         item.prompt);
    return menu;
}

bool RunOptionCommand(AppOptions& options, int command)
{
    // Toggle is tried first, and only a command it rejects reaches SetPgKeyOption. A false result
    // means neither of them owns the command.
    return options.Toggle(command) || options.SetPgKeyOption(command);
}

OptionCommandState UpdateOptionCommand(const AppOptions& options, int command)
{
    // The page-key range is checked before the toggles, and such a command is always handled. For
    // example, kCmdPageKeyFirst + 1 is checked when pgKeyOption is 1.
    if (command >= kCmdPageKeyFirst && command <= kCmdPageKeyLast)
        return {true, options.pgKeyOption == command - kCmdPageKeyFirst};
    const int value = options.ToggleValue(command);
    // -1 means the command is neither kind, so both handled and checked stay false.
    if (value < 0)
        return {};
    return {true, value == 1};
}

} // namespace app
