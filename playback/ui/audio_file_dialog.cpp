// The audio-file Open dialog's window; its folders and file types live in
// playback/chooser_folders.
#include "playback/ui/audio_file_dialog.h"

#include "common/ui/file_dialog_panel.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <filesystem>

using playback::AudioFileRequest;
using playback::ChooserWildcard;
using playback::kChooserOwnButton;
using playback::kChooserProgramButton;
using playback::kChooserSampleButton;

namespace playback_ui {

// The request is taken by value and moved in, so the dialog keeps its own copy for BuildPanel and
// PressButton to read later.
AudioFileDialog::AudioFileDialog(wxWindow* owner, AudioFileRequest request)
    : owner_(owner), request_(std::move(request))
{
}

bool AudioFileDialog::DoModal(std::string& path)
{
    // The toolkit takes a bare file name: a full path (the piece's linked
    // recording) opens its own folder instead.
    const std::filesystem::path initial = request_.initialFile;
    // Worked example: an initial file "/music/piece.mp3" opens in "/music" with "piece.mp3" filled
    // in; a bare "piece.mp3" opens in request_.initialFolder.
    const std::string folder = initial.has_parent_path() ? initial.parent_path().string() : request_.initialFolder;
    wxFileDialog dialog(owner_, wxString::FromUTF8(request_.title), wxString::FromUTF8(folder),
                        wxString::FromUTF8(initial.filename().string()),
                        wxString::FromUTF8(ChooserWildcard(request_.filter)), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The panel is built through a callback, so BuildPanel fills panel_ and the button pointers
    // only when the toolkit creates the panel.
    common_ui::SetFileDialogPanel(dialog, [this](wxWindow* parent) { return BuildPanel(parent); });
    // PressButton needs this pointer to move the running dialog; it is cleared again once
    // ShowModal returns.
    dialog_ = &dialog;
    // CallAfter queues the handler, so it runs in the modal loop started by ShowModal below, with
    // the dialog already on screen.
    if (shown_)
        dialog.CallAfter([this, &dialog] { shown_(dialog, *this); });
    const bool chosen = dialog.ShowModal() == wxID_OK;
    // The file dialog is a local and its panel and buttons are its children, so none of them
    // outlive this call; clearing the pointers makes Button and Panel return null and PressButton
    // do nothing afterwards.
    dialog_ = nullptr;
    panel_ = nullptr;
    programButton_ = ownButton_ = sampleButton_ = nullptr;
    if (chosen)
        path = dialog.GetPath().utf8_string();
    return chosen;
}

wxWindow* AudioFileDialog::BuildPanel(wxWindow* parent)
{
    // The panel is created as a child of the toolkit's parent, which destroys it with the dialog;
    // the raw pointer kept here is only a view of it.
    auto* panel = new wxPanel(parent);
    panel_ = panel;
    programButton_ = new wxButton(panel, kChooserProgramButton, "&Player's\nsheet music");
    ownButton_ = new wxButton(panel, kChooserOwnButton, "&My Own\nsheet music");
    sampleButton_ = new wxButton(panel, kChooserSampleButton, "&Sample\nsheet music");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, wxID_ANY, "Shortcut to view:"),
             wxSizerFlags().CentreVertical().Border(wxRIGHT, panel->FromDIP(8)));
    for (wxButton* button : {programButton_, ownButton_, sampleButton_})
        row->Add(button, wxSizerFlags().Border(wxRIGHT, panel->FromDIP(6)));
    auto* margin = new wxBoxSizer(wxVERTICAL);
    margin->Add(row, wxSizerFlags().Border(wxALL, panel->FromDIP(6)));
    panel->SetSizer(margin);

    // The enabled state comes from the request's folder data, which ButtonEnabled in the header
    // also reads back, because the control cannot report it.
    programButton_->Enable(request_.folders.ButtonEnabled(kChooserProgramButton));
    ownButton_->Enable(request_.folders.ButtonEnabled(kChooserOwnButton));
    sampleButton_->Enable(request_.folders.ButtonEnabled(kChooserSampleButton));
    programButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kChooserProgramButton); });
    ownButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kChooserOwnButton); });
    sampleButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kChooserSampleButton); });
    return panel;
}

// Returns null for an unknown id, and for every id when no dialog is running, because DoModal
// resets the pointers.
wxButton* AudioFileDialog::Button(int id) const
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
    // Nothing happens for a button whose folder target is empty, or when no dialog is running.
    if (target.empty() || !dialog_)
        return;
    // The typed name is read before the folder changes and is set again afterwards.
    const wxString typed = dialog_->GetFilename();
    dialog_->SetDirectory(wxString::FromUTF8(target.string()));
    dialog_->SetFilename(typed);
}

bool WxAudioFileChooser::Choose(const AudioFileRequest& request, std::string& path)
{
    // With no owner given, the top window of the running application is used; with no application,
    // the dialog has no parent.
    wxWindow* owner = owner_ ? owner_ : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    AudioFileDialog dialog(owner, request);
    return dialog.DoModal(path);
}

} // namespace playback_ui
