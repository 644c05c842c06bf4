// The audio-file Open dialog's window; its folders and file types live in
// playback/chooser_folders.
#include "playback/ui/audio_file_dialog.h"

#include <wx/app.h>

namespace playback_ui {

AudioFileDialog::AudioFileDialog(wxWindow* owner, AudioFileRequest request)
    : owner_(owner), request_(std::move(request))
{
}

bool AudioFileDialog::DoModal(std::string& path)
{
    wxFileDialog dialog(owner_, wxString::FromUTF8(request_.title), wxString::FromUTF8(request_.initialFolder),
                        wxString::FromUTF8(request_.initialFile), wxString::FromUTF8(ChooserWildcard(request_.filter)),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    dialog.SetCustomizeHook(*this);
    dialog_ = &dialog;
    if (shown_)
        dialog.CallAfter([this, &dialog] { shown_(dialog, *this); });
    const bool chosen = dialog.ShowModal() == wxID_OK;
    dialog_ = nullptr;
    programButton_ = ownButton_ = sampleButton_ = nullptr;
    if (chosen)
        path = dialog.GetPath().utf8_string();
    return chosen;
}

void AudioFileDialog::AddCustomControls(wxFileDialogCustomize& customizer)
{
    customizer.AddStaticText("Shortcut to view:");
    programButton_ = customizer.AddButton("&Player's sheet music");
    ownButton_ = customizer.AddButton("&My Own sheet music");
    sampleButton_ = customizer.AddButton("&Sample sheet music");
    // The sheet-music dialog's default-folder boxes have no part in choosing
    // an audio file: shown as the dialog's layout has them, never acting.
    customizer.AddStaticText("Make this be the default folder for:");
    customizer.AddCheckBox("My &Own Sheet Music")->Disable();
    customizer.AddCheckBox("S&ample Sheet Music")->Disable();

    programButton_->Enable(request_.folders.ButtonEnabled(kChooserProgramButton));
    ownButton_->Enable(request_.folders.ButtonEnabled(kChooserOwnButton));
    sampleButton_->Enable(request_.folders.ButtonEnabled(kChooserSampleButton));
    programButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kChooserProgramButton); });
    ownButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kChooserOwnButton); });
    sampleButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kChooserSampleButton); });
}

wxFileDialogButton* AudioFileDialog::Button(int id) const
{
    switch (id) {
    case kChooserProgramButton: return programButton_;
    case kChooserOwnButton: return ownButton_;
    case kChooserSampleButton: return sampleButton_;
    default: return nullptr;
    }
}

void AudioFileDialog::PressButton(int id)
{
    const std::filesystem::path target = request_.folders.ButtonTarget(id);
    if (target.empty() || !dialog_)
        return;
    const wxString typed = dialog_->GetFilename();
    dialog_->SetDirectory(wxString::FromUTF8(target.string()));
    dialog_->SetFilename(typed);
}

bool WxAudioFileChooser::Choose(const AudioFileRequest& request, std::string& path)
{
    wxWindow* owner = owner_ ? owner_ : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    AudioFileDialog dialog(owner, request);
    return dialog.DoModal(path);
}

} // namespace playback_ui
