// BalloonTip: a note with an icon, a title and a text that points at a
// toolbar button. It never takes the keyboard or the pointer: keys, menus
// and clicks elsewhere go on as usual while it shows. A click on it or its
// time-out closes it. It hides while a modal dialog runs.
#pragma once

#include <wx/popupwin.h>
#include <wx/timer.h>

namespace app {

class BalloonTip : public wxPopupWindow {
public:
    // Shows a balloon under `button` (in `owner`'s coordinates), replacing
    // the one shown before; a time-out of 0 keeps it until clicked.
    static BalloonTip* Show(wxWindow* owner, const wxRect& button, const wxString& title, const wxString& text,
                            unsigned timeoutMs);
    ~BalloonTip() override;

private:
    BalloonTip(wxWindow* owner, const wxString& title, const wxString& text);
    void Dismiss();

    wxTimer timer_;
    bool dismissed_ = false;
};

} // namespace app
