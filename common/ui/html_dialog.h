// CHtmlDlg: a small dialog that shows one HTML-like text (an unexpected
// server reply) in a CHTMLStatic above an OK button. It can be resized by its
// border; the OK button follows the bottom centre and the text grows with
// the dialog. Its window rectangle is remembered under "WebError".
#pragma once

#include "common/ui/html_static.h"

#include <wx/dialog.h>

namespace common {

class CHtmlDlg : public wxDialog {
public:
    static constexpr int kHtmlControlId = 2701;

    explicit CHtmlDlg(wxWindow* parent);
    ~CHtmlDlg() override;

    // The text control; the caller gives it the text before showing the dialog.
    CHTMLStatic& HtmlControl() { return *html_; }

    // Lays the controls out for a new dialog size (also run on every size event).
    void FollowSize();

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnSize(wxSizeEvent& event);

    CHTMLStatic* html_ = nullptr;
    wxRect reference_;   // the window rectangle the controls are laid out for
    wxRect initial_;     // the window rectangle at initialisation
    bool initialised_ = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace common
