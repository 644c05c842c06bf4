// The settings registry over SQLite: one database per hive, one connection per
// hive and process, every operation one transaction. Writers take the
// database's write lock up front (BEGIN IMMEDIATE) and wait for it with the
// busy time-out, so that two processes writing at once both succeed.
#include "platform/registry.h"

#include "platform/environment.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Thirty seconds: how long a connection waits on another connection's lock before an operation
// gives up with SQLITE_BUSY, which callers then report as an I/O failure.
constexpr int kBusyTimeoutMs = 30000;
// Hive::ClassesRoot has no store of its own: StoreFor gives it the user store, and Resolve puts
// this path in front of every path opened in it.
constexpr const char* kClassesRootPath = "Software\\Classes";

// Starts false, so every write to the LocalMachine store is refused with kRegAccessDenied until
// SetMachineHiveWritable(true). Each write checks it again.
std::atomic<bool> machineWritable{false};

// Folds only ASCII A-Z. Every other byte, including each byte of a UTF-8 sequence, is kept as it
// is, so key and value names match without regard to case for ASCII letters only.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Splits a key path on "\" into its components; empty components are skipped
// so that "a\\b" and "\a\b\" name the same key as "a\b".
bool SplitPath(std::string_view path, std::vector<std::string>& parts)
{
    parts.clear();
    std::size_t start = 0;
    // Trace for "a\b" (size 3): "a" is taken and start becomes 2; then find fails, end becomes 3,
    // "b" is taken and start becomes 4, which ends the loop. An empty path gives no parts and
    // still returns true.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty()) {
            if (part.size() > kRegMaxKeyNameLength || part.find('\0') != std::string_view::npos)
                return false;
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return true;
}

// Builds a path with single separators. With an empty base the result is just `sub`, so a path
// built up from the hive root never starts with "\".
std::string Join(const std::string& base, std::string_view sub)
{
    if (base.empty())
        return std::string(sub);
    if (sub.empty())
        return base;
    return base + "\\" + std::string(sub);
}

// Strips the last component, e.g. "software\classes" gives "software" and "a" gives "". The
// keys.parent column holds this value, so children of the root have parent "".
std::string ParentOf(const std::string& lowerPath)
{
    auto slash = lowerPath.rfind('\\');
    return slash == std::string::npos ? std::string() : lowerPath.substr(0, slash);
}

// A prepared statement that finalizes itself.
class Statement {
public:
    // When prepare fails, stmt_ stays null. Each Bind then does nothing and Step returns
    // SQLITE_ERROR, so callers see an ordinary failure.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            stmt_ = nullptr;
    }
    // sqlite3_finalize accepts a null statement, so a statement that failed to prepare needs no
    // special case here.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    Statement& Bind(int index, std::string_view text)
    {
        if (stmt_)
            // A null pointer would bind SQL NULL; an empty name is the default value.
            sqlite3_bind_text(stmt_, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value)
    {
        if (stmt_)
            sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    // An empty span would give a null pointer, which binds SQL NULL and would break the NOT NULL
    // constraint on vals.data. "" binds a zero-length blob instead.
    Statement& BindBlob(int index, std::span<const std::uint8_t> data)
    {
        if (stmt_)
            sqlite3_bind_blob(stmt_, index, data.empty() ? "" : static_cast<const void*>(data.data()),
                              static_cast<int>(data.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // sqlite3_column_text is called before sqlite3_column_bytes, so the length counts the text
    // form of the column. The length is passed on so that embedded NULs survive.
    std::string Text(int column)
    {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
    // A zero-length blob comes back as a null pointer, so both checks give an empty vector rather
    // than building one from a null range.
    std::vector<std::uint8_t> Blob(int column)
    {
        auto p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        int n = sqlite3_column_bytes(stmt_, column);
        return p && n > 0 ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace

// One database connection. The mutex keeps the threads of one process from
// interleaving statements of different transactions on it.
class RegistryStore {
public:
    // Records the creating process so that a copy of this object inherited through fork() can be
    // told apart: see OwnedByThisProcess and the destructor.
    RegistryStore(fs::path file, bool machine) : file_(std::move(file)), machine_(machine), pid_(getpid()) {}
    ~RegistryStore()
    {
        // A connection inherited through fork() belongs to the parent.
        if (db_ && pid_ == getpid())
            sqlite3_close_v2(db_);
    }

    const fs::path& File() const { return file_; }
    bool IsMachine() const { return machine_; }
    bool OwnedByThisProcess() const { return pid_ == getpid(); }
    // No store has been made yet: a key read from it is simply not there.
    bool Missing()
    {
        std::lock_guard lock(mutex_);
        std::error_code ec;
        // A failure to check the file (ec set) does not count as missing, so such a read goes on
        // to Ready and reports its failure there instead of "not found".
        return !db_ && !fs::exists(file_, ec) && !ec;
    }

    std::mutex& Mutex() { return mutex_; }

    // Opens the database on first use; false when it cannot be opened. A
    // file that is no database of ours, or a damaged one, is set aside as
    // "<name>.damaged" and a fresh store begins, so settings can be saved again.
    bool Ready()
    {
        // Callers must hold mutex_ (Session does), since this sets db_. Once a connection is open,
        // later calls return at once.
        if (db_)
            return true;
        std::error_code ec;
        // The folder is made and narrowed to 0700 even when it already exists. Errors are ignored
        // here; TryOpen reports any failure to open.
        fs::create_directories(file_.parent_path(), ec);
        ::chmod(file_.parent_path().c_str(), 0700);
        int rc = TryOpen();
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
            // One process at a time repairs; a later one finds the fresh store.
            fs::path lockFile = file_;
            lockFile += ".lock";
            int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            // flock on a separate ".lock" file, not on the database, makes processes that each
            // found a damaged store queue up. The first one renames the file, and the others wait
            // behind it.
            if (lock >= 0 && ::flock(lock, LOCK_EX) == 0) {
                // Opened again under the lock: the process that held it before may already have
                // put a fresh store in place, and that one must not be set aside too.
                rc = TryOpen();
                if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
                    fs::path aside = file_;
                    aside += ".damaged";
                    fs::rename(file_, aside, ec);
                    // Stale WAL and shared-memory files belong to the old database. Left in place,
                    // they could be replayed into the fresh one.
                    for (const char* suffix : {"-wal", "-shm"}) {
                        fs::path extra = file_;
                        extra += suffix;
                        fs::remove(extra, ec);
                    }
                    rc = TryOpen();
                }
            }
            // Closing the descriptor also releases the flock, letting the next waiting process
            // check the store.
            if (lock >= 0)
                ::close(lock);
        }
        return rc == SQLITE_OK;
    }

    sqlite3* Db() { return db_; }

private:
    // SQLITE_OK with db_ set, or the error that stopped it.
    int TryOpen()
    {
        // Created 0600 here so that SQLite's journal files inherit that mode.
        int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A store we may read but not write (the machine hive, a read-only
            // disk) is still read, as it stands.
            if (errno == EACCES || errno == EROFS || errno == EPERM)
                return OpenReadOnly();
            return SQLITE_CANTOPEN;
        }
        ::close(fd);
        sqlite3* db = nullptr;
        // The file is known to exist with mode 0600, so the CREATE flag only matters if it
        // vanishes in between. NOMUTEX is possible because RegistryStore's own mutex serialises
        // use of the connection.
        int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            return rc;
        }
        // Opening for write can still give a read-only connection. Such a store is reopened by
        // OpenReadOnly, which checks that the schema is there.
        if (sqlite3_db_readonly(db, "main") == 1) {
            sqlite3_close_v2(db);
            return OpenReadOnly();
        }
        // Set before any statement that touches the file, so a setup racing another process's
        // transaction waits instead of failing with SQLITE_BUSY.
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // A store already set up (every start but the first) needs no write
        // transaction, which would wait for the write lock of another process.
        if (sqlite3_exec(db,
                         "PRAGMA synchronous=NORMAL;"
                         "SELECT 1 FROM keys, vals LIMIT 0;",
                         nullptr, nullptr, nullptr) == SQLITE_OK &&
            IsWriteAheadLog(db)) {
            db_ = db;
            return SQLITE_OK;
        }
        // journal_mode is changed before BEGIN, since SQLite cannot change it inside a
        // transaction. IF NOT EXISTS and BEGIN IMMEDIATE let two processes both run setup on a new
        // file without either one failing. seq AUTOINCREMENT never reuses a number, so ordering by
        // seq is creation order.
        const char* setup =
            "PRAGMA journal_mode=WAL;"
            "PRAGMA synchronous=NORMAL;"
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS keys(lpath TEXT PRIMARY KEY, parent TEXT NOT NULL, lname TEXT NOT NULL,"
            " name TEXT NOT NULL) WITHOUT ROWID;"
            "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, lname);"
            "CREATE TABLE IF NOT EXISTS vals(seq INTEGER PRIMARY KEY AUTOINCREMENT, lkey TEXT NOT NULL,"
            " lname TEXT NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
            " UNIQUE(lkey, lname));"
            "COMMIT;";
        rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // Read before ROLLBACK and close, which would replace or discard the connection's last
            // error.
            int extended = sqlite3_errcode(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            // Masked to the primary code so that Ready's tests for SQLITE_NOTADB and
            // SQLITE_CORRUPT also match extended codes.
            return extended & 0xFF;
        }
        db_ = db;
        return SQLITE_OK;
    }

    // Used by the fast path in TryOpen: a store with both tables but not yet in WAL mode still
    // goes through the full setup.
    static bool IsWriteAheadLog(sqlite3* db)
    {
        Statement mode(db, "PRAGMA journal_mode");
        return mode.Step() == SQLITE_ROW && mode.Text(0) == "wal";
    }

    int OpenReadOnly()
    {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // The schema cannot be set up here: a store without it is no store.
            rc = sqlite3_exec(db, "SELECT 1 FROM keys, vals LIMIT 0", nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 can hand back a connection even when it fails, and that connection
            // carries the error. When there is none, the code returned by the open is used.
            int extended = db ? sqlite3_errcode(db) : rc;
            sqlite3_close_v2(db);
            return extended & 0xFF;
        }
        db_ = db;
        return SQLITE_OK;
    }

    fs::path file_;
    bool machine_;
    pid_t pid_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

namespace {

// Guards both slots below. Each store's own mutex separately guards its connection.
std::mutex storesMutex;
std::shared_ptr<RegistryStore> userStore;
std::shared_ptr<RegistryStore> machineStore;

// The path is worked out again on every call from the environment in force, so changing ConfigHome
// or forking gives a new store the next time. RegKeys already open keep the old store through
// their shared_ptr.
std::shared_ptr<RegistryStore> StoreFor(Hive hive)
{
    bool machine = hive == Hive::LocalMachine;
    fs::path folder = Environment::Current().ConfigHome() / kRegistryFolder;
    fs::path file = folder / (machine ? kMachineHiveFile : kUserHiveFile);
    std::lock_guard lock(storesMutex);
    auto& slot = machine ? machineStore : userStore;
    // A slot is replaced when it is empty, when it points at another file, or when it was
    // inherited through fork(). The replaced store stays alive while any RegKey still holds it.
    if (!slot || slot->File() != file || !slot->OwnedByThisProcess()) {
        slot = std::make_shared<RegistryStore>(file, machine);
    }
    return slot;
}

// Holds the store's mutex and, for writes, a write transaction.
class Session {
public:
    // lock_ is declared after store_ and so is built second. The store mutex is therefore held
    // before Ready runs and before BEGIN IMMEDIATE. Read sessions start no transaction, so each
    // statement commits on its own.
    Session(RegistryStore& store, bool write) : store_(store), lock_(store.Mutex())
    {
        ok_ = store_.Ready();
        if (ok_ && write) {
            ok_ = sqlite3_exec(store_.Db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            inTransaction_ = ok_;
        }
    }
    // Runs before the lock_ member is destroyed, so a transaction left open by an early return is
    // rolled back while this thread still holds the mutex.
    ~Session()
    {
        if (inTransaction_)
            sqlite3_exec(store_.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool Ok() const { return ok_; }
    sqlite3* Db() { return store_.Db(); }
    // The flag is cleared first so the destructor does not roll back a second time. A failed
    // COMMIT is rolled back here so the connection does not stay inside a transaction.
    bool Commit()
    {
        inTransaction_ = false;
        if (sqlite3_exec(store_.Db(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        sqlite3_exec(store_.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    RegistryStore& store_;
    std::lock_guard<std::mutex> lock_;
    bool ok_ = false;
    bool inTransaction_ = false;
};

// Whether the key (lower-case path) exists; the hive's root always does.
int KeyState(sqlite3* db, const std::string& lowerPath)
{
    // Returns SQLITE_ROW when the key exists, SQLITE_DONE when it does not, or an SQLite error
    // code.
    if (lowerPath.empty())
        return SQLITE_ROW;
    Statement s(db, "SELECT 1 FROM keys WHERE lpath=?");
    return s.Bind(1, lowerPath).Step();
}

// Tells an empty result from a key that has gone: `otherwise` when the key is there,
// kRegKeyDeleted when another handle or process has removed it, kRegIoFailed when the check itself
// fails.
RegResult MissingKeyOr(sqlite3* db, const std::string& lowerPath, RegResult otherwise)
{
    int state = KeyState(db, lowerPath);
    if (state == SQLITE_ROW)
        return otherwise;
    return state == SQLITE_DONE ? kRegKeyDeleted : kRegIoFailed;
}

// Resolves hive and relative path to the store and the full path in it.
bool Resolve(Hive hive, std::string_view path, std::shared_ptr<RegistryStore>& store, std::string& full)
{
    std::vector<std::string> parts;
    if (!SplitPath(path, parts))
        return false;
    // For ClassesRoot, "" resolves to "Software\Classes" in the user store; for the other hives,
    // "" is the hive's root.
    full = hive == Hive::ClassesRoot ? kClassesRootPath : "";
    for (const auto& part : parts)
        full = Join(full, part);
    store = StoreFor(hive);
    return true;
}

// Reads are checked only against the store. A ReadWrite open of the machine hive is refused here
// unless it has been made writable, but the key itself is only looked up, never created.
RegResult OpenIn(std::shared_ptr<RegistryStore> store, std::string full, RegAccess access, std::shared_ptr<RegistryStore>& outStore,
                 std::string& outPath)
{
    if (access == RegAccess::ReadWrite && store->IsMachine() && !machineWritable)
        return kRegAccessDenied;
    // Reading makes no store.
    if (access == RegAccess::Read && store->Missing())
        return kRegFileNotFound;
    // A read session is enough here. For ReadWrite access on a store that does not exist yet,
    // Ready still creates the file and its schema.
    Session session(*store, false);
    if (!session.Ok())
        return kRegIoFailed;
    int state = KeyState(session.Db(), Lower(full));
    if (state == SQLITE_DONE)
        return kRegFileNotFound;
    if (state != SQLITE_ROW)
        return kRegIoFailed;
    outStore = std::move(store);
    outPath = std::move(full);
    return kRegSuccess;
}

RegResult CreateIn(std::shared_ptr<RegistryStore> store, std::string full, std::shared_ptr<RegistryStore>& outStore,
                   std::string& outPath, bool* created)
{
    // Cleared first so a caller's flag reads false on every failure path.
    if (created)
        *created = false;
    if (store->IsMachine() && !machineWritable)
        return kRegAccessDenied;
    Session session(*store, true);
    if (!session.Ok())
        return kRegIoFailed;
    std::vector<std::string> parts;
    // `full` was built from parts that SplitPath already accepted, so splitting it again cannot
    // fail. An empty `full` (the hive root) inserts nothing.
    SplitPath(full, parts);
    std::string path;
    bool madeLast = false;
    for (const auto& part : parts) {
        path = Join(path, part);
        std::string lower = Lower(path);
        // Each prefix is inserted in turn, so a missing parent is created along with its child. OR
        // IGNORE keeps an existing key and the case its name was first given.
        Statement s(session.Db(), "INSERT OR IGNORE INTO keys(lpath, parent, lname, name) VALUES(?,?,?,?)");
        s.Bind(1, lower).Bind(2, ParentOf(lower)).Bind(3, Lower(part)).Bind(4, part);
        if (s.Step() != SQLITE_DONE)
            return kRegIoFailed;
        // Only the last component decides `created`. For "a\b" with "a" already there and "b" new,
        // it is true; for the root, which has no components, it stays false.
        madeLast = sqlite3_changes(session.Db()) > 0;
    }
    if (!session.Commit())
        return kRegIoFailed;
    if (created)
        *created = madeLast;
    outStore = std::move(store);
    outPath = std::move(full);
    return kRegSuccess;
}

} // namespace

// `out` is closed first, so on any failure it is left closed rather than still naming an older
// key.
RegResult RegKey::Open(Hive hive, std::string_view path, RegAccess access, RegKey& out)
{
    out.Close();
    std::shared_ptr<RegistryStore> store;
    std::string full;
    if (!Resolve(hive, path, store, full))
        return kRegInvalidParameter;
    RegResult result = OpenIn(std::move(store), std::move(full), access, out.store_, out.path_);
    if (result == kRegSuccess)
        out.access_ = access;
    return result;
}

RegResult RegKey::Create(Hive hive, std::string_view path, RegKey& out, bool* created)
{
    out.Close();
    std::shared_ptr<RegistryStore> store;
    std::string full;
    if (!Resolve(hive, path, store, full))
        return kRegInvalidParameter;
    RegResult result = CreateIn(std::move(store), std::move(full), out.store_, out.path_, created);
    if (result == kRegSuccess)
        out.access_ = RegAccess::ReadWrite;
    return result;
}

RegResult RegKey::OpenSubKey(std::string_view path, RegAccess access, RegKey& out) const
{
    if (!IsOpen())
        return kRegInvalidHandle;
    std::vector<std::string> parts;
    if (!SplitPath(path, parts))
        return kRegInvalidParameter;
    std::string full = path_;
    for (const auto& part : parts)
        full = Join(full, part);
    // The store is copied, and path_ was already copied into `full`, before out.Close(), because
    // `out` may be this very key.
    auto store = store_;
    out.Close();
    RegResult result = OpenIn(std::move(store), std::move(full), access, out.store_, out.path_);
    if (result == kRegSuccess)
        out.access_ = access;
    return result;
}

RegResult RegKey::CreateSubKey(std::string_view path, RegKey& out, bool* created) const
{
    if (!IsOpen())
        return kRegInvalidHandle;
    if (!IsWritable())
        return kRegAccessDenied;
    std::vector<std::string> parts;
    if (!SplitPath(path, parts))
        return kRegInvalidParameter;
    std::string full = path_;
    for (const auto& part : parts)
        full = Join(full, part);
    auto store = store_;
    out.Close();
    RegResult result = CreateIn(std::move(store), std::move(full), out.store_, out.path_, created);
    if (result == kRegSuccess)
        out.access_ = RegAccess::ReadWrite;
    return result;
}

void RegKey::Close()
{
    store_.reset();
    path_.clear();
    access_ = RegAccess::Read;
}

RegResult RegKey::QueryValue(std::string_view name, RegType* type, std::vector<std::uint8_t>* data) const
{
    if (!IsOpen())
        return kRegInvalidHandle;
    Session session(*store_, false);
    if (!session.Ok())
        return kRegIoFailed;
    std::string lowerKey = Lower(path_);
    Statement s(session.Db(), "SELECT type, data FROM vals WHERE lkey=? AND lname=?");
    s.Bind(1, lowerKey).Bind(2, Lower(name));
    int step = s.Step();
    // No matching value: kRegFileNotFound while the key exists, kRegKeyDeleted once the key has
    // been removed.
    if (step == SQLITE_DONE)
        return MissingKeyOr(session.Db(), lowerKey, kRegFileNotFound);
    if (step != SQLITE_ROW)
        return kRegIoFailed;
    if (type)
        *type = static_cast<RegType>(s.Int(0));
    if (data)
        *data = s.Blob(1);
    return kRegSuccess;
}

RegResult RegKey::QueryString(std::string_view name, std::string& out, bool expandToo) const
{
    RegType type = kRegNone;
    std::vector<std::uint8_t> data;
    RegResult result = QueryValue(name, &type, &data);
    if (result != kRegSuccess)
        return result;
    // A value of another type is reported as not found, as though no string of that name existed.
    // REG_EXPAND_SZ is accepted only on request and is returned unexpanded.
    if (type != kRegSz && !(expandToo && type == kRegExpandSz))
        return kRegFileNotFound;
    // The text stops at the first NUL; with no NUL, all the bytes are used.
    auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    out.assign(data.begin(), end);
    return kRegSuccess;
}

RegResult RegKey::QueryDword(std::string_view name, std::uint32_t& out) const
{
    RegType type = kRegNone;
    std::vector<std::uint8_t> data;
    RegResult result = QueryValue(name, &type, &data);
    if (result != kRegSuccess)
        return result;
    if (type != kRegDword || data.size() != 4)
        return kRegFileNotFound;
    // Four bytes in little-endian order: bytes 04 03 02 01 give 0x01020304, the reverse of
    // SetDword.
    out = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
          static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    return kRegSuccess;
}

RegResult RegKey::QueryMultiString(std::string_view name, std::vector<std::string>& out) const
{
    RegType type = kRegNone;
    std::vector<std::uint8_t> data;
    RegResult result = QueryValue(name, &type, &data);
    if (result != kRegSuccess)
        return result;
    if (type != kRegMultiSz)
        return kRegFileNotFound;
    // Bytes "a\0b\0\0" give {"a", "b"}. The first empty string ends the list, and any bytes after
    // it are ignored.
    out.clear();
    std::string current;
    for (std::uint8_t byte : data) {
        if (byte != 0) {
            current.push_back(static_cast<char>(byte));
            continue;
        }
        if (current.empty())
            break;   // the empty string that ends the list
        out.push_back(std::move(current));
        current.clear();
    }
    // A final string with no NUL after it is still returned.
    if (!current.empty())
        out.push_back(std::move(current));
    return kRegSuccess;
}

RegResult RegKey::QueryBinary(std::string_view name, std::vector<std::uint8_t>& out) const
{
    RegType type = kRegNone;
    std::vector<std::uint8_t> data;
    RegResult result = QueryValue(name, &type, &data);
    if (result != kRegSuccess)
        return result;
    if (type != kRegBinary)
        return kRegFileNotFound;
    out = std::move(data);
    return kRegSuccess;
}

bool RegKey::HasValue(std::string_view name) const
{
    return QueryValue(name, nullptr, nullptr) == kRegSuccess;
}

RegResult RegKey::SetValue(std::string_view name, RegType type, std::span<const std::uint8_t> data)
{
    if (!IsOpen())
        return kRegInvalidHandle;
    if (!IsWritable() || (store_->IsMachine() && !machineWritable))
        return kRegAccessDenied;
    // Limits are checked before a session is opened, so an oversized or NUL-containing name never
    // takes the write lock.
    if (name.size() > kRegMaxValueNameLength || name.find('\0') != std::string_view::npos ||
        data.size() > kRegMaxValueSize)
        return kRegInvalidParameter;
    Session session(*store_, true);
    if (!session.Ok())
        return kRegIoFailed;
    std::string lowerKey = Lower(path_);
    RegResult state = MissingKeyOr(session.Db(), lowerKey, kRegSuccess);
    if (state != kRegSuccess)
        return state;
    // An existing value keeps its place in the enumeration and its name's case.
    Statement s(session.Db(),
                "INSERT INTO vals(lkey, lname, name, type, data) VALUES(?,?,?,?,?)"
                " ON CONFLICT(lkey, lname) DO UPDATE SET type=excluded.type, data=excluded.data");
    // The value's name keeps the case given when it was first written: the update touches only
    // type and data.
    s.Bind(1, lowerKey).Bind(2, Lower(name)).Bind(3, name).Bind(4, static_cast<std::int64_t>(type)).BindBlob(5, data);
    if (s.Step() != SQLITE_DONE)
        return kRegIoFailed;
    return session.Commit() ? kRegSuccess : kRegIoFailed;
}

RegResult RegKey::SetString(std::string_view name, std::string_view text, RegType type)
{
    if (type != kRegSz && type != kRegExpandSz)
        return kRegInvalidParameter;
    // A terminating NUL is stored. Text holding its own NUL is stored whole, but QueryString
    // returns only the part before the first one.
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return SetValue(name, type, data);
}

RegResult RegKey::SetDword(std::string_view name, std::uint32_t value)
{
    // Little-endian, so 0x01020304 is stored as 04 03 02 01.
    std::uint8_t data[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return SetValue(name, kRegDword, data);
}

RegResult RegKey::SetMultiString(std::string_view name, const std::vector<std::string>& texts)
{
    std::vector<std::uint8_t> data;
    for (const auto& text : texts) {
        // An empty string or a NUL inside one would end the list early.
        if (text.empty() || text.find('\0') != std::string::npos)
            return kRegInvalidParameter;
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
    }
    // The extra NUL ends the list, so {"a"} is stored as "a\0\0" and an empty list as the single
    // byte 0.
    data.push_back(0);
    return SetValue(name, kRegMultiSz, data);
}

RegResult RegKey::SetBinary(std::string_view name, std::span<const std::uint8_t> data)
{
    return SetValue(name, kRegBinary, data);
}

RegResult RegKey::DeleteValue(std::string_view name)
{
    if (!IsOpen())
        return kRegInvalidHandle;
    if (!IsWritable() || (store_->IsMachine() && !machineWritable))
        return kRegAccessDenied;
    Session session(*store_, true);
    if (!session.Ok())
        return kRegIoFailed;
    std::string lowerKey = Lower(path_);
    Statement s(session.Db(), "DELETE FROM vals WHERE lkey=? AND lname=?");
    if (s.Bind(1, lowerKey).Bind(2, Lower(name)).Step() != SQLITE_DONE)
        return kRegIoFailed;
    // Nothing was deleted. The early return leaves the empty transaction for the Session
    // destructor to roll back.
    if (sqlite3_changes(session.Db()) == 0)
        return MissingKeyOr(session.Db(), lowerKey, kRegFileNotFound);
    return session.Commit() ? kRegSuccess : kRegIoFailed;
}

RegResult RegKey::EnumKey(std::uint32_t index, std::string& name) const
{
    if (!IsOpen())
        return kRegInvalidHandle;
    Session session(*store_, false);
    if (!session.Ok())
        return kRegIoFailed;
    std::string lowerKey = Lower(path_);
    // Indexes follow the order of the lower-cased names, not creation order. Keys added or removed
    // between calls shift later indexes.
    Statement s(session.Db(), "SELECT name FROM keys WHERE parent=? ORDER BY lname LIMIT 1 OFFSET ?");
    s.Bind(1, lowerKey).Bind(2, static_cast<std::int64_t>(index));
    int step = s.Step();
    if (step == SQLITE_ROW) {
        name = s.Text(0);
        return kRegSuccess;
    }
    if (step != SQLITE_DONE)
        return kRegIoFailed;
    return MissingKeyOr(session.Db(), lowerKey, kRegNoMoreItems);
}

RegResult RegKey::EnumValue(std::uint32_t index, std::string& name, RegType* type) const
{
    if (!IsOpen())
        return kRegInvalidHandle;
    Session session(*store_, false);
    if (!session.Ok())
        return kRegIoFailed;
    std::string lowerKey = Lower(path_);
    // Ordered by seq, so values come in creation order; rewriting a value does not move it.
    Statement s(session.Db(), "SELECT name, type FROM vals WHERE lkey=? ORDER BY seq LIMIT 1 OFFSET ?");
    s.Bind(1, lowerKey).Bind(2, static_cast<std::int64_t>(index));
    int step = s.Step();
    if (step == SQLITE_ROW) {
        name = s.Text(0);
        if (type)
            *type = static_cast<RegType>(s.Int(1));
        return kRegSuccess;
    }
    if (step != SQLITE_DONE)
        return kRegIoFailed;
    return MissingKeyOr(session.Db(), lowerKey, kRegNoMoreItems);
}

std::vector<std::string> RegKey::Names(const char* sql) const
{
    std::vector<std::string> names;
    if (!IsOpen())
        return names;
    Session session(*store_, false);
    if (!session.Ok())
        return names;
    Statement s(session.Db(), sql);
    s.Bind(1, Lower(path_));
    // Reading stops quietly at the first step that is not a row, errors included, so a failed read
    // returns the names found so far.
    while (s.Step() == SQLITE_ROW)
        names.push_back(s.Text(0));
    return names;
}

std::vector<std::string> RegKey::SubKeyNames() const
{
    return Names("SELECT name FROM keys WHERE parent=? ORDER BY lname");
}

std::vector<std::string> RegKey::ValueNames() const
{
    return Names("SELECT name FROM vals WHERE lkey=? ORDER BY seq");
}

RegResult RegKey::QueryInfo(std::uint32_t* subKeys, std::uint32_t* values) const
{
    if (!IsOpen())
        return kRegInvalidHandle;
    Session session(*store_, false);
    if (!session.Ok())
        return kRegIoFailed;
    std::string lowerKey = Lower(path_);
    RegResult state = MissingKeyOr(session.Db(), lowerKey, kRegSuccess);
    if (state != kRegSuccess)
        return state;
    Statement k(session.Db(), "SELECT count(*) FROM keys WHERE parent=?");
    Statement v(session.Db(), "SELECT count(*) FROM vals WHERE lkey=?");
    // Both counts come from separate statements, and a missing key was already reported as
    // kRegKeyDeleted above.
    if (k.Bind(1, lowerKey).Step() != SQLITE_ROW || v.Bind(1, lowerKey).Step() != SQLITE_ROW)
        return kRegIoFailed;
    if (subKeys)
        *subKeys = static_cast<std::uint32_t>(k.Int(0));
    if (values)
        *values = static_cast<std::uint32_t>(v.Int(0));
    return kRegSuccess;
}

namespace {

// Deletes the key `lower` (unless it is this hive's root) and everything below it.
bool DeleteBelow(sqlite3* db, const std::string& lower, bool includeSelf)
{
    // Every path below `lower` sorts between "lower\" and "lower]" ("]" follows "\").
    // Below the root that is every other path, whatever byte it starts with.
    std::string from = lower.empty() ? std::string() : lower + "\\";
    // For "a\b" the range is ("a\b\", "a\b]"): it takes "a\b\c" but leaves "a\bc", since "c" sorts
    // after "]", and "a\b!x", since "!" sorts before "\".
    std::string to = lower + "]";
    Statement keys(db, lower.empty() ? "DELETE FROM keys WHERE lpath>?" : "DELETE FROM keys WHERE lpath>? AND lpath<?");
    Statement vals(db, lower.empty() ? "DELETE FROM vals WHERE lkey>?" : "DELETE FROM vals WHERE lkey>? AND lkey<?");
    if (!lower.empty()) {
        keys.Bind(2, to);
        vals.Bind(2, to);
    }
    if (keys.Bind(1, from).Step() != SQLITE_DONE || vals.Bind(1, from).Step() != SQLITE_DONE)
        return false;
    // Used when the root of the opened key is cleared: everything below it and its own values go,
    // but the key row itself stays.
    if (!includeSelf) {
        Statement own(db, "DELETE FROM vals WHERE lkey=?");
        return own.Bind(1, lower).Step() == SQLITE_DONE;
    }
    Statement key(db, "DELETE FROM keys WHERE lpath=?");
    Statement own(db, "DELETE FROM vals WHERE lkey=?");
    return key.Bind(1, lower).Step() == SQLITE_DONE && own.Bind(1, lower).Step() == SQLITE_DONE;
}

} // namespace

RegResult RegKey::DeleteSubKey(std::string_view path)
{
    if (!IsOpen())
        return kRegInvalidHandle;
    if (!IsWritable() || (store_->IsMachine() && !machineWritable))
        return kRegAccessDenied;
    std::vector<std::string> parts;
    // An empty path would name this key itself and is refused; DeleteTree is the call that empties
    // a key in place.
    if (!SplitPath(path, parts) || parts.empty())
        return kRegInvalidParameter;
    std::string full = path_;
    for (const auto& part : parts)
        full = Join(full, part);
    std::string lower = Lower(full);
    Session session(*store_, true);
    if (!session.Ok())
        return kRegIoFailed;
    int state = KeyState(session.Db(), lower);
    if (state == SQLITE_DONE)
        return kRegFileNotFound;
    if (state != SQLITE_ROW)
        return kRegIoFailed;
    // Only a key without subkeys may be deleted this way. A key with children gives
    // kRegAccessDenied and nothing is removed.
    Statement children(session.Db(), "SELECT 1 FROM keys WHERE parent=? LIMIT 1");
    int child = children.Bind(1, lower).Step();
    if (child == SQLITE_ROW)
        return kRegAccessDenied;
    if (child != SQLITE_DONE || !DeleteBelow(session.Db(), lower, true))
        return kRegIoFailed;
    return session.Commit() ? kRegSuccess : kRegIoFailed;
}

RegResult RegKey::DeleteTree(std::string_view path)
{
    if (!IsOpen())
        return kRegInvalidHandle;
    if (!IsWritable() || (store_->IsMachine() && !machineWritable))
        return kRegAccessDenied;
    std::vector<std::string> parts;
    if (!SplitPath(path, parts))
        return kRegInvalidParameter;
    std::string full = path_;
    for (const auto& part : parts)
        full = Join(full, part);
    std::string lower = Lower(full);
    Session session(*store_, true);
    if (!session.Ok())
        return kRegIoFailed;
    int state = KeyState(session.Db(), lower);
    // With an empty path the missing key is this handle's own key, removed since it was opened,
    // hence kRegKeyDeleted.
    if (state == SQLITE_DONE)
        return parts.empty() ? kRegKeyDeleted : kRegFileNotFound;
    if (state != SQLITE_ROW)
        return kRegIoFailed;
    // A non-empty path removes the named key too. An empty path clears this key's values and
    // subkeys but keeps the key.
    if (!DeleteBelow(session.Db(), lower, !parts.empty()))
        return kRegIoFailed;
    return session.Commit() ? kRegSuccess : kRegIoFailed;
}

bool KeyExists(Hive hive, std::string_view path)
{
    RegKey key;
    return RegKey::Open(hive, path, RegAccess::Read, key) == kRegSuccess;
}

// Walks up from `path`, relative to the hive root, deleting each key that has no subkeys and no
// values. "a\b\c" is tried first, then "a\b", then "a". It stops at the first key that is not
// empty or any failure, and returns nothing.
void DeleteEmptyKeys(Hive hive, std::string_view path)
{
    RegKey root;
    if (RegKey::Open(hive, "", RegAccess::ReadWrite, root) != kRegSuccess)
        return;
    std::string current(path);
    while (!current.empty()) {
        RegKey key;
        std::uint32_t subKeys = 0;
        std::uint32_t values = 0;
        // A key that does not exist is passed over, and the walk goes on to its parent.
        if (root.OpenSubKey(current, RegAccess::Read, key) == kRegSuccess) {
            if (key.QueryInfo(&subKeys, &values) != kRegSuccess || subKeys != 0 || values != 0)
                return;
            key.Close();
            if (root.DeleteSubKey(current) != kRegSuccess)
                return;
        }
        // Drops the last component; with no "\" left, current becomes empty and the loop ends.
        const std::size_t backslash = current.rfind('\\');
        current.resize(backslash == std::string::npos ? 0 : backslash);
    }
}

// Takes effect on the next write, since every write path reads the flag again.
void SetMachineHiveWritable(bool writable)
{
    machineWritable = writable;
}

// Only the cached references are dropped. A store's connection is closed when the last RegKey
// still holding that store lets it go.
void ReleaseRegistryStores()
{
    std::lock_guard lock(storesMutex);
    userStore.reset();
    machineStore.reset();
}

} // namespace platform
