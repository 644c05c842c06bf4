// TempoPopupTracker: what the tempo slider popup does with the pointer and
// the keys, apart from its window. While it is open the thumb follows the
// pointer over the popup, and each position it reaches takes effect at once
// so that the user hears the speed. A click or a drag's release on the popup
// keeps the position; Escape, a click outside it and losing the pointer put
// back the position it opened with.
#pragma once

namespace app {

// What the popup's window does after an event.
struct TempoPopupStep {
    bool setPosition = false; // the tempo control takes `position`
    int position = 0;
    bool end = false;         // the popup closes
    bool keepFocus = false;   // ...and leaves the keyboard focus where it is
};

class TempoPopupTracker {
public:
    // Pixels of the popup's client area on either side of the slider's
    // track: the thumb is this wide and sits within the client.
    static constexpr int kThumbWidth = 6;

    TempoPopupTracker(int minimum, int maximum, int startPosition);

    // The client area the pointer is measured in, and the frame inside its
    // edges that the track leaves free on the left and right.
    void SetClientSize(int width, int height, int frame = 0);

    bool IsOpen() const { return open_; }
    bool IsDragging() const { return dragging_; }
    int Position() const { return position_; }
    int StartPosition() const { return start_; }
    // The thumb's left edge for the current position.
    int ThumbX() const;
    // The position under x (client pixels), held to the range.
    int PositionAt(int x) const;

    // Pointer events in client co-ordinates.
    TempoPopupStep PointerMoved(int x, int y);
    TempoPopupStep ButtonDown(int x, int y);
    TempoPopupStep ButtonUp(int x, int y);
    TempoPopupStep Escape();
    // The pointer grab or the focus went to another window.
    TempoPopupStep Lost();

private:
    bool Inside(int x, int y) const;
    TempoPopupStep MoveTo(int position);
    TempoPopupStep Cancel(bool keepFocus);

    int minimum_;
    int maximum_;
    int start_;
    int position_;
    int width_ = 0;
    int height_ = 0;
    int frame_ = 0;
    bool open_ = true;
    bool dragging_ = false;
};

} // namespace app
