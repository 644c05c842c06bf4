// The manager's busy overlay.
#include "library/ui/busy_overlay.h"

#include <wx/event.h>

namespace library {

BusyOverlay::BusyOverlay(wxWindow* parent, std::function<void()> onEscape)
    : parent_(parent), onEscape_(std::move(onEscape))
{
    // The base class makes the window; the cover's size over the parent comes from BringToTop and
    // OnParentSize.
    Create(parent);
    // Bound handlers come before the base's table, which swallows every key.
    Bind(wxEVT_KEY_DOWN, &BusyOverlay::OnKeyDown, this);
    // The parent's size events drive the cover's size, so the destructor must unbind them, or a
    // resize after the overlay is gone would call into a dead object.
    if (parent_)
        parent_->Bind(wxEVT_SIZE, &BusyOverlay::OnParentSize, this);
}

BusyOverlay::~BusyOverlay()
{
    if (parent_)
        parent_->Unbind(wxEVT_SIZE, &BusyOverlay::OnParentSize, this);
}

void BusyOverlay::BringToTop()
{
    if (!parent_)
        return;
    SetSize(parent_->GetClientSize());
    Raise();
    // Focus makes Esc reach OnKeyDown.
    SetFocus();
}

void BusyOverlay::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && onEscape_)
        onEscape_();
}

void BusyOverlay::OnParentSize(wxSizeEvent& event)
{
    // Skipped first, so the parent still lays itself out.
    event.Skip();
    if (parent_)
        SetSize(parent_->GetClientSize());
}

} // namespace library
