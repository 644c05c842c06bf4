// The Sheet Music Manager's busy overlay: an invisible cover over the
// manager's controls while it works. It keeps the mouse and keyboard away
// from them, shows the wait cursor, follows its parent's size and turns Esc
// into a request to stop the work.
#pragma once

#include "common/ui/input_blocker.h"

#include <functional>

class wxSizeEvent;
class wxKeyEvent;

namespace library {

class BusyOverlay : public common::CInvisoWnd {
public:
    // Covers `parent`'s client area at once; `onEscape` (may be empty) runs
    // for each Esc pressed while the overlay holds the keyboard.
    BusyOverlay(wxWindow* parent, std::function<void()> onEscape);
    ~BusyOverlay() override;

    // Brings the cover back over controls made or raised since.
    void BringToTop();

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnParentSize(wxSizeEvent& event);

    wxWindow* parent_;
    std::function<void()> onEscape_;
};

} // namespace library
