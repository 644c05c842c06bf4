// CAboutDlg: the program's About box, with the version and a button that
// shows the licence terms.
#pragma once

#include <wx/dialog.h>

#include <string>

namespace app {

class CAboutDlg : public wxDialog {
public:
    static constexpr int kIdLicense = 1038;
    static constexpr int kIdVersion = 1100;

    CAboutDlg(wxWindow* parent, const std::string& versionText);
    // Set when "&License" closed the box: the caller shows the licence next.
    bool LicenceAsked() const { return licenceAsked_; }

private:
    bool licenceAsked_ = false;
};

// The About box, then the licence when asked for.
void ShowAboutBox(wxWindow* parent, const std::string& versionText);

} // namespace app
