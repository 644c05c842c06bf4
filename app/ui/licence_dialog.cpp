// The licence-terms and after-install dialogs.
#include "app/ui/licence_dialog.h"

#include "app/ui/html_windows.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace app {

namespace {

// Ids that let other code find these controls with FindWindow, for example MakeControlBold with
// `kIdQuestion`.
constexpr int kIdQuestion = 1050;
constexpr int kIdLicenceText = 1038;

// The words of `html`, its tags left out and each paragraph ended by a blank line.
std::string PlainText(const std::string& html)
{
    // Example: "<h3>Terms</h3><p>You <b>may</b></p>" gives "Terms\n\nYou may\n\n". Tags are
    // dropped and the words inside them kept.
    std::string text;
    bool inTag = false;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            inTag = true;
            // The blank line is added at the '<' that starts a closing paragraph or heading tag;
            // the tag itself is still skipped.
            if (html.compare(i, 4, "</p>") == 0 || html.compare(i, 5, "</h3>") == 0)
                text += "\n\n";
        } else if (html[i] == '>') {
            inTag = false;
        } else if (!inTag) {
            text += html[i];
        }
    }
    return text;
}

} // namespace

const char* LicenceHtml()
{
    // A string literal, so the returned pointer stays valid for the whole run.
    return "<html><body>"
           "<h3>Velmora Player License Terms</h3>"
           "<p>You may install and use this copy of the Velmora Player on the computers you use, to view, play "
           "and print the sheet music you obtained for it.</p>"
           "<p>You may not sell, rent or lend the program, nor remove its notices. The sheet music files it "
           "opens stay under the terms of their own licenses.</p>"
           "<p>The program is provided as it is, without any warranty. To the extent the law allows, its makers "
           "are not liable for any damage that comes from its use.</p>"
           "<p>By choosing <b>I Agree</b> you accept these terms.</p>"
           "</body></html>";
}

CLicense::CLicense(bool firstRunForm, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Velmora Player License Terms", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | (firstRunForm ? wxSTAY_ON_TOP : 0)),
      firstRunForm_(firstRunForm)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Please Read this Agreement Carefully."), 0, wxALL, 8);
    const wxSize size = FromDIP(wxSize(460, 260));
    const long style = wxBORDER_SUNKEN;
    int laidOutHeight = 0;
    // No error pointer is passed. A module that fails to load leaves `text_` null, and the
    // plain-text fallback below is used.
    if (HtmlWindows* windows = LoadHtmlWindows())
        text_ = windows->NewHtmlText(this, kIdLicenceText, size, style, LicenceHtml(), &laidOutHeight);
    // This also covers NewHtmlText returning null.
    if (!text_) {
        // Without the module the terms still show, as plain text.
        text_ = new wxTextCtrl(this, kIdLicenceText, wxString::FromUTF8(PlainText(LicenceHtml())), wxDefaultPosition, size,
                               wxTE_MULTILINE | wxTE_READONLY | wxBORDER_SUNKEN);
    }
    // Tall enough for the whole agreement: no line cut at the bottom, and a
    // scroll bar only where a screen is too small for it.
    if (laidOutHeight > 0) {
        // Two thirds of the display's usable height: a 1040-pixel client area gives 693.
        const int screenRoom = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND ? 0u
                                         : static_cast<unsigned>(wxDisplay::GetFromWindow(this)))
                                   .GetClientArea()
                                   .GetHeight() * 2 / 3;
        const int border = text_->GetSize().y - text_->GetClientSize().y;
        const int wanted = laidOutHeight + border + FromDIP(12);
        // Example at scale 1: a laid-out height of 300 with a 4-pixel border wants 316, which lies
        // within 120..693. A height of 900 wants 916, is cut to 693, and scrolls. `max` keeps the
        // upper bound no lower than 120, as std::clamp requires.
        text_->SetMinSize(wxSize(text_->GetSize().x, std::clamp(wanted, FromDIP(120), std::max(FromDIP(120), screenRoom))));
    }
    sizer->Add(text_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (firstRunForm) {
        auto* agree = new wxButton(this, kIdAgree, "I &Agree");
        auto* refuse = new wxButton(this, kIdDontAgree, "I &Don't Agree");
        // ShowModal returns `kIdAgree` or `kIdDontAgree`.
        agree->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdAgree); });
        refuse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdDontAgree); });
        buttons->Add(agree, 0, wxRIGHT, 8);
        buttons->Add(refuse);
        // Escape cancels (the program then ends) though no Cancel button shows.
        SetEscapeId(wxID_NONE);
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            // Escape with any modifier, and every other key, is passed on.
            if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
                event.Skip();
                return;
            }
            if (IsModal()) {
                EndModal(wxID_CANCEL);
            } else {
                // When shown modeless, Escape hides the dialog and leaves `wxID_CANCEL` as its
                // return code.
                SetReturnCode(wxID_CANCEL);
                Hide();
            }
        });
    } else {
        auto* ok = new wxButton(this, wxID_OK, "OK");
        ok->SetDefault();
        buttons->Add(ok);
    }
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(sizer);
    CentreOnScreen();
    // The terms get the first focus, not a button.
    text_->SetFocus();
}

CSuccess::CSuccess(const std::string& target, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, target.empty() ? wxString("Congratulations!") : wxString::FromUTF8(target))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto line = [&](const wxString& text) { sizer->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALL, 6); };
    line("You have successfully installed the Velmora Player.");
    wxString yes;
    if (target.empty()) {
        line("The piece you see here is just one of the free samples included.\n"
             "You can try any of them by clicking on the Open button, top left.");
        line("To play the music you were just viewing in your web browser,\n"
             "return to that browser window and click the Play button again.");
        question_ = "Would you like to go back for your sample music?";
        yes = "&Yes, minimize this window.";
    } else {
        line("This is just one of the free pieces included.  If you like, play through it and become familiar "
             "with the Player.  Simply exit the program to go on. ");
        question_ = "Would you like to go on to " + wxString::FromUTF8(target) + " now?";
        // "&&" shows a literal ampersand, because a single '&' marks the mnemonic letter.
        yes = "&Yes, dismiss this Player && go on";
    }
    sizer->Add(new wxStaticText(this, kIdQuestion, question_), 0, wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Yes and No carry `wxID_OK` and `wxID_CANCEL`, so the dialog's default handling ends it with
    // those codes.
    buttons->Add(new wxButton(this, wxID_OK, yes), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&No, I want to play this piece first."));
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

void MakeControlBold(wxWindow* window, int controlId)
{
    if (!window)
        return;
    wxWindow* control = window->FindWindow(controlId);
    const wxFont font = window->GetFont();
    // Nothing changes for a missing control, an invalid font or a font that is not normal weight.
    // The bold font is derived from the window's font, not the control's.
    if (!control || !font.IsOk() || font.GetWeight() != wxFONTWEIGHT_NORMAL)
        return;
    control->SetFont(font.Bold());
}

} // namespace app
