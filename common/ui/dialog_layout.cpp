// Dialog control moves and resizes.
#include "common/ui/dialog_layout.h"

#include <wx/window.h>

#include <algorithm>

namespace common {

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
    // A direct child's rectangle is already in the dialog's client coordinates.
    wxPoint position = control->GetPosition();
    control->Move(position.x + dx, position.y + dy, wxSIZE_ALLOW_MINUS_ONE);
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
    // Only the size changes, so the position needs no conversion to `parent`.
    wxSize size = window->GetSize();
    window->SetSize(std::max(size.x + dx, 0), std::max(size.y + dy, 0));
}

} // namespace common
