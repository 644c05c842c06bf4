// The Open dialog's window; its folder rules live in app/open_music_model.
#include "app/ui/open_music_dialog.h"

#include "common/ui/file_dialog_panel.h"
#include "platform/environment.h"
#include "platform/resources.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <dlfcn.h>

#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// GTK's file chooser tells the folder it shows only through its own
// interface; the toolkit has loaded it, so its functions are found by name.
struct FileChooserCalls {
    using GetFolder = char* (*)(void* chooser);
    using Free = void (*)(void* memory);
    using Callback = void (*)();
    using Connect = unsigned long (*)(void* instance, const char* signal, Callback handler, void* data,
                                      void* destroyData, int flags);
    // dlsym with RTLD_DEFAULT searches every library already loaded into the process. A name it
    // cannot find gives a null pointer, and Usable then reports false. In that case no folder
    // tracking is connected, and ShownFolder keeps whatever DoModal or PressButton last set.
    GetFolder getFolder = reinterpret_cast<GetFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
    Free free = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    Connect connect = reinterpret_cast<Connect>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    bool Usable() const { return getFolder && free && connect; }
};

// The lookups run once, on the first call, through a function-local static whose initialisation
// the language makes thread-safe. Every later call shares the same three pointers.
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
    // The error_code form of current_path does not throw; on failure it leaves an empty path. The
    // model then chooses the start folder from the incoming file path and that folder.
    const fs::path start = model_.StartFolder(path, fs::current_path(ec));
    // `path` is cleared before the dialog runs, so a cancel returns false with an empty path
    // rather than the path that came in.
    path.clear();
    wxFileDialog dialog(owner_, wxString::FromUTF8(platform::ResourceText(platform::kIdsOpenMusicTitle)), wxEmptyString,
        wxEmptyString, wxString::FromUTF8(OpenMusicWildcard()), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The process's own folder never changes: the dialog is told where to start.
    if (!start.empty())
        dialog.SetDirectory(wxString::FromUTF8(start.string()));
    // Seeded with the start folder so that the check boxes built by BuildPanel reflect it before
    // any folder-change signal has arrived.
    shownFolder_ = start;
    // The lambda builds the extra panel through BuildPanel, which fills panel_ and the button and
    // check-box pointers that ShowChecks, Button and CheckBox read.
    common_ui::SetFileDialogPanel(dialog, [this](wxWindow* parent) { return BuildPanel(parent); });
    // dialog_ points at this stack object only while ShowModal runs. FolderChanged and PressButton
    // return early while it is null.
    dialog_ = &dialog;
    if (Chooser().Usable() && dialog.GetHandle()) {
        // The unary plus turns the captureless lambda into a plain function pointer. It is cast to
        // the generic Callback type that the connect call takes; the signal calls it with the
        // chooser first and the user data, here `this`, second.
        auto changed = +[](void*, void* self) { static_cast<OpenMusicDialog*>(self)->FolderChanged(); };
        Chooser().connect(dialog.GetHandle(), "current-folder-changed",
                          reinterpret_cast<FileChooserCalls::Callback>(changed), this, nullptr, 0);
    }
    // CallAfter queues the handler, so it runs from inside the modal loop once the dialog is up.
    // Capturing `dialog` by reference holds because the loop ends before the dialog leaves scope.
    if (shown_)
        dialog.CallAfter([this, &dialog] { shown_(dialog, *this); });
    const bool chosen = dialog.ShowModal() == wxID_OK;
    // Once ShowModal returns, the panel and its controls may go with the dialog. All pointers are
    // reset so that Button, CheckBox and ShowChecks see null instead of dangling windows.
    dialog_ = nullptr;
    panel_ = nullptr;
    programButton_ = ownButton_ = sampleButton_ = nullptr;
    ownCheck_ = sampleCheck_ = nullptr;
    if (!chosen)
        return false;
    path = fs::path(dialog.GetPath().utf8_string());
    // The model hears of the chosen file only on OK.
    model_.FileChosen(path);
    return true;
}

void OpenMusicDialog::FolderChanged()
{
    // This returns early when no dialog is running or the chooser calls are missing, since the
    // native handle is needed to ask for the folder.
    if (!dialog_ || !Chooser().Usable() || !dialog_->GetHandle())
        return;
    // No file-system folder (a search, the recent list): an empty folder.
    char* folder = Chooser().getFolder(dialog_->GetHandle());
    // getFolder returns allocated memory or null. The text is copied into the fs::path before the
    // memory is released.
    shownFolder_ = folder ? fs::path(folder) : fs::path();
    if (folder)
        Chooser().free(folder);
    ShowChecks();
}

wxWindow* OpenMusicDialog::BuildPanel(wxWindow* parent)
{
    auto* panel = new wxPanel(parent);
    panel_ = panel;
    // Each label holds a line break so that it shows on two lines; the ampersand marks the
    // mnemonic letter.
    programButton_ = new wxButton(panel, kOpenProgramFolderButton, "&Player's\nsheet music");
    ownButton_ = new wxButton(panel, kOpenOwnFolderButton, "&My Own\nsheet music");
    sampleButton_ = new wxButton(panel, kOpenSampleFolderButton, "&Sample\nsheet music");
    ownCheck_ = new wxCheckBox(panel, kOpenOwnFolderCheck, "My &Own Sheet Music");
    sampleCheck_ = new wxCheckBox(panel, kOpenSampleFolderCheck, "S&ample Sheet Music");

    // Labels in the first column, their controls beside them.
    auto* rows = new wxFlexGridSizer(2, panel->FromDIP(wxSize(8, 6)));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {programButton_, ownButton_, sampleButton_})
        buttons->Add(button, wxSizerFlags().Border(wxRIGHT, panel->FromDIP(6)));
    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    for (wxCheckBox* check : {ownCheck_, sampleCheck_})
        checks->Add(check, wxSizerFlags().CentreVertical().Border(wxRIGHT, panel->FromDIP(12)));
    // The two-column grid fills row by row: a label, then the buttons; a label, then the check
    // boxes.
    rows->Add(new wxStaticText(panel, wxID_ANY, "Shortcut to view:"), wxSizerFlags().CentreVertical());
    rows->Add(buttons);
    rows->Add(new wxStaticText(panel, wxID_ANY, "Make this be the default folder for:"), wxSizerFlags().CentreVertical());
    rows->Add(checks);
    auto* margin = new wxBoxSizer(wxVERTICAL);
    margin->Add(rows, wxSizerFlags().Border(wxALL, panel->FromDIP(6)));
    panel->SetSizer(margin);

    // The program-folder button is left enabled; only the own and sample buttons depend on the
    // model.
    ownButton_->Enable(model_.ButtonEnabled(kOpenOwnFolderButton));
    sampleButton_->Enable(model_.ButtonEnabled(kOpenSampleFolderButton));
    programButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kOpenProgramFolderButton); });
    ownButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kOpenOwnFolderButton); });
    sampleButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressButton(kOpenSampleFolderButton); });
    // A click passes the new state and the folder now on screen to the model.
    ownCheck_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        model_.CheckBoxClicked(kOpenOwnFolderCheck, event.IsChecked(), ShownFolder());
    });
    sampleCheck_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        model_.CheckBoxClicked(kOpenSampleFolderCheck, event.IsChecked(), ShownFolder());
    });
    ShowChecks();
    return panel;
}

fs::path OpenMusicDialog::ShownFolder() const
{
    return shownFolder_;
}

void OpenMusicDialog::ShowChecks()
{
    // The controls exist only between BuildPanel and the end of ShowModal; outside that window
    // there is nothing to update.
    if (!ownCheck_ || !sampleCheck_)
        return;
    // `enabled` governs both boxes together. When `own` or `sample` is empty, that box keeps its
    // current mark.
    const FolderChecks checks = model_.ShownFolder(ShownFolder());
    ownCheck_->Enable(checks.enabled);
    sampleCheck_->Enable(checks.enabled);
    if (checks.own)
        ownCheck_->SetValue(*checks.own);
    if (checks.sample)
        sampleCheck_->SetValue(*checks.sample);
}

// Unknown ids, and any id while no dialog is running, give null.
wxButton* OpenMusicDialog::Button(int id) const
{
    switch (id) {
    case kOpenProgramFolderButton: return programButton_;
    case kOpenOwnFolderButton: return ownButton_;
    case kOpenSampleFolderButton: return sampleButton_;
    default: return nullptr;
    }
}

wxCheckBox* OpenMusicDialog::CheckBox(int id) const
{
    return id == kOpenOwnFolderCheck ? ownCheck_ : id == kOpenSampleFolderCheck ? sampleCheck_ : nullptr;
}

void OpenMusicDialog::PressButton(int id)
{
    const fs::path target = model_.ButtonTarget(id);
    // An empty target means the model has nowhere for this button to go.
    if (target.empty() || !dialog_)
        return;
    dialog_->SetDirectory(wxString::FromUTF8(target.string()));
    // shownFolder_ is set here as well, so ShownFolder is right even when the folder-change signal
    // was never connected.
    shownFolder_ = target;
    ShowChecks();
}

void OpenMusicDialog::ClickCheckBox(int id, bool marked)
{
    // SetValue does not emit wxEVT_CHECKBOX, so the model is told directly and only once.
    if (wxCheckBox* box = CheckBox(id))
        box->SetValue(marked);
    model_.CheckBoxClicked(id, marked, ShownFolder());
}

} // namespace app
