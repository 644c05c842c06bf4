// The control's two windows below the page: the control window (the
// toolbar's and the view's parent) and the view window that shows the page,
// with its scroll bars, keys, mouse, focus and button timers.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

namespace viewer {

class CWinUI;

class ControlWindow : public wxWindow {
public:
    ControlWindow(CWinUI& ui, wxWindow* parent, const wxPoint& position, const wxSize& size);
    ~ControlWindow() override;

private:
    CWinUI* ui_;
};

// Virtual keys as the control's key handling numbers them.
enum ViewerKey : int {
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
};
// The virtual key of a toolkit key code; 0 for keys the control has no use for.
int VirtualKeyOf(int keyCode);

class ViewWindow : public wxWindow {
public:
    ViewWindow(CWinUI& ui, wxWindow* parent, const wxPoint& position, const wxSize& size, bool edge);
    ~ViewWindow() override;

    // Where a scroll bar's 0 lies in twips.
    int verticalMinimum = 0;
    int horizontalMinimum = 0;
    wxTimer purchaseTimer;
    wxTimer playTimer;
    // Gives the paints' spare memory back once they have stopped.
    wxTimer spareMemoryTimer;
    void Forget() { ui_ = nullptr; }

private:
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    CWinUI* ui_;
};

} // namespace viewer
