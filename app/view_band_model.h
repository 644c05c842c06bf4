// The band (rubber band) dragged over the music, without a window: its
// states from the press to the marked box, the band in window pixels while
// the view scrolls under it, the scroll beyond the window's edges, and the
// box it leaves marked on its page.
#pragma once

#include "app/view_geometry.h"
#include "score/page_rect.h"

#include <optional>

namespace app {

// Pressed, dragged past the drag threshold, drawn while the button is held,
// then marked when it is let go.
enum class BandState { kNone, kPressed, kDragging, kDrawn, kMarked };
// How a marked box is framed: as the selection it made, or as a marker when
// it selected nothing.
enum class BandMark { kNone, kSelection, kMarker };

// Window pixels; right and bottom lie outside.
struct DeviceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const DeviceRect&) const = default;
};

// How far the view scrolls while the pointer drags beyond the client area
// (`clientWidth` by `clientHeight`): half a line towards it on each axis.
DevicePoint BandEdgeScroll(DevicePoint pointer, int clientWidth, int clientHeight, const ViewGeometry& geometry);

class BandTracker {
public:
    BandState State() const { return state_; }
    BandMark Mark() const { return mark_; }
    // The page the box was marked on.
    int Page() const { return page_; }
    const score::PageRect& MarkedBox() const { return markedBox_; }
    // The marked box the selection was last made from; empty once another
    // selection replaced it.
    const score::PageRect& SelectedBox() const { return selectedBox_; }
    void SetSelectedBox(const score::PageRect& box) { selectedBox_ = box; }
    // The band follows the pointer (the hover hint waits meanwhile).
    bool Tracking() const { return tracking_; }
    // A band or a marked box is on screen: changing it repaints.
    bool Shown() const { return state_ != BandState::kNone || mark_ != BandMark::kNone; }

    // A new document: no band, no mark.
    void Reset() { *this = BandTracker(); }
    void DropMark() { mark_ = BandMark::kNone; }
    //! A press at `pointer` that may grow into a band.
    void Press(DevicePoint pointer, DevicePoint scroll);
    // The press sounded nothing where it should have: it ends there.
    void CancelPress() { state_ = BandState::kNone; }
    //! True when the pointer moved beyond the drag threshold (`dragX`,
    //! `dragY`) from the press with the button down: the drag starts and the
    //! mark goes.
    bool StartDrag(DevicePoint pointer, bool buttonDown, int dragX, int dragY);
    //! The band runs from the press to `pointer`, kept inside the page's
    //! extent at the geometry's scroll position.
    void Track(DevicePoint pointer, const ViewGeometry& geometry);
    // The band as it lies in the window at `scroll` (drawn at another).
    DeviceRect DrawnRect(DevicePoint scroll) const;
    // A zoom made the drawn band meaningless.
    void ForgetDrawnRect() { drawnRect_ = {}; }
    // The frame of the band being dragged, or of the box marked on `page`;
    // none when nothing is to be drawn there.
    std::optional<DeviceRect> Frame(int page, const ViewGeometry& geometry) const;

    //! The button went up on `page`: true when a drawn band (with the mouse
    //! still captured) became the marked box; otherwise the press ends.
    bool Release(int page, bool captured, const ViewGeometry& geometry);
    // What the marked box turned out to be.
    void SetMark(BandMark mark) { mark_ = mark; }
    // A measure chosen to go to is marked as a selection.
    void MarkBox(int page, const score::PageRect& box);
    //! The capture went elsewhere: a drawn band goes; true when it did.
    bool LoseCapture();

private:
    BandState state_ = BandState::kNone;
    BandMark mark_ = BandMark::kNone;
    bool tracking_ = false;
    int page_ = 0;
    DevicePoint anchor_;
    DeviceRect drawnRect_;
    DevicePoint drawnScroll_; // the scroll position the band was drawn at
    score::PageRect markedBox_;
    score::PageRect selectedBox_;
};

} // namespace app
