// The sign-in dialog's window over LoginDialogModel.
#include "library/ui/login_dialog.h"

#include "common/prompt.h"
#include "common/settings.h"
#include "library/secret_text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/richtooltip.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <iterator>

namespace library {

namespace {

// Builds the wxString from the byte pointer and an explicit length, so the whole std::string is
// converted, including any bytes after an embedded zero.
wxString FromBytes(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

std::string ToBytes(const wxString& text)
{
    // The scoped buffer holds the UTF-8 bytes only for as long as this function runs, so they are
    // copied into the returned string using the buffer's length.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

} // namespace

// The dealer list is built hidden and disabled, so SetSizerAndFit sizes the dialog without it.
// InitFromModel shows the list only when the model asks for it.
CLoginDialog::CLoginDialog(wxWindow* parent, SignInOptionLinks options)
    : wxDialog(parent, wxID_ANY, kLoginCaption), options_(std::move(options))
{
    auto* emailLabel = new wxStaticText(this, wxID_ANY, "My Velmora ID ( &E-Mail address ) is: ");
    email_ = new wxTextCtrl(this, kLoginEmailField);
    email_->SetMaxLength(kLoginFieldLimit);
    auto* passwordLabel = new wxStaticText(this, wxID_ANY, "My Velmora &password is:");
    password_ = new wxTextCtrl(this, kLoginPasswordField, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_PASSWORD);
    password_->SetMaxLength(kLoginFieldLimit);
    dealers_ = new wxChoice(this, kLoginDealerList);
    // Dealers are appended in kLoginDealers order, so a list index means the same thing as the
    // model's selectedDealer.
    for (const char* dealer : kLoginDealers)
        dealers_->Append(dealer);
    dealers_->Hide();
    dealers_->Disable();
    save_ = new wxCheckBox(this, kLoginSaveCheckBox, "&Save my login information to check for new music automatically");
    auto* login = new wxButton(this, wxID_OK, "Login");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    // As the default button, Login is what Enter presses in either field.
    login->SetDefault();

    const int gap = FromDIP(4);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(emailLabel, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    column->Add(email_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap * 2);
    column->Add(passwordLabel, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    column->Add(password_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap * 2);
    column->Add(dealers_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap * 2);
    column->Add(save_, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(login, 0, wxRIGHT, FromDIP(16));
    buttons->Add(cancel);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(8));
    column->SetMinSize(FromDIP(wxSize(340, 0)));
    SetSizerAndFit(column);

    // Bound handlers run before the dialog's own OK handling. OnLogin does not skip the event, so
    // the dialog closes only through PressLogin.
    Bind(wxEVT_INIT_DIALOG, &CLoginDialog::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CLoginDialog::OnLogin, this, wxID_OK);
}

CLoginDialog::~CLoginDialog() = default;

int CLoginDialog::FirstLoginOption() const
{
    if (options_.firstLogin)
        return options_.firstLogin();
    return common::OptionSettings().FirstLogin(1);
}

bool CLoginDialog::AutoLoginOption() const
{
    if (options_.autoLogin)
        return options_.autoLogin();
    return common::OptionSettings().AutoLogin();
}

// An option link, when present, always receives the value. The profile is written only when its
// stored value differs from the new one.
void CLoginDialog::SetAutoLoginOption(bool on)
{
    if (options_.setAutoLogin) {
        options_.setAutoLogin(on);
        return;
    }
    if (AutoLoginOption() != on)
        common::OptionSettings().SetAutoLogin(on);
}

void CLoginDialog::OnInitDialog(wxInitDialogEvent& event)
{
    // The event is skipped so the dialog's default init-dialog work still runs. initialised_ keeps
    // a direct InitFromModel call from being repeated here.
    event.Skip();
    if (!initialised_)
        InitFromModel(wxGetKeyState(WXK_CONTROL));
}

void CLoginDialog::InitFromModel(bool ctrlHeld)
{
    initialised_ = true;
    model_.InitDialog(FirstLoginOption(), AutoLoginOption(), LoginDialogModel::ProbeDealerKeyExists(), ctrlHeld);
    SetTitle(model_.caption);
    email_->ChangeValue(FromBytes(model_.email));
    password_->ChangeValue(FromBytes(model_.password));
    if (model_.dealerListShown) {
        // The dialog grows by the list; the box and buttons stay below it.
        dealers_->Enable();
        dealers_->SetSelection(model_.selectedDealer);
        dealers_->Show();
        const wxSize before = GetSize();
        GetSizer()->SetSizeHints(this);
        // The width never shrinks below the width before the refit, and the height comes from the
        // refit. For example, a 340-wide dialog whose refit is 330 by 210 becomes 340 by 210.
        SetSize(wxSize(std::max(before.x, GetSize().x), GetSize().y));
    }
    save_->SetValue(model_.saveChecked);
    if (model_.focusPassword) {
        password_->SetFocus();
        password_->SelectAll();
    } else {
        email_->SetFocus();
    }
}

void CLoginDialog::OnLogin(wxCommandEvent&)
{
    PressLogin();
}

bool CLoginDialog::PressLogin()
{
    // The typed password is copied once, handed to the model and then passed to WipeSecret,
    // whatever the outcome.
    std::string typedPassword = ToBytes(password_->GetValue());
    // A hidden list reports -1, so the model can tell that no dealer choice was offered.
    const int selection = dealers_->IsShown() ? dealers_->GetSelection() : -1;
    const LoginDialogModel::OkOutcome outcome =
        model_.Ok(ToBytes(email_->GetValue()), typedPassword, selection, save_->GetValue());
    WipeSecret(typedPassword);
    switch (outcome.result) {
    // After either refusal the dialog stays open. For an empty name, the field is reset to the
    // model's email and selected so that it can be retyped.
    case LoginDialogModel::OkResult::kFieldEmpty:
        ShowFieldBalloon(outcome.field);
        return false;
    case LoginDialogModel::OkResult::kNameEmpty:
        common::ShowMessage(kLoginEnterName, {}, common::kMbOk, this);
        email_->ChangeValue(FromBytes(model_.email));
        email_->SetFocus();
        email_->SelectAll();
        return false;
    case LoginDialogModel::OkResult::kClosed:
        break;
    }
    // The auto-login choice is written only when the model accepted the input.
    SetAutoLoginOption(outcome.autoLogin);
    // When the dialog is not modal, only the return code is set, so a caller that shows it some
    // other way can still read wxID_OK.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
    return true;
}

void CLoginDialog::ShowFieldBalloon(int field)
{
    // Any field id other than kLoginEmailField points the balloon at the password box.
    wxWindow* target = field == kLoginEmailField ? static_cast<wxWindow*>(email_) : password_;
    lastBalloonField_ = field;
    ++balloonsShown_;
    target->SetFocus();
    wxRichToolTip tip(wxEmptyString, kLoginFieldEmpty);
    tip.SetIcon(wxICON_WARNING);
    // The theme's dark tooltip background would hide the dark label text.
    tip.SetBackgroundColour(wxColour(255, 255, 225));
    // A timeout of 0 keeps the balloon up until the user dismisses it.
    tip.SetTimeout(0);
    tip.ShowFor(target);
}

} // namespace library
