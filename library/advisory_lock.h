// Advisory locks that the program's processes take in turn: a sync holds one
// on its save folder, a save of the library list one on a lock file beside
// the list. A lock ends with its holder, even a killed one.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace library {

class AdvisoryLock {
public:
    AdvisoryLock() = default;
    ~AdvisoryLock();
    AdvisoryLock(const AdvisoryLock&) = delete;
    AdvisoryLock& operator=(const AdvisoryLock&) = delete;

    // Takes the lock on the folder itself without waiting. False with errno:
    // EWOULDBLOCK while another holds it, else the folder could not be opened.
    bool TryLockFolder(const std::filesystem::path& folder);
    // Takes the lock on `lockFile` (made, 0600, when missing; a link in its
    // place is refused) without waiting; false with errno as above.
    bool TryLockFile(const std::filesystem::path& lockFile);
    // Tries `tryOnce` until it holds, `limit` has passed, or `keepWaiting`
    // (run between tries, it may pump the window) says no more. True when held.
    bool WaitFor(const std::function<bool()>& tryOnce, std::chrono::milliseconds limit,
                 const std::function<bool()>& keepWaiting = {});

    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    bool Take(int fd);

    int fd_ = -1;
};

// How often a wait for a lock tries again.
inline constexpr std::chrono::milliseconds kLockRetryInterval{50};

} // namespace library
