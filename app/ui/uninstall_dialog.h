// CUninstall, the uninstall confirmation: uninstall both the player and the
// viewer, the player only, or nothing.
#pragma once

#include <wx/dialog.h>

class wxStaticText;

namespace app {

class CUninstall : public wxDialog {
public:
    // The warning shows only for a user with a dealer sign-in, whose
    // downloads the viewer guards.
    CUninstall(bool hasDealerSignIn, wxWindow* parent);

    wxStaticText* Warning() const { return warning_; }

private:
    wxStaticText* warning_ = nullptr;
};

// Runs CUninstall modally over the main window; the answer as
// ConfirmUninstall takes it.
int RunUninstallDialog(bool hasDealerSignIn);

} // namespace app
