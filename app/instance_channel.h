// One running instance per user, and execute strings from later starts to
// it: a lock file and a Unix socket in a private (0700) folder under the
// user's runtime folder. The server accepts only clients of its own user
// (checked with the socket's peer credentials); a stale socket is removed
// only by the holder of the lock.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace app {

inline constexpr const char* kInstanceFolder = "velmora";
inline constexpr const char* kInstanceLockFile = "Brevilon.lock";
inline constexpr const char* kInstanceSocketFile = "Brevilon.socket";
// How long a client waits for the running instance to answer.
inline constexpr int kInstanceReplyTimeoutMs = 5000;
// How long a later start waits for a running instance that is still starting
// (it holds the lock but does not listen yet).
inline constexpr int kInstanceStartWaitMs = 10000;

// The private folder below the runtime folder: created 0700, or an existing
// one of this user tightened to 0700. Empty when it cannot be had safely (a
// link, another owner).
std::filesystem::path InstanceFolder(const std::filesystem::path& runtimeFolder);

// The instance lock: held from Acquire until destruction; the system drops
// it when the process ends, however it ends.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds it (or the file cannot be opened).
    bool Acquire(const std::filesystem::path& lockFile);
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

enum class SendResult {
    kAcknowledged, // the instance took the command
    kRefused,      // it answered no (too long, or not this user's)
    kNoInstance,   // nothing listens there
    kFailed,       // no answer in time, or the connection broke
};

// Sends one execute string and waits for the answer.
SendResult SendExecuteString(const std::filesystem::path& socketFile, std::string_view text,
                             int timeoutMs = kInstanceReplyTimeoutMs);

// SendExecuteString to an instance known to run (another process holds the
// lock): while nothing listens yet, asks again until `startWaitMs` has passed.
SendResult SendToStartingInstance(const std::filesystem::path& socketFile, std::string_view text,
                                  int startWaitMs = kInstanceStartWaitMs);

// The server: a thread that answers one connection at a time. The handler
// runs on that thread with each accepted execute string; it must only queue it.
class InstanceServer {
public:
    using Handler = std::function<void(std::string text)>;

    InstanceServer() = default;
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Removes a stale socket, binds, listens and starts the thread. Call only
    // while holding the instance lock.
    bool Start(const std::filesystem::path& socketFile, Handler handler);
    void Stop();
    // Connections refused because they came from another user (tests).
    int RefusedPeers() const { return refusedPeers_; }

private:
    void Run();
    void Answer(int connection);

    std::filesystem::path socketFile_;
    Handler handler_;
    std::thread thread_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::atomic<int> refusedPeers_{0};
};

} // namespace app
