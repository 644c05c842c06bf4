// The mouse over the score view: a press sounds a note or starts a band, a
// move drags the band or moves the hover hint, a release marks the band or
// acts on the mark clicked, and a double click chooses the player or shows
// the piece's information. It acts on the view it belongs to.
#pragma once

#include "app/view_geometry.h"
#include "score/model/scoreservices.h"

class wxMouseEvent;

namespace app {

class CPellumView;

class ViewPointer {
public:
    // Takes the view's mouse events.
    explicit ViewPointer(CPellumView& view);

    // A new document: no press, no point.
    void Reset();
    // Where on the page the pointer last moved (the measure pane).
    PagePoint LastPagePoint() const { return lastPagePoint_; }

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);

    CPellumView& view_;
    // The button's press closed the help popup: its release does nothing.
    bool helpPopupClosed_ = false;
    // The press's hit, which its release and a double click act on.
    score::HitRecord hitRecord_;
    bool hitTested_ = false;
    PagePoint lastPagePoint_;
};

} // namespace app
