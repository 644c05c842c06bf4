// The tuner window.
#include "playback/ui/tuner_dialog.h"

#include "playback/tuner_control.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using playback::TunerControl;
using playback::TunerSliderPosition;
using playback::kMaxTunerVelocity;
using playback::kMinTunerVelocity;
using playback::kTunerVelocityTicks;

namespace playback_ui {

// The wx parent is null even when an owner is given: the owner is used only to place the window,
// which stays on top of all others.
CRepNoteDlg::CRepNoteDlg(TunerControl& control, wxWindow* owner)
    : wxDialog(nullptr, wxID_ANY, "Velmora Tuner", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP),
      control_(control)
{
    auto* nextString = new wxButton(this, kIdNextString, "&Next String");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* stringRow = new wxBoxSizer(wxHORIZONTAL);
    stringRow->Add(new wxStaticText(this, wxID_ANY, "String:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    number_ = new wxStaticText(this, kIdStringNumber, "", wxDefaultPosition, wxSize(30, -1));
    stringRow->Add(number_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    stringRow->Add(nextString, 0);
    top->Add(stringRow, 0, wxALL, 10);

    auto* volumeRow = new wxBoxSizer(wxHORIZONTAL);
    volumeRow->Add(new wxStaticText(this, wxID_ANY, "&Volume:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The slider spans the controller's velocity range and starts where TunerSliderPosition puts
    // the current velocity.
    volume_ = new wxSlider(this, kIdTunerVolume, TunerSliderPosition(control_.TunerVelocity()), kMinTunerVelocity,
                           kMaxTunerVelocity, wxDefaultPosition, wxSize(180, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    volume_->SetTickFreq(kTunerVelocityTicks);
    volumeRow->Add(volume_, 1, wxEXPAND);
    top->Add(volumeRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this);
    auto* note = new wxStaticText(group->GetStaticBox(), wxID_ANY,
                                  "The tone repeats until you click and play another note or close this window.");
    note->Wrap(260);
    group->Add(note, 0, wxALL, 6);
    top->Add(group, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxButton(this, wxID_OK, "&Close"), 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // Escape acts as the Close button, so it too destroys the window rather than ending a modal
    // loop.
    SetEscapeId(wxID_OK);

    // The next-string button comes first in tab order; no default focus.
    nextString->MoveBeforeInTabOrder(GetChildren().GetFirst()->GetData());

    // Puts the window a third of the way across the owner and below its caption and menu bar. For
    // example, owner x 100 and width 900 with a 300-wide dialog give x = 100 + 300 - 150 = 250.
    if (owner) {
        wxRect ownerRect = owner->GetScreenRect();
        int x = ownerRect.x + ownerRect.width / 3 - GetSize().x / 2;
        int y = ownerRect.y + wxSystemSettings::GetMetric(wxSYS_CAPTION_Y, owner) + wxSystemSettings::GetMetric(wxSYS_MENU_Y, owner) + 40;
        Move(x, y);
    }

    Bind(wxEVT_BUTTON, &CRepNoteDlg::OnNextString, this, kIdNextString);
    Bind(wxEVT_SLIDER, &CRepNoteDlg::OnVolume, this, kIdTunerVolume);
    Bind(wxEVT_BUTTON, &CRepNoteDlg::OnCloseButton, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CRepNoteDlg::OnCloseButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CRepNoteDlg::OnClose, this);
}

CRepNoteDlg::~CRepNoteDlg()
{
    // A close started by the user reaches the controller here; a close that the controller asked
    // for cleared the flag first and is not reported back.
    if (tellController_)
        control_.TunerClosed();
}

void CRepNoteDlg::SetStringNumber(int number)
{
    number_->SetLabel(wxString::Format("%d", number));
}

wxString CRepNoteDlg::StringNumberText() const
{
    return number_->GetLabel();
}

void CRepNoteDlg::DestroyForController()
{
    // Cleared before Destroy so that the destructor, which may run later, skips TunerClosed.
    tellController_ = false;
    Destroy();
}

void CRepNoteDlg::OnNextString(wxCommandEvent&)
{
    // The controller advances the current string and returns the number to show.
    SetStringNumber(control_.NextString());
}

void CRepNoteDlg::OnVolume(wxCommandEvent&)
{
    // The slider's range is the velocity range, so its value goes to the controller unchanged.
    control_.SetTunerVelocity(volume_->GetValue());
}

void CRepNoteDlg::OnCloseButton(wxCommandEvent&)
{
    Destroy();
}

void CRepNoteDlg::OnClose(wxCloseEvent&)
{
    // The close event is never vetoed: every way of closing destroys the window, and none merely
    // hides it.
    Destroy();
}

} // namespace playback_ui
