// Non-blocking opens of outside files and replacement through a temporary.
#include "platform/file_access.h"

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Open tries up to this many names, ".NAME.PID-0.tmp" through ".NAME.PID-99.tmp", and moves on to
// the next only when the name already exists.
constexpr int kTemporaryAttempts = 100;
constexpr const char* kTemporarySuffix = ".tmp";

// A regular file is accepted for either kind, and a block device only for
// RegularFileOrBlockDevice, so FIFOs, sockets, character devices and folders are refused in every
// case.
bool KindAllowed(const struct stat& info, ReadableKind kind)
{
    if (S_ISREG(info.st_mode))
        return true;
    return kind == ReadableKind::RegularFileOrBlockDevice && S_ISBLK(info.st_mode);
}

// The pid a temporary of ours carries, from ".NAME.PID-N.tmp"; 0 when the
// name is not of that form.
long TemporaryOwner(const std::string& name)
{
    if (name.size() < 8 || name[0] != '.' || !name.ends_with(kTemporarySuffix))
        return 0;
    // Example: ".scores.1234-7.tmp" gives the stem ".scores.1234-7", the digits after the last
    // dash are "7", the dot before them sits ahead of "1234", and 1234 is returned.
    std::string stem = name.substr(0, name.size() - std::strlen(kTemporarySuffix));
    std::size_t dash = stem.rfind('-');
    if (dash == std::string::npos || dash + 1 == stem.size())
        return 0;
    for (std::size_t i = dash + 1; i < stem.size(); ++i)
        if (stem[i] < '0' || stem[i] > '9')
            return 0;
    // The search runs backwards from the dash, so a name that holds dots itself, as in
    // ".a.b.55-0.tmp", still takes only the digits after its last dot; dot == 0 would mean an
    // empty NAME.
    std::size_t dot = stem.rfind('.', dash);
    if (dot == std::string::npos || dot == 0 || dot + 1 == dash)
        return 0;
    long pid = 0;
    for (std::size_t i = dot + 1; i < dash; ++i) {
        // Digits stop being accepted once the value passes 100000000, so a long run of digits
        // cannot overflow the long.
        if (stem[i] < '0' || stem[i] > '9' || pid > 100000000)
            return 0;
        pid = pid * 10 + (stem[i] - '0');
    }
    return pid;
}

bool ProcessIsGone(long pid)
{
    // Signal 0 only checks the pid. Only ESRCH counts as gone, so a live process of another user
    // (EPERM) keeps its temporary.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Follows a link at `path` to what it names, refusing a link in a sticky,
// world-writable folder that belongs to someone else (the classic /tmp trap).
bool ResolveTarget(const fs::path& path, fs::path& resolved, std::string& error)
{
    resolved = path;
    // Each hop lstats the current name. A name that is not a link, or that does not exist yet,
    // ends the walk with success, because Open may create the file there.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link;
        if (::lstat(resolved.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return true;
        fs::path folder = resolved.parent_path().empty() ? fs::path(".") : resolved.parent_path();
        struct stat folderInfo;
        // All four tests must hold to refuse: the folder is sticky and world-writable, and the
        // link belongs neither to the effective user nor to the folder's owner.
        if (::stat(folder.c_str(), &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) &&
            (folderInfo.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != folderInfo.st_uid) {
            error = "will not follow another user's link " + resolved.string();
            errno = EPERM;
            return false;
        }
        std::error_code ec;
        fs::path next = fs::read_symlink(resolved, ec);
        if (ec) {
            error = "cannot read the link " + resolved.string() + ": " + ec.message();
            errno = ec.value();
            return false;
        }
        // A relative link is taken against the link's own folder: "/home/u/a" pointing to "b/c"
        // becomes "/home/u/b/c".
        resolved = next.is_absolute() ? next : folder / next;
    }
    error = "too many links at " + path.string();
    errno = ELOOP;
    return false;
}

} // namespace

int OpenForReading(const fs::path& path, ReadableKind kind)
{
    // O_NONBLOCK lets the open of a FIFO with no writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is then checked on the open descriptor
    // itself, so no other file can slip in between the check and the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        int failure = errno;
        ::close(fd);
        errno = failure;
        return -1;
    }
    if (!KindAllowed(info, kind)) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Regular files never block; reads from here on may.
    int flags = ::fcntl(fd, F_GETFL);
    // If F_GETFL fails, the descriptor is still returned, left non-blocking.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenStreamForReading(const fs::path& path, ReadableKind kind)
{
    int fd = OpenForReading(path, kind);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor. On failure it is closed here, with fdopen's errno
    // kept.
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        int failure = errno;
        ::close(fd);
        errno = failure;
    }
    return stream;
}

bool ReadWholeFile(const fs::path& path, std::string& contents, std::size_t limit, ReadableKind kind)
{
    contents.clear();
    int fd = OpenForReading(path, kind);
    if (fd < 0)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // The limit is checked before appending. With limit 10, 8 bytes held and 4 more read, 12 >
        // 10 gives EFBIG. A file of exactly `limit` bytes passes.
        if (contents.size() + static_cast<std::size_t>(got) > limit) {
            errno = EFBIG;
            ok = false;
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    // errno is kept across close so the caller sees the read failure or EFBIG. On any failure
    // `contents` is left empty.
    int failure = errno;
    ::close(fd);
    errno = failure;
    if (!ok)
        contents.clear();
    return ok;
}

bool IsRegularFile(const fs::path& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

fs::path TemporaryNameFor(const fs::path& target, long pid, int attempt)
{
    fs::path temporary = target;
    // Example: target "/d/scores", pid 1234, attempt 0 gives "/d/.scores.1234-0.tmp", the form
    // TemporaryOwner parses back to 1234.
    temporary.replace_filename("." + target.filename().string() + "." + std::to_string(pid) + "-" +
                               std::to_string(attempt) + kTemporarySuffix);
    return temporary;
}

void RemoveStaleTemporaries(const fs::path& folder)
{
    std::error_code ec;
    // A missing or unreadable folder sets `ec`, and the loop never runs. An error while advancing
    // also ends it.
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, ec);
    // A folder full of files is not scanned without end.
    int looked = 0;
    for (; !ec && entries != fs::directory_iterator() && looked < 100000; entries.increment(ec), ++looked) {
        const fs::path& path = entries->path();
        long pid = TemporaryOwner(path.filename().string());
        // Names not of our form are skipped, as are temporaries of this process (they may be in
        // use) and those of any pid still alive or not shown to be gone.
        if (pid <= 0 || pid == ::getpid() || !ProcessIsGone(pid))
            continue;
        struct stat info;
        // lstat keeps links from being followed. Only regular files owned by the effective user
        // are unlinked.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
}

bool ReplacementFile::Open(const fs::path& target, std::string& error)
{
    // Reopening first drops any earlier temporary and stream.
    Abort();
    error.clear();
    fs::path resolved;
    if (!ResolveTarget(target, resolved, error))
        return false;
    // With no file at the target, 0666 is passed to open, and the process umask narrows it.
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat info;
    if (::stat(resolved.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = target.string() + " is not a file";
            errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        // All permission bits are kept, setuid, setgid and sticky included.
        mode = info.st_mode & 07777;
        keepMode = true;
    }
    RemoveStaleTemporaries(resolved.parent_path());
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kTemporaryAttempts; ++attempt) {
        fs::path temporary = TemporaryNameFor(resolved, ::getpid(), attempt);
        // Made private first; the replaced file's mode is given before any byte is written.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : mode);
        if (fd >= 0)
            temporary_ = temporary;
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "cannot write " + target.string() + ": " + std::strerror(errno);
        temporary_.clear();
        return false;
    }
    // fchmod is not narrowed by the umask, so the kept mode is given exactly.
    if (keepMode)
        ::fchmod(fd, mode);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        int failure = errno;
        ::close(fd);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        error = "cannot write " + target.string() + ": " + std::strerror(failure);
        errno = failure;
        return false;
    }
    target_ = resolved;
    return true;
}

bool ReplacementFile::Commit(std::string& error)
{
    if (!stream_) {
        error = "nothing to write";
        return false;
    }
    errno = 0;
    // fflush and then fsync put the bytes on disk before the rename. fclose runs even when they
    // fail, and the stream is gone either way, so stream_ is cleared before Abort only unlinks the
    // temporary.
    bool written = std::fflush(stream_) == 0 && ::fsync(::fileno(stream_)) == 0;
    written = std::fclose(stream_) == 0 && written;
    stream_ = nullptr;
    if (!written || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        // A failure that leaves errno at 0 is reported as EIO.
        error = "cannot write " + target_.string() + ": " + std::strerror(errno ? errno : EIO);
        Abort();
        return false;
    }
    // The temporary's name now belongs to the target, so it is cleared to keep the destructor's
    // Abort from unlinking anything.
    temporary_.clear();
    // The rename itself lasts only once the folder is on disk too.
    int folder = ::open(target_.parent_path().empty() ? "." : target_.parent_path().c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed open or fsync of the folder is ignored, and Commit still reports success.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void ReplacementFile::Abort()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool ReplaceFileContents(const fs::path& target, std::string_view contents, std::string& error)
{
    ReplacementFile file;
    if (!file.Open(target, error))
        return false;
    // Empty contents skip the write, and Commit then leaves an empty file. On a failed write the
    // destructor's Abort removes the temporary.
    if (!contents.empty() && std::fwrite(contents.data(), 1, contents.size(), file.Stream()) != contents.size()) {
        error = "cannot write " + target.string() + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return file.Commit(error);
}

} // namespace platform
