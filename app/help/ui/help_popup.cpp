// The windows' help ids.
#include "app/help/ui/help_popup.h"

#include <wx/window.h>

#include <unordered_map>

namespace app {

namespace {

// The map is a function-local static, so it is built on first use and shared by every caller; its
// keys are window pointers, which is why each entry is erased when its window is destroyed.
std::unordered_map<const wxWindow*, int>& HelpIds()
{
    static std::unordered_map<const wxWindow*, int> ids;
    return ids;
}

} // namespace

void SetWindowHelpId(wxWindow* window, int helpId)
{
    if (!window)
        return;
    // The destroy handler is bound only with a window's first id, so changing the id later neither
    // adds a second handler nor loses the erase.
    const bool known = HelpIds().count(window) != 0;
    HelpIds()[window] = helpId;
    if (!known) {
        window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
            // Destroy events from other windows can reach this handler too; only the window's own
            // event removes its entry.
            if (event.GetEventObject() == window)
                HelpIds().erase(window);
            event.Skip();
        });
    }
}

int WindowHelpId(const wxWindow* window)
{
    const auto found = HelpIds().find(window);
    // A window never given an id, or already destroyed, answers 0, meaning none.
    return found == HelpIds().end() ? 0 : found->second;
}

} // namespace app
