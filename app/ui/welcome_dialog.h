// Welcome: the first-run dialog that asks which conveniences to set up (the
// desktop and menu shortcuts, links to the dealer's site, additional fonts,
// the viewer control's set-up), preset from the command line.
#pragma once

#include "app/desktop/first_run.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxButton;

namespace app {

class Welcome : public wxDialog {
public:
    enum ControlId {
        kTitle = 1201,
        kGroup = 1202,
        kDesktop = 1203,
        kStartMenu = 1204,
        kChooseFolder = 1205,
        kFavorites = 1206,
        kLinks = 1207,
        kFonts = 1208,
        kViewer = 1209,
        kViewerLog = 1210,
    };

    Welcome(const WelcomeChoices& choices, wxWindow* parent);

    // The choices as the boxes show them now.
    WelcomeChoices Choices() const;

private:
    void ChooseFolder();

    WelcomeChoices choices_;
    wxCheckBox* favorites_ = nullptr;
    wxCheckBox* links_ = nullptr;
    wxCheckBox* viewer_ = nullptr;
    wxCheckBox* viewerLog_ = nullptr;
    wxCheckBox* desktop_ = nullptr;
    wxCheckBox* startMenu_ = nullptr;
    wxCheckBox* fonts_ = nullptr;
    wxButton* chooseFolder_ = nullptr;
};

// The Welcome dialog shown modally.
class WelcomeDialogUi : public WelcomeUi {
public:
    void ShowWelcome(WelcomeChoices* choices) override;
};

} // namespace app
