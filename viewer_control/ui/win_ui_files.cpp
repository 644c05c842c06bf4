// CWinUI's save dialog, files and printing.
#include "viewer_control/ui/win_ui.h"

#include "app/print_engine.h"
#include "app/print_settings.h"
#include "app/ui/print_options_dialog.h"
#include "app/web_print.h"
#include "common/prompt.h"
#include "platform/environment.h"
#include "platform/resources.h"
#include "viewer_control/download_log.h"
#include "viewer_control/viewer_files.h"
#include "viewer_control/ui/viewer_strings.h"
#include "viewer_control/ui/viewer_toolbar.h"
#include "viewer_control/ui/viewer_windows.h"

#include <wx/filedlg.h>


#include <algorithm>
#include <filesystem>

namespace viewer {

namespace fs = std::filesystem;

namespace {

bool g_printBusy = false;

// The toolkit's save dialog and the desktop's print dialog and printers.
class ToolkitDialogs final : public IViewerDialogs {
public:
    std::optional<std::string> AskSavePath(wxWindow* owner, const SaveRequest& request) override
    {
        wxString filter = request.guitar ? "Fret Sage session (*.fsx)|*.fsx|Digital sheet music (*.mtd)|*.mtd|All files|*"
                                         : "Digital sheet music (*.mtd)|*.mtd|All files|*";
        wxFileDialog dialog(owner, request.title.empty() ? wxString("Save As") : wxString::FromUTF8(request.title),
                            wxString::FromUTF8(request.folder), wxString::FromUTF8(request.defaultName), filter,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.GetPath().utf8_string();
    }
    app::WebPrintHost& PrintHost(wxWindow* owner) override
    {
        host_ = std::make_unique<app::DesktopWebPrintHost>(owner);
        return *host_;
    }

private:
    std::unique_ptr<app::DesktopWebPrintHost> host_;
};

} // namespace

IViewerDialogs& ToolkitViewerDialogs()
{
    static ToolkitDialogs dialogs;
    return dialogs;
}

bool CWinUI::PrintBusy() { return g_printBusy; }

// ---------------------------------------------------------------- save dialog

bool CWinUI::AskSaveFileName(bool sample, int& remember, std::string& path, size_t& folderLength,
                             const std::string& folder)
{
    folderLength = 0;
    std::string product;
    if (core_ && core_->Params().ppn)
        product = *core_->Params().ppn;
    SaveDialogPlan plan = PlanSaveDialog(sample, remember, folder, IsGuitarProductNumber(product), PageIsGuitar(),
                                         platform::Environment::Current());
    IViewerDialogs::SaveRequest request;
    request.title = GetString(plan.titleId).substr(0, kSaveTitleLimit);
    request.guitar = plan.defaultExtension == "fsx";
    request.folder = plan.startFolder.empty() ? platform::Environment::Current().Desktop().string()
                                              : plan.startFolder.string();
    request.defaultName = fs::path(path).filename().string();
    bool activeBefore = toolbar_ && toolbar_->Active();
    noFocusRepaint_ = true;
    std::optional<std::string> chosen = dialogs_->AskSavePath(view_, request);
    noFocusRepaint_ = false;
    std::string chosenPath = chosen ? WithDefaultExtension(*chosen, plan.defaultExtension) : std::string();
    // The toolkit's dialog has no "always" box: the offered folder stays the
    // choice when the file goes there.
    bool intoOffered = !chosenPath.empty() && !plan.offeredFolder.empty() &&
                       fs::path(chosenPath).parent_path() == plan.offeredFolder;
    remember = FinishSaveDialog(plan, chosenPath, plan.always && (intoOffered || chosenPath.empty()), false);
    if (activeBefore && view_)
        view_->SetFocus();
    if (chosenPath.empty())
        return false;
    path = chosenPath;
    size_t offset = FileNameOffset(path);
    folderLength = offset > 0 ? offset - 1 : 0;
    return true;
}

// ---------------------------------------------------------------- files

int CWinUI::CopyOrMoveFile(const std::string& source, const std::string& destination, bool move)
{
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

// The viewer key's print options: its own profile below the viewer key.
OptionsProfile ViewerPrintProfile()
{
    return OptionsProfile(platform::AppProfile("AppDataLow\\Software\\Velmora", "Viewer"));
}

} // namespace

int CWinUI::PrintDocument()
{
    if (!core_)
        return 0;
    if (g_printBusy)
        return app::kPrintBusyOrCancelled;
    MtdFile& document = core_->Reader();
    if (document.PageCount() <= 0)
        return 0;
    g_printBusy = true;
    struct ClearBusy {
        ~ClearBusy() { g_printBusy = false; }
    } clearBusy;

    OptionsProfile profile = ViewerPrintProfile();
    app::PrintSettings settings;
    settings.Load(document, profile);
    bool activeBefore = toolbar_ && toolbar_->Active();
    noFocusRepaint_ = true;
    app::WebPrintHost& host = dialogs_->PrintHost(view_);
    app::PrintDialogOutcome outcome = host.RunPrintDialog(settings);
    noFocusRepaint_ = false;
    if (activeBefore && view_)
        view_->SetFocus();
    int result = app::kPrintBusyOrCancelled;
    if (outcome.kind == app::PrintDialogOutcome::kFailed) {
        result = app::kPrintFailed;
    } else if (outcome.kind == app::PrintDialogOutcome::kOk && !outcome.hasPrinter) {
        common::ShowMessage(GetString(32), core_->GetTitle(), common::kMbOk | common::kMbIconWarning, view_);
        result = 0;
    } else if (outcome.kind == app::PrintDialogOutcome::kOk) {
        settings.copies = std::max(outcome.copies, 1);
        settings.lastPage = std::clamp(outcome.toPage, 1, std::max(settings.pageCount, 1));
        int firstPage = std::clamp(outcome.fromPage, 1, settings.lastPage) - 1;
        app::PrintJob job = settings.MakeJob(firstPage);
        job.title = core_->GetTitle();
        result = host.PrintOnPrinter(document, job, settings);
        settings.Save(result, profile);
    }
    if (printClicked_) {
        printClicked_ = false;
        if (toolbar_)
            toolbar_->Refresh();
    }
    return result;
}

} // namespace viewer
