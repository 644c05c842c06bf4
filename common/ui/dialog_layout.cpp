// Dialog control moves and resizes.
#include "common/ui/dialog_layout.h"

#include <wx/window.h>

#include <algorithm>

namespace common {
namespace {

// `window`'s rectangle in `parent`'s client coordinates.
wxRect RectInParent(wxWindow* parent, wxWindow* window)
{
    wxRect rect = window->GetRect();
    if (window->GetParent() != parent && window->GetParent()) {
        wxPoint screen = window->GetParent()->ClientToScreen(rect.GetPosition());
        rect.SetPosition(parent->ScreenToClient(screen));
    }
    return rect;
}

} // namespace

wxWindow* GetDlgItem(wxWindow* dialog, int id)
{
    if (!dialog)
        return nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (child->GetId() == id)
            return child;
    return nullptr;
}

void MoveDlgItem(wxWindow* dialog, int id, int dx, int dy)
{
    wxWindow* control = GetDlgItem(dialog, id);
    if (!control)
        return;
    control->Refresh(true);
    wxRect rect = RectInParent(dialog, control);
    control->Move(rect.x + dx, rect.y + dy, wxSIZE_ALLOW_MINUS_ONE);
}

void ResizeDlgItem(wxWindow* dialog, int id, int dx, int dy)
{
    if (wxWindow* control = GetDlgItem(dialog, id))
        ResizeWindowBy(dialog, control, dx, dy);
}

void ResizeWindowBy(wxWindow* parent, wxWindow* window, int dx, int dy)
{
    if (!parent || !window)
        return;
    window->Refresh(true);
    wxRect rect = RectInParent(parent, window);
    window->SetSize(std::max(rect.width + dx, 0), std::max(rect.height + dy, 0));
}

} // namespace common
