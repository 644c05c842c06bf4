// The main frame's printing: Print (the desktop's print dialog), the print
// without a dialog, Print Preview and Print Setup, all printing the open
// document through the print engine's printout.
#include "app/ui/frame_printing.h"

#include "app/commands/frame_ids.h"
#include "app/options/app_options.h"
#include "app/options/draw_backend_choice.h"
#include "app/pellum_doc.h"
#include "app/printing/ui/desktop_printing.h"
#include "app/view_print_job.h"
#include "common/prompt.h"
#include "platform/resources.h"

#include <wx/cmndata.h>
#include <wx/menu.h>
#include <wx/printdlg.h>

#include <sstream>

namespace app {

// Only references are kept, so the owner window, options, document and back-end choice must
// outlive this object; printData_ starts empty until the first print command.
FramePrinting::FramePrinting(wxWindow& owner, AppOptions& options, CPellumDoc& document, DrawBackEndChoice& backEnds)
    : owner_(owner), options_(options), document_(document), backEnds_(backEnds)
{
}

// Defined here rather than in the header because the header only forward-declares wxPrintData, and
// the unique_ptr needs the complete type to destroy it.
FramePrinting::~FramePrinting() = default;

void FramePrinting::AppendCommands(wxMenu* file)
{
    // The items get window ids, while OnCommand and OnUpdate compare against the kCmd values, so
    // callers pass the command id after converting back.
    file->Append(ToWindowId(kCmdPrint), "&Print...\tCtrl+P");
    file->Append(ToWindowId(kCmdPrintPreview), "Print Pre&view");
    file->Append(ToWindowId(kCmdPrintSetup), "P&rint Setup...");
    file->AppendSeparator();
}

bool FramePrinting::OnUpdate(int id, wxUpdateUIEvent& event)
{
    // kCmdPrintDirect has no menu item here, but it is still answered.
    if (id != kCmdPrint && id != kCmdPrintDirect && id != kCmdPrintPreview && id != kCmdPrintSetup)
        return false;
    // Setup only edits printData_, so it stays enabled for a document without pages; the other
    // three need pages.
    event.Enable(id == kCmdPrintSetup || document_.HasPages());
    return true;
}

bool FramePrinting::OnCommand(int id)
{
    if (id != kCmdPrint && id != kCmdPrintDirect && id != kCmdPrintPreview && id != kCmdPrintSetup)
        return false;
    // Made once from the defaults and then kept, so the printer and paper from the last setup or
    // job carry over to the next one.
    if (!printData_)
        printData_ = std::make_unique<wxPrintData>(DefaultPrintData());
    // The setup result is copied back only on OK; Cancel leaves printData_ as it was.
    if (id == kCmdPrintSetup) {
        wxPageSetupDialogData setupData(*printData_);
        wxPageSetupDialog dialog(&owner_, &setupData);
        if (dialog.ShowModal() == wxID_OK)
            *printData_ = dialog.GetPageSetupDialogData().GetPrintData();
        return true;
    }
    // A document without pages cannot be printed.
    int first = 0, last = 0;
    // ViewPrintRange fills first and last from the page count; when it fails, the command still
    // counts as handled.
    if (!ViewPrintRange(0, 0, document_.PageCount(), &first, &last))
        return true;
    // Anti-aliasing is on only when the back end chosen under the option-following rule is
    // kAntiAliased.
    const PrintJob job = MakeViewPrintJob(document_.File(), document_.Title(), first, last, options_,
        backEnds_.Choose(kBackEndFollowOption) == DrawBackEnd::kAntiAliased);
    // A copy of printData_; changes made inside the preview or dialog go through this copy.
    wxPrintDialogData dialogData(*printData_);
    if (id == kCmdPrintPreview) {
        // App-modal: the document stays as it is while the preview shows it.
        auto* preview = new wxPrintPreview(
            new PellumPrintout(document_.File(), job), new PellumPrintout(document_.File(), job), &dialogData);
        // Deleting the preview also deletes the two printouts it owns, one for display and one for
        // printing from the preview.
        if (!preview->IsOk()) {
            delete preview;
            common::ShowMessage(platform::ResourceText(platform::kIdsNoPreviewPrinter),
                platform::ResourceText(platform::kIdsPrintPreviewTitle), common::kMbOk | common::kMbIconWarning,
                &owner_);
            return true;
        }
        // The preview frame takes the preview; its size is 900 by 900 in device-independent units,
        // scaled by FromDIP.
        auto* frame = new wxPreviewFrame(preview, &owner_,
            wxString::FromUTF8(platform::ResourceText(platform::kIdsPrintPreviewTitle)), wxDefaultPosition,
            owner_.FromDIP(wxSize(900, 900)));
        // Must come before Show, because it sets up the frame's modality.
        frame->InitializeWithModality(wxPreviewFrame_AppModal);
        frame->Show();
        return true;
    }
    if (id == kCmdPrintDirect) {
        std::ostringstream errors;
        // Uses the printer name from printData_ without any dialog; a failure whose error text is
        // empty shows no warning.
        if (PrintOnToolkitPrinter(document_.File(), job, printData_->GetPrinterName().utf8_string(), errors, &owner_)
                != kPrintDone
            && !errors.str().empty())
            common::ShowMessage(errors.str(), platform::ResourceText(platform::kIdsPrintTitle),
                common::kMbOk | common::kMbIconWarning, &owner_);
        return true;
    }
    std::ostringstream errors;
    // Only kPrintFailed raises the warning; any other result returns silently, and the collected
    // error text is not shown.
    if (PrintWithDesktopDialog(document_.File(), job, *printData_, errors, &owner_) == kPrintFailed)
        common::ShowMessage(platform::ResourceText(platform::kIdsPrintFailed),
            platform::ResourceText(platform::kIdsPrintTitle), common::kMbOk | common::kMbIconWarning, &owner_);
    return true;
}

} // namespace app
