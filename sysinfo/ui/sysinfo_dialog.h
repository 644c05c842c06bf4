// The "System Information" dialog: the support report in a read-only text
// box, copied to the clipboard or handed to the user's mail program with a
// message to the support address. Resizable; its size is remembered as
// "SysInfo" and it opens centred over its owner.
#pragma once

#include "platform/shell.h"
#include "sysinfo/fact_source.h"
#include "sysinfo/sysinfo.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>

class wxTextCtrl;

namespace sysinfo {

// Control ids.
inline constexpr int kIdCopyToClipboard = 651;
inline constexpr int kIdLaunchMail = 652;
inline constexpr int kIdReportText = 653;
// The support address (a build setting) and the message the mail link opens.
inline constexpr const char* kSupportAddress = "support@velmora.com";
inline constexpr const char* kMailQuery =
    "?subject=Player%20System%20Information&body=(Paste%20clipboard%20contents%20here%20using%20CTRL+V)";
// How long the copied text stays selected, so the user sees it was taken.
inline constexpr int kCopyFlashMilliseconds = 300;

// The mail link to the support address.
std::string SupportMailLink();

class CSysInfoDlg : public wxDialog {
public:
    // The report is built here, from `facts`, under the wait cursor. The
    // mail program is started through `mailer`.
    CSysInfoDlg(wxWindow* parent, const FactSource& facts, const ReportContext& context,
                platform::UrlOpener& mailer);
    ~CSysInfoDlg() override;

    const std::string& Report() const { return report_; }

    void OnCopyToClipboard(wxCommandEvent& event);
    void OnLaunchMail(wxCommandEvent& event);

    // True while the copy's select-all flash shows; EndCopyFlash restores the
    // text box's selection at once (the timer does so after the flash).
    bool IsFlashing() const { return flashTimer_.IsRunning(); }
    void EndCopyFlash();

private:
    void CopyToClipboard();

    wxTextCtrl* text_ = nullptr;
    std::string report_;
    platform::UrlOpener& mailer_;
    wxTimer flashTimer_;
    long savedFrom_ = 0;
    long savedTo_ = 0;
};

// What the main frame calls: runs the dialog modally over `parent` (may be
// null) on this machine's facts, with xdg-email as the mail program.
int ShowSysInfoDialog(wxWindow* parent, ReportContext context = {});

} // namespace sysinfo
