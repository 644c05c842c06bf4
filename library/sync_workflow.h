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

// What a run did, for callers that report it (mtdtool).
struct SyncSummary {
    bool ran = false;              // false: nothing marked, no folder, or declined
    bool aborted = false;
    bool transportFailed = false;
    bool libraryChanged = false;
    int serverErrors = 0;
    // Every item in the order it was delivered, with its outcome, and the
    // path each stored one has now (empty otherwise).
    std::vector<FetchItem> items;
    std::vector<std::filesystem::path> storedPaths;
};

// The Sync command.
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
