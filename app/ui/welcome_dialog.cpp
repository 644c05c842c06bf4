// The Welcome dialog.
#include "app/ui/welcome_dialog.h"

#include "app/ui/licence_dialog.h"
#include "platform/resources.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

namespace app {

Welcome::Welcome(const WelcomeChoices& choices, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Welcome", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP),
      choices_(choices)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kTitle, "Thank you for trying Velmora Player!"), 0, wxALL, 8);
    MakeControlBold(this, kTitle);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Visit the Velmora site for more sheet music to play."), 0,
               wxLEFT | wxRIGHT, 8);
    // Controls in the group are parented to its static box, as the toolkit expects for a static
    // box sizer's children.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "We Recommend:");
    group->GetStaticBox()->SetId(kGroup);
    wxWindow* box = group->GetStaticBox();
    favorites_ = new wxCheckBox(box, kFavorites, "Add Velmora to my &Favorites List");
    favorites_->SetValue(choices.favorites);
    group->Add(favorites_, 0, wxALL, 4);
    links_ = new wxCheckBox(box, kLinks, "Add Velmora to my &Links");
    links_->SetValue(choices.links);
    group->Add(links_, 0, wxALL, 4);
    desktop_ = new wxCheckBox(box, kDesktop, "Add a &Desktop shortcut icon");
    desktop_->SetValue(choices.desktopShortcut);
    group->Add(desktop_, 0, wxALL, 4);
    auto* menuRow = new wxBoxSizer(wxHORIZONTAL);
    startMenu_ = new wxCheckBox(box, kStartMenu, "Add a &Start Menu Programs icon");
    startMenu_->SetValue(choices.startMenuShortcut);
    chooseFolder_ = new wxButton(box, kChooseFolder, "Choose Start Menu Icon folder...");
    // The folder button is usable only while the Start Menu box is ticked; the handler bound at
    // the end keeps it that way.
    chooseFolder_->Enable(choices.startMenuShortcut);
    menuRow->Add(startMenu_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    menuRow->Add(chooseFolder_);
    group->Add(menuRow, 0, wxALL, 4);
    // Rows without a use here are left out, and the group closes up.
    if (choices.fontCount > 0) {
        wxString label = "&Install additional Font";
        // One font uses the fixed label; more use the resource's format text filled with the
        // count, for example a count of 3.
        if (choices.fontCount > 1)
            label = wxString::Format(wxString::FromUTF8(platform::ResourceText(platform::kIdsInstallMoreFonts)),
                static_cast<unsigned>(choices.fontCount));
        fonts_ = new wxCheckBox(box, kFonts, label);
        fonts_->SetValue(choices.installFonts);
        group->Add(fonts_, 0, wxALL, 4);
    }
    // The viewer rows exist only when the choices ask for the viewer's set-up, and the viewer box
    // starts ticked whatever else the choices say.
    if (choices.viewerSetup) {
        viewer_ = new wxCheckBox(box, kViewer, "Install Velmora &Viewer plugin for web browsers");
        viewer_->SetValue(true);
        group->Add(viewer_, 0, wxALL, 4);
        viewerLog_ = new wxCheckBox(box, kViewerLog, "Sho&w a Log of the Viewer installation");
        viewerLog_->SetValue(choices.showLog);
        group->Add(viewerLog_, 0, wxALL, 4);
        // The log box follows the viewer box: unticking the viewer greys out the log choice.
        viewer_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { viewerLog_->Enable(event.IsChecked()); });
    }
    sizer->Add(group, 0, wxEXPAND | wxALL, 8);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxALL, 8);
    // The dialog is sized to fit whichever rows were added, then centred.
    SetSizerAndFit(sizer);
    CentreOnScreen();

    startMenu_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { chooseFolder_->Enable(event.IsChecked()); });
    chooseFolder_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFolder(); });
}

void Welcome::ChooseFolder()
{
    // A missing resource title falls back to an empty caption.
    const char* title = platform::ResourceString(platform::kIdsShortcutFolderTitle);
    wxTextEntryDialog dialog(this, "Menu folder for the shortcut (empty: the main menu):",
                             wxString::FromUTF8(title ? title : ""), wxString::FromUTF8(choices_.startMenuFolder));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The typed name is passed through SafeFolderName; an empty entry means the main menu.
    const std::string folder = SafeFolderName(dialog.GetValue().utf8_string());
    // A non-empty entry that sanitizes to nothing is rejected, and the earlier folder is kept.
    if (folder.empty() && !dialog.GetValue().empty())
        return;
    choices_.startMenuFolder = folder;
}

WelcomeChoices Welcome::Choices() const
{
    WelcomeChoices choices = choices_;
    choices.desktopShortcut = desktop_->GetValue();
    choices.startMenuShortcut = startMenu_->GetValue();
    // Rows left out leave null pointers, which read as unticked.
    choices.installFonts = fonts_ && fonts_->GetValue();
    choices.favorites = favorites_->GetValue();
    choices.links = links_->GetValue();
    choices.viewerSetup = viewer_ && viewer_->GetValue();
    // The log choice needs the viewer choice; this also keeps viewerLog_, null when the row is
    // absent, from being read.
    choices.showLog = choices.viewerSetup && viewerLog_->GetValue();
    return choices;
}

void WelcomeDialogUi::ShowWelcome(WelcomeChoices* choices)
{
    Welcome dialog(*choices, nullptr);
    // The dialog's result is ignored: closing it any way still copies the boxes' state back.
    dialog.ShowModal();
    *choices = dialog.Choices();
}

} // namespace app
