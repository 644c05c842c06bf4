// The sync run.
#include "library/sync_workflow.h"

#include "common/file_routines.h"
#include "common/prompt.h"
#include "library/account_manager.h"
#include "library/delivered_piece.h"
#include "library/download_scratch.h"
#include "library/saved_sign_in.h"
#include "platform/advisory_lock.h"
#include "platform/resources.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace library {

namespace fs = std::filesystem;

namespace {

// Confirmation values.
constexpr int kResultConfirm = 1;
constexpr int kResultFail = 2;
// confirmCopy takes kCopyTextNew for a piece stored as a new file, and kCopyTextUpdate for one
// that replaced a file or whose data was invalid. Every confirmation passes kNoKeepKind as its
// keep kind.
constexpr int kCopyTextNew = -3;
constexpr int kCopyTextUpdate = -1;
constexpr int kNoKeepKind = 0;

// Writes one number into a 256-byte buffer; snprintf cuts off any longer text.
std::string Format(const char* format, long long number)
{
    char text[256];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

std::string Format(const char* format, const fs::path& path)
{
    // PATH_MAX plus 256 bytes leaves room for a full path and the format's own words.
    char text[PATH_MAX + 256];
    std::snprintf(text, sizeof text, format, path.c_str());
    return text;
}

// A wait with no limit of its own still has an end the clock can hold.
constexpr std::chrono::hours kUnlimitedWait{24 * 365};

// Where one item stands while it is delivered.
struct ItemRun {
    FetchItem item;
    SongEntry* song = nullptr;
    std::string reason;
    // Copied from StoreDownloadedFile and passed on in the confirmation.
    int errorNumber = 0;
    // When this stays 0 and the piece was not stored, Confirm sends kConfirmFailOther.
    int failureCode = 0;
    int confirmCopy = 0;
    // Set only when the piece was stored, so summary_.storedPaths holds an empty path for every
    // other item.
    fs::path storedPath;
};

// One Sync command. OnSync builds it and calls Run once. Run takes the steps in order: build the
// fetch set, find the folder, take the folder lock, take in others' records, check space, deliver
// each item, then save the list and release the lock.
class SyncRun {
public:
    explicit SyncRun(AccountManager& manager) : manager_(manager), model_(manager.Model()) {}

    SyncSummary Run();

private:
    bool FindSaveFolder();
    bool TakeTurnAtFolder();
    void TakeInOthersWork(CFetchSet& items, std::uint64_t& total);
    void SaveLibraryList();
    void ShowSongOutcomes();
    bool EnoughSpace(std::uint64_t total);
    void DeliverItem(ItemRun& run);
    void StoreItem(ItemRun& run, const fs::path& target);
    void VisitFailRecords(ItemRun& run);
    void Confirm(const ItemRun& run);
    void SetSongState(ItemRun& run, std::int32_t state, const std::string& text);
    void ShowRow(const ItemRun& run);

    AccountManager& manager_;
    MusicManagerModel& model_;
    // Confirmations go through this session. Run points it at the dealer and configures it the
    // same way as the delivery session.
    DeliverySession confirmSession_;
    fs::path folder_;
    // Held from TakeTurnAtFolder until Run releases it after SaveLibraryList.
    platform::AdvisoryLock folderLock_;
    // Per song of the run: the first of its transpositions that was not
    // stored (-1 when every one was).
    std::map<int, int> songOutcomes_;
    SyncSummary summary_;
    // The count shown in the status line. An item lowers it when it ends, except when the
    // transport fails.
    int remaining_ = 0;
    // Cleared when the user answers Ignore. After that, server errors are only counted, and Run
    // reports the extra ones in a single box.
    bool showErrors_ = true;
    // Makes WriteDealerTsf run at most once per run, on the first stored piece.
    bool lastCheckStored_ = false;
};

bool SyncRun::FindSaveFolder()
{
    // The remembered folder is kept only while it can be written. Otherwise the manager's fallback
    // is used. If that is empty too, the user is asked, and the choice is kept only when it is
    // writable.
    folder_ = manager_.SaveFolder();
    if (folder_.empty() || !common::IsFolderWritable(folder_))
        folder_ = manager_.GetSaveFolder();
    if (folder_.empty()) {
        fs::path chosen;
        if (manager_.Prompts().ChooseFolder(chosen, platform::ResourceText(platform::kIdsSaveFolderPrompt))
            && !chosen.empty() && common::IsFolderWritable(chosen)) {
            manager_.SetSaveFolder(chosen);
            folder_ = chosen;
        }
    }
    return !folder_.empty();
}

bool SyncRun::TakeTurnAtFolder()
{
    // Any failure other than EWOULDBLOCK lets the run go on without the lock. In that case Held()
    // is false and no scratch files are removed.
    if (folderLock_.TryLockFolder(folder_))
        return true;
    // A folder that cannot be locked at all is synced without its lock.
    if (errno != EWOULDBLOCK)
        return true;
    manager_.Notices().SetStatusText(kTextWaitingForFolder);
    // The dialog's Cancel only sets the abort flag; the wait callback below sees the flag and ends
    // the wait.
    manager_.Prompts().ShowFolderWait(kTextWaitingForFolder, [this] { manager_.SetAbort(true); });
    // With no limit configured, the wait may run for kUnlimitedWait, which is 8760 hours.
    const std::chrono::milliseconds limit = manager_.FolderWaitLimit().value_or(kUnlimitedWait);
    // Each poll pumps messages so the dialog and Esc still work, and answers whether to keep
    // waiting. The answer is false once abort is set.
    const bool held = folderLock_.WaitFor([this] { return folderLock_.TryLockFolder(folder_); }, limit, [this] {
        manager_.Pump().PumpMessages();
        return !manager_.IsAbortSet();
    });
    manager_.Prompts().CloseFolderWait();
    if (held)
        return true;
    // A failed wait is either the user's cancel or the limit running out; only the limit brings up
    // the busy box.
    if (manager_.IsAbortSet()) {
        summary_.aborted = true;
        manager_.Notices().SetStatusText(kStatusSyncAborted);
    } else {
        summary_.folderBusy = true;
        manager_.Notices().ShowIdleStatus();
        manager_.Prompts().MessageBox(Format(kTextFolderBusy, folder_), common::kMbOk | common::kMbIconWarning);
    }
    return false;
}

void SyncRun::TakeInOthersWork(CFetchSet& items, std::uint64_t& total)
{
    const fs::path& list = manager_.LibraryListPath();
    // TakeInSaved returning a count above zero means another sync recorded pieces since this list
    // was loaded.
    if (list.empty() || model_.Library().TakeInSaved(list) <= 0)
        return;
    // What another sync stored meanwhile is not fetched again.
    summary_.libraryChanged = true;
    model_.RefreshSyncStates();
    // Zeroed before rebuilding, so the space check sees only the size of the smaller rebuilt set.
    total = 0;
    BuildFetchSet(model_.Songs(), items, &total);
}

void SyncRun::SaveLibraryList()
{
    CFileInfoList& library = model_.Library();
    const fs::path& list = manager_.LibraryListPath();
    // Nothing is written unless a stored piece or a take-in changed the records.
    if (list.empty() || !library.IsModified())
        return;
    summary_.listSaveResult = library.Save(list);
    // A save that merged in records from another sync also marks the library as changed.
    if (library.TakenInBySave() > 0)
        summary_.libraryChanged = true;
}

void SyncRun::ShowSongOutcomes()
{
    // A song reads Synced only when every transposition chosen for it is:
    // one that was not stored is the one its row shows.
    for (const auto& [songIndex, notStored] : songOutcomes_) {
        SongEntry* song = model_.Songs().Chain(songIndex);
        // Songs without a set already show their only outcome. A value of -1 means every
        // transposition was stored, so the row shown last stands.
        if (!song || !song->transpositions || notStored < 0)
            continue;
        // Example: transposition 0 failed and transposition 2 was stored last. Setting the index
        // back to 0 makes the row show the failure.
        song_entry::SetTranspositionIndex(*song, notStored);
        ItemRun shown;
        shown.song = song;
        shown.item.songIndex = songIndex;
        ShowRow(shown);
    }
}

bool SyncRun::EnoughSpace(std::uint64_t total)
{
    struct statvfs space {};
    // If the free space cannot be read, the run goes on.
    if (::statvfs(folder_.c_str(), &space) != 0)
        return true;
    // f_bavail counts the blocks open to unprivileged users, and f_frsize gives their size in
    // bytes.
    const std::uint64_t available = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    if (available >= total)
        return true;
    // Rounded to the nearest Kbyte: 1536 bytes shows as 2 and 1535 as 1. Only the answer No stops
    // the run.
    const std::string text = Format(kTextLowSpace, static_cast<long long>((total + 512) / 1024));
    return manager_.Prompts().MessageBox(text, common::kMbYesNo | common::kMbIconQuestion) != common::kIdNo;
}

void SyncRun::SetSongState(ItemRun& run, std::int32_t state, const std::string& text)
{
    if (!run.song)
        return;
    // Through song_entry, so a song with a set writes its chosen transposition, which DeliverItem
    // selected.
    song_entry::SetSyncState(*run.song, state);
    song_entry::SetStatusText(*run.song, text);
}

void SyncRun::ShowRow(const ItemRun& run)
{
    if (!run.song)
        return;
    // FindSyncRow returns -1 when the song has no row in the grid. The window is updated either
    // way.
    const int row = model_.FindSyncRow(run.item.songIndex);
    if (row >= 0) {
        model_.UpdateSyncRow(row);
        manager_.Notices().SyncRowChanged(row);
    }
    manager_.Notices().UpdateWindow();
}

SyncSummary SyncRun::Run()
{
    manager_.ResetAbort();
    CFetchSet items;
    std::uint64_t total = 0;
    // A count of 0 means no marked transposition, and the run ends before any folder or lock is
    // touched.
    if (BuildFetchSet(model_.Songs(), items, &total) == 0) {
        manager_.Prompts().MessageBox(kTextNothingToSync, common::kMbOk);
        return summary_;
    }
    if (!FindSaveFolder()) {
        manager_.Prompts().MessageBox(kTextNoSaveFolder, common::kMbOk);
        return summary_;
    }
    // Busy from here on: Close waits, Esc or the wait dialog's Cancel stops.
    model_.SetBusy(true);
    if (!TakeTurnAtFolder()) {
        model_.SetBusy(false);
        manager_.Notices().UpdateWindow();
        return summary_;
    }
    // Leftover scratch files are removed only while the lock is held. Without it, a running sync
    // may share the folder.
    if (folderLock_.Held())
        RemoveStaleScratchFiles(folder_);
    TakeInOthersWork(items, total);
    summary_.chosen = static_cast<int>(items.size());
    // An empty set after the take-in skips the space check. The loop then does nothing, and the
    // list is still saved and the lock released.
    if (!items.empty() && !EnoughSpace(total)) {
        model_.SetBusy(false);
        return summary_;
    }

    DeliverySession& session = manager_.Session();
    session.SetDealerHost(manager_.Dealer(), true);
    manager_.ConfigureSession(session);
    confirmSession_.SetDealerHost(manager_.Dealer(), true);
    manager_.ConfigureSession(confirmSession_);

    summary_.ran = true;
    remaining_ = static_cast<int>(items.size());
    // Cleared again, so an Esc pressed before delivery began does not stop the first item.
    manager_.ResetAbort();
    for (const FetchItem& item : items) {
        // A transport failure ends the run. The failed item is still recorded below with the
        // status it had.
        if (summary_.transportFailed || manager_.IsAbortSet())
            break;
        ItemRun run;
        run.item = item;
        DeliverItem(run);
        summary_.items.push_back(run.item);
        summary_.items.back().status = run.item.status;
        summary_.items.back().copyKind = run.item.copyKind;
        // Kept in step with summary_.items, so index i of both lists refers to the same item.
        summary_.storedPaths.push_back(run.storedPath);
        if (run.song) {
            // try_emplace keeps the first entry of each song. Only the first transposition that
            // was not stored is recorded. Example: 1 stored, 3 failed, 5 failed gives 3.
            auto outcome = songOutcomes_.try_emplace(item.songIndex, -1).first;
            if (run.item.status != kFetchStored && outcome->second < 0)
                outcome->second = item.transpositionIndex;
        }
    }
    ShowSongOutcomes();
    // The records are on disk before the folder is another sync's turn.
    SaveLibraryList();
    folderLock_.Release();
    model_.SetBusy(false);

    // Abort takes precedence over a transport failure. Only a run with neither clears the
    // new-music flag.
    summary_.aborted = manager_.IsAbortSet();
    if (summary_.aborted) {
        manager_.Notices().SetStatusText(kStatusSyncAborted);
    } else if (summary_.transportFailed) {
        manager_.Notices().SetStatusText(kStatusSyncFailed);
    } else {
        manager_.flags.newMusicAvailable = false;
        manager_.Notices().SetStatusText(kStatusSyncDone);
    }
    // Example: 5 server errors after an Ignore give one box reading 4 more errors.
    if (!showErrors_ && summary_.serverErrors > 1)
        manager_.Prompts().MessageBox(Format(kTextMoreErrors, summary_.serverErrors - 1), common::kMbOk);
    manager_.Notices().UpdateWindow();
    if (summary_.libraryChanged)
        model_.RebuildLibraryRows();
    session.SetParentWindow(nullptr);
    return summary_;
}

void SyncRun::DeliverItem(ItemRun& run)
{
    FetchItem& item = run.item;
    // An index outside the Sync list leaves run.song null, so the item's state and row writes are
    // skipped.
    if (item.songIndex >= 0 && item.songIndex < model_.Songs().Count()) {
        run.song = model_.Songs().Chain(item.songIndex);
        // Selecting the item's transposition makes the state writes that follow land on that
        // transposition and not on the song.
        if (song_entry::GetTransposition(*run.song, item.transpositionIndex))
            song_entry::SetTranspositionIndex(*run.song, item.transpositionIndex);
    }
    manager_.Notices().SetStatusText(Format(kStatusDownloading, remaining_));
    manager_.Notices().UpdateWindow();

    // A product number from the service becomes a file name only when it is
    // a plain word.
    const fs::path target = GetDownloadTargetPath(folder_, item.productNumber);
    if (target.empty()) {
        SetSongState(run, kSyncStateFailed, kTextBadProductNumber);
        ShowRow(run);
        item.status = kFetchTargetNotCreated;
        --remaining_;
        return;
    }
    DeliverySession& session = manager_.Session();
    // Queues the delivery request. SendWhilePumping below sends it and writes a file reply into
    // the scratch descriptor.
    session.reqDeliver(manager_.CustomerId(), item.productNumber, item.orderId, item.serialNumber);
    DownloadScratch scratch;
    if (!scratch.Create(folder_, item.productNumber)) {
        // errno is saved right away, before snprintf or strerror can change it.
        const int error = errno;
        char text[PATH_MAX + 256];
        std::snprintf(text, sizeof text, kTextCreateFailed, error, target.c_str(), std::strerror(error));
        SetSongState(run, kSyncStateFailed, text);
        ShowRow(run);
        item.status = kFetchTargetNotCreated;
        --remaining_;
        return;
    }
    const int fd = scratch.Descriptor();
    const std::int32_t code = manager_.SendWhilePumping(session, nullptr, fd);
    struct stat info {};
    // A failed fstat counts the same as a zero-byte file.
    const bool empty = ::fstat(fd, &info) != 0 || info.st_size == 0;
    // The scratch file is handed to StoreItem only if it is a file reply with data that fsync put
    // on disk; otherwise it is removed.
    const bool synced = code == kDeliveryFileReply && !empty && ::fsync(fd) == 0;
    if (code != kDeliveryFileReply || !synced)
        scratch.Remove();

    // Every file reply is confirmed to the service, whether it was stored or not.
    if (code == kDeliveryFileReply) {
        if (synced) {
            StoreItem(run, scratch.Path());
        } else {
            // Nothing kept of the delivery: it counts as invalid data.
            run.item.status = kFetchInvalidData;
            run.failureCode = kConfirmFailInvalid;
            run.confirmCopy = kCopyTextUpdate;
            run.reason = kReasonInvalidData;
            SetSongState(run, kSyncStateFailed, kTextFileDataInvalid);
            ShowRow(run);
        }
        Confirm(run);
        --remaining_;
    } else if (code == kDeliveryXmlReply) {
        VisitFailRecords(run);
        --remaining_;
    } else {
        const std::string text = AccountManager::TransportFailureText(code, session.GetErrorText());
        if (!text.empty())
            manager_.Prompts().MessageBox(text, common::kMbOk);
        summary_.transportFailed = true;
        return;
    }
    manager_.Pump().PumpMessages();
}

void SyncRun::StoreItem(ItemRun& run, const fs::path& target)
{
    StoredPiece piece = StoreDownloadedFile(target, run.item.productNumber);
    run.item.status = piece.status;
    run.item.copyKind = piece.copyKind;
    run.errorNumber = piece.errorNumber;
    run.reason = piece.reason;

    if (piece.status == kFetchStored) {
        run.storedPath = piece.finalPath;
        // A replaced file is confirmed as an update, and any other stored piece as new.
        run.confirmCopy = piece.copyKind == kCopyReplaced ? kCopyTextUpdate : kCopyTextNew;
        if (run.song) {
            SetSongState(run, kSyncStateSynced, kTextSynced);
            song_entry::SetMarked(*run.song, false);
            // The path and cleared mark go to the item's own transposition index. That is the one
            // DeliverItem selected whenever it existed.
            if (TranspositionSet* set = run.song->transpositions.get();
                set && run.item.transpositionIndex >= 0 && run.item.transpositionIndex < set->Count()) {
                set->SetLibraryPath(run.item.transpositionIndex, piece.finalPath.string());
                set->At(run.item.transpositionIndex)->mark = false;
            }
        }
        model_.Library().Update(piece.record);
        // Marked as modified so SaveLibraryList writes the record before the lock is released.
        model_.Library().SetModified(true);
        summary_.libraryChanged = true;
        if (!lastCheckStored_) {
            lastCheckStored_ = true;
            // The last check time is written only when it is known, and only for the first stored
            // piece of the run.
            if (!manager_.LastCheckTime().empty())
                WriteDealerTsf(manager_.CustomerId(), manager_.Dealer(), manager_.LastCheckTime());
        }
    } else if (piece.status == kFetchInvalidData || piece.status == kFetchCannotReplace) {
        SetSongState(run, kSyncStateFailed, piece.stateText);
        run.failureCode = kConfirmFailInvalid;
        run.confirmCopy = kCopyTextUpdate;
    } else {
        // Not moved into place: the piece stays under its temporary name and
        // the row keeps its mark, so a later sync tries it again.
        SetSongState(run, kSyncStateFailed, piece.stateText);
        // confirmCopy stays 0 in this case.
        run.failureCode = kConfirmFailOther;
    }
    ShowRow(run);
}

void SyncRun::VisitFailRecords(ItemRun& run)
{
    DeliveryResponseParser* parser = manager_.Session().GetParser();
    if (!parser)
        return;
    // Every fail record is collected before any message box is shown, so the parser's walk ends
    // before the user is asked anything.
    std::vector<std::pair<std::int32_t, std::string>> failures;
    for (bool more = parser->FirstResult(kMessageFail); more; more = parser->NextResult(kMessageFail)) {
        TransactionResult* result = nullptr;
        if (parser->CurrentResult(result) && result)
            failures.emplace_back(result->code, result->reason);
    }
    for (const auto& [code, reason] : failures) {
        // Each record overwrites the song's state, so its row ends up showing the last reason
        // shown.
        SetSongState(run, kSyncStateFailed, reason);
        ShowRow(run);
        ++summary_.serverErrors;
        if (!showErrors_)
            continue;
        const int answer = manager_.Prompts().MessageBox(ServerErrorText(code, reason),
                                                         common::kMbAbortRetryIgnore | common::kMbIconWarning);
        // Abort stops the prompts, and the remaining records are not counted. Retry simply goes on
        // to the next record.
        if (answer == common::kIdAbort) {
            manager_.SetAbort(true);
            break;
        }
        if (answer == common::kIdIgnore)
            showErrors_ = false;
    }
}

void SyncRun::Confirm(const ItemRun& run)
{
    const bool stored = run.item.status == kFetchStored;
    // The report reads order id, a hyphen, then serial number.
    const std::string report = run.item.orderId + "-" + run.item.serialNumber;
    // A stored piece sends 0. Otherwise the run's code is sent, or kConfirmFailOther when none was
    // set.
    const int failureCode = stored ? 0 : (run.failureCode != 0 ? run.failureCode : kConfirmFailOther);
    if (!confirmSession_.reqConfirm(manager_.CustomerId(), &run.item.productNumber, &report,
                                    stored ? kResultConfirm : kResultFail, run.confirmCopy, kNoKeepKind, failureCode,
                                    run.reason.empty() ? nullptr : &run.reason, kConfirmPlace, run.errorNumber))
        return;
    // The service's answer is not used and its failures not reported.
    manager_.SendWhilePumping(confirmSession_);
}

} // namespace

std::string ServerErrorText(std::int32_t code, const std::string& reason)
{
    const std::string format = kTextServerError;
    // Keeps the format's text up to "%d %s" and appends the code and reason. If that marker is
    // missing, npos keeps the whole format before the code.
    const std::size_t at = format.find("%d %s");
    return format.substr(0, at) + std::to_string(code) + " " + reason;
}

SyncSummary OnSync(AccountManager& manager)
{
    // A new SyncRun on each call, so no outcome, lock or flag carries over from an earlier run.
    return SyncRun(manager).Run();
}

bool SyncSummary::AllStored() const
{
    // An aborted or transport-failed run delivered fewer items than it chose. Example: chosen 3
    // with 2 items gives false. A run with nothing chosen and no items gives true.
    if (static_cast<int>(items.size()) != chosen)
        return false;
    for (const FetchItem& item : items)
        if (item.status != kFetchStored)
            return false;
    return true;
}

namespace {

void ShowAllSyncRows(AccountManager& manager)
{
    // Refreshes the grid's data first, then tells the window that the account's lists changed.
    manager.Model().RefreshSyncGrid();
    manager.Notices().AccountListsChanged();
}

} // namespace

void ToggleIncludeAllTranspositions(AccountManager& manager)
{
    const bool wasOn = manager.SyncAll();
    manager.SetSyncAll(!wasOn);
    // When not signed in, only the option changes.
    if (!manager.flags.signedIn)
        return;
    // Switching the option off clears every mark first. UpdateSyncStates(false) then sets the
    // default marks again without new transpositions.
    if (wasOn)
        manager.Model().ClearSyncSelections();
    manager.Model().UpdateSyncStates(!wasOn);
    ShowAllSyncRows(manager);
}

void ClearAllSyncSelections(AccountManager& manager)
{
    manager.Model().ClearSyncSelections();
    ShowAllSyncRows(manager);
}

void RestoreDefaultSyncSelections(AccountManager& manager)
{
    manager.Model().UpdateSyncStates(manager.SyncAll());
    ShowAllSyncRows(manager);
}

} // namespace library
