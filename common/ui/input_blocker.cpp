// The busy overlay.
#include "common/ui/input_blocker.h"

#include <wx/dcclient.h>

namespace common {

wxBEGIN_EVENT_TABLE(CInvisoWnd, wxWindow)
    EVT_PAINT(CInvisoWnd::OnPaint)
    EVT_MOUSE_EVENTS(CInvisoWnd::OnMouse)
    EVT_KEY_DOWN(CInvisoWnd::OnKey)
    EVT_KEY_UP(CInvisoWnd::OnKey)
    EVT_CHAR(CInvisoWnd::OnKey)
wxEND_EVENT_TABLE()

bool CInvisoWnd::Create(wxWindow* parent)
{
    if (!parent)
        return false;
    // Nothing of its own is drawn: what lies below stays in view.
    SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
    if (!wxWindow::Create(parent, wxID_ANY, wxPoint(0, 0), parent->GetClientSize(),
                          wxBORDER_NONE | wxWANTS_CHARS | wxTRANSPARENT_WINDOW))
        return false;
    SetCursor(*wxHOURGLASS_CURSOR);
    Raise();
    SetFocus();
    return true;
}

void CInvisoWnd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
}

void CInvisoWnd::OnMouse(wxMouseEvent& event)
{
    // Clicks still take the focus back, so keys stay here too.
    if (event.ButtonDown())
        SetFocus();
}

void CInvisoWnd::OnKey(wxKeyEvent&)
{
}

} // namespace common
