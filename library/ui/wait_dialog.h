// The server wait dialog: a small modeless window with a turning picture, a
// line of text and Cancel, shown while the program waits for the delivery
// service or a long scan. Cancel only asks; the owner closes the dialog when
// the work has really ended.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

class wxButton;
class wxStaticText;

namespace library {

// Template 2600's controls.
inline constexpr int kWaitPicture = 2601;
inline constexpr int kWaitText = 2602;

inline constexpr const char* kWaitCaption = "Connect to server...";
inline constexpr const char* kWaitValidating = "Validating Login...";
inline constexpr const char* kWaitCanceling = "Canceling...";

class CWaitDlg : public wxDialog {
public:
    // Made hidden over `parent`; the owner shows it (centred on the parent).
    // `onCancel` (may be empty) runs on the user-interface thread each time
    // the user asks to cancel (Cancel, Escape, the title bar's close); the
    // first time the text becomes "Canceling..." and the button goes off.
    CWaitDlg(wxWindow* parent, const wxString& text, std::function<void()> onCancel);
    ~CWaitDlg() override;

    // Centres on the parent and shows without taking the program modal.
    void ShowCentred();
    void SetText(const wxString& text);
    wxString Text() const;
    // True once Cancel was pressed (the text then reads "Canceling...").
    bool Cancelled() const { return cancelled_; }
    // The animation's current frame; advances while the dialog is shown.
    int Frame() const { return frame_; }

private:
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);

    std::function<void()> onCancel_;
    wxWindow* picture_ = nullptr;
    wxStaticText* text_ = nullptr;
    wxButton* cancel_ = nullptr;
    wxTimer timer_;
    int frame_ = 0;
    bool cancelled_ = false;
};

} // namespace library
