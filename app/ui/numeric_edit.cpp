// The tempo control.
#include "app/ui/numeric_edit.h"

#include "app/command_line.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <climits>

namespace app {

namespace {

constexpr int kBarHeight = 4;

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

// The drop button's slider: a borderless strip under the button whose thumb
// follows the pointer while the button is held; it ends on release or when
// it loses the pointer, and deletes itself.
class CMyTrackPopup : public wxPopupWindow {
public:
    static constexpr int kWidth = 250;

    CMyTrackPopup(CNumericEdit& owner, wxPoint at)
        : wxPopupWindow(owner.GetParent(), wxBORDER_RAISED), owner_(owner), minimum_(owner.Scale().Minimum()),
          maximum_(owner.Scale().Maximum()), position_(owner.GetPos())
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        const int height = 2 * std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this), 12) + 14;
        SetClientSize(kWidth, height);
        // The thumb under the pointer.
        const int frame = (GetSize().x - GetClientSize().x) / 2;
        SetPosition(wxPoint(at.x - static_cast<int>((position_ - minimum_) * PixelsPerPosition() + 0.5) - frame, at.y));
        Bind(wxEVT_PAINT, &CMyTrackPopup::OnPaint, this);
        Bind(wxEVT_MOTION, &CMyTrackPopup::OnMotion, this);
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { End(false); });
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { End(true); });
    }

    void Start()
    {
        Show();
        owner_.OnPopupOpened();
        CaptureMouse();
    }

    void End(bool keepFocus)
    {
        if (ended_)
            return;
        ended_ = true;
        if (HasCapture())
            ReleaseMouse();
        owner_.OnPopupEnded(keepFocus);
        Hide();
        Destroy();
    }

private:
    double PixelsPerPosition() const
    {
        return maximum_ > minimum_ ? double(GetClientSize().x - 6) / (maximum_ - minimum_) : 1.0;
    }

    void OnMotion(wxMouseEvent& event)
    {
        const int position = TempoPopupPositionAt(event.GetX(), GetClientSize().x, minimum_, maximum_);
        if (position == position_)
            return;
        position_ = position;
        Refresh(false);
        Update();
        owner_.SetPos(position);
    }

    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        const int half = size.y / 2;
        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(face));
        dc.DrawRectangle(0, 0, size.x, half);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)));
        for (int i = 0; i <= 10; ++i) {
            const int x = (size.x - 5) * i / 10 + 3;
            dc.DrawLine(x, 2, x, i == 5 ? size.y : half - 2);
            if (i == 5)
                dc.DrawLine(x - 1, 2, x - 1, size.y);
        }
        // The label the pointer's position gives, over the scale.
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller());
        const wxString label = TempoPopupLabel(position_, minimum_, maximum_);
        const wxSize text = dc.GetTextExtent(label);
        dc.SetTextBackground(face);
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.DrawText(label, size.x / 4 - text.x / 2, std::max(0, (half - text.y) / 2));
        const int middle = (maximum_ - minimum_) / 2;
        const int filled = static_cast<int>((position_ - minimum_) * PixelsPerPosition());
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(BarColour(position_, middle, true, true)));
        dc.DrawRectangle(0, half, filled, size.y - half);
        dc.SetBrush(wxBrush(BarColour(position_, middle, false, true)));
        dc.DrawRectangle(filled + 1, half, size.x - filled - 1, size.y - half);
        wxRendererNative::Get().DrawPushButton(this, dc, wxRect(filled, half, 6, size.y - half));
    }

    CNumericEdit& owner_;
    int minimum_;
    int maximum_;
    int position_;
    bool ended_ = false;
};

void CNumericEdit::OpenPopup()
{
    if (popup_ || !dropButton_)
        return;
    const wxPoint pointer = wxGetMousePosition();
    const wxRect button = dropButton_->GetScreenRect();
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
    if (onPosition_)
        onPosition_(position_);
    if (!keepFocus)
        edit_->SetFocus();
}

CNumericEdit::CNumericEdit(wxWindow* parent, int id, int style)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE),
      style_(style)
{
    edit_ = new wxTextCtrl(this, 2, "60", wxDefaultPosition, wxDefaultSize, wxTE_CENTER | wxTE_PROCESS_ENTER);
    edit_->SetToolTip("Current MIDI Tempo");
    if (style_ & kShowSpin) {
        spin_ = new wxSpinButton(this, 3, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
        spin_->SetRange(scale_.PosToValue(scale_.Minimum()), scale_.PosToValue(scale_.Maximum()));
        spin_->SetValue(value_);
        spin_->SetToolTip("Adjust MIDI Tempo");
        spin_->Bind(wxEVT_SPIN, &CNumericEdit::OnSpin, this);
    }
    if (style_ & kShowDropButton) {
        dropButton_ = new wxButton(this, 1, "v", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        dropButton_->SetToolTip("Show Tempo Slider/Right-Click to Set Default Tempo");
        dropButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenPopup(); });
        dropButton_->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
            if (wxRect(dropButton_->GetClientSize()).Contains(event.GetPosition()))
                SetNormal();
            event.Skip();
        });
    }
    edit_->Bind(wxEVT_KEY_DOWN, &CNumericEdit::OnEditKey, this);
    edit_->Bind(wxEVT_CHAR, &CNumericEdit::OnEditChar, this);
    edit_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        ApplyTypedValue();
        edit_->SelectAll();
    });
    Bind(wxEVT_SIZE, &CNumericEdit::OnSize, this);
    Bind(wxEVT_PAINT, &CNumericEdit::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CNumericEdit::OnBarMouse, this);
    Bind(wxEVT_MOTION, &CNumericEdit::OnBarMouse, this);
    Bind(wxEVT_LEFT_UP, &CNumericEdit::OnBarMouse, this);
    const int height = edit_->GetBestSize().y + ((style_ & kShowBar) ? kBarHeight + 1 : 0);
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
    const int range = std::max(scale_.Maximum() - scale_.Minimum(), 1);
    const int middle = range / 2;
    const int filled = static_cast<int>(double(position_ - scale_.Minimum()) * bar.width / range);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(BarColour(position_, middle, true, IsEnabled())));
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
    auto positionAt = [&](int x) {
        x = std::clamp(x, 0, bar.width);
        return static_cast<int>(x / (double(bar.width) / range)) + scale_.Minimum();
    };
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
    if (!settingValue_)
        SetPos(scale_.ValueToPos(event.GetPosition()));
}

void CNumericEdit::OnEditKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_UP && value_ < scale_.PosToValue(scale_.Maximum())) {
        SetPos(scale_.ValueToPos(value_ + 1));
        return;
    }
    if (key == WXK_DOWN && value_ > scale_.PosToValue(scale_.Minimum())) {
        SetPos(scale_.ValueToPos(value_ - 1));
        return;
    }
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
    if (key == '=') {
        SetNormal();
        ShowValue();
        edit_->SelectAll();
        return;
    }
    if ((key >= '0' && key <= '9') || key < WXK_SPACE || key == WXK_DELETE || key > WXK_START)
        event.Skip();
}

void CNumericEdit::ApplyTypedValue()
{
    const int typed = ParseSaturatingInt(edit_->GetValue().ToStdString());
    int position = scale_.ValueToPos(typed);
    position = std::clamp(position, scale_.Minimum(), scale_.Maximum());
    value_ = INT_MIN; // the typed text is shown again even when the value stays
    SetPos(position);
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
    if (settingPosition_)
        return;
    position = std::clamp(position, scale_.Minimum(), scale_.Maximum());
    if (position == position_ && value_ != INT_MIN)
        return;
    settingPosition_ = true;
    position_ = position;
    SetValue(scale_.PosToValue(position));
    if (spin_)
        spin_->SetValue(value_);
    Refresh();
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
    SetValue(std::clamp(value_, std::min(low, high), std::max(low, high)));
    Refresh();
}

} // namespace app
