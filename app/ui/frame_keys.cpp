// The main frame's keys: the menu commands' keys, Tab through the score and
// each control of the toolbar in turn (Shift+Tab the other way), and the
// keys shown beside the menu items.
#include "app/ui/frame_keys.h"

#include "app/accelerators.h"
#include "app/commands/frame_ids.h"
#include "app/menu_keys.h"
#include "app/ui/main_frame.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/pellum_view.h"
#include "app/ui/spin_arrows.h"
#include "app/ui/tool_bar_combo.h"

#include <wx/button.h>
#include <wx/menu.h>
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

int KeyOf(const wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return kKeyHome;
    case WXK_END:
    case WXK_NUMPAD_END: return kKeyEnd;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: return kKeyPageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: return kKeyPageDown;
    case WXK_UP:
    case WXK_NUMPAD_UP: return kKeyUp;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: return kKeyDown;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return kKeyLeft;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return kKeyRight;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return kKeyEnter;
    case WXK_SPACE: return kKeySpace;
    case WXK_INSERT: return kKeyInsert;
    default: break;
    }
    const int code = event.GetKeyCode();
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return code;
    // The tempo keys, as typed (Shift and "=" give "+" on most layouts).
    switch (event.GetUnicodeKey()) {
    case '+':
    case '-':
    case '=': return static_cast<int>(event.GetUnicodeKey());
    default: break;
    }
    if (code == WXK_NUMPAD_ADD)
        return '+';
    if (code == WXK_NUMPAD_SUBTRACT)
        return '-';
    return 0;
}

void ShowMenuKeys(wxMenu* menu)
{
    if (!menu)
        return;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            ShowMenuKeys(item->GetSubMenu());
            continue;
        }
        if (item->IsSeparator())
            continue;
        const std::string key = MenuKeyText(FromWindowId(item->GetId()));
        const wxString label = item->GetItemLabel();
        if (key.empty() || label.Contains('\t'))
            continue;
        item->SetItemLabel(label + '\t' + wxString::FromUTF8(key));
    }
}

} // namespace

void ShowMenuKeys(wxMenuBar* bar)
{
    if (bar)
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            ShowMenuKeys(bar->GetMenu(i));
}

FrameKeys::FrameKeys(CMainFrame& frame) : frame_(frame)
{
    frame_.Bind(wxEVT_CHAR_HOOK, &FrameKeys::OnCharHook, this);
}

FrameKeys::~FrameKeys()
{
    frame_.Unbind(wxEVT_CHAR_HOOK, &FrameKeys::OnCharHook, this);
}

void FrameKeys::OnCharHook(wxKeyEvent& event)
{
    wxWindow* focus = wxWindow::FindFocus();
    CNumericEdit* tempoControl = frame_.TempoControl();
    CToolBarCombo* toolBarCombo = frame_.ToolBarCombo();
    // Typing stays in the toolbar's boxes; the tempo's spin arrows keep Up
    // and Down and its button Space and Enter. Every other key of the tempo
    // control (Space after a click on + or -) is the frame's.
    const int code = event.GetKeyCode();
    const bool inTempo = tempoControl && focus && (focus == tempoControl || focus->GetParent() == tempoControl);
    const bool ownKey = focus == frame_.PageBox()
        || (inTempo && (focus == tempoControl->EditBox() || focus == tempoControl))
        || (inTempo && dynamic_cast<CSpinArrows*>(focus) && (code == WXK_UP || code == WXK_DOWN))
        || (inTempo && dynamic_cast<wxButton*>(focus)
            && (code == WXK_SPACE || code == WXK_RETURN || code == WXK_NUMPAD_ENTER));
    // A toolbar button with the focus takes Space and Enter as a click, before
    // the menu's keys (Space plays).
    if ((code == WXK_SPACE || code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()
        && toolBarCombo && toolBarCombo->PressFocusedButton())
        return;
    if (focus && ownKey && code != WXK_TAB) {
        event.Skip();
        return;
    }
    // Tab goes from the score through the toolbar's controls and back; the
    // score itself takes every key it is sent.
    if (code == WXK_TAB && !event.ControlDown() && !event.AltDown() && MoveFocusWithTab(focus, event.ShiftDown()))
        return;
    int modifiers = 0;
    if (event.ShiftDown())
        modifiers |= kModShift;
    if (event.ControlDown())
        modifiers |= kModCtrl;
    const int command = CommandForKey(KeyOf(event), modifiers);
    if (command == 0) {
        event.Skip();
        return;
    }
    // A key does what its menu item does, and nothing while the item is greyed.
    if (frame_.CommandEnabled(command))
        frame_.RunCommand(command);
}

bool FrameKeys::MoveFocusWithTab(wxWindow* focus, bool backward)
{
    CToolBarCombo* toolBarCombo = frame_.ToolBarCombo();
    CPellumView* view = frame_.View();
    // A button of the toolbar is no window of its own: its row is the focus.
    wxToolBar* focusRow = toolBarCombo ? toolBarCombo->RowWithFocus() : nullptr;
    if (focusRow) {
        if (toolBarCombo->MoveFocus(focusRow, backward))
            return true;
        focus = focusRow;
    }
    if (!view || !focus)
        return false;
    std::vector<wxWindow*> order{view};
    CollectFocusable(&frame_, view, &order);
    const wxWindow* statusBar = frame_.GetStatusBar();
    order.erase(
        std::remove_if(order.begin() + 1, order.end(), [statusBar](wxWindow* window) { return window == statusBar; }),
        order.end());
    // The focus may sit in a part of a control (an entry inside a spin box).
    auto at = order.end();
    for (wxWindow* window = focus; window && window != &frame_ && at == order.end(); window = window->GetParent())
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
        if (toolBarCombo && toolBarCombo->MoveFocus(row, backward))
            return true;
    }
    view->SetFocus();
    return true;
}

} // namespace app
