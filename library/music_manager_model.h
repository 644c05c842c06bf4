// The Sheet Music Manager without its window: the library and its groups,
// the rows of the My Sheet Music and My Samples grids, and the rules that
// fill the library from files, folder scans and the download log. The
// manager window owns one and shows what it holds.
#pragma once

#include "common/sync_event.h"
#include "library/file_info_group_list.h"
#include "library/file_info_list.h"
#include "library/grid_row.h"
#include "library/song_entry_list.h"
#include "library/transposition_set.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace library {

// Results of MakeLibraryRecord besides 0.
inline constexpr int kRecordNotAScore = 13;
inline constexpr int kRecordReadFailed = 5;

// Scans pump the window's messages after this many files.
inline constexpr int kScanPumpInterval = 25;
// The download log is read line by line, at most this many lines of this size.
inline constexpr int kDownloadLogMaxLines = 2049;
inline constexpr std::size_t kDownloadLogLineBytes = 1024;

// Status texts of the population.
inline constexpr const char* kStatusFound = "Found %d sheetmusic files";
inline constexpr const char* kStatusLocating = "Locating existing sheetmusic";
inline constexpr const char* kStatusUpgrading = "Upgrading sheetmusic file entry %d";
// Subfolders of the documents folder where music is looked for.
inline constexpr const char* kMusicSubfolder = "Velmora";
inline constexpr const char* kSamplesSubfolder = "Velmora/Samples";

// What the model asks of the window that shows it. Every call has a harmless
// default, so tests override only what they watch.
class MusicManagerHost {
public:
    virtual ~MusicManagerHost() = default;
    virtual void SetStatusText(const std::string& text) { (void)text; }
    // The status line's idle prompt.
    virtual void ShowIdleStatus() {}
    // Handles the window messages waiting now (long operations call it).
    virtual void PumpMessages() {}
    virtual void UpdateWindow() {}
    // The busy overlay over the window: shown, hidden, brought to the top.
    virtual void ShowBusyOverlay(bool shown) { (void)shown; }
    virtual void RaiseBusyOverlay() {}
    virtual void AcceptDroppedFiles(bool accept) { (void)accept; }
};

class MusicManagerModel {
public:
    explicit MusicManagerModel(MusicManagerHost* host = nullptr);
    ~MusicManagerModel();
    MusicManagerModel(const MusicManagerModel&) = delete;
    MusicManagerModel& operator=(const MusicManagerModel&) = delete;

    void SetHost(MusicManagerHost* host);

    CFileInfoList& Library() { return library_; }
    CFileInfoGroupList& Groups() { return groups_; }
    common::SyncEvent& AbortEvent() { return abort_; }

    // Grid rows (item data and cells by grid column).
    const std::vector<GridRow>& SheetMusicRows() const { return sheetMusicRows_; }
    const std::vector<GridRow>& SampleRows() const { return sampleRows_; }
    // Forgets the groups and the My Sheet Music and My Samples rows.
    void ClearLibraryRows();
    // Rebuilds groups and rows from the whole library; each group shows its
    // default record.
    void RebuildLibraryRows();

    // A new record for the score file at `path`: 0 with a record, 0 without
    // one (the score has no pages), kRecordNotAScore, or kRecordReadFailed.
    int MakeLibraryRecord(const std::filesystem::path& path, std::unique_ptr<CFileStoreInfo>* record);
    // Shows a record just added: a sample gets its My Samples row (its index,
    // or -1 when the record is not in the library); others join or make a
    // group, and a new group gets a My Sheet Music row (result 0).
    int ShowAddedRecord(CFileStoreInfo* record);
    // Reads, adds and shows one file; true when it was added.
    bool AddFileToLibrary(const std::filesystem::path& path);
    // What a folder scan did with the score files it saw.
    struct FolderScanCounts {
        int added = 0;
        int alreadyListed = 0;
        int notAdded = 0; // no readable score or no piece information
    };
    // Adds the score files of one folder (not its subfolders); the number
    // added. `counts` (optional) receives what became of each score file.
    int ScanFolder(const std::filesystem::path& folder, int countSoFar, FolderScanCounts* counts = nullptr);
    // The message that tells the user what a scan of a chosen folder did.
    static std::string FolderScanReport(const FolderScanCounts& counts);
    // Looks for music already on the computer: the download log, the saved
    // and sample folders, documents, desktop, recent files' folders and the
    // program's folder. The number of files the folder scans added.
    int LocateExistingMusic();

    // A list file of another version: every record is made again from its
    // own file, in list order; files that are gone or no longer scores drop
    // out. The number of records taken.
    int UpgradeLibraryRecords();

    // The account: its songs (Sync tab), their copies (Print tab), the
    // transposition sets and the signed-in customer ("" when signed out).
    SongEntryList& Songs() { return songs_; }
    PrintEntryList& PrintList() { return printList_; }
    TranspositionSetList& TranspositionSets() { return transpositionSets_; }
    const std::string& CustomerId() const { return customerId_; }
    void SetCustomerId(std::string customerId) { customerId_ = std::move(customerId); }
    // "SyncAll": new transpositions are marked for download.
    bool SyncAll() const { return syncAll_; }
    void SetSyncAll(bool syncAll) { syncAll_ = syncAll; }

    // Sets the sync state and mark of every account song and transposition
    // from the library (making a song's transpositions from its chain when it
    // has none yet); `markNew` marks new transpositions as "SyncAll" says.
    int UpdateSyncStates(bool markNew);
    // The sync states again after the library took in records another
    // process stored: a mark is only ever cleared, never set, so nothing
    // the user left out is added and nothing stored meanwhile is fetched.
    void RefreshSyncStates();
    // Refill the Sync and Print rows; `sort` asks for the initial sort.
    void FillSyncList(bool sort);
    void FillPrintList(bool sort);
    // One Sync row again from its song (nothing for a row or song beyond
    // the lists); the row that shows a song, or -1.
    void UpdateSyncRow(int row);
    int FindSyncRow(int songIndex) const;
    // Every Sync row again.
    void RefreshSyncGrid();
    // A song of a Sync row has a marked transposition (or, without any, its
    // own mark).
    bool AnySyncMarked() const;
    // Clears every song's mark and its transpositions' marks; the number of songs.
    int ClearSyncSelections();
    // The mark cell of a Sync row was ticked or cleared: the row's song (its
    // chosen transposition) takes the mark and the row is made again.
    void SetSyncRowMark(int row, bool marked);
    // The library file of a Sync row's chosen transposition ("" when it has
    // none): what a double-click on the row opens.
    std::string SyncRowLibraryPath(int row) const;
    const std::vector<GridRow>& SyncRows() const { return syncRows_; }
    const std::vector<GridRow>& PrintRows() const { return printRows_; }
    const GridSort& SyncSort() const { return syncSort_; }
    const GridSort& PrintSort() const { return printSort_; }

    // The folder chooser over `folder`; true when one was chosen.
    bool ChooseFolder(std::filesystem::path& folder);

    // Busy: the overlay keeps input away and dropped files are refused.
    // Returns true when the manager is idle now.
    bool SetBusy(bool busy);
    bool IsBusy() const { return busy_; }

private:
    void AppendSampleRow(int libraryIndex);
    void AppendSheetMusicRow(int groupIndex);
    void ReadDownloadLog();
    void MakeTranspositions(SongEntry& first);
    static int RevisionOf(const std::string& text);

    MusicManagerHost defaultHost_;
    MusicManagerHost* host_;
    CFileInfoList library_;
    CFileInfoGroupList groups_;
    std::vector<GridRow> sheetMusicRows_;
    std::vector<GridRow> sampleRows_;
    SongEntryList songs_;
    PrintEntryList printList_;
    TranspositionSetList transpositionSets_;
    std::string customerId_;
    bool syncAll_ = false;
    std::vector<GridRow> syncRows_;
    std::vector<GridRow> printRows_;
    GridSort syncSort_;
    GridSort printSort_;
    common::SyncEvent abort_{true, false};
    bool busy_ = false;
};

// The list file in the program's per-user data folder (created when missing);
// false when no folder can be had.
bool GetLibraryListPath(std::filesystem::path& path);

} // namespace library
