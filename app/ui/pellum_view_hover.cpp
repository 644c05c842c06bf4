// The score view under a resting pointer: the hot spot's pointer shape, its
// hint on the status line and in the tooltip.
#include "app/hint_text.h"
#include "app/ui/app_cursors.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"

#include <wx/statusbr.h>
#include <wx/tooltip.h>

using score::HitRecord;
using score::HitTestScore;
using score::kHitTooltip;
using score::kHitTooltipNoHint;

namespace app {

void CPellumView::UpdateHover(PagePoint at)
{
    HitRecord record;
    const HitRecord* hit =
        document_.Model() ? HitTestScore(kHitTooltip, 0, currentPage_, at.x, at.y, document_.Model(), &record) : nullptr;
    const HoverChange change = hover_.Update(hit);
    SetAppCursor(this, change.cursorIndex);
    if (change.setStatus) {
        const wxString text = wxString::FromUTF8(change.statusText);
        if (!frame_.GetStatusBar() || frame_.GetStatusBar()->GetStatusText(0) != text)
            frame_.SetMessageText(text);
    }
    if (change.deactivateTooltip)
        UnsetToolTip();
    if (change.activateTooltip) {
        // The tooltip leaves out the click hints the status line gives.
        HitRecord tip;
        const HitRecord* tipHit = HitTestScore(kHitTooltipNoHint, 0, currentPage_, at.x, at.y, document_.Model(), &tip);
        const wxString text = tipHit ? wxString::FromUTF8(CutTooltipText(BuildHintText(*tipHit, document_.Host().PieceStrings()))) : wxString();
        if (!GetToolTip() || GetToolTip()->GetTip() != text)
            SetToolTip(text);
    }
}

void CPellumView::ClearHover()
{
    const HoverChange change = hover_.Update(nullptr);
    SetAppCursor(this, change.cursorIndex);
    if (change.setStatus)
        frame_.SetMessageText(wxString::FromUTF8(change.statusText));
    if (change.deactivateTooltip)
        UnsetToolTip();
}

} // namespace app
