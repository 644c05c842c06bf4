// The About box.
#include "app/ui/about_dialog.h"
#include "app/help_topics.h"
#include "app/help/ui/help_popup.h"

#include "app/ui/licence_dialog.h"
#include "app/ui/splash_window.h"
#include "platform/environment.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace app {

// Places the picture, the name, the version, the notices and the buttons from top to bottom; the
// licence button ends the modal loop the way OK does, but sets licenceAsked_ first.
CAboutDlg::CAboutDlg(wxWindow* parent, const std::string& versionText)
    : wxDialog(parent, wxID_ANY, "About Velmora Player")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxColour key;
    // MakeSplashBitmap draws the splash picture for the screen's colour depth and writes its key
    // colour into key.
    wxImage picture = MakeSplashBitmap(platform::Environment::Current().ScreenDepth(), &key).ConvertToImage();
    picture.SetMaskColour(key.Red(), key.Green(), key.Blue());
    // The key colour becomes transparency before scaling, so the rounded
    // corners stay smooth and show the dialog behind them.
    picture.InitAlpha();
    // The picture is halved in each direction with high-quality scaling.
    picture.Rescale(picture.GetWidth() / 2, picture.GetHeight() / 2, wxIMAGE_QUALITY_HIGH);
    sizer->Add(new wxStaticBitmap(this, 126, wxBitmap(picture)), 0, wxALIGN_CENTER | wxALL, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Velmora Player"), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 8);
    // The version text is read as UTF-8.
    sizer->Add(new wxStaticText(this, kIdVersion, wxString::FromUTF8(versionText)), 0, wxALIGN_CENTER | wxALL, 4);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Copyright \u00A9 Velmora. All rights reserved.\n"
                                "The sheet music shown belongs to its publishers."),
               0, wxALIGN_CENTER | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* licence = new wxButton(this, kIdLicense, "&License");
    licence->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        licenceAsked_ = true;
        EndModal(wxID_OK);
    });
    buttons->Add(licence, 0, wxRIGHT, 8);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    // OK is the default button, so Enter closes the box without the licence.
    ok->SetDefault();
    buttons->Add(ok);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

void ShowAboutBox(wxWindow* parent, const std::string& versionText)
{
    bool licence = false;
    {
        CAboutDlg about(parent, versionText);
        // Each dialog gets its help id from the dialog base plus its own number.
        SetWindowHelpId(&about, kHelpIdDialogBase + kDialogAbout);
        about.ShowModal();
        // The flag is read after ShowModal returns and before the box goes out of scope.
        licence = about.LicenceAsked();
    }
    if (licence) {
        CLicense dialog(false, parent);
        SetWindowHelpId(&dialog, kHelpIdDialogBase + kDialogLicence);
        dialog.ShowModal();
    }
}

} // namespace app
