// mtdtool store sync: signs in, lists, marks what Restore Default Sync
// Selections marks (with --all, every transposition too), runs the sync into
// the save folder and keeps the library list in the user's data folder.
// Exits 0 only when every chosen piece was stored, 1 when one was not (or
// the sign-in failed), 2 on a transport, folder or list error.
#include "tools/mtdtool/store.h"

#include "common/file_routines.h"
#include "library/account_manager.h"
#include "library/saved_sign_in.h"
#include "library/sync_workflow.h"

#include <chrono>
#include <ostream>
#include <system_error>

using library::AccountManager;
using library::CFileInfoList;
using library::OnSync;
using library::ReadDealerTsf;
using library::RestoreDefaultSyncSelections;
using library::SyncSummary;
using library::ToggleIncludeAllTranspositions;

namespace fs = std::filesystem;

namespace mtdtool::store {

int RunStoreSync(const StoreOptions& options, const CommandContext& context)
{
    std::error_code error;
    const fs::path folder = fs::absolute(options.folder, error);
    if (error || !fs::is_directory(folder, error) || !common::IsFolderWritable(folder)) {
        context.err << "mtdtool store sync: " << options.folder.string() << " is not a folder that can be written\n";
        return kStoreError;
    }
    std::string password;
    if (!ReadPassword(options.passwordFile, password, context.err))
        return kStoreError;
    HeadlessPrompts prompts(options, std::move(password), context.err);
    AccountManager manager(&prompts);
    if (!manager.LocateMusicListFolder()) {
        context.err << "mtdtool store sync: no data folder for the library list\n";
        return kStoreError;
    }
    const fs::path& listPath = manager.LibraryListPath();
    ConfigureManager(manager, options);
    manager.SetSaveFolder(folder);
    // Another sync into the folder is waited for as long as an answer would be.
    manager.SetFolderWaitLimit(std::chrono::milliseconds(manager.Transport().receiveTimeout));

    // The records already listed take part, as they do in the manager.
    CFileInfoList& library = manager.Model().Library();
    if (fs::exists(listPath, error) && library.Load(listPath) != 0)
        context.err << "mtdtool store sync: the library list " << listPath.string() << " was read in part\n";

    int status = SignInAndList(manager, context.err);
    SyncSummary summary;
    if (status == kStoreOk) {
        if (options.all && !manager.SyncAll()) {
            ToggleIncludeAllTranspositions(manager);
        } else if (!options.all && manager.SyncAll()) {
            // The saved option stays as it is for the program.
            manager.SetSyncAll(false);
        }
        RestoreDefaultSyncSelections(manager);
        summary = OnSync(manager);
        // The run saves the list as it ends; one it left changed (a run that
        // stopped before its deliveries) is saved here.
        int saved = summary.listSaveResult;
        if (saved == 0 && library.IsModified())
            saved = library.Save(listPath);
        if (saved != 0) {
            context.err << "mtdtool store sync: the library list " << listPath.string() << " could not be saved ("
                        << std::generic_category().message(saved) << ")\n";
        }
        if (summary.transportFailed || summary.folderBusy || saved != 0) {
            status = kStoreError;
        } else if (!summary.AllStored()) {
            status = kStorePiecesFailed;
        }
    }

    JsonWriter json(context.out);
    json.BeginObject();
    WriteSignIn(json, manager);
    WriteSongs(json, manager, true);
    WritePrintEntries(json, manager);
    json.Field("library", listPath.string());
    json.Key("tsf");
    if (auto time = ReadDealerTsf(manager.CustomerId(), manager.Dealer())) {
        json.String(*time);
    } else {
        json.Null();
    }
    json.EndObject();
    return status;
}

} // namespace mtdtool::store
