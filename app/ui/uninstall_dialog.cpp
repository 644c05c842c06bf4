// The uninstall confirmation dialog.
#include "app/ui/uninstall_dialog.h"
#include "app/help_topics.h"
#include "app/help/ui/help_popup.h"

#include "app/desktop/uninstall.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace app {

// The question, the warning and three buttons are stacked in one column; each button ends the
// modal loop with its own id, so ShowModal returns kUninstallBoth, kUninstallPlayerOnly or
// kUninstallCancel.
CUninstall::CUninstall(bool hasDealerSignIn, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kUninstallTitle, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, kUninstallQuestion), wxSizerFlags().Border(wxALL, 12));
    // Without a dealer sign-in the label is still created, only empty, so Warning() is never null.
    warning_ = new wxStaticText(this, wxID_ANY, hasDealerSignIn ? kUninstallWarning : "");
    // Wrapping at 360 DIP, scaled by FromDIP for the display, keeps a long warning from widening
    // the dialog.
    warning_->Wrap(FromDIP(360));
    column->Add(warning_, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, 12));

    struct Choice {
        int id;
        const char* label;
    };
    // Cancel is the default: a stray Enter keeps the program.
    const Choice choices[] = {
        {kUninstallBoth, kUninstallBothLabel},
        {kUninstallPlayerOnly, kUninstallPlayerOnlyLabel},
        {kUninstallCancel, kUninstallCancelLabel},
    };
    for (const Choice& choice : choices) {
        auto* button = new wxButton(this, choice.id, wxString::FromUTF8(choice.label));
        // The id is copied so that each lambda holds its own button's value.
        const int id = choice.id;
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
        column->Add(button, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, 12));
        if (id == kUninstallCancel) {
            button->SetDefault();
            button->SetFocus();
        }
    }
    // Escape also ends the dialog with kUninstallCancel, so dismissing it is the same as choosing
    // Cancel.
    SetEscapeId(kUninstallCancel);
    SetSizerAndFit(column);
    CentreOnParent();
}

int RunUninstallDialog(bool hasDealerSignIn)
{
    // The main top window is the parent when an application object exists; otherwise the dialog
    // has no parent.
    CUninstall dialog(hasDealerSignIn, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    SetWindowHelpId(&dialog, kHelpIdDialogBase + kDialogUninstall);
    return dialog.ShowModal();
}

} // namespace app
