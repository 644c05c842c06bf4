// The tempo box's spin arrows, drawn with the device context alone.
#include "app/ui/spin_arrows.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <utility>

namespace app {

namespace {

// Averages each channel: (240,240,240) and (160,160,160) give (200,200,200). It is used for a held
// button's face.
wxColour Blend(const wxColour& a, const wxColour& b)
{
    return wxColour((a.Red() + b.Red()) / 2, (a.Green() + b.Green()) / 2, (a.Blue() + b.Blue()) / 2);
}

} // namespace

CSpinArrows::CSpinArrows(wxWindow* parent, wxWindowID id)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)
{
    // The paint handler covers every pixel, so no background erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Timer events come to this control and are bound to the timer's id below.
    repeat_.SetOwner(this);
    Bind(wxEVT_PAINT, &CSpinArrows::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSpinArrows::OnLeftDown, this);
    // A quick second click is one more step, as the first.
    Bind(wxEVT_LEFT_DCLICK, &CSpinArrows::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CSpinArrows::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CSpinArrows::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSpinArrows::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CSpinArrows::OnKeyDown, this);
    Bind(wxEVT_TIMER, &CSpinArrows::OnRepeat, this, repeat_.GetId());
    // The frame shows where the keyboard is.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) { Refresh(false); event.Skip(); });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) { Refresh(false); event.Skip(); });
    SetInitialSize(DoGetBestSize());
}

CSpinArrows::~CSpinArrows()
{
    // Stops the timer so no tick reaches a destroyed control.
    repeat_.Stop();
    if (HasCapture())
        ReleaseMouse();
}

wxSize CSpinArrows::DoGetBestSize() const
{
    // A narrow pair of arrows; the row it sits in sets the height.
    return FromDIP(wxSize(17, 18));
}

void CSpinArrows::DoEnable(bool enable)
{
    wxControl::DoEnable(enable);
    // A disabled control lets go of a held button.
    if (!enable && (pressed_ != Arrow::None || HasCapture()))
        EndPress();
    Refresh(false);
}

void CSpinArrows::SetRange(int minimum, int maximum)
{
    // Swapped bounds are put in order. SetValue then pulls the current value into the new range:
    // 150 with range 40..120 becomes 120.
    if (minimum > maximum)
        std::swap(minimum, maximum);
    minimum_ = minimum;
    maximum_ = maximum;
    SetValue(value_);
}

void CSpinArrows::SetValue(int value)
{
    // Clamps the value; an unchanged value skips the repaint. No spin event is sent.
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_)
        return;
    value_ = value;
    // The arrow at an end of the range is drawn disabled.
    Refresh(false);
}

wxRect CSpinArrows::ArrowRect(Arrow arrow) const
{
    const wxSize size = GetClientSize();
    // The upper half rounds down: at height 18 both arrows get 9 rows, and at height 17 the up
    // arrow gets 8 and the down arrow 9.
    const int upper = size.y / 2;
    if (arrow == Arrow::Up)
        return wxRect(0, 0, size.x, upper);
    return wxRect(0, upper, size.x, size.y - upper);
}

CSpinArrows::Arrow CSpinArrows::ArrowAt(wxPoint point) const
{
    if (ArrowRect(Arrow::Up).Contains(point))
        return Arrow::Up;
    if (ArrowRect(Arrow::Down).Contains(point))
        return Arrow::Down;
    return Arrow::None;
}

bool CSpinArrows::CanStep(Arrow arrow) const
{
    // Up only below the maximum, down only above the minimum; None can never step.
    return arrow == Arrow::Up ? value_ < maximum_ : arrow == Arrow::Down && value_ > minimum_;
}

bool CSpinArrows::Step(Arrow arrow)
{
    if (!CanStep(arrow))
        return false;
    const int next = arrow == Arrow::Up ? value_ + 1 : value_ - 1;
    wxSpinEvent event(arrow == Arrow::Up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, GetId());
    event.SetEventObject(this);
    event.SetPosition(next);
    // The SPIN_UP or SPIN_DOWN event carries the proposed value. A handler that processes it and
    // vetoes it cancels the step; if nobody handles it, the step goes ahead.
    if (HandleWindowEvent(event) && !event.IsAllowed())
        return false;
    // The handlers of wxEVT_SPIN see the new value, and may set another.
    value_ = next;
    event.SetEventType(wxEVT_SPIN);
    event.Allow();
    HandleWindowEvent(event);
    Refresh(false);
    return true;
}

void CSpinArrows::EndPress()
{
    repeat_.Stop();
    pressed_ = Arrow::None;
    pressedShown_ = false;
    if (HasCapture())
        ReleaseMouse();
    Refresh(false);
}

void CSpinArrows::OnLeftDown(wxMouseEvent& event)
{
    const Arrow arrow = ArrowAt(event.GetPosition());
    // A press away from both arrows, or while another arrow is held, is passed on.
    if (!IsEnabled() || arrow == Arrow::None || pressed_ != Arrow::None) {
        event.Skip();
        return;
    }
    if (AcceptsFocus())
        SetFocus();
    pressed_ = arrow;
    pressedShown_ = true;
    if (!HasCapture())
        CaptureMouse();
    Refresh(false);
    // The first step comes at once.
    Step(arrow);
    // Step's handlers may disable the control, and DoEnable then ends the press, so the timer
    // starts only if the press is still on.
    if (pressed_ != Arrow::None)
        repeat_.StartOnce(kRepeatDelayMs);
}

void CSpinArrows::OnLeftUp(wxMouseEvent& event)
{
    if (pressed_ != Arrow::None || HasCapture())
        EndPress();
    event.Skip();
}

void CSpinArrows::OnMotion(wxMouseEvent& event)
{
    // A held button steps only while the pointer is over it.
    if (pressed_ != Arrow::None) {
        const bool over = ArrowAt(event.GetPosition()) == pressed_;
        if (over != pressedShown_) {
            pressedShown_ = over;
            Refresh(false);
        }
    }
    event.Skip();
}

void CSpinArrows::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Capture is already gone here, so no ReleaseMouse.
    repeat_.Stop();
    pressed_ = Arrow::None;
    pressedShown_ = false;
    Refresh(false);
}

// The first tick comes after kRepeatDelayMs, then every kRepeatIntervalMs. With the pointer off
// the held arrow the timer keeps running without stepping, so moving back resumes the steps.
void CSpinArrows::OnRepeat(wxTimerEvent&)
{
    if (pressed_ == Arrow::None)
        return;
    if (!IsEnabled()) {
        EndPress();
        return;
    }
    if (pressedShown_)
        Step(pressed_);
    if (pressed_ != Arrow::None)
        repeat_.StartOnce(kRepeatIntervalMs);
}

void CSpinArrows::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Keys with modifiers, and all keys while disabled, pass on.
    if (IsEnabled() && !event.HasAnyModifiers()) {
        if (key == WXK_UP || key == WXK_NUMPAD_UP) {
            Step(Arrow::Up);
            return;
        }
        if (key == WXK_DOWN || key == WXK_NUMPAD_DOWN) {
            Step(Arrow::Down);
            return;
        }
    }
    event.Skip();
}

void CSpinArrows::DrawArrowButton(wxDC& dc, Arrow arrow)
{
    const wxRect rect = ArrowRect(arrow);
    // A button under 3 pixels either way is not drawn.
    if (rect.width < 3 || rect.height < 3)
        return;
    const bool pressed = pressed_ == arrow && pressedShown_;
    const bool usable = IsEnabled() && CanStep(arrow);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(pressed ? Blend(face, shadow) : face));
    dc.DrawRectangle(rect);
    // A raised edge unless held down.
    if (!pressed && IsEnabled()) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
        dc.DrawLine(rect.x + 1, rect.y + 1, rect.GetRight(), rect.y + 1);
        dc.DrawLine(rect.x + 1, rect.y + 1, rect.x + 1, rect.GetBottom());
    }

    // The triangle: its base about half the button's width, odd so that the
    // tip sits on a whole pixel, and no taller than the button allows.
    int base = std::max(3, (rect.width - 6) | 1);
    base = std::min(base, std::max(3, ((rect.height - 4) * 2 - 1) | 1));
    base = std::min(base, 9);
    const int height = (base + 1) / 2;
    // A held arrow's triangle moves one pixel down and right.
    const int shift = pressed ? 1 : 0;
    const int left = rect.x + (rect.width - base) / 2 + shift;
    const int top = rect.y + (rect.height - height) / 2 + shift;
    wxPoint points[3];
    if (arrow == Arrow::Up) {
        points[0] = wxPoint(left, top + height - 1);
        points[1] = wxPoint(left + base - 1, top + height - 1);
        points[2] = wxPoint(left + base / 2, top);
    } else {
        points[0] = wxPoint(left, top);
        points[1] = wxPoint(left + base - 1, top);
        points[2] = wxPoint(left + base / 2, top + height - 1);
    }
    const wxColour ink = wxSystemSettings::GetColour(usable ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT);
    dc.SetPen(wxPen(ink));
    dc.SetBrush(wxBrush(ink));
    dc.DrawPolygon(3, points);
}

void CSpinArrows::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    DrawArrowButton(dc, Arrow::Up);
    DrawArrowButton(dc, Arrow::Down);
    // One frame round both, a line between them; the frame takes the
    // selection colour while the arrows have the keyboard.
    const bool focused = FindFocus() == this;
    // Grey when disabled, the selection colour with focus, otherwise the shadow colour.
    const wxColour edge = !IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                          : focused    ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)
                                       : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // The divider sits on the down arrow's top row.
    const int middle = ArrowRect(Arrow::Down).y;
    dc.DrawLine(1, middle, size.x - 1, middle);
    dc.SetPen(wxPen(edge));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The frame is drawn last, over the edges of both buttons.
    dc.DrawRectangle(0, 0, size.x, size.y);
}

} // namespace app
