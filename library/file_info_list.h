// The user's library: the records of every known score file, in the order of
// the list file "sheetmusic.xml", which Save writes and Load reads.
#pragma once

#include "library/file_store_info.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <cstddef>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

namespace library {

// Results of Load and Save besides 0 and the system's error numbers.
inline constexpr int kListNoParser = -1;
inline constexpr int kListNoPath = 2;
inline constexpr int kListDamaged = 13;      // an XML error stopped the reading
inline constexpr int kListNoBuffer = 14;
inline constexpr int kListWrongVersion = 1638;

// The only format version written and understood.
inline constexpr int kListVersion = 1;
// The list file is read in pieces of this size, pumping between them.
inline constexpr int kListReadPiece = 8192; // ExpatReader::kBufferSize
// Suffixes of the backup and of the file being written (followed by a
// name part of its own, so that no two saves share one), and of the lock
// file beside the list that saves take in turn.
inline constexpr const char* kListBackupSuffix = ".old";
inline constexpr const char* kListTemporarySuffix = ".new";
inline constexpr const char* kListLockSuffix = ".lock";
// How long a save waits for another process's save of the same list.
inline constexpr std::chrono::milliseconds kListLockWait{10000};
// A list that could not be read is kept under this suffix (then "-2", "-3"
// and on) before the first save replaces it; such a copy is never replaced.
inline constexpr const char* kListDamagedSuffix = ".damaged";
inline constexpr int kListDamagedCopies = 99;
// No value of a record is longer; a longer one is damage.
inline constexpr std::size_t kListValueLimit = 1u << 20;

class SongEntry;

class CFileInfoList {
public:
    CFileInfoList() = default;
    virtual ~CFileInfoList();
    CFileInfoList(const CFileInfoList&) = delete;
    CFileInfoList& operator=(const CFileInfoList&) = delete;

    // Appends the record and takes it (the pointer is then empty). Refused,
    // and left with the caller, when a record of the same path or one equal by
    // ordering is present, or when its file name begins with "~" (a
    // delivery's temporary file, never a piece of the library). A held record's Path, PPN and LicenseeID change
    // only through Update (its ProductStatus may be changed in place).
    bool Add(std::unique_ptr<CFileStoreInfo>& record);
    // As Add, but a record without a product number is refused: 1 or 0.
    int AddLoaded(std::unique_ptr<CFileStoreInfo>& record);
    // Copies the record over the first of the same path, or of the same
    // ProductStatus, PPN and LicenseeID, and gives -1 (the caller keeps it);
    // else adds it and gives the new count (pointer emptied), or -1 when refused.
    int Update(std::unique_ptr<CFileStoreInfo>& record);

    // First record of that path (compared exactly: distinct names are
    // distinct files here); -1 when none.
    int FindByPath(const std::string& path) const;
    int IndexOf(const CFileStoreInfo* record) const;
    // The library record of an account product: a record of that PPN (exact;
    // not a sample, not removed) whose LicenseeID is the customer's wins, else
    // the first of that PPN; -1 when none.
    int FindForProduct(const std::string& productNumber, const std::string& customerId) const;
    int FindForSong(const SongEntry& song, const std::string& customerId) const;

    // Forgets the records; what the list knows of its file stays.
    void Clear();

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified && !view_; }
    bool IsView() const { return view_; }
    void SetView(bool view) { view_ = view; }
    bool HasSamples() const { return hasSamples_; }
    int Version() const { return version_; }
    void SetVersion(int version) { version_ = version; }
    const std::set<std::string>& Licensees() const { return licensees_; }

    // Called between the pieces of a load (the window's message pump).
    using Pump = std::function<void()>;
    // Adds the records of the list file. A damaged file gives kListDamaged
    // (damage wins over the version) with every intact record it holds: the
    // reading goes on at the next FileEntry after each fault.
    int Load(const std::filesystem::path& path, const Pump& pump = {});
    // Writes the list through a temporary of its own, the previous file
    // becoming the backup, under the lock beside the list (waiting up to
    // kListLockWait for another process's save). What other processes saved
    // there meanwhile is taken in first (TakeInSaved), never written over.
    // A file the last Load could not read is never rotated or written over:
    // it is first kept as "<path>.damaged" (or the next free "-N" name), and
    // a save that cannot keep it fails without touching it. Temporaries
    // that killed saves left beside the list are removed.
    int Save(const std::filesystem::path& path);
    // Takes in what other processes saved to the list file at `path` since
    // this list last read or wrote it: records added there are added here,
    // records changed or removed there and untouched here follow; what this
    // list changed itself stands. The number of records added, changed or
    // removed here; -1 when the file is missing or cannot be read whole.
    int TakeInSaved(const std::filesystem::path& path);
    // How many records the last Save took in from the file.
    int TakenInBySave() const { return takenInBySave_; }
    // The parser's report when an XML error stopped the last load ("" when none).
    const std::string& LoadErrorText() const { return loadError_; }
    // The file the last Load could not read whole, until a save keeps it
    // ("" when none). Clear leaves it: it speaks of the disk.
    const std::filesystem::path& UnreadList() const { return unreadList_; }
    // Where the last save kept an unread list ("" when it kept none).
    const std::filesystem::path& KeptDamagedList() const { return keptDamagedList_; }

    int Count() const { return static_cast<int>(records_.size()); }
    bool Empty() const { return records_.empty(); }
    CFileStoreInfo* At(int index) const;
    CFileStoreInfo* operator[](int index) const { return At(index); }
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

    // Columns of the My Sheet Music grid and of the My Samples grid.
    static int GetColumnCount() { return 11; }
    static const char* GetColumnName(int column);
    static int GetSampleColumnCount() { return 8; }
    static const char* GetSampleColumnName(int column);
    std::string GetSampleCellText(int row, int column) const;

    // The file as Save writes it, without touching the disk.
    std::string Serialize() const;

private:
    // The duplicate rules and the lookups use indexes kept for the list's
    // whole life: record positions, in list order, by Path and by PPN and
    // LicenseeID. A position is checked against its record on use, as the
    // ProductStatus of a held record may change in place.
    using ProductKey = std::pair<std::string, std::string>; // PPN, LicenseeID
    struct ProductKeyHash {
        std::size_t operator()(const ProductKey& key) const;
    };
    bool IsDuplicate(const CFileStoreInfo& record) const;
    int FirstOfPath(const std::string& path) const;
    int FirstEqualByOrdering(const tagFileStoreInfo& record) const;
    void IndexRecord(int position);
    void UnindexRecord(int position, const std::string& path, const ProductKey& key);
    int ReadEntries(int fd, const Pump& pump);
    int KeepUnreadList(const std::filesystem::path& path);
    int SaveLocked(const std::filesystem::path& path);
    void CopyInto(int position, const tagFileStoreInfo& from);
    // What this list and its file last agreed on, by path: each record's
    // entry as the file has it (the records from position `from` on).
    void RememberFile(const std::filesystem::path& path, int from = 0);

    std::unordered_map<std::string, std::vector<int>> byPath_;
    std::unordered_map<ProductKey, std::vector<int>, ProductKeyHash> byProduct_;
    std::unordered_map<const CFileStoreInfo*, int> positions_;
    std::vector<CFileStoreInfo*> records_;
    std::set<std::string> licensees_;
    bool modified_ = false;
    bool hasSamples_ = false;
    bool view_ = false;
    int version_ = kListVersion;
    std::string loadError_;
    std::filesystem::path unreadList_;
    std::filesystem::path keptDamagedList_;
    std::filesystem::path knownFile_;
    std::unordered_map<std::string, std::string> knownEntries_;
    int takenInBySave_ = 0;
};

// The steps of a save at which a test may stop the process.
enum class ListSaveStep { kTemporaryWritten, kBackupRotated, kReplaced };
void SetListSaveHookForTesting(std::function<void(ListSaveStep)> hook);

} // namespace library
