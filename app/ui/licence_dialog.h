// CLicense, the licence-terms dialog (on the first run it must end with
// "I Agree" or the program ends; from the About box it only shows the text),
// CSuccess, the after-install dialog, and MakeControlBold.
#pragma once

#include <wx/dialog.h>

#include <string>

namespace app {

// CLicense's results beside OK and Cancel.
inline constexpr int kIdAgree = 1013;
inline constexpr int kIdDontAgree = 1039;

// The program's licence, shown as HTML.
const char* LicenceHtml();

class CLicense : public wxDialog {
public:
    CLicense(bool firstRunForm, wxWindow* parent);

    bool IsFirstRunForm() const { return firstRunForm_; }
    // The agreement's text: HTML, or plain text where the HTML module is missing.
    wxWindow* TextControl() const { return text_; }

private:
    bool firstRunForm_;
    wxWindow* text_ = nullptr;
};

class CSuccess : public wxDialog {
public:
    // An empty target: back to the browser; else the program to go on to.
    CSuccess(const std::string& target, wxWindow* parent);

    const wxString& QuestionText() const { return question_; }

private:
    wxString question_;
};

// Gives the control a bold copy of the window's font when that font is of
// normal weight; any other weight changes nothing.
void MakeControlBold(wxWindow* window, int controlId);

} // namespace app
