/*
 * Status bar with a set pane count; a pane's text repaint is skipped while its rectangle is
 * missing or has no area.
 */
#include "common/ui/field_status_bar.h"

namespace common {

CFieldStatusBar::CFieldStatusBar(wxWindow* parent, int fields) : wxStatusBar(parent, wxID_ANY)
{
    SetFieldsCount(fields);
}

void CFieldStatusBar::DoUpdateStatusText(int field)
{
    wxRect area;
    if (GetFieldRect(field, area) && area.width > 0 && area.height > 0)
        wxStatusBar::DoUpdateStatusText(field);
}

} // namespace common
