// CLoginDialog: asks for the account's e-mail address, password and, where
// the user deals with more than one dealer, the dealer. The rules live in
// LoginDialogModel; this window shows them and hands back what was typed.
#pragma once

#include "library/login_dialog_model.h"

#include <wx/dialog.h>

#include <functional>

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace library {

// The two options the dialog reads and the one it writes. Empty functions
// read and write the options profile directly; the main window passes its
// own options so that its copy stays in step.
struct SignInOptionLinks {
    std::function<int()> firstLogin;
    std::function<bool()> autoLogin;
    std::function<void(bool)> setAutoLogin;
};

class CLoginDialog : public wxDialog {
public:
    explicit CLoginDialog(wxWindow* parent, SignInOptionLinks options = {});
    ~CLoginDialog() override;

    // The caller fills email, password, dealer and dealerChoice before the
    // dialog shows, and reads email, password and dealer back after OK.
    LoginDialogModel& Model() { return model_; }

    // Sets the dialog up from the model (run by the toolkit's init-dialog
    // event when the dialog shows; `ctrlHeld` is then read from the keyboard).
    void InitFromModel(bool ctrlHeld);
    // The Login button: true when the dialog ended with OK.
    bool PressLogin();

    // What a user sees, for window tests.
    wxTextCtrl* EmailField() const { return email_; }
    wxTextCtrl* PasswordField() const { return password_; }
    wxChoice* DealerList() const { return dealers_; }
    wxCheckBox* SaveCheckBox() const { return save_; }
    // Balloons shown for an empty field, and the control the last one pointed at.
    int BalloonsShown() const { return balloonsShown_; }
    int LastBalloonField() const { return lastBalloonField_; }

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnLogin(wxCommandEvent& event);
    void ShowFieldBalloon(int field);
    int FirstLoginOption() const;
    bool AutoLoginOption() const;
    void SetAutoLoginOption(bool on);

    LoginDialogModel model_;
    SignInOptionLinks options_;
    wxTextCtrl* email_ = nullptr;
    wxTextCtrl* password_ = nullptr;
    wxChoice* dealers_ = nullptr;
    wxCheckBox* save_ = nullptr;
    int balloonsShown_ = 0;
    int lastBalloonField_ = 0;
    bool initialised_ = false;
};

} // namespace library
