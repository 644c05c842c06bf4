// The library list: duplicate rules, lookups, and the list file's reading and
// crash-safe writing.
#include "library/file_info_list.h"

#include "common/text_routines.h"
#include "library/delivery_records.h"
#include "library/file_info_reader.h"
#include "platform/advisory_lock.h"
#include "platform/file_access.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library {

namespace fs = std::filesystem;

namespace {

std::function<void(ListSaveStep)>& SaveHook()
{
    static std::function<void(ListSaveStep)> hook;
    return hook;
}

void ReachedStep(ListSaveStep step)
{
    if (SaveHook())
        SaveHook()(step);
}

constexpr const char* kColumnNames[] = {"Title", "Artist", "Composer", "Scoring", "Style", "Instrument",
                                        "Key",   "Pages",  "Type",     "PPN",     "Licensee"};
constexpr const char* kSampleColumnNames[] = {"Title", "Artist", "Composer", "Scoring",
                                              "Style", "Instrument", "Key", "PPN"};

constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<!-- Sheet Music Data File. Do Not Edit -->\r\n";

// XML 1.0 cannot carry C0 control bytes other than TAB, LF and CR, even as
// references; one in a text would end every later load at that record. A
// bare CR would come back as LF, so it goes as a reference.
std::string ListText(const std::string& text)
{
    std::string escaped = common::AnsiToUtf8Escaped(text);
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "&#13;";
        else if (byte >= 0x20 || c == '\t' || c == '\n')
            out.push_back(c);
    }
    return out;
}

void AppendElement(std::string& out, const char* name, const std::string& text)
{
    out += '<';
    out += name;
    out += '>';
    out += ListText(text);
    out += "</";
    out += name;
    out += ">\r\n";
}

void AppendElement(std::string& out, const char* name, int32_t value)
{
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    AppendElement(out, name, std::string(digits, result.ptr));
}

void AppendEntry(std::string& out, const tagFileStoreInfo& r)
{
    out += "<FileEntry>\r\n";
    AppendElement(out, "Path", r.Path);
    AppendElement(out, "Dealer", r.Dealer);
    AppendElement(out, "Title", r.Title);
    AppendElement(out, "Performer", r.Performer);
    AppendElement(out, "Composer", r.Composer);
    AppendElement(out, "for", r.for_);
    AppendElement(out, "style", r.style);
    AppendElement(out, "ins", r.ins);
    AppendElement(out, "Key", r.Key);
    AppendElement(out, "PPN", r.PPN);
    AppendElement(out, "Licensee", r.Licensee);
    AppendElement(out, "LicenseeID", r.LicenseeID);
    AppendElement(out, "Pages", r.Pages);
    AppendElement(out, "ton", r.ton);
    AppendElement(out, "ProductType", r.ProductType);
    AppendElement(out, "ProductStatus", r.ProductStatus);
    AppendElement(out, "Frn", r.Frn);
    AppendElement(out, "Default", r.Default ? 1 : 0);
    out += "</FileEntry>\r\n";
}

// Tries at a name of its own before a save gives up.
constexpr int kListScratchTries = 16;
// What makes a temporary's name its own: a dot and six characters.
constexpr char kUniquePart[] = ".XXXXXX";

bool Exists(const fs::path& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// "<path><suffix>" and a name part of its own, for mkostemp.
fs::path ScratchPattern(const fs::path& path, const char* suffix)
{
    fs::path pattern = path;
    pattern += std::string(suffix) + kUniquePart;
    return pattern;
}

// Writes the whole text into a new file of its own beside `path` and makes
// it durable; 0 (with `temporary` its name) or the system's error.
int WriteDurably(const fs::path& path, const std::string& text, fs::path& temporary)
{
    std::string name = ScratchPattern(path, kListTemporarySuffix).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    temporary = name;
    int error = 0;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    return error;
}

void SyncFolder(const fs::path& file)
{
    fs::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies `from` to the new file `to` (never one that exists); 0 or the
// system's error, EEXIST when the name is taken.
int CopyExclusively(const fs::path& from, const fs::path& to)
{
    const int in = platform::OpenForReading(from);
    if (in < 0)
        return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                error = errno;
            break;
        }
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR)
                error = errno;
            else if (w > 0)
                done += w;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlink(to.c_str());
    return error;
}

// The current file becomes the backup while staying at its name, so that at
// every moment of a save one complete list is at the list's own name.
void RotateToBackup(const fs::path& path, const fs::path& backup)
{
    for (int attempt = 0; attempt < kListScratchTries; ++attempt) {
        std::string name = ScratchPattern(backup, kListTemporarySuffix).string();
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return;
        ::close(fd);
        // The name is ours now; the link takes its place only when free.
        ::unlink(name.c_str());
        const fs::path link = name;
        int made = ::link(path.c_str(), link.c_str()) == 0 ? 0 : errno;
        if (made == EEXIST)
            continue;
        // A file system without hard links: a copy serves as well.
        if (made != 0)
            made = CopyExclusively(path, link);
        if (made == 0) {
            ::rename(link.c_str(), backup.c_str());
            // A rename onto another link of the same file leaves both names.
            ::unlink(link.c_str());
        }
        return;
    }
}

// Removes what killed saves left beside the list: its temporaries, old
// fixed-name ones included. Runs under the list's lock, when no save of
// ours is under way.
void RemoveStaleSaveFiles(const fs::path& path)
{
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string list = path.filename().string();
    std::vector<std::string> prefixes;
    for (const std::string& base : {list, list + kListBackupSuffix})
        prefixes.push_back(base + kListTemporarySuffix);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string& prefix : prefixes) {
            const bool fixed = name == prefix;
            const bool unique = name.size() == prefix.size() + sizeof kUniquePart - 1 &&
                                name.compare(0, prefix.size(), prefix) == 0 && name[prefix.size()] == kUniquePart[0];
            struct stat info;
            if ((fixed || unique) && ::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                info.st_uid == ::geteuid())
                ::unlink(entry.path().c_str());
        }
    }
}

bool IsSameList(const fs::path& one, const fs::path& other)
{
    if (one == other || one.lexically_normal() == other.lexically_normal())
        return true;
    std::error_code ec;
    return fs::equivalent(one, other, ec);
}

ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset)
{
    ssize_t n;
    do
        n = ::pread(fd, buffer, count, offset);
    while (n < 0 && errno == EINTR);
    return n;
}

// A reading that goes on after damage starts each entry inside a root of its
// own; without a version, as the version was not what failed.
constexpr char kResumeRoot[] = "<FileInfo>";
constexpr char kEntryTag[] = "<FileEntry";

// The offset of the next FileEntry start tag at or after `from`; -1 when
// there is none (or the file cannot be read there).
off_t FindEntryStart(int fd, off_t from)
{
    constexpr std::size_t kTagLength = sizeof kEntryTag - 1;
    std::string window; // the bytes from `start` on
    off_t start = from;
    char piece[kListReadPiece];
    for (;;) {
        const ssize_t n = ReadAt(fd, piece, sizeof piece, start + static_cast<off_t>(window.size()));
        if (n <= 0)
            return -1;
        window.append(piece, static_cast<std::size_t>(n));
        for (std::size_t at = window.find(kEntryTag); at != std::string::npos && at + kTagLength < window.size();
             at = window.find(kEntryTag, at + 1)) {
            const char next = window[at + kTagLength];
            if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n')
                return start + static_cast<off_t>(at);
        }
        // A tag may straddle two pieces: its first bytes stay.
        if (window.size() > kTagLength) {
            start += static_cast<off_t>(window.size() - kTagLength);
            window.erase(0, window.size() - kTagLength);
        }
    }
}

// Feeds the file from `offset` to its end, pumping between pieces: 0 when the
// document ended well, the system's error, or kListDamaged with `failedAt`
// the file offset of the fault. `prefixBytes` were given to the reader first.
int FeedReader(CFileInfoReader& reader, int fd, off_t offset, long prefixBytes, const CFileInfoList::Pump& pump,
               off_t& failedAt)
{
    const off_t start = offset;
    for (;;) {
        void* buffer = reader.GetBuffer();
        if (!buffer)
            return kListNoBuffer;
        const ssize_t n = ReadAt(fd, buffer, kListReadPiece, offset);
        if (n < 0)
            return errno;
        offset += n;
        if (!reader.ParseBuffer(static_cast<int>(n), n == 0)) {
            const long index = reader.ErrorByteIndex();
            failedAt = start + std::max<off_t>(0, static_cast<off_t>(index) - prefixBytes);
            return kListDamaged;
        }
        if (n == 0)
            return 0;
        if (pump)
            pump();
    }
}

// A delivery's temporary file ("~" before its name) is never a library piece.
bool IsTemporaryName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return name < path.size() && path[name] == '~';
}

std::string EntryText(const tagFileStoreInfo& record)
{
    std::string text;
    AppendEntry(text, record);
    return text;
}

std::string ParserReport(const CFileInfoReader& reader)
{
    char line[160];
    std::snprintf(line, sizeof line, "Parser failed line:%lu, col:%lu, byte:%ld, error %d-", reader.ErrorLine(),
                  reader.ErrorColumn(), reader.ErrorByteIndex(), reader.ErrorCode());
    return std::string(line) + reader.ErrorText();
}

} // namespace

void SetListSaveHookForTesting(std::function<void(ListSaveStep)> hook)
{
    SaveHook() = std::move(hook);
}

CFileInfoList::~CFileInfoList()
{
    Clear();
}

CFileStoreInfo* CFileInfoList::At(int index) const
{
    return index >= 0 && index < Count() ? records_[static_cast<std::size_t>(index)] : nullptr;
}

std::size_t CFileInfoList::ProductKeyHash::operator()(const ProductKey& key) const
{
    const std::size_t first = std::hash<std::string>()(key.first);
    return first ^ (std::hash<std::string>()(key.second) + 0x9e3779b97f4a7c15u + (first << 6) + (first >> 2));
}

namespace {

// Positions stay in list order, so the first that still holds is the first
// record a scan of the list would find.
void InsertPosition(std::vector<int>& positions, int position)
{
    positions.insert(std::upper_bound(positions.begin(), positions.end(), position), position);
}

template <class Map, class Key>
void ErasePosition(Map& map, const Key& key, int position)
{
    const auto found = map.find(key);
    if (found == map.end())
        return;
    std::vector<int>& positions = found->second;
    positions.erase(std::remove(positions.begin(), positions.end(), position), positions.end());
    if (positions.empty())
        map.erase(found);
}

} // namespace

void CFileInfoList::IndexRecord(int position)
{
    const CFileStoreInfo* record = records_[static_cast<std::size_t>(position)];
    InsertPosition(byPath_[record->Path], position);
    InsertPosition(byProduct_[ProductKey(record->PPN, record->LicenseeID)], position);
    positions_[record] = position;
}

void CFileInfoList::UnindexRecord(int position, const std::string& path, const ProductKey& key)
{
    ErasePosition(byPath_, path, position);
    ErasePosition(byProduct_, key, position);
}

int CFileInfoList::FirstOfPath(const std::string& path) const
{
    const auto found = byPath_.find(path);
    if (found != byPath_.end())
        for (int position : found->second)
            if (records_[static_cast<std::size_t>(position)]->Path == path)
                return position;
    return -1;
}

int CFileInfoList::FirstEqualByOrdering(const tagFileStoreInfo& record) const
{
    const auto found = byProduct_.find(ProductKey(record.PPN, record.LicenseeID));
    if (found != byProduct_.end())
        for (int position : found->second)
            if (EqualByOrdering(*records_[static_cast<std::size_t>(position)], record))
                return position;
    return -1;
}

bool CFileInfoList::IsDuplicate(const CFileStoreInfo& record) const
{
    return FirstOfPath(record.Path) >= 0 || FirstEqualByOrdering(record) >= 0;
}

bool CFileInfoList::Add(std::unique_ptr<CFileStoreInfo>& record)
{
    if (!record || IsTemporaryName(record->Path) || IsDuplicate(*record))
        return false;
    if (!record->Licensee.empty())
        licensees_.insert(record->Licensee);
    if (record->ProductStatus == kProductStatusSample)
        hasSamples_ = true;
    records_.push_back(record.get());
    try {
        IndexRecord(Count() - 1);
    } catch (...) {
        // Out of memory: the record stays the caller's, the list as it was.
        UnindexRecord(Count() - 1, record->Path, ProductKey(record->PPN, record->LicenseeID));
        positions_.erase(record.get());
        records_.pop_back();
        throw;
    }
    record.release();
    SetModified(true);
    return true;
}

int CFileInfoList::AddLoaded(std::unique_ptr<CFileStoreInfo>& record)
{
    if (!record || record->PPN.empty())
        return 0;
    return Add(record) ? 1 : 0;
}

int CFileInfoList::Update(std::unique_ptr<CFileStoreInfo>& record)
{
    if (!record)
        return -1;
    const int byPath = FirstOfPath(record->Path);
    const int byOrdering = FirstEqualByOrdering(*record);
    const int position = byPath < 0 ? byOrdering : byOrdering < 0 ? byPath : std::min(byPath, byOrdering);
    if (position < 0)
        return Add(record) ? Count() : -1;
    CopyInto(position, *record);
    return -1;
}

void CFileInfoList::CopyInto(int position, const tagFileStoreInfo& from)
{
    CFileStoreInfo* existing = records_[static_cast<std::size_t>(position)];
    const std::string path = existing->Path;
    const ProductKey key(existing->PPN, existing->LicenseeID);
    existing->CopyContents(from);
    if (existing->Path != path || existing->PPN != key.first || existing->LicenseeID != key.second) {
        UnindexRecord(position, path, key);
        IndexRecord(position);
    }
    SetModified(true);
}

int CFileInfoList::FindByPath(const std::string& path) const
{
    return FirstOfPath(path);
}

int CFileInfoList::IndexOf(const CFileStoreInfo* record) const
{
    const auto found = positions_.find(record);
    return found == positions_.end() ? -1 : found->second;
}

int CFileInfoList::FindForProduct(const std::string& productNumber, const std::string& customerId) const
{
    int found = -1;
    int customers = -1;
    for (int i = 0; i < Count(); ++i) {
        const CFileStoreInfo& r = *records_[static_cast<std::size_t>(i)];
        if (r.ProductStatus == kProductStatusSample || r.ProductStatus == kProductStatusRemoved ||
            r.PPN != productNumber)
            continue;
        if (!customerId.empty() && r.LicenseeID == customerId)
            customers = i;
        else if (found < 0)
            found = i;
    }
    if (customers >= 0)
        return customers;
    return found;
}

int CFileInfoList::FindForSong(const SongEntry& song, const std::string& customerId) const
{
    return FindForProduct(song.productNumber, customerId);
}

void CFileInfoList::Clear()
{
    if (!view_)
        for (CFileStoreInfo* record : records_)
            delete record;
    records_.clear();
    byPath_.clear();
    byProduct_.clear();
    positions_.clear();
    licensees_.clear();
    modified_ = false;
    hasSamples_ = false;
    view_ = false;
    version_ = kListVersion;
}

const char* CFileInfoList::GetColumnName(int column)
{
    return column >= 0 && column < GetColumnCount() ? kColumnNames[column] : "";
}

const char* CFileInfoList::GetSampleColumnName(int column)
{
    return column >= 0 && column < GetSampleColumnCount() ? kSampleColumnNames[column] : "";
}

std::string CFileInfoList::GetSampleCellText(int row, int column) const
{
    const CFileStoreInfo* r = At(row);
    if (!r)
        return {};
    switch (column) {
    case 0: return r->Title;
    case 1: return r->Performer;
    case 2: return r->Composer;
    case 3: return r->for_;
    case 4: return r->style;
    case 5: return r->ins;
    case 6: return r->Key;
    case 7: return r->PPN;
    default: return {};
    }
}

std::string CFileInfoList::Serialize() const
{
    std::string out = kHeader;
    out += "<FileInfo Version=\"1\">\r\n";
    for (const CFileStoreInfo* record : records_)
        if (record->ProductStatus != kProductStatusRemoved)
            AppendEntry(out, *record);
    out += "</FileInfo>\r\n";
    return out;
}

int CFileInfoList::KeepUnreadList(const fs::path& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? 0 : errno; // gone: nothing left to keep
    for (int n = 1; n <= kListDamagedCopies; ++n) {
        fs::path kept = path;
        kept += kListDamagedSuffix;
        if (n > 1)
            kept += "-" + std::to_string(n);
        int error = ::link(path.c_str(), kept.c_str()) == 0 ? 0 : errno;
        if (error && error != EEXIST)
            error = CopyExclusively(path, kept); // a file system without hard links
        if (error == EEXIST)
            continue;
        if (error)
            return error;
        SyncFolder(path);
        keptDamagedList_ = kept;
        return 0;
    }
    return EEXIST;
}

int CFileInfoList::Save(const fs::path& path)
{
    if (path.empty())
        return kListNoPath;
    keptDamagedList_.clear();
    takenInBySave_ = 0;
    fs::path lockFile = path;
    lockFile += kListLockSuffix;
    platform::AdvisoryLock lock;
    if (!lock.WaitFor([&] { return lock.TryLockFile(lockFile); }, kListLockWait))
        return errno ? errno : EWOULDBLOCK;
    RemoveStaleSaveFiles(path);
    return SaveLocked(path);
}

int CFileInfoList::SaveLocked(const fs::path& path)
{
    fs::path backup = path;
    backup += kListBackupSuffix;
    // Another process may have replaced an unread file with a good list: it
    // is then taken in like any other.
    const int taken = TakeInSaved(path);
    takenInBySave_ = std::max(0, taken);
    if (taken >= 0 && !unreadList_.empty() && IsSameList(unreadList_, path))
        unreadList_.clear();

    // A list that could not be read may hold more than we saw: it is kept
    // aside, and the backup keeps the last good list.
    const bool unread = !unreadList_.empty() && IsSameList(unreadList_, path);
    if (unread) {
        if (const int error = KeepUnreadList(path))
            return error;
    }

    if (records_.empty()) {
        // The previous list survives only as the backup.
        if (Exists(path) && (unread || ::rename(path.c_str(), backup.c_str()) != 0))
            ::unlink(path.c_str());
        SyncFolder(path);
        modified_ = false;
        if (unread)
            unreadList_.clear();
        RememberFile(path);
        return 0;
    }

    fs::path temporary;
    if (const int error = WriteDurably(path, Serialize(), temporary)) {
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        return error;
    }
    ReachedStep(ListSaveStep::kTemporaryWritten);
    if (!unread && Exists(path))
        RotateToBackup(path, backup);
    ReachedStep(ListSaveStep::kBackupRotated);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    ReachedStep(ListSaveStep::kReplaced);
    SyncFolder(path);
    modified_ = false;
    if (unread)
        unreadList_.clear();
    RememberFile(path);
    return 0;
}

void CFileInfoList::RememberFile(const fs::path& path, int from)
{
    knownFile_ = path;
    knownEntries_.clear();
    for (int i = std::max(0, from); i < Count(); ++i)
        if (const CFileStoreInfo* record = At(i); record->ProductStatus != kProductStatusRemoved)
            knownEntries_[record->Path] = EntryText(*record);
}

int CFileInfoList::TakeInSaved(const fs::path& path)
{
    CFileInfoList saved;
    if (!Exists(path) || saved.Load(path) != 0)
        return -1;
    // Without a common past every record there is new here.
    const bool known = knownFile_ == path;
    auto knownEntry = [&](const std::string& recordPath) -> const std::string* {
        if (!known)
            return nullptr;
        const auto found = knownEntries_.find(recordPath);
        return found == knownEntries_.end() ? nullptr : &found->second;
    };
    int changes = 0;
    std::unordered_set<std::string> there;
    for (const CFileStoreInfo* theirs : saved) {
        there.insert(theirs->Path);
        const std::string* before = knownEntry(theirs->Path);
        const int mine = FirstOfPath(theirs->Path);
        if (mine < 0) {
            // A record this list dropped itself (Clear) stays out.
            if (before)
                continue;
            auto copy = std::make_unique<CFileStoreInfo>();
            static_cast<tagFileStoreInfo&>(*copy) = *theirs;
            if (Add(copy))
                ++changes;
            continue;
        }
        CFileStoreInfo& record = *records_[static_cast<std::size_t>(mine)];
        const std::string theirText = EntryText(*theirs);
        const bool changedThere = before ? theirText != *before : record.ProductStatus == kProductStatusRemoved;
        const bool untouchedHere = before ? EntryText(record) == *before : record.ProductStatus == kProductStatusRemoved;
        if (changedThere && untouchedHere && EntryText(record) != theirText) {
            CopyInto(mine, *theirs);
            record.Default = theirs->Default;
            ++changes;
        }
    }
    if (known) {
        // Removed there, untouched here: removed here too.
        for (CFileStoreInfo* record : records_) {
            if (record->ProductStatus == kProductStatusRemoved || there.count(record->Path))
                continue;
            const std::string* before = knownEntry(record->Path);
            if (before && EntryText(*record) == *before) {
                record->ProductStatus = kProductStatusRemoved;
                ++changes;
            }
        }
    }
    if (changes > 0)
        SetModified(true);
    knownFile_ = path;
    knownEntries_.clear();
    for (const CFileStoreInfo* theirs : saved)
        knownEntries_[theirs->Path] = EntryText(*theirs);
    return changes;
}

int CFileInfoList::ReadEntries(int fd, const Pump& pump)
{
    CFileInfoReader reader(*this);
    if (!reader.Create())
        return kListNoParser;
    off_t failedAt = 0;
    const int result = FeedReader(reader, fd, 0, 0, pump, failedAt);
    if (result != kListDamaged)
        return result;
    loadError_ = ParserReport(reader);

    // One bad byte must not cost the records after it: each later entry is
    // read on its own, and those that are whole are kept.
    constexpr long kResumeRootBytes = sizeof kResumeRoot - 1;
    off_t from = failedAt;
    for (;;) {
        const off_t entry = FindEntryStart(fd, from);
        if (entry < 0)
            break;
        CFileInfoReader resumed(*this);
        if (!resumed.Create() || !resumed.Parse(kResumeRoot, kResumeRootBytes, false))
            return kListNoParser;
        off_t failed = entry;
        if (FeedReader(resumed, fd, entry, kResumeRootBytes, pump, failed) != kListDamaged)
            break;
        from = std::max(failed, entry + 1);
    }
    return kListDamaged;
}

int CFileInfoList::Load(const fs::path& path, const Pump& pump)
{
    loadError_.clear();
    unreadList_.clear();
    version_ = 0;
    // Never blocks on a FIFO or device put in the list's place.
    const int fd = platform::OpenForReading(path);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT)
            unreadList_ = path;
        else
            RememberFile(path, Count());
        return error;
    }
    const int before = Count();
    const int result = ReadEntries(fd, pump);
    ::close(fd);
    modified_ = false;
    // What the list held before came from elsewhere, not from this file.
    RememberFile(path, before);
    if (result != 0) {
        // Damage wins over the version: the version may be what was damaged.
        unreadList_ = path;
        return result;
    }
    if (version_ != kListVersion)
        return kListWrongVersion;
    return 0;
}

} // namespace library
