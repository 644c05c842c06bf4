// The control window and the view window.
#include "viewer_control/ui/viewer_windows.h"

#include "platform/gfx/image_memory.h"
#include "viewer_control/ui/win_ui.h"

#include <wx/dcclient.h>

namespace viewer {

ControlWindow::ControlWindow(CWinUI& ui, wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, wxID_ANY, position, size, wxCLIP_CHILDREN | wxTAB_TRAVERSAL, "Quillpad"), ui_(&ui)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Nothing is drawn here; the paint context only validates the damaged area, as the toolbar and
    // view cover the window.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC validate(this); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (ui_) {
            wxSize client = GetClientSize();
            // The client size goes to CWinUI::OnSize, which places the toolbar, the progress bar
            // and the view below them.
            ui_->OnSize(client.x, client.y);
        }
        event.Skip();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        if (ui_ && ui_->ViewWindowOf())
            ui_->ViewWindowOf()->SetFocus();
        event.Skip();
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        if (!ui_ || !ui_->ViewWindowOf())
            return;
        // A menu opened from the keyboard arrives with the default position and opens at (10, 10)
        // in the view; a mouse one is converted from screen to view coordinates.
        wxPoint at = event.GetPosition() == wxDefaultPosition
                         ? wxPoint(10, 10)
                         : ui_->ViewWindowOf()->ScreenToClient(event.GetPosition());
        // ShowContextMenu returns true when no command was chosen; the flag steers the next click
        // in ViewWindow::OnMouseDown.
        ui_->menuFlag_ = ui_->ShowContextMenu(at.x, at.y);
    });
}

ControlWindow::~ControlWindow()
{
    // Only the window the UI still records as its control clears the UI's pointers; the toolbar,
    // view and progress bar are its child windows and are destroyed with it.
    if (ui_ && ui_->control_ == this) {
        // The view's pixmap goes with its window.
        ui_->shownView_.Release();
        ui_->viewKept_ = false;
        ui_->control_ = nullptr;
        ui_->view_ = nullptr;
        ui_->toolbar_ = nullptr;
        ui_->progress_ = nullptr;
    }
}

int VirtualKeyOf(int keyCode)
{
    switch (keyCode) {
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: return kKeyPageUp;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: return kKeyPageDown;
    case WXK_END: case WXK_NUMPAD_END: return kKeyEnd;
    case WXK_HOME: case WXK_NUMPAD_HOME: return kKeyHome;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return kKeyLeft;
    case WXK_UP: case WXK_NUMPAD_UP: return kKeyUp;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return kKeyRight;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return kKeyDown;
    case WXK_SPACE: return ' ';
    default: break;
    }
    // Digits and capital letters pass through unchanged and lower-case letters become capitals, so
    // 'p' gives 'P'; every other key gives 0.
    if (keyCode >= '0' && keyCode <= '9')
        return keyCode;
    if (keyCode >= 'a' && keyCode <= 'z')
        return keyCode - 'a' + 'A';
    if (keyCode >= 'A' && keyCode <= 'Z')
        return keyCode;
    return 0;
}

ViewWindow::ViewWindow(CWinUI& ui, wxWindow* parent, const wxPoint& position, const wxSize& size, bool edge)
    : wxWindow(parent, wxID_ANY, position, size,
               wxVSCROLL | wxHSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | (edge ? wxBORDER_SUNKEN : wxBORDER_NONE),
               "NVelmoraWnd1.20"),
      ui_(&ui)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        if (ui_)
            ui_->OnPaint(*this);
        else
            wxPaintDC validate(this);
    });
    // All eight scroll-bar event kinds go to OnScroll, which turns them into one scroll code.
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &ViewWindow::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
        if (ui_)
            ui_->OnVScroll(9, event.GetWheelRotation());
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        int key = VirtualKeyOf(event.GetKeyCode());
        // Alt combinations, keys with no virtual key and a window whose UI is gone all go on to
        // the parent.
        if (event.AltDown() || key == 0 || !ui_) {
            event.Skip();
            return;
        }
        // Shift with a navigation key belongs to the page around the control.
        if (event.ShiftDown() && key >= kKeyPageUp && key <= kKeyDown) {
            event.Skip();
            return;
        }
        // Keys OnKeyDown does not take are skipped on as well.
        if (!ui_->OnKeyDown(key, event.ControlDown()))
            event.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, &ViewWindow::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &ViewWindow::OnMouseDown, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        if (ui_ && ui_->Core())
            ui_->Core()->OnMouseMove(static_cast<int64_t>(wxGetLocalTimeMillis().GetValue()));
        event.Skip();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        if (ui_) {
            // Any focus change sets menuFlag_, so the next plain left click in OnMouseDown clears
            // it instead of opening the menu.
            ui_->menuFlag_ = true;
            ui_->OnViewFocus(true);
        }
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        if (ui_) {
            ui_->menuFlag_ = true;
            ui_->OnViewFocus(false);
        }
        event.Skip();
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        if (!ui_)
            return;
        wxPoint at = event.GetPosition() == wxDefaultPosition ? wxPoint(10, 10) : ScreenToClient(event.GetPosition());
        ui_->menuFlag_ = ui_->ShowContextMenu(at.x, at.y);
    });
    purchaseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (ui_)
            ui_->PurchaseTimer().OnTimer();
    });
    playTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (ui_)
            ui_->PlayTimer().OnTimer();
    });
    spareMemoryTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (ui_)
            ui_->TrimSpareMemory();
        else
            platform::gfx::ImageMemory::Shared().Trim();
    });
}

ViewWindow::~ViewWindow()
{
    // All three timers are stopped so none of them fires while the window is being destroyed.
    purchaseTimer.Stop();
    playTimer.Stop();
    spareMemoryTimer.Stop();
}

void ViewWindow::OnScroll(wxScrollWinEvent& event)
{
    if (!ui_)
        return;
    bool vertical = event.GetOrientation() == wxVERTICAL;
    int minimum = vertical ? verticalMinimum : horizontalMinimum;
    int code = kScrollEnd;
    wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        code = kScrollTop;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        code = kScrollBottom;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        code = kScrollLineUp;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        code = kScrollLineDown;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        code = kScrollPageUp;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        code = kScrollPageDown;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        code = kScrollThumbTrack;
    else if (type == wxEVT_SCROLLWIN_THUMBRELEASE)
        code = kScrollThumbPosition;
    // The bar runs from 0, and adding the stored minimum gives back the view's own units: a
    // minimum of -200 and bar position 50 give -150. Event types not listed keep kScrollEnd.
    int position = event.GetPosition() + minimum;
    if (vertical)
        ui_->OnVScroll(code, position);
    else
        ui_->OnHScroll(code, position);
}

void ViewWindow::OnMouseDown(wxMouseEvent& event)
{
    if (!ui_)
        return;
    const bool right = event.GetEventType() == wxEVT_RIGHT_DOWN;
    // The right button goes on to the toolkit, which turns it into the
    // context-menu event that opens the menu.
    if (right)
        event.Skip();
    bool leftAlone = !right && !event.ControlDown() && !event.ShiftDown() && !event.AltDown() &&
                     !event.MiddleIsDown() && !event.RightIsDown();
    // Focus counts only when both the UI's own focus record and the toolkit agree on this window.
    bool focused = ui_->ViewHasFocus() && FindFocus() == this;
    if (!focused) {
        // The first left click only focuses the control; the next opens the menu.
        SetFocus();
        ui_->menuFlag_ = false;
        return;
    }
    // A plain left click opens the menu only while menuFlag_ is clear; otherwise the click just
    // clears it. After a menu, the flag is true when nothing was chosen and false after a command.
    if (leftAlone && !ui_->menuFlag_)
        ui_->menuFlag_ = ui_->ShowContextMenu(event.GetX(), event.GetY());
    else
        ui_->menuFlag_ = false;
}

} // namespace viewer
