// Removing what the program set up for the user: the files, folders,
// mimeapps.list default and settings keys listed in the install manifest,
// and the program's settings. The manifest is only believed for what the
// program itself makes, under the names it gives them; nothing is removed by
// a guessed path and nothing is run but the desktop's cache tools; the
// package manager removes the program itself.
#pragma once

#include "app/desktop/install_manifest.h"
#include "app/desktop/registration.h"
#include "app/desktop/startup_mode.h"

namespace platform {
class Environment;
}

namespace app {

// The uninstall's own state on the application: set by a confirmed request,
// acted on by the exit routine.
struct UninstallState {
    bool marked = false;
    bool removeViewer = false;
    bool fromUninstaller = false;
};

// The question of "/u uninstaller" when the dealer key holds a customer id.
inline constexpr const char* kUninstallViewerQuestion =
    "Do you want to uninstall the Velmora Viewer browser plug-in too?\r\n"
    "(Warning: You will lose access to your downloaded Velmora files if you click yes.)";
inline constexpr const char* kUninstallTitle = "Uninstall Velmora Player";

// The confirmation of Help > Uninstall and of "/u" alone, and its answers.
inline constexpr const char* kUninstallQuestion = "Do you want to uninstall Velmora Player?";
inline constexpr const char* kUninstallBothLabel = "Uninstall &Both Velmora Player and Viewer.";
inline constexpr const char* kUninstallPlayerOnlyLabel = "Uninstall &Player only";
inline constexpr const char* kUninstallCancelLabel = "&Cancel, do not Uninstall";
inline constexpr int kUninstallBoth = 1;
inline constexpr int kUninstallPlayerOnly = 7;
inline constexpr int kUninstallCancel = 2;
inline constexpr const char* kUninstallWarning =
    "WARNING: If you remove the viewer you will lose access to your downloaded music files!";

// Shows the confirmation (with the warning when the user has a dealer
// sign-in) and answers kUninstallBoth, kUninstallPlayerOnly or
// kUninstallCancel. The window side installs the dialog; until then nothing
// is shown and the answer is Cancel.
using UninstallDialog = int (*)(bool hasDealerSignIn);
// Installs `dialog` (null restores the unattended one); returns the previous one.
UninstallDialog SetUninstallDialog(UninstallDialog dialog);

// Asks the confirmation; unless cancelled marks `state` (the viewer too for
// Both) and returns true.
bool ConfirmUninstall(UninstallState* state);

// Marks `state` for a "/u" request, asking what that form asks; false when
// the user cancelled.
bool RequestUninstall(UninstallRequest request, UninstallState* state);

// True when the per-user dealer key "velmora" holds a non-empty "CID".
bool HasDealerSignIn();

// Removes what the manifest lists, then the program's settings (and the
// viewer's, with `removeViewer`), and the manifest itself. A listed file goes
// only when it is one of the program's own names in its own folder, that
// folder reached through no link below the user's root; a listed folder only
// when it is the first run's empty menu folder; from mimeapps.list only our
// entry for the score type; of the settings keys only the document type's.
// The key file of the saved sign-in values goes too (by its fixed name in its
// own real folder, which goes once empty).
void UninstallProduct(const platform::Environment& environment, const UninstallState& state, ProgramRunner& runner);

} // namespace app
