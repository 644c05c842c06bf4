// CSpinArrows: a pair of up/down arrow buttons drawn by the program itself.
// It stands in for the toolkit's spin button, whose native widget is slow to
// create, and behaves as a vertical spin button with arrow keys: a click on
// the upper half steps up, on the lower half down, a held button repeats,
// Up and Down step while it has the focus. Each step sends wxEVT_SPIN_UP or
// wxEVT_SPIN_DOWN (a veto keeps the value) and then wxEVT_SPIN.
#pragma once

#include <wx/control.h>
#include <wx/spinbutt.h> // wxSpinEvent
#include <wx/timer.h>

namespace app {

class CSpinArrows : public wxControl {
public:
    // First repeat of a held button, then the pace of the repeats.
    static constexpr int kRepeatDelayMs = 400;
    static constexpr int kRepeatIntervalMs = 50;

    CSpinArrows(wxWindow* parent, wxWindowID id);
    ~CSpinArrows() override;

    // A range given upside down is taken the right way up.
    void SetRange(int minimum, int maximum);
    int GetMin() const { return minimum_; }
    int GetMax() const { return maximum_; }
    // Held in the range; sends no event.
    void SetValue(int value);
    int GetValue() const { return value_; }

    // True while a held button is stepping or waiting to step.
    bool IsRepeating() const { return repeat_.IsRunning(); }

    bool AcceptsFocus() const override { return IsEnabled() && IsShown(); }
    bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }

protected:
    wxSize DoGetBestSize() const override;
    // Also called when a parent is enabled or disabled.
    void DoEnable(bool enable) override;

private:
    enum class Arrow { None, Up, Down };

    wxRect ArrowRect(Arrow arrow) const;
    Arrow ArrowAt(wxPoint point) const;
    // The value is not at the arrow's end of the range.
    bool CanStep(Arrow arrow) const;
    // One step up or down: the events, then the repaint. False at the end of
    // the range or when a handler vetoed it.
    bool Step(Arrow arrow);
    void EndPress();
    void DrawArrowButton(wxDC& dc, Arrow arrow);

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnRepeat(wxTimerEvent& event);

    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 0;
    // The button held down, and whether the pointer is still over it.
    Arrow pressed_ = Arrow::None;
    bool pressedShown_ = false;
    wxTimer repeat_;
};

} // namespace app
