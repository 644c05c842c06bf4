// CWinUI's save dialog, files and printing.
#include "viewer_control/ui/win_ui.h"

#include "app/printing/print_engine.h"
#include "app/printing/print_settings.h"
#include "app/printing/ui/print_options_dialog.h"
#include "app/printing/web_print.h"
#include "common/prompt.h"
#include "common/registry_key.h"
#include "platform/ascii_text.h"
#include "platform/cp1252.h"
#include "platform/environment.h"
#include "platform/resources.h"
#include "viewer_control/dealer_requests.h"
#include "viewer_control/download_log.h"
#include "viewer_control/viewer_files.h"
#include "viewer_control/ui/viewer_save_dialog.h"
#include "viewer_control/ui/viewer_toolbar.h"
#include "viewer_control/ui/viewer_windows.h"

#include <wx/menu.h>

#include <algorithm>
#include <filesystem>

using playback::OptionsProfile;

using score::MakeTag;
using score::MtdFile;

namespace viewer {

namespace fs = std::filesystem;

namespace {

bool g_printBusy = false;

// The toolkit's save dialog and the desktop's print dialog and printers.
class ToolkitDialogs final : public IViewerDialogs {
public:
    // Builds a fresh save dialog for each request and runs it modally; the answer it returns
    // carries the chosen path, the folder choice and whether that choice changed.
    SaveAnswer AskSavePath(wxWindow* owner, const SaveRequest& request) override
    {
        ViewerSaveDialog dialog(owner, request);
        return dialog.Run();
    }
    // Each call builds a new print host for `owner` and drops the one held before, so the returned
    // reference stays valid only until the next call.
    app::WebPrintHost& PrintHost(wxWindow* owner) override
    {
        host_ = std::make_unique<app::DesktopWebPrintHost>(owner);
        return *host_;
    }

    int ChooseFromMenu(wxWindow* owner, wxMenu& menu, const wxPoint& at) override
    {
        // Without an owner window no menu is shown and wxID_NONE comes back, as if the user chose
        // nothing.
        return owner ? owner->GetPopupMenuSelectionFromUser(menu, at) : wxID_NONE;
    }

private:
    std::unique_ptr<app::DesktopWebPrintHost> host_;
};

} // namespace

// Every caller shares one instance, built on the first call.
IViewerDialogs& ToolkitViewerDialogs()
{
    static ToolkitDialogs dialogs;
    return dialogs;
}

// Reports the file-scope flag that PrintDocument holds for the length of a print, across all
// controls in the process.
bool CWinUI::PrintBusy() { return g_printBusy; }

// ---------------------------------------------------------------- save dialog

namespace {

// The guitar-lesson document's line in place of the sample's or purchase's.
constexpr std::size_t kNoteLimit = 79;

// The site as the first text shows it: without a leading "http://".
std::string SiteShown(std::string site)
{
    constexpr std::string_view kScheme = "http://";
    if (site.size() >= kScheme.size() && platform::ascii::StartsWithNoCase(site, kScheme))
        site.erase(0, kScheme.size());
    return site;
}

} // namespace

bool CWinUI::AskSaveFileName(bool sample, int& remember, std::string& path, size_t& folderLength,
                             const std::string& folder)
{
    // Cleared first so that a cancelled dialog reports no folder.
    folderLength = 0;
    std::string product;
    if (core_ && core_->Host().Params().ppn)
        product = *core_->Host().Params().ppn;
    const platform::Environment& environment = platform::Environment::Current();
    // The plan holds the title, file types, default extension, start folder and offered folder.
    // FinishSaveDialog must get this same plan back after the dialog closes.
    SaveDialogPlan plan = PlanSaveDialog(sample, remember, folder, IsGuitarProductNumber(product), PageIsGuitar(),
                                         environment);
    IViewerDialogs::SaveRequest request;
    request.title = GetString(plan.titleId).substr(0, kSaveTitleLimit);
    request.types = plan.types;
    request.defaultExtension = plan.defaultExtension;
    request.folder = plan.startFolder.string();
    // Only the file name of the incoming path is offered; its folder comes from the plan.
    request.defaultName = fs::path(path).filename().string();
    request.sample = sample;
    request.offeredFolder = plan.offeredFolder.string();
    request.always = plan.always;
    request.desktopFolder = environment.Desktop().string();
    if (core_) {
        // The document's own site comes first and is converted from Windows-1252 to UTF-8. Only
        // when it is absent or empty is the dealer's value used, and only if that value is set.
        const char* site = core_->Reader().GetInfo(MakeTag("Ipop"));
        if (site && *site)
            request.site = SiteShown(platform::Cp1252ToUtf8(site));
        else if (core_->OwnDealer() && core_->OwnDealer()->Values().pop.IsSet())
            request.site = SiteShown(core_->OwnDealer()->Values().pop.Value());
    }
    // Only guitar pages get the note, cut to kNoteLimit characters.
    if (PageIsGuitar())
        request.note = GetString(platform::kIdsGuitarNote).substr(0, kNoteLimit);
    bool activeBefore = toolbar_ && toolbar_->Active();
    // Held true only while the modal dialog runs, so focus changes caused by the dialog do not
    // repaint the view.
    noFocusRepaint_ = true;
    IViewerDialogs::SaveAnswer answer = dialogs_->AskSavePath(view_, request);
    noFocusRepaint_ = false;
    // An empty path means the dialog was cancelled; a chosen path gets the plan's extension when
    // it has none.
    const std::string chosenPath =
        answer.path.empty() ? std::string() : WithDefaultExtension(answer.path, plan.defaultExtension);
    // Runs on cancel too, so `remember` is updated in every case.
    remember = FinishSaveDialog(plan, chosenPath, answer.always, answer.changed);
    // Focus returns to the view only if the toolbar was active before the dialog took it.
    if (activeBefore && view_)
        view_->SetFocus();
    if (chosenPath.empty())
        return false;
    path = chosenPath;
    size_t offset = FileNameOffset(path);
    // The folder's length excludes the separator before the name. For "C:\Music\a.mtd" the name
    // starts at offset 9, so folderLength is 8, covering "C:\Music".
    folderLength = offset > 0 ? offset - 1 : 0;
    return true;
}

// ---------------------------------------------------------------- files

int CWinUI::CopyOrMoveFile(const std::string& source, const std::string& destination, bool move)
{
    // The namespace qualifier is needed here. Unqualified, the name would resolve to this member
    // and call itself; the same holds for the wrappers below.
    return viewer::CopyOrMoveFile(source, destination, move);
}

int CWinUI::RemoveFile(const std::string& path) { return viewer::RemoveFile(path); }

int CWinUI::CloseFile(FileHandle handle) { return viewer::CloseFile(handle); }

int CWinUI::CreateTempFile(StringSlot& path, FileHandle& handle, uint32_t seed)
{
    return viewer::CreateTempFile(path, handle, seed);
}

int CWinUI::CreateOutputFile(const std::string& path, FileHandle& handle)
{
    return viewer::CreateOutputFile(path, handle);
}

int CWinUI::WriteToFile(FileHandle handle, const void* data, size_t count)
{
    return viewer::WriteToFile(handle, data, count);
}

bool CWinUI::AppendLogLine(const std::string& line, const char* fileName, const char* header)
{
    return AppendDownloadLogLine(line, fileName, header);
}

// ---------------------------------------------------------------- printing

namespace {

// The print options live in the viewer key's "Settings" subkey, beside the
// control's other settings. A profile's key is "Software\<word>\<name>".
OptionsProfile ViewerPrintProfile()
{
    // Strips a leading "Software\" and splits what is left at its last backslash. For
    // "Software\A\B" the profile is built from "A" and "B".
    std::string_view key = common::settings_keys::kViewerKey;
    constexpr std::string_view kSoftware = "Software\\";
    if (key.substr(0, kSoftware.size()) == kSoftware)
        key.remove_prefix(kSoftware.size());
    const std::size_t last = key.rfind('\\');
    return OptionsProfile(platform::AppProfile(std::string(key.substr(0, last)), std::string(key.substr(last + 1))),
                          common::settings_keys::kSettings);
}

} // namespace

int CWinUI::PrintDocument()
{
    // With no core, or with a document that has no pages, the result is 0 and no dialog is shown.
    if (!core_)
        return 0;
    // A second request while one print runs gets the busy-or-cancelled code.
    if (g_printBusy)
        return app::kPrintBusyOrCancelled;
    MtdFile& document = core_->Reader();
    if (document.PageCount() <= 0)
        return 0;
    g_printBusy = true;
    // The guard's destructor clears the flag on every return path below.
    struct ClearBusy {
        ~ClearBusy() { g_printBusy = false; }
    } clearBusy;

    OptionsProfile profile = ViewerPrintProfile();
    app::PrintSettings settings;
    settings.Load(document, profile);
    bool activeBefore = toolbar_ && toolbar_->Active();
    noFocusRepaint_ = true;
    // The host is built anew for this print. It must stay alive until PrintOnPrinter returns, and
    // the next PrintHost call replaces it.
    app::WebPrintHost& host = dialogs_->PrintHost(view_);
    app::PrintDialogOutcome outcome = host.RunPrintDialog(settings);
    noFocusRepaint_ = false;
    if (activeBefore && view_)
        view_->SetFocus();
    // Every dialog outcome other than the ones tested below leaves this code.
    int result = app::kPrintBusyOrCancelled;
    if (outcome.kind == app::PrintDialogOutcome::kFailed) {
        result = app::kPrintFailed;
    } else if (outcome.kind == app::PrintDialogOutcome::kOk && !outcome.hasPrinter) {
        // The dialog succeeded but offered no printer: the user is warned and the result is 0, not
        // a failure.
        common::ShowMessage(GetString(platform::kIdsNoPrinterDevice), core_->GetTitle(),
                            common::kMbOk | common::kMbIconWarning, view_);
        result = 0;
    } else if (outcome.kind == app::PrintDialogOutcome::kOk) {
        settings.copies = std::max(outcome.copies, 1);
        // Pages are clamped into range, with a page count of 0 treated as 1. For 5 pages, from 0
        // and to 9: lastPage becomes 5 and firstPage 1−1=0, zero-based.
        settings.lastPage = std::clamp(outcome.toPage, 1, std::max(settings.pageCount, 1));
        int firstPage = std::clamp(outcome.fromPage, 1, settings.lastPage) - 1;
        app::PrintJob job = settings.MakeJob(firstPage);
        job.title = core_->GetTitle();
        result = host.PrintOnPrinter(document, job, settings);
        // Settings are saved together with the print's result.
        settings.Save(result, profile);
    }
    // A pending toolbar click is cleared and the toolbar redrawn whatever the outcome, even after
    // a cancel.
    if (printClicked_) {
        printClicked_ = false;
        if (toolbar_)
            toolbar_->Refresh();
    }
    return result;
}

} // namespace viewer
