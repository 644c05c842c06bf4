// The Open dialog's window; its folder rules live in app/open_music_model.
#include "app/ui/open_music_dialog.h"

#include "platform/environment.h"
#include "platform/resources.h"

#include <wx/filedlg.h>

#include <dlfcn.h>

#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

std::string Resource(unsigned id)
{
    const char* text = platform::ResourceString(id);
    return text ? text : "";
}

// GTK's file chooser tells the folder it shows only through its own
// interface; the toolkit has loaded it, so its functions are found by name.
struct FileChooserCalls {
    using GetFolder = char* (*)(void* chooser);
    using Free = void (*)(void* memory);
    using Callback = void (*)();
    using Connect = unsigned long (*)(void* instance, const char* signal, Callback handler, void* data,
                                      void* destroyData, int flags);
    GetFolder getFolder = reinterpret_cast<GetFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
    Free free = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    Connect connect = reinterpret_cast<Connect>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    bool Usable() const { return getFolder && free && connect; }
};

const FileChooserCalls& Chooser()
{
    static const FileChooserCalls calls;
    return calls;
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
    dialog_ = &dialog;
    if (Chooser().Usable() && dialog.GetHandle()) {
        auto changed = +[](void*, void* self) { static_cast<OpenMusicDialog*>(self)->FolderChanged(); };
        Chooser().connect(dialog.GetHandle(), "current-folder-changed",
                          reinterpret_cast<FileChooserCalls::Callback>(changed), this, nullptr, 0);
    }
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

void OpenMusicDialog::FolderChanged()
{
    if (!dialog_ || !Chooser().Usable() || !dialog_->GetHandle())
        return;
    // No file-system folder (a search, the recent list): an empty folder.
    char* folder = Chooser().getFolder(dialog_->GetHandle());
    shownFolder_ = folder ? fs::path(folder) : fs::path();
    if (folder)
        Chooser().free(folder);
    ShowChecks();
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
