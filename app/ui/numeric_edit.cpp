// The tempo control.
#include "app/ui/numeric_edit.h"

#include "app/desktop/command_line.h"
#include "app/tempo_popup_tracker.h"
#include "app/ui/spin_arrows.h"
#include "platform/resources.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/eventfilter.h>
#include <wx/popupwin.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <climits>

namespace app {

namespace {

// Height of the strip along the control's bottom when kShowBar is set; layout and BarRect both
// keep it out of the children's height.
constexpr int kBarHeight = 4;

// Grey when disabled, green at the middle; below the middle the part left of the thumb is bright
// red and the rest dark red, above it the left part is dark blue and the right bright blue.
wxColour BarColour(int position, int middle, bool below, bool enabled)
{
    if (!enabled)
        return wxColour(0x80, 0x80, 0x80);
    if (position == middle)
        return wxColour(0, 0x80, 0);
    if (position < middle)
        return below ? wxColour(0xFF, 0, 0) : wxColour(0x80, 0, 0);
    return below ? wxColour(0, 0, 0x80) : wxColour(0, 0, 0xFF);
}

} // namespace

// The drop button's slider: a framed strip under the button. Its thumb
// follows the pointer over it and each position takes effect at once; a
// click on it keeps the position, Escape or a click elsewhere puts back the
// speed it opened with. It deletes itself when it ends.
class CMyTrackPopup : public wxPopupWindow, public wxEventFilter {
public:
    // Width of the scale in pixels, the frame's thickness on each side and the tick row's height.
    static constexpr int kWidth = 250;
    static constexpr int kFrame = 2;
    static constexpr int kTickHeight = 8;

    // The tracker spans the owner's scale and starts from the owner's current position.
    CMyTrackPopup(CNumericEdit& owner, wxPoint at)
        : wxPopupWindow(owner.GetParent(), wxBORDER_NONE), owner_(owner),
          tracker_(owner.Scale().Minimum(), owner.Scale().Maximum(), owner.GetPos())
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller());
        labelHeight_ = GetTextExtent("Default Tempo").y + 4;
        // The bar is as tall as a horizontal scroll bar, and at least 12 pixels.
        barHeight_ = std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this), 12);
        // With kFrame 2 the client is 254 pixels wide and 4 + label row + 8 + bar high.
        SetClientSize(kWidth + 2 * kFrame, 2 * kFrame + labelHeight_ + kTickHeight + barHeight_);
        const wxSize client = GetClientSize();
        tracker_.SetClientSize(client.x, client.y, kFrame);
        // The thumb under the pointer.
        SetPosition(wxPoint(at.x - tracker_.ThumbX() - TempoPopupTracker::kThumbWidth / 2, at.y));
        Bind(wxEVT_PAINT, &CMyTrackPopup::OnPaint, this);
        // Each mouse event goes to the tracker, and Apply carries out the step it returns.
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { Apply(tracker_.PointerMoved(event.GetX(), event.GetY())); });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { Apply(tracker_.ButtonDown(event.GetX(), event.GetY())); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { Apply(tracker_.ButtonUp(event.GetX(), event.GetY())); });
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { Apply(tracker_.Lost()); });
    }

    // Removes the event filter if Apply has not already done so.
    ~CMyTrackPopup() override
    {
        if (filtering_)
            wxEvtHandler::RemoveFilter(this);
    }

    void Start()
    {
        // Shown first; then the owner starts tracking, so SetPos holds back notifications unless
        // kNotifyWhileTracking is set; then the capture, so motion outside the strip still arrives
        // here.
        Show();
        owner_.OnPopupOpened();
        CaptureMouse();
        // The keyboard focus stays in the frame: Escape is caught on its way there.
        wxEvtHandler::AddFilter(this);
        filtering_ = true;
    }

    // The filter sees events throughout the application; only Escape while the tracker is open is
    // consumed, and everything else passes on.
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if ((type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) &&
            static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE && tracker_.IsOpen()) {
            Apply(tracker_.Escape());
            return Event_Processed;
        }
        return Event_Skip;
    }

private:
    // A new position repaints the strip at once, then reaches the owner through SetPos; an end
    // step is carried out only once, guarded by ended_.
    void Apply(const TempoPopupStep& step)
    {
        if (step.setPosition) {
            Refresh(false);
            Update();
            owner_.SetPos(step.position);
        }
        if (!step.end || ended_)
            return;
        ended_ = true;
        if (filtering_) {
            wxEvtHandler::RemoveFilter(this);
            filtering_ = false;
        }
        if (HasCapture())
            ReleaseMouse();
        // OnPopupEnded clears the owner's pointer to this popup and reports the final position;
        // nothing may use this object after Destroy.
        owner_.OnPopupEnded(step.keepFocus);
        Hide();
        Destroy();
    }

    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(face));
        dc.DrawRectangle(0, 0, size.x, size.y);
        // A raised frame, so that the strip stands out over the score.
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, size.x, size.y);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT)));
        dc.DrawLine(1, 1, size.x - 1, 1);
        dc.DrawLine(1, 1, 1, size.y - 1);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
        dc.DrawLine(size.x - 2, 1, size.x - 2, size.y - 1);
        dc.DrawLine(1, size.y - 2, size.x - 1, size.y - 2);

        const wxRect inner(kFrame, kFrame, size.x - 2 * kFrame, size.y - 2 * kFrame);
        const int thumb = tracker_.ThumbX();
        const int position = tracker_.Position();
        // The label in a row of its own above the scale, over the thumb.
        const wxString label = wxString(TempoPopupLabel(position, Minimum(), Maximum())).Trim().Trim(false);
        const wxSize extent = dc.GetTextExtent(label);
        // Centred over the thumb, then clamped to stay inside the frame.
        const int labelX = std::clamp(thumb + TempoPopupTracker::kThumbWidth / 2 - extent.x / 2, inner.x + 2,
                                      inner.GetRight() - extent.x - 1);
        dc.SetTextForeground(text);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(label, labelX, inner.y + (labelHeight_ - extent.y) / 2);
        // Eleven ticks under the label; the middle one, the piece's speed, runs through the bar.
        const int tickTop = inner.y + labelHeight_;
        const int barTop = tickTop + kTickHeight;
        dc.SetPen(wxPen(text));
        for (int i = 0; i <= 10; ++i) {
            // Ticks spread over the inner width less 5, offset by 3: with inner x 2 and width 250,
            // tick 0 is at 5, tick 5 at 127 and tick 10 at 250.
            const int x = inner.x + (inner.width - 5) * i / 10 + 3;
            // Only the middle tick runs down to the bottom, and it is drawn two pixels wide.
            dc.DrawLine(x, tickTop, x, i == 5 ? inner.GetBottom() + 1 : barTop - 1);
            if (i == 5)
                dc.DrawLine(x - 1, tickTop, x - 1, inner.GetBottom() + 1);
        }
        // The same middle position that SetNormal moves to.
        const int middle = (Maximum() - Minimum()) / 2;
        const int barHeight = inner.GetBottom() + 1 - barTop;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(BarColour(position, middle, true, true)));
        // The bar left of the thumb takes the below colour, the part right of it the other one.
        dc.DrawRectangle(inner.x, barTop, thumb - inner.x, barHeight);
        dc.SetBrush(wxBrush(BarColour(position, middle, false, true)));
        dc.DrawRectangle(thumb + 1, barTop, inner.GetRight() + 1 - thumb - 1, barHeight);
        // The middle tick stays visible across the coloured bar.
        dc.SetPen(wxPen(text));
        const int centre = inner.x + (inner.width - 5) * 5 / 10 + 3;
        dc.DrawLine(centre, barTop, centre, inner.GetBottom() + 1);
        dc.DrawLine(centre - 1, barTop, centre - 1, inner.GetBottom() + 1);
        wxRendererNative::Get().DrawPushButton(this, dc, wxRect(thumb, barTop, TempoPopupTracker::kThumbWidth, barHeight));
    }

    int Minimum() const { return owner_.Scale().Minimum(); }
    int Maximum() const { return owner_.Scale().Maximum(); }

    CNumericEdit& owner_;
    TempoPopupTracker tracker_;
    int labelHeight_ = 0;
    int barHeight_ = 0;
    bool ended_ = false;
    bool filtering_ = false;
};

void CNumericEdit::OpenPopup()
{
    // Only one popup at a time, and only with a drop button.
    if (popup_ || !dropButton_)
        return;
    const wxPoint pointer = wxGetMousePosition();
    const wxRect button = dropButton_->GetScreenRect();
    // Screen coordinates: at the pointer's x, 4 pixels below the button.
    auto* popup = new CMyTrackPopup(*this, wxPoint(pointer.x, button.GetBottom() + 4));
    popup_ = popup;
    popup->Start();
}

void CNumericEdit::OnPopupOpened()
{
    tracking_ = true;
}

void CNumericEdit::OnPopupEnded(bool keepFocus)
{
    popup_ = nullptr;
    tracking_ = false;
    // The final position is reported once the popup ends, whatever was reported while tracking.
    if (onPosition_)
        onPosition_(position_);
    // Unless the tracker asked to keep it, the focus returns to the edit box.
    if (!keepFocus)
        edit_->SetFocus();
}

CNumericEdit::CNumericEdit(wxWindow* parent, int id, int style)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE),
      style_(style)
{
    edit_ = new wxTextCtrl(this, 2, "60", wxDefaultPosition, wxDefaultSize, wxTE_CENTER | wxTE_PROCESS_ENTER);
    edit_->SetToolTip(wxString::FromUTF8(platform::ResourceText(platform::kIdsTempoEditTip)));
    if (style_ & kShowSpin) {
        spin_ = new CSpinArrows(this, 3);
        // The arrows count in shown values, so their range is the scale's end positions converted.
        spin_->SetRange(scale_.PosToValue(scale_.Minimum()), scale_.PosToValue(scale_.Maximum()));
        spin_->SetValue(value_);
        spin_->SetToolTip(wxString::FromUTF8(platform::ResourceText(platform::kIdsTempoSpinTip)));
        spin_->Bind(wxEVT_SPIN, &CNumericEdit::OnSpin, this);
    }
    if (style_ & kShowDropButton) {
        dropButton_ = new wxButton(this, 1, "v", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        dropButton_->SetToolTip(wxString::FromUTF8(platform::ResourceText(platform::kIdsTempoDropTip)));
        dropButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenPopup(); });
        // Releasing the right button over the drop button returns to the middle; Skip keeps the
        // default handling.
        dropButton_->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
            if (wxRect(dropButton_->GetClientSize()).Contains(event.GetPosition()))
                SetNormal();
            event.Skip();
        });
    }
    edit_->Bind(wxEVT_KEY_DOWN, &CNumericEdit::OnEditKey, this);
    edit_->Bind(wxEVT_CHAR, &CNumericEdit::OnEditChar, this);
    // Enter applies the typed number and selects it, so the next typing replaces it.
    edit_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        ApplyTypedValue();
        edit_->SelectAll();
    });
    Bind(wxEVT_SIZE, &CNumericEdit::OnSize, this);
    Bind(wxEVT_PAINT, &CNumericEdit::OnPaint, this);
    // Bar mouse events are bound on the control itself; presses over a child window go to that
    // child.
    Bind(wxEVT_LEFT_DOWN, &CNumericEdit::OnBarMouse, this);
    Bind(wxEVT_MOTION, &CNumericEdit::OnBarMouse, this);
    Bind(wxEVT_LEFT_UP, &CNumericEdit::OnBarMouse, this);
    // The spin arrows and the drop button take the edit box's height, or the
    // arrows' least height where the box is lower.
    int rowHeight = edit_->GetBestSize().y;
    if (spin_)
        rowHeight = std::max(rowHeight, spin_->GetBestSize().y);
    // The bar adds its height plus a 1-pixel gap.
    const int height = rowHeight + ((style_ & kShowBar) ? kBarHeight + 1 : 0);
    int width = edit_->GetTextExtent("0000").x + 24;
    if (spin_)
        width += spin_->GetBestSize().x;
    if (dropButton_)
        width += dropButton_->GetBestSize().x;
    SetMinSize(wxSize(width, height));
    SetSize(GetMinSize());
    LayoutChildren();
}

wxRect CNumericEdit::BarRect() const
{
    const wxSize size = GetClientSize();
    return wxRect(0, size.y - kBarHeight, size.x, kBarHeight);
}

// Children are placed from the right: the drop button at the edge, the arrows left of it, and the
// edit box takes what is left, at least 1 pixel.
void CNumericEdit::LayoutChildren()
{
    wxSize size = GetClientSize();
    int width = size.x;
    const int height = (style_ & kShowBar) ? size.y - kBarHeight - 1 : size.y;
    if (dropButton_) {
        const int buttonWidth = dropButton_->GetBestSize().x;
        dropButton_->SetSize(width - buttonWidth, 0, buttonWidth, height);
        width -= buttonWidth;
    }
    if (spin_) {
        const int spinWidth = spin_->GetBestSize().x;
        spin_->SetSize(width - spinWidth, 0, spinWidth, height);
        width -= spinWidth;
    }
    edit_->SetSize(0, 0, std::max(width, 1), height);
}

void CNumericEdit::OnSize(wxSizeEvent& event)
{
    LayoutChildren();
    Refresh();
    event.Skip();
}

void CNumericEdit::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!(style_ & kShowBar))
        return;
    const wxRect bar = BarRect();
    // At least 1, so an empty range cannot divide by zero.
    const int range = std::max(scale_.Maximum() - scale_.Minimum(), 1);
    const int middle = range / 2;
    // Filled pixels: a scale of 0 to 100, position 25 and a bar 80 wide give 20.
    const int filled = static_cast<int>(double(position_ - scale_.Minimum()) * bar.width / range);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(BarColour(position_, middle, true, IsEnabled())));
    // The left part ends a pixel short and the right part starts a pixel past the filled width,
    // leaving a 2-pixel face-coloured notch at the position.
    dc.DrawRectangle(bar.x, bar.y, std::max(filled - 1, 0), bar.height);
    dc.SetBrush(wxBrush(BarColour(position_, middle, false, IsEnabled())));
    if (filled < bar.width)
        dc.DrawRectangle(bar.x + filled + 1, bar.y, bar.width - filled - 2, bar.height);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(bar.x + filled - 1, bar.y, 2, bar.height);
}

void CNumericEdit::OnBarMouse(wxMouseEvent& event)
{
    if (!(style_ & kShowBar))
        return;
    const wxRect bar = BarRect();
    const int range = std::max(scale_.Maximum() - scale_.Minimum(), 1);
    // Inverse of the paint mapping: x 20 on an 80-pixel bar over a range of 100 gives 20 / 0.8 =
    // 25, plus the minimum.
    auto positionAt = [&](int x) {
        x = std::clamp(x, 0, bar.width);
        return static_cast<int>(x / (double(bar.width) / range)) + scale_.Minimum();
    };
    // A press on the bar starts a drag with the mouse captured; tracking_ holds back notifications
    // until the release reports the position once.
    if (event.LeftDown() && bar.Contains(event.GetPosition())) {
        dragging_ = tracking_ = true;
        CaptureMouse();
        SetPos(positionAt(event.GetX()));
    } else if (event.Dragging() && dragging_) {
        SetPos(positionAt(event.GetX()));
    } else if (event.LeftUp() && dragging_) {
        if (HasCapture())
            ReleaseMouse();
        dragging_ = tracking_ = false;
        if (onPosition_)
            onPosition_(position_);
    }
}

void CNumericEdit::OnSpin(wxSpinEvent& event)
{
    // Ignored while SetValue is updating the arrows; otherwise the arrows' value is turned back
    // into a position.
    if (!settingValue_)
        SetPos(scale_.ValueToPos(event.GetPosition()));
}

void CNumericEdit::OnEditKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Up and Down step the shown value by one and convert it to a position; at either end the key
    // is passed on.
    if (key == WXK_UP && value_ < scale_.PosToValue(scale_.Maximum())) {
        SetPos(scale_.ValueToPos(value_ + 1));
        return;
    }
    if (key == WXK_DOWN && value_ > scale_.PosToValue(scale_.Minimum())) {
        SetPos(scale_.ValueToPos(value_ - 1));
        return;
    }
    // Tab and Escape drop the typed text, show the current value again and hand the focus to the
    // top-level window.
    if (key == WXK_TAB || key == WXK_ESCAPE) {
        ShowValue();
        if (wxWindow* frame = wxGetTopLevelParent(this))
            frame->SetFocus();
        return;
    }
    event.Skip();
}

void CNumericEdit::OnEditChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // '=' returns to the middle speed and selects the text.
    if (key == '=') {
        SetNormal();
        ShowValue();
        edit_->SelectAll();
        return;
    }
    // Digits, control codes, Delete and codes above WXK_START go through; other characters are
    // swallowed.
    if ((key >= '0' && key <= '9') || key < WXK_SPACE || key == WXK_DELETE || key > WXK_START)
        event.Skip();
}

void CNumericEdit::ApplyTypedValue()
{
    // A saturating parse, so an overlong number becomes a bound instead of overflowing.
    const int typed = ParseSaturatingInt(edit_->GetValue().ToStdString());
    int position = scale_.ValueToPos(typed);
    position = std::clamp(position, scale_.Minimum(), scale_.Maximum());
    value_ = INT_MIN; // the typed text is shown again even when the value stays
    // SetPos treats INT_MIN as no value shown, so it goes on even when the clamped position equals
    // the current one.
    SetPos(position);
    // Rewrites the box from the position, so text that maps outside the range shows the clamped
    // value.
    ShowValue();
}

void CNumericEdit::ShowValue()
{
    edit_->ChangeValue(wxString::Format("%d", scale_.PosToValue(position_)));
    edit_->SetInsertionPointEnd();
}

void CNumericEdit::SetNormal()
{
    SetPos((scale_.Maximum() - scale_.Minimum()) / 2);
}

void CNumericEdit::SetPos(int position)
{
    // Re-entry guard: the spin arrows or onPosition_ may call back in while this runs.
    if (settingPosition_)
        return;
    position = std::clamp(position, scale_.Minimum(), scale_.Maximum());
    // An unchanged position is skipped, unless value_ was cleared to INT_MIN.
    if (position == position_ && value_ != INT_MIN)
        return;
    settingPosition_ = true;
    position_ = position;
    SetValue(scale_.PosToValue(position));
    // Set again here because SetValue returns early when the value did not change.
    if (spin_)
        spin_->SetValue(value_);
    Refresh();
    // During a drag or a popup, only kNotifyWhileTracking lets each position through; otherwise
    // the end of tracking reports it.
    if ((!tracking_ || (style_ & kNotifyWhileTracking)) && onPosition_)
        onPosition_(position_);
    settingPosition_ = false;
}

void CNumericEdit::SetValue(int value)
{
    if (settingValue_ || value == value_)
        return;
    settingValue_ = true;
    value_ = value;
    edit_->ChangeValue(wxString::Format("%d", value));
    edit_->SetInsertionPointEnd();
    if (spin_)
        spin_->SetValue(value);
    settingValue_ = false;
}

void CNumericEdit::SetBaseTempo(int tempo)
{
    // The base tempo changes how positions map to values, so the position stays and the arrows'
    // range and the shown value are recomputed.
    scale_.SetBaseTempo(tempo);
    if (spin_)
        spin_->SetRange(scale_.PosToValue(scale_.Minimum()), scale_.PosToValue(scale_.Maximum()));
    SetValue(scale_.PosToValue(position_));
}

void CNumericEdit::SetRange(int minimum, int maximum)
{
    if (minimum == scale_.Minimum() && maximum == scale_.Maximum())
        return;
    scale_.SetRange(minimum, maximum);
    const int low = scale_.PosToValue(minimum), high = scale_.PosToValue(maximum);
    if (spin_)
        spin_->SetRange(low, high);
    // The ends may map to values in either order, so the value is clamped between the smaller and
    // the larger; position_ is left as it is.
    SetValue(std::clamp(value_, std::min(low, high), std::max(low, high)));
    Refresh();
}

} // namespace app
