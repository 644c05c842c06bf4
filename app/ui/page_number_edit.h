// CPageNumberEdit: the toolbar's page-number box. Digits only; Enter goes to
// the typed page, Tab and Esc give the focus back to the view.
#pragma once

#include <wx/textctrl.h>

namespace app {

class CMainFrame;

class CPageNumberEdit : public wxTextCtrl {
public:
    CPageNumberEdit(wxWindow* parent, CMainFrame& frame, int id);

    // Reads the first ten characters as a number and asks the view for that page.
    void GoToTypedPage();
    // Message 8000: the view goes to the page of that index.
    void GoToPage(int pageIndex);
    // The page number shown; empty for 0 and below.
    void SetPageNumber(int number);
    // The number typed or shown.
    int PageNumber() const;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    CMainFrame& frame_;
    bool handled_ = false;
};

} // namespace app
