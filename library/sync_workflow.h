// The sync: every marked transposition of the account's songs is delivered
// into the save folder, checked, named, recorded in the library, shown in
// its Sync row and confirmed to the service, one piece after the other on
// the user-interface thread, with Esc or Abort ending the run between pieces.
#pragma once

#include "library/fetch_set.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace library {

class AccountManager;

// Texts of the run.
inline constexpr const char* kTextNothingToSync =
    "Nothing to do!\r\nMark the check boxes on the sync tab that you wish to transfer.";                // 9026
inline constexpr const char* kTextNoSaveFolder = "Unable to locate a writable folder to store downloaded sheet music"; // 9027
inline constexpr const char* kTextLowSpace = "You need up to %d Kbytes to save your music, but it looks like you "
                                             "have less than that. Do you want to continue?\"";         // 9028
inline constexpr const char* kTextServerError =
    "While communicating with the server the following error was returned:\r\nCode:%d %s";              // 9031
inline constexpr const char* kStatusDownloading = "Downloading music. %d files to go";
inline constexpr const char* kStatusSyncAborted = "Abort!";
inline constexpr const char* kStatusSyncFailed = "Error syncing";
inline constexpr const char* kStatusSyncDone = "Done";
inline constexpr const char* kTextMoreErrors = "There were %d more errors encountered during syncing!";
inline constexpr const char* kTextSynced = "Synced";
inline constexpr const char* kConfirmPlace = "Deliver";
// While another sync into the same folder runs (the wait dialog's text and
// the status line), and when it did not end in time.
inline constexpr const char* kTextWaitingForFolder = "Waiting for another sync into this folder to end...";
inline constexpr const char* kTextFolderBusy = "Another sync into %s did not end in time, so nothing was synced.";

// What a run did, for callers that report it (mtdtool).
struct SyncSummary {
    bool ran = false;              // false: nothing marked, no folder, declined, or no turn at the folder
    bool aborted = false;          // Esc, Abort, or the folder wait cancelled
    bool transportFailed = false;
    bool folderBusy = false;       // another sync kept the folder past the wait
    bool libraryChanged = false;
    int serverErrors = 0;
    // The pieces the run set out to deliver (what another sync stored
    // meanwhile left out).
    int chosen = 0;
    // Every item in the order it was delivered, with its outcome, and the
    // path each stored one has now (empty otherwise).
    std::vector<FetchItem> items;
    std::vector<std::filesystem::path> storedPaths;
    // The library list's save as the run ended: 0, or its error.
    int listSaveResult = 0;

    // Every piece the run set out to deliver was stored.
    bool AllStored() const;
};

// The Sync command. It holds the save folder's sync lock for the whole run
// (waiting while another sync has it, behind the wait dialog), removes what
// killed runs left there, takes in what other syncs recorded meanwhile, and
// saves the library list before it lets go of the folder.
SyncSummary OnSync(AccountManager& manager);

// The sync-mark commands of the Options menu; each refreshes the Sync rows.
// Include All Transpositions with Sync: the option flips; switched off, every
// mark is cleared first; the marks are then set again with the new value.
void ToggleIncludeAllTranspositions(AccountManager& manager);
// Clear All Sync Selections Now.
void ClearAllSyncSelections(AccountManager& manager);
// Restore Default Sync Selections: what is missing or has an update, and
// with the option every new transposition.
void RestoreDefaultSyncSelections(AccountManager& manager);

// The text of a `fail` record: its code and reason.
std::string ServerErrorText(std::int32_t code, const std::string& reason);

} // namespace library
