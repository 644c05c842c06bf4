// The busy overlay: an invisible child laid over a window's whole client
// area while its owner works. It swallows mouse and keyboard input, holds the
// focus and shows the wait cursor; the owner destroys it when done.
#pragma once

#include <wx/window.h>

namespace common {

class CInvisoWnd : public wxWindow {
public:
    CInvisoWnd() = default;

    // Covers `parent`'s client area from (0, 0), on top of its siblings and
    // with the focus. False, and nothing created, without a parent.
    virtual bool Create(wxWindow* parent);

    // Accepts the focus so that keys come here rather than to the controls below.
    bool AcceptsFocus() const override { return true; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);

    wxDECLARE_EVENT_TABLE();
};

} // namespace common
