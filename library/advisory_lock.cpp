// Advisory locks on folders and lock files.
#include "library/advisory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace library {

AdvisoryLock::~AdvisoryLock()
{
    Release();
}

void AdvisoryLock::Release()
{
    // Closing the descriptor also ends the flock lock taken through it. Setting fd_ to -1 makes
    // Held false and a second Release harmless.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool AdvisoryLock::Take(int fd)
{
    if (fd < 0)
        return false;
    int result;
    // A signal that interrupts flock only causes another try.
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Take owns fd either way. On failure fd is closed but flock's errno is kept, so WaitFor
        // can still test for EWOULDBLOCK.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // Any lock already held is released before the new descriptor replaces it.
    Release();
    fd_ = fd;
    return true;
}

bool AdvisoryLock::TryLockFolder(const std::filesystem::path& folder)
{
    if (Held())
        return true;
    return Take(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool AdvisoryLock::TryLockFile(const std::filesystem::path& lockFile)
{
    if (Held())
        return true;
    // Non-blocking, so that a FIFO in the file's place cannot hold the open.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    return Take(fd);
}

bool AdvisoryLock::WaitFor(const std::function<bool()>& tryOnce, std::chrono::milliseconds limit,
                           const std::function<bool()>& keepWaiting)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (tryOnce())
            return true;
        // Only EWOULDBLOCK, meaning that another process holds the lock, keeps the wait going.
        // Example: a 200 ms limit gives about five tries, 50 ms apart.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return false;
        if (keepWaiting && !keepWaiting())
            return false;
        std::this_thread::sleep_for(kLockRetryInterval);
    }
}

} // namespace library
