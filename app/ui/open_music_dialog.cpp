// The Open dialog's window; its folder rules live in app/open_music_model.
#include "app/ui/open_music_dialog.h"

#include "platform/environment.h"
#include "platform/resources.h"

#include <wx/filectrl.h>
#include <wx/filedlg.h>

#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

std::string Resource(unsigned id)
{
    const char* text = platform::ResourceString(id);
    return text ? text : "";
}

} // namespace

OpenMusicDialog::OpenMusicDialog(wxWindow* owner, fs::path programFolder)
    : owner_(owner), model_(std::move(programFolder), platform::Environment::Current().Desktop())
{
}

bool OpenMusicDialog::DoModal(fs::path& path)
{
    std::error_code ec;
    const fs::path start = model_.StartFolder(path, fs::current_path(ec));
    path.clear();
    wxFileDialog dialog(owner_, wxString::FromUTF8(Resource(kIdOpenMusicTitle)), wxEmptyString, wxEmptyString,
                        wxString::FromUTF8(OpenMusicWildcard()), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The process's own folder never changes: the dialog is told where to start.
    if (!start.empty())
        dialog.SetDirectory(wxString::FromUTF8(start.string()));
    shownFolder_ = start;
    dialog.SetCustomizeHook(*this);
    dialog.Bind(wxEVT_FILECTRL_FOLDERCHANGED, [this](wxFileCtrlEvent& event) {
        shownFolder_ = fs::path(event.GetDirectory().utf8_string());
        ShowChecks();
        event.Skip();
    });
    dialog_ = &dialog;
    if (shown_)
        dialog.CallAfter([this, &dialog] { shown_(dialog, *this); });
    const bool chosen = dialog.ShowModal() == wxID_OK;
    dialog_ = nullptr;
    if (!chosen)
        return false;
    path = fs::path(dialog.GetPath().utf8_string());
    model_.FileChosen(path);
    return true;
}

void OpenMusicDialog::AddCustomControls(wxFileDialogCustomize& customizer)
{
    customizer.AddStaticText("Shortcut to view:");
    programButton_ = customizer.AddButton("&Player's sheet music");
    ownButton_ = customizer.AddButton("&My Own sheet music");
    sampleButton_ = customizer.AddButton("&Sample sheet music");
    customizer.AddStaticText("Make this be the default folder for:");
    ownCheck_ = customizer.AddCheckBox("My &Own Sheet Music");
    sampleCheck_ = customizer.AddCheckBox("S&ample Sheet Music");

    ownButton_->Enable(model_.ButtonEnabled(kOpenOwnFolderButton));
    sampleButton_->Enable(model_.ButtonEnabled(kOpenSampleFolderButton));
    programButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kOpenProgramFolderButton); });
    ownButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kOpenOwnFolderButton); });
    sampleButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kOpenSampleFolderButton); });
    ownCheck_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        model_.CheckBoxClicked(kOpenOwnFolderCheck, event.IsChecked(), ShownFolder());
    });
    sampleCheck_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        model_.CheckBoxClicked(kOpenSampleFolderCheck, event.IsChecked(), ShownFolder());
    });
    ShowChecks();
}

void OpenMusicDialog::UpdateCustomControls()
{
    ShowChecks();
}

fs::path OpenMusicDialog::ShownFolder() const
{
    return shownFolder_;
}

void OpenMusicDialog::ShowChecks()
{
    if (!ownCheck_ || !sampleCheck_)
        return;
    const FolderChecks checks = model_.ShownFolder(ShownFolder());
    ownCheck_->Enable(checks.enabled);
    sampleCheck_->Enable(checks.enabled);
    if (checks.own)
        ownCheck_->SetValue(*checks.own);
    if (checks.sample)
        sampleCheck_->SetValue(*checks.sample);
}

wxFileDialogButton* OpenMusicDialog::Button(int id) const
{
    switch (id) {
    case kOpenProgramFolderButton: return programButton_;
    case kOpenOwnFolderButton: return ownButton_;
    case kOpenSampleFolderButton: return sampleButton_;
    default: return nullptr;
    }
}

wxFileDialogCheckBox* OpenMusicDialog::CheckBox(int id) const
{
    return id == kOpenOwnFolderCheck ? ownCheck_ : id == kOpenSampleFolderCheck ? sampleCheck_ : nullptr;
}

void OpenMusicDialog::PressButton(int id)
{
    const fs::path target = model_.ButtonTarget(id);
    if (target.empty() || !dialog_)
        return;
    dialog_->SetDirectory(wxString::FromUTF8(target.string()));
    shownFolder_ = target;
    ShowChecks();
}

void OpenMusicDialog::ClickCheckBox(int id, bool marked)
{
    if (wxFileDialogCheckBox* box = CheckBox(id))
        box->SetValue(marked);
    model_.CheckBoxClicked(id, marked, ShownFolder());
}

} // namespace app
