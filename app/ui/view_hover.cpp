// The score view's hover hint: the pointer shape, the status line and the tooltip.
#include "app/ui/view_hover.h"

#include "app/pellum_doc.h"
#include "app/ui/app_cursors.h"
#include "app/ui/main_frame.h"

#include <wx/statusbr.h>
#include <wx/tooltip.h>

using score::HitRecord;
using score::HitTestScore;
using score::kHitTooltip;
using score::kHitTooltipNoHint;

namespace app {

// The hint is built from the host's piece strings.
ViewHover::ViewHover(wxWindow& window, CMainFrame& frame, CPellumDoc& document)
    : window_(window), frame_(frame), document_(document), hint_(document.Host().PieceStrings())
{
}

void ViewHover::Update(int page, PagePoint at)
{
    HitRecord record;
    // Without a model there is no hit test, and the hint gets a null hit, just as Clear gives it.
    const HitRecord* hit
        = document_.Model() ? HitTestScore(kHitTooltip, 0, page, at.x, at.y, document_.Model(), &record) : nullptr;
    const HoverChange change = hint_.Update(hit);
    SetAppCursor(&window_, change.cursorIndex);
    if (change.setStatus) {
        const wxString text = wxString::FromUTF8(change.statusText);
        // The status line is rewritten only when there is no status bar or its first field differs
        // from the new text.
        if (!frame_.GetStatusBar() || frame_.GetStatusBar()->GetStatusText(0) != text)
            frame_.SetMessageText(text);
    }
    if (change.deactivateTooltip)
        window_.UnsetToolTip();
    // The tooltip text comes from a second hit test, because the first includes the click hints.
    if (change.activateTooltip) {
        // The tooltip leaves out the click hints the status line gives.
        HitRecord tip;
        const HitRecord* tipHit = HitTestScore(kHitTooltipNoHint, 0, page, at.x, at.y, document_.Model(), &tip);
        const wxString text = wxString::FromUTF8(hint_.TooltipText(tipHit));
        // The tooltip is replaced only when none is set or its text differs.
        if (!window_.GetToolTip() || window_.GetToolTip()->GetTip() != text)
            window_.SetToolTip(text);
    }
}

void ViewHover::Clear()
{
    // A null hit puts the hint in its empty state; Clear never turns a tooltip on.
    const HoverChange change = hint_.Update(nullptr);
    SetAppCursor(&window_, change.cursorIndex);
    if (change.setStatus)
        frame_.SetMessageText(wxString::FromUTF8(change.statusText));
    if (change.deactivateTooltip)
        window_.UnsetToolTip();
}

} // namespace app
