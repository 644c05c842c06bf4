// Scratch files of deliveries, and the sweep of those killed runs left.
#include "library/download_scratch.h"

#include "common/file_names.h"
#include "library/delivered_piece.h"
#include "library/download_file_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace library {

namespace fs = std::filesystem;

namespace {

// Length of the random part of a further scratch name; RandomWord makes words of this length and
// IsVariantWord accepts only this length, so a name made by Create is one the sweep recognises.
constexpr std::size_t kVariantLength = 6;

std::string RandomWord()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    // sizeof kLetters is 63 because it counts the terminating NUL, so the range 0 to 61 covers
    // exactly the 62 letters and digits and never picks the NUL.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string word;
    for (std::size_t i = 0; i < kVariantLength; ++i)
        word += kLetters[pick(source)];
    return word;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Accepts only what RandomWord can make: exactly kVariantLength ASCII letters or digits, so
// "~abc12" fails on length and "~abc-12" fails on the '-'.
bool IsVariantWord(std::string_view word)
{
    if (word.size() != kVariantLength)
        return false;
    for (char c : word)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// A regular file of this user that no other name shares: the only kind the
// sweep may take for one of ours.
bool MayBeOurs(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` from the folder when it is ours and no process holds its
// lock; the lock, taken here, keeps it from being taken up meanwhile.
bool RemoveIfStale(int folder, const char* name, bool emptyOnly)
{
    // The first look does not follow a symbolic link, so a link standing at a scratch name is
    // never opened through.
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !MayBeOurs(seen))
        return false;
    if (emptyOnly && seen.st_size != 0)
        return false;
    // O_NONBLOCK keeps the open from hanging if something other than a regular file took the name
    // after the first look; O_NOFOLLOW refuses a link swapped in meanwhile.
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened {};
    bool removed = false;
    // The open descriptor must be the same file that was looked at, and the lock must be free: a
    // live DownloadScratch keeps its lock, so LOCK_NB fails for it and the file stays.
    if (::fstat(fd, &opened) == 0 && SameFile(seen, opened) && MayBeOurs(opened) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat now {};
        // The name is looked at a third time while the lock is held, so only the exact file locked
        // here is unlinked, and a write probe that gained content meanwhile is kept.
        if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened) &&
            (!emptyOnly || now.st_size == 0))
            removed = ::unlinkat(folder, name, 0) == 0;
    }
    ::close(fd);
    return removed;
}

// Checks only the prefix and the total length, not which characters follow the prefix.
bool IsWriteProbeName(std::string_view name)
{
    const std::string_view prefix = common::file_names::kWritableProbePrefix;
    return name.size() == prefix.size() + kVariantLength && name.substr(0, prefix.size()) == prefix;
}

} // namespace

DownloadScratch::~DownloadScratch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool DownloadScratch::TryName(const fs::path& path)
{
    // O_EXCL makes the file new or fails with EEXIST, so nothing already at the name is ever
    // truncated; 0600 keeps it to this user.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Ours a moment ago, so it may go again.
        const int error = errno;
        ::unlink(path.c_str());
        ::close(fd);
        // errno is restored after unlink and close so Create can still tell EEXIST apart from
        // other failures.
        errno = error;
        return false;
    }
    // Device and inode are kept so AtItsName can later tell whether the name still refers to this
    // very file.
    fd_ = fd;
    path_ = path;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

bool DownloadScratch::Create(const fs::path& folder, std::string_view productNumber)
{
    // An empty target path stands for a product number that cannot be a file name; Create then
    // fails with EINVAL without touching the folder.
    const fs::path first = GetDownloadTargetPath(folder, productNumber);
    if (first.empty()) {
        errno = EINVAL;
        return false;
    }
    if (TryName(first))
        return true;
    // Only a taken name leads to further names; any other failure ends Create with errno from
    // open, flock or fstat.
    if (errno != EEXIST)
        return false;
    // Something else holds the name: it is left as it is.
    const std::string extension = first.extension().string();
    const std::string stem = first.stem().string();
    for (int attempt = 0; attempt < kScratchNameTries; ++attempt) {
        // For example stem "~ABC123" and extension ".mtd" give "~ABC123~x9Qa2Z.mtd"; after
        // kScratchNameTries taken names Create fails with errno still EEXIST.
        const fs::path other = folder / (stem + kScratchVariantMark + RandomWord() + extension);
        if (TryName(other))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool DownloadScratch::AtItsName() const
{
    struct stat info {};
    // lstat compares the name's current file with the one made, so a file renamed away, or one
    // replaced under the name, is neither removed nor counted as ours.
    return fd_ >= 0 && ::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

// The file is unlinked before the descriptor is closed, so its lock is held until the name is gone
// and the sweep cannot meanwhile take it for a stale file.
void DownloadScratch::Remove()
{
    if (AtItsName())
        ::unlink(path_.c_str());
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool IsDownloadScratchName(std::string_view name)
{
    // The first character must be the download prefix; the extension is then taken off, and after
    // it any "~" plus a variant word.
    if (name.size() < 2 || name.front() != kDownloadPrefix[0])
        return false;
    std::string_view stem = name.substr(1);
    if (EndsWith(stem, kScoreExtension))
        stem.remove_suffix(std::strlen(kScoreExtension));
    else if (EndsWith(stem, kLessonExtension))
        stem.remove_suffix(std::strlen(kLessonExtension));
    else
        return false;
    // rfind is enough, because a product number passing IsSafeProductFileName cannot itself
    // contain "~".
    const std::size_t mark = stem.rfind(kScratchVariantMark);
    if (mark != std::string_view::npos) {
        if (!IsVariantWord(stem.substr(mark + 1)))
            return false;
        stem = stem.substr(0, mark);
    }
    return IsSafeProductFileName(stem);
}

int RemoveStaleScratchFiles(const fs::path& folder)
{
    // The folder is opened once and its descriptor is used for every *at call, so entries are
    // resolved against that same folder even if the path changes during the sweep.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // On success fdopendir takes over the descriptor, and closedir later closes it; it is closed
    // by hand only when fdopendir fails.
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (IsDownloadScratchName(name))
            removed += RemoveIfStale(fd, entry->d_name, false) ? 1 : 0;
        else if (IsWriteProbeName(name))
            removed += RemoveIfStale(fd, entry->d_name, true) ? 1 : 0;
    }
    ::closedir(entries);
    return removed;
}

} // namespace library
