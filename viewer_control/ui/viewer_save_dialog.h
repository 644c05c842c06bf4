// The control's save dialog: the toolkit's file chooser beside the "always
// come to this folder" box, the sample or purchase texts with their icon,
// and the button that goes to the offered folder. The box follows the
// folder shown; a click on it is the user's choice, which the core then
// remembers.
#pragma once

#include "viewer_control/ui/win_ui.h"

#include <wx/dialog.h>
#include <wx/filectrl.h>

class wxButton;
class wxCheckBox;
class wxStaticText;

namespace viewer {

class ViewerSaveDialog : public wxDialog {
public:
    ViewerSaveDialog(wxWindow* parent, const IViewerDialogs::SaveRequest& request);

    // Shows the dialog modally; the path is empty when the user cancelled.
    IViewerDialogs::SaveAnswer Run();

    wxFileCtrl* Chooser() const { return chooser_; }
    wxCheckBox* AlwaysBox() const { return always_; }
    wxButton* OfferedFolderButton() const { return offered_; }
    wxStaticText* SiteText() const { return site_; }
    wxStaticText* NoteText() const { return note_; }

private:
    void OnFolderChanged(const wxString& reported);
    void ShowAlwaysBoxFor(const wxString& folder);
    void OnAlwaysClicked(bool checked);
    void OnOfferedFolder();
    void OnOk();

    IViewerDialogs::SaveRequest request_;
    IViewerDialogs::SaveAnswer answer_;
    wxFileCtrl* chooser_ = nullptr;
    wxCheckBox* always_ = nullptr;
    wxButton* offered_ = nullptr;
    wxStaticText* site_ = nullptr;
    wxStaticText* note_ = nullptr;
};

} // namespace viewer
