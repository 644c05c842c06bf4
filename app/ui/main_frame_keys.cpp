// Tab through the main window: the score, then each control of the toolbar
// in turn, then the score again; Shift+Tab the other way.
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "app/ui/tool_bar_combo.h"

#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <vector>

namespace app {

namespace {

void CollectFocusable(wxWindow* window, const wxWindow* skip, std::vector<wxWindow*>* out)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child == skip || child->IsTopLevel() || !child->IsShownOnScreen() || !child->IsEnabled())
            continue;
        // A toolbar row is one stop that moves the focus through its own
        // buttons and controls.
        if (dynamic_cast<wxToolBar*>(child)) {
            out->push_back(child);
        } else if (child->GetChildren().empty()) {
            if (child->AcceptsFocusFromKeyboard())
                out->push_back(child);
        } else {
            CollectFocusable(child, skip, out);
        }
    }
}

} // namespace

bool CMainFrame::MoveFocusWithTab(wxWindow* focus, bool backward)
{
    // A button of the toolbar is no window of its own: its row is the focus.
    wxToolBar* focusRow = toolBarCombo_ ? toolBarCombo_->RowWithFocus() : nullptr;
    if (focusRow) {
        if (toolBarCombo_->MoveFocus(focusRow, backward))
            return true;
        focus = focusRow;
    }
    if (!view_ || !focus)
        return false;
    std::vector<wxWindow*> order{view_};
    CollectFocusable(this, view_, &order);
    order.erase(std::remove_if(order.begin() + 1, order.end(),
                               [this](wxWindow* window) { return window == GetStatusBar(); }),
                order.end());
    // The focus may sit in a part of a control (an entry inside a spin box).
    auto at = order.end();
    for (wxWindow* window = focus; window && window != this && at == order.end(); window = window->GetParent())
        at = std::find(order.begin(), order.end(), window);
    if (at == order.end() || order.size() < 2)
        return false;
    size_t index = static_cast<size_t>(at - order.begin());
    for (size_t tried = 1; tried < order.size(); ++tried) {
        index = backward ? (index + order.size() - 1) % order.size() : (index + 1) % order.size();
        wxToolBar* row = dynamic_cast<wxToolBar*>(order[index]);
        if (!row) {
            order[index]->SetFocus();
            return true;
        }
        if (toolBarCombo_ && toolBarCombo_->MoveFocus(row, backward))
            return true;
    }
    view_->SetFocus();
    return true;
}

} // namespace app
