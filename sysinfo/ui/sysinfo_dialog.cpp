// The System Information dialog.
#include "sysinfo/ui/sysinfo_dialog.h"

#include "common/prompt.h"
#include "common/settings.h"
#include "common/ui/window_placement_ui.h"
#include "platform/app_profile.h"
#include "sysinfo/report_builder.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace sysinfo {

namespace {

// The template's size in dialog units: the dialog's first and smallest size.
const wxSize kTemplateSize(264, 223);

// Turns each CR LF pair into a bare LF for the text box, while report_ keeps its CR LF pairs for
// the clipboard. A CR with no LF after it, including one at the very end, is kept, so "a\r\nb\r"
// shows as "a\nb\r".
wxString DisplayText(const std::string& report)
{
    std::string text;
    // The result is never longer than the report, so one reservation is enough.
    text.reserve(report.size());
    for (std::size_t i = 0; i < report.size(); ++i)
        if (!(report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n'))
            text += report[i];
    return wxString::FromUTF8(text);
}

} // namespace

// Built from the two header constants: the mailto scheme, then the address, then the query that
// carries the subject and the paste-here body.
std::string SupportMailLink()
{
    return std::string("mailto:") + kSupportAddress + kMailQuery;
}

CSysInfoDlg::CSysInfoDlg(wxWindow* parent, const FactSource& facts, const ReportContext& context,
                         platform::UrlOpener& mailer)
    : wxDialog(parent, wxID_ANY, "System Information", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      mailer_(mailer), flashTimer_(this)
{
    // The busy cursor lasts for the whole constructor, so it also covers BuildReport below.
    wxBusyCursor wait;
    text_ = new wxTextCtrl(this, kIdReportText, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
    auto* copy = new wxButton(this, kIdCopyToClipboard, "Copy to &Clipboard");
    auto* mail = new wxButton(this, kIdLaunchMail, "Launch &Mail");
    auto* close = new wxButton(this, wxID_OK, "Close");
    close->SetDefault();
    SetEscapeId(wxID_OK);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(copy, 0, wxRIGHT, FromDIP(12));
    buttons->Add(mail, 0, wxRIGHT, FromDIP(12));
    buttons->Add(close, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(6));
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, FromDIP(6));
    SetSizer(column);
    // The template size is given in dialog units, so the first size follows the dialog font; the
    // minimum is then taken from the full window size this produces.
    SetClientSize(ConvertDialogToPixels(kTemplateSize));
    // The dialog cannot be made smaller than its first size.
    SetMinSize(GetSize());

    // Only the remembered size is used, and each side is raised to the minimum: a remembered
    // 300x150 against a minimum of 500x420 gives 500x420. A placement that cannot be read, or is
    // empty, keeps the template size.
    platform::gfx::Rect remembered;
    if (common::ReadWindowPlacement(platform::AppProfile::Current(), platform::kOptionsProfileSection,
            common::window_place_names::kSystemInfo, &remembered)
        && !remembered.IsEmpty())
        SetSize(std::max(remembered.Width(), GetMinSize().x), std::max(remembered.Height(), GetMinSize().y));
    // Centred over the owner: the remembered size, not the remembered place.
    CentreOnParent();

    // ChangeValue fills the box without sending a text-changed event.
    BuildReport(report_, facts, context);
    text_->ChangeValue(DisplayText(report_));

    Bind(wxEVT_BUTTON, &CSysInfoDlg::OnCopyToClipboard, this, kIdCopyToClipboard);
    Bind(wxEVT_BUTTON, &CSysInfoDlg::OnLaunchMail, this, kIdLaunchMail);
    // The timer is owned by the dialog, so its event is bound here by the timer's id.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndCopyFlash(); }, flashTimer_.GetId());
}

CSysInfoDlg::~CSysInfoDlg()
{
    // The timer is stopped first so that no flash can end on a dialog that is being destroyed. The
    // size is then saved under the same placement name the constructor reads.
    flashTimer_.Stop();
    common::SaveWindowPlacement(platform::AppProfile::Current(), platform::kOptionsProfileSection,
        common::window_place_names::kSystemInfo, this, false);
}

void CSysInfoDlg::CopyToClipboard()
{
    // If the clipboard cannot be opened, the copy is skipped without a message, but the flash
    // below still runs.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(report_)));
        wxTheClipboard->Close();
    }
    if (!text_)
        return;
    // Select everything for a moment: the user sees the text was taken.
    if (!flashTimer_.IsRunning())
        text_->GetSelection(&savedFrom_, &savedTo_);
    // The user's selection is saved only when no flash is running. A second copy during a flash
    // therefore does not save the select-all as the selection to restore, and StartOnce restarts
    // the 300 ms.
    text_->SetFocus();
    text_->SetSelection(-1, -1);
    flashTimer_.StartOnce(kCopyFlashMilliseconds);
}

void CSysInfoDlg::EndCopyFlash()
{
    // Stopping the timer lets a direct call end the flash early; after it, IsFlashing is false and
    // the timer cannot fire again.
    flashTimer_.Stop();
    if (text_)
        text_->SetSelection(savedFrom_, savedTo_);
}

void CSysInfoDlg::OnCopyToClipboard(wxCommandEvent&)
{
    CopyToClipboard();
}

void CSysInfoDlg::OnLaunchMail(wxCommandEvent&)
{
    std::string link = SupportMailLink();
    // The report is copied before the mail program starts, because the link's body asks the user
    // to paste the clipboard into the message.
    CopyToClipboard();
    if (!platform::ShellSucceeded(mailer_.OpenUrl(link)))
        common::ShowMessage("Failed to launch mail.", platform::AppProfile::Current().ApplicationName(),
                            common::kMbOk, this);
}

int ShowSysInfoDialog(wxWindow* parent, ReportContext context)
{
    // With a parent, the window centre defaults to the centre of the parent's screen rectangle
    // unless the caller set one: a rectangle at (100,50) of size 800x600 gives (500,350).
    if (parent) {
        wxRect rect = parent->GetScreenRect();
        if (!context.windowCentre)
            context.windowCentre = DisplayPoint{rect.x + rect.width / 2, rect.y + rect.height / 2};
        // The resolution is the display's own (the toolkit's is its scale times 96).
    }
    SystemFactSource facts;
    platform::XdgUrlOpener mailer("xdg-email");
    // The dialog holds references to facts and mailer, which live on this stack frame until
    // ShowModal returns.
    CSysInfoDlg dialog(parent, facts, context, mailer);
    return dialog.ShowModal();
}

} // namespace sysinfo
