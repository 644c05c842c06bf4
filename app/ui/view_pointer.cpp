// The mouse over the score view: presses, moves, releases and double clicks.
#include "app/ui/view_pointer.h"

#include "app/note_preview.h"
#include "app/ui/frame_dialogs.h"
#include "app/ui/frame_help.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "app/view_click_model.h"

#include <utility>

using score::HitRecord;
using score::HitTestScore;
using score::kActionNone;
using score::kHitClick;
using score::kHitDoubleClick;
using score::PageRect;

namespace app {

// Binds left press, release, double click and motion to this object's handlers; the object must
// live as long as the view, since the bindings hold `this`.
ViewPointer::ViewPointer(CPellumView& view) : view_(view)
{
    view_.Bind(wxEVT_LEFT_DOWN, &ViewPointer::OnLeftDown, this);
    view_.Bind(wxEVT_LEFT_UP, &ViewPointer::OnLeftUp, this);
    view_.Bind(wxEVT_LEFT_DCLICK, &ViewPointer::OnLeftDoubleClick, this);
    view_.Bind(wxEVT_MOTION, &ViewPointer::OnMotion, this);
    // Leaving the window drops the hover hint; Skip lets the toolkit's own handling of the event
    // go on.
    view_.Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        view_.hover_.Clear();
        event.Skip();
    });
}

void ViewPointer::Reset()
{
    // Clearing the hit flag keeps a release or double click from acting on a record from the
    // previous document.
    lastPagePoint_ = {};
    hitTested_ = false;
}

void ViewPointer::OnLeftDown(wxMouseEvent& event)
{
    // The press takes keyboard focus for the view even when it does nothing else.
    view_.SetFocus();
    // A click on the music closes the help popup, as its text says, and
    // does nothing else (on its mark it would open it again).
    helpPopupClosed_ = view_.frame_.Help().CloseHelpPopup();
    if (helpPopupClosed_)
        return;
    // The scroll position is synced before any device point is turned into a page point, so the
    // conversion uses the scroll now shown.
    view_.SyncScrollPosition();
    const wxPoint point = event.GetPosition();
    // The band starts at every press that got this far; the flag tells it whether playback is
    // idle.
    view_.band_.Press(point, !view_.playback_.Playing());
    hitTested_ = false;
    // Shift or Control presses are not hit tested here: their release tests afresh with the
    // double-click purpose.
    if (!event.ShiftDown() && !event.ControlDown() && view_.document_.Model()) {
        const PagePoint at = view_.geometry_.DeviceToPage({point.x, point.y});
        HitRecord* hit
            = HitTestScore(kHitClick, 0, view_.currentPage_, at.x, at.y, view_.document_.Model(), &hitRecord_);
        hitTested_ = true;
        // A hit with an action lets the note preview react; PressEndsBand then decides, from the
        // action and the preview's answer, whether the band just started is dropped.
        if (hit && hit->clickAction != kActionNone) {
            if (PressEndsBand(hit->clickAction, view_.preview_.Press(*hit)))
                view_.band_.CancelPress();
        } else if (!hit) {
            hitTested_ = false;
        }
    }
    event.Skip();
}

void ViewPointer::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    // Move is true only while a band is being dragged; then the view scrolls at the window's edge
    // before the band follows the point.
    if (view_.band_.Move(point, event.LeftIsDown())) {
        view_.SyncScrollPosition();
        const DevicePoint edge = view_.band_.EdgeScroll(point);
        if (edge.x != 0 || edge.y != 0)
            view_.ScrollView(edge.x, edge.y);
        view_.band_.Track(point);
    }
    // The page point is stored on every move, band or not, for LastPagePoint.
    const PagePoint at = view_.geometry_.DeviceToPage({point.x, point.y});
    lastPagePoint_ = at;
    // The hover hint stays still while a band is dragged.
    if (!view_.band_.Tracking())
        view_.hover_.Update(view_.currentPage_, at);
    event.Skip();
}

void ViewPointer::OnLeftUp(wxMouseEvent& event)
{
    // The exchange reads and clears the flag at once, so one press that closed the help popup
    // swallows exactly its own release.
    if (std::exchange(helpPopupClosed_, false)) {
        event.Skip();
        return;
    }
    // Any note sounded by the press stops at the release, whatever else it does.
    view_.preview_.End();
    view_.SyncScrollPosition();
    const wxPoint point = event.GetPosition();
    // A released band selects what it boxes; when nothing is selected but a score is open, the box
    // stays as a marker instead.
    if (view_.band_.Release(view_.currentPage_)) {
        const PageRect& box = view_.band_.MarkedBox();
        if (view_.document_.SelectBox(view_.currentPage_, box.left, box.top, box.right, box.bottom, false)) {
            view_.band_.SetMark(BandMark::kSelection);
            view_.BoxToSelection();
        } else if (view_.document_.Model()) {
            view_.band_.SetMark(BandMark::kMarker);
        }
        view_.Refresh(false);
    } else {
        if (!event.RightIsDown() && view_.document_.Model()) {
            // With Shift or Control held the click means the double-click action; ResponseToClick
            // receives that flag too.
            const bool modified = event.ShiftDown() || event.ControlDown();
            const int purpose = modified ? kHitDoubleClick : kHitClick;
            const PagePoint at = view_.geometry_.DeviceToPage({point.x, point.y});
            // An unmodified release reuses the press's record when the press hit something;
            // otherwise it tests again at the release point.
            HitRecord* hit = hitTested_ && !modified
                ? &hitRecord_
                : HitTestScore(purpose, 0, view_.currentPage_, at.x, at.y, view_.document_.Model(), &hitRecord_);
            switch (hit ? ResponseToClick(hit->clickAction, modified) : ClickResponse::kNone) {
            case ClickResponse::kSelectPlayer:
                view_.document_.SelectInstrument(hit->clickValue);
                view_.RefreshSelectionRegion();
                break;
            // The section command is derived from kCmdSelectionFirst, offset by the hit's value.
            case ClickResponse::kOpenSection: view_.ShowSelection(kCmdSelectionFirst + hit->clickValue); break;
            case ClickResponse::kShowHelpPopup: view_.frame_.Help().ShowHelpPopup(hit->clickValue); break;
            case ClickResponse::kSelectRange:
                view_.document_.SelectHitRange(hit);
                view_.selectionCommand_ = 0;
                view_.RefreshSelectionRegion();
                break;
            case ClickResponse::kNone: break;
            }
        }
    }
    // The record is used up by this release, so a later double click acts only on a record its own
    // press leaves.
    hitTested_ = false;
    if (view_.HasCapture())
        view_.ReleaseMouse();
    event.Skip();
}

void ViewPointer::OnLeftDoubleClick(wxMouseEvent& event)
{
    // The double click acts only on a record its press left, and only with a score open.
    const DoubleClickResponse response = view_.document_.Model() && hitTested_
        ? ResponseToDoubleClick(hitRecord_.doubleClickAction, hitRecord_.clickValue)
        : DoubleClickResponse::kNone;
    if (response == DoubleClickResponse::kSelectPlayer) {
        view_.document_.SelectInstrument(hitRecord_.clickValue);
        view_.RefreshSelectionRegion();
    } else if (response == DoubleClickResponse::kShowPieceInformation) {
        view_.frame_.Dialogs().ShowPieceInfo(hitRecord_.clickValue);
    }
    event.Skip();
}

} // namespace app
