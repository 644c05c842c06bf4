// The score view's band (rubber band): the press that may start it, the
// drag that draws it over the music, the box it leaves marked and the
// frame painted for either. The view decides what a marked box selects.
#pragma once

#include "app/view_band_model.h"

#include <wx/gdicmn.h>

struct _cairo;
class wxWindow;

namespace app {

class ViewBand {
public:
    // `window` is the view, `geometry` its zoom and scroll position.
    ViewBand(wxWindow& window, const ViewGeometry& geometry);

    const BandTracker& Tracker() const { return tracker_; }
    BandState State() const { return tracker_.State(); }
    BandMark Mark() const { return tracker_.Mark(); }
    const score::PageRect& MarkedBox() const { return tracker_.MarkedBox(); }
    const score::PageRect& SelectedBox() const { return tracker_.SelectedBox(); }
    void SetSelectedBox(const score::PageRect& box) { tracker_.SetSelectedBox(box); }
    bool Tracking() const { return tracker_.Tracking(); }

    void Reset() { tracker_.Reset(); }
    // Repaints where a band or a marked box is shown (the page changes).
    void Erase();
    // The button went down: the mark goes; with `canStart` a band may grow
    // from `at` and the view holds the mouse for it.
    void Press(wxPoint at, bool canStart);
    // The press sounded nothing where it should have: no band follows.
    void CancelPress();
    // The pointer moved: past the drag threshold a press becomes a band;
    // true while a band follows the pointer.
    bool Move(wxPoint at, bool buttonDown);
    // How far to scroll for the pointer beyond the window's edges.
    DevicePoint EdgeScroll(wxPoint at) const;
    // The band reaches `at` at the geometry's scroll position now.
    void Track(wxPoint at);
    // The button went up on `page`: true when a drawn band became the
    // marked box, whose mark the caller then sets.
    bool Release(int page);
    void SetMark(BandMark mark) { tracker_.SetMark(mark); }
    void MarkBox(int page, const score::PageRect& box) { tracker_.MarkBox(page, box); }
    void ForgetDrawnRect() { tracker_.ForgetDrawnRect(); }

    // Frames the band or the box marked on `page`.
    void Draw(struct _cairo* cr, int page) const;

private:
    wxWindow& window_;
    const ViewGeometry& geometry_;
    BandTracker tracker_;
};

} // namespace app
