// The server wait dialog. The turning picture is drawn in code: eight dots
// round a circle, one of them dark, the dark one moving on with a timer.
#include "library/ui/wait_dialog.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

namespace library {

namespace {

constexpr int kWaitFrames = 8;
constexpr int kWaitFrameMilliseconds = 100;

// The animation: the frame to draw is read from the dialog.
class WaitPicture : public wxWindow {
public:
    WaitPicture(wxWindow* parent, const CWaitDlg& owner)
        : wxWindow(parent, kWaitPicture, wxDefaultPosition, parent->FromDIP(wxSize(33, 33))), owner_(owner) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &WaitPicture::OnPaint, this);
    }

private:
    void OnPaint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
        dc.Clear();
        const wxSize size = GetClientSize();
        const double radius = std::min(size.x, size.y) / 2.0;
        const double dotRadius = radius / 5.0;
        const double ring = radius - dotRadius - 1;
        const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        dc.SetPen(*wxTRANSPARENT_PEN);
        for (int dot = 0; dot < kWaitFrames; ++dot) {
            // The dots behind the dark one fade, so the picture seems to turn.
            const int behind = (owner_.Frame() - dot + kWaitFrames) % kWaitFrames;
            const unsigned char alpha = static_cast<unsigned char>(255 - behind * 28);
            dc.SetBrush(wxBrush(wxColour(text.Red(), text.Green(), text.Blue(), alpha)));
            const double angle = dot * 2 * M_PI / kWaitFrames - M_PI / 2;
            const int x = static_cast<int>(std::lround(size.x / 2.0 + ring * std::cos(angle)));
            const int y = static_cast<int>(std::lround(size.y / 2.0 + ring * std::sin(angle)));
            dc.DrawCircle(x, y, static_cast<int>(std::lround(dotRadius)));
        }
    }

    const CWaitDlg& owner_;
};

} // namespace

CWaitDlg::CWaitDlg(wxWindow* parent, const wxString& text, std::function<void()> onCancel)
    : wxDialog(parent, wxID_ANY, kWaitCaption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      onCancel_(std::move(onCancel)), timer_(this) {
    picture_ = new WaitPicture(this, *this);
    text_ = new wxStaticText(this, kWaitText, text.empty() ? wxString(kWaitValidating) : text);
    cancel_ = new wxButton(this, wxID_CANCEL, "Cancel");

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(picture_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    row->Add(text_, 1, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND | wxALL, FromDIP(16));
    column->Add(cancel_, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizer(column);
    column->SetMinSize(FromDIP(wxSize(240, 0)));
    Fit();

    // Escape and the title bar's close ask to cancel too; the owner closes.
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CWaitDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CWaitDlg::OnClose, this);
    Bind(wxEVT_TIMER, &CWaitDlg::OnTimer, this);
}

CWaitDlg::~CWaitDlg() {
    timer_.Stop();
}

void CWaitDlg::ShowCentred() {
    CentreOnParent();
    Show();
    timer_.Start(kWaitFrameMilliseconds);
}

void CWaitDlg::SetText(const wxString& text) {
    text_->SetLabel(text);
    Layout();
}

wxString CWaitDlg::Text() const {
    return text_->GetLabel();
}

void CWaitDlg::OnCancel(wxCommandEvent&) {
    // Escape still reaches here once the button is off: asking again is
    // harmless, and the text and button stay as they are.
    if (!cancelled_) {
        cancelled_ = true;
        SetText(kWaitCanceling);
        cancel_->Disable();
    }
    if (onCancel_) {
        onCancel_();
    }
}

void CWaitDlg::OnClose(wxCloseEvent& event) {
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    event.Veto();
    wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
    OnCancel(press);
}

void CWaitDlg::OnTimer(wxTimerEvent&) {
    frame_ = (frame_ + 1) % kWaitFrames;
    picture_->Refresh(false);
}

} // namespace library
