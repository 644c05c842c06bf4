// One running instance per user, and execute strings from later starts to
// it: a lock file and a Unix socket in a private (0700) folder under the
// user's runtime folder. The server accepts only clients of its own user
// (checked with the socket's peer credentials); a stale socket is removed
// only by the holder of the lock. The server acknowledges a command at once
// and may later send one more byte: whether it was carried out.
#pragma once

#include "platform/advisory_lock.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace app {

inline constexpr const char* kInstanceFolder = "velmora";
inline constexpr const char* kInstanceLockFile = "Brevilon.lock";
inline constexpr const char* kInstanceSocketFile = "Brevilon.socket";
// How long a client waits for the running instance to answer.
inline constexpr int kInstanceReplyTimeoutMs = 5000;
// How long a later start waits for a running instance that is still starting
// (it holds the lock but does not listen yet).
inline constexpr int kInstanceStartWaitMs = 10000;
// How long a later start waits, once its command was taken, to hear whether
// it was carried out: the instance may be in its start-up or in a dialog.
inline constexpr int kInstanceResultWaitMs = 5000;
// Commands taken but not yet carried out whose senders still wait to hear;
// beyond this the sender hears only the acknowledgement.
inline constexpr int kMaxPendingReplies = 32;

// The private folder below the runtime folder: created 0700, or an existing
// one of this user tightened to 0700. Empty when it cannot be had safely (a
// link, another owner).
std::filesystem::path InstanceFolder(const std::filesystem::path& runtimeFolder);

// The instance lock: held from Acquire until destruction; the system drops
// it when the process ends, however it ends.
class InstanceLock {
public:
    // False when another process holds it (or the file cannot be opened).
    bool Acquire(const std::filesystem::path& lockFile) { return lock_.TryLockFile(lockFile); }
    bool Held() const { return lock_.Held(); }

private:
    platform::AdvisoryLock lock_;
};

enum class SendResult {
    kCarriedOut,    // the instance took the command and reports it done
    kAcknowledged,  // the instance took the command; no outcome came in time
    kNotCarriedOut, // the instance took it and reports it failed (the file did not open)
    kRefused,       // it answered no (too long, not this user's, or not wanted now)
    kNoInstance,    // nothing listens there
    kFailed,        // no answer in time, or the connection broke
};

// True for the answers that mean the instance took the command.
inline bool WasTaken(SendResult result)
{
    return result == SendResult::kCarriedOut || result == SendResult::kAcknowledged ||
           result == SendResult::kNotCarriedOut;
}

// Sends one execute string and waits for the answer; with `resultWaitMs`,
// then waits that long for the outcome.
SendResult SendExecuteString(const std::filesystem::path& socketFile, std::string_view text,
                             int timeoutMs = kInstanceReplyTimeoutMs, int resultWaitMs = 0);

// SendExecuteString to an instance known to run (another process holds the
// lock): while nothing listens yet, asks again until `startWaitMs` has passed.
SendResult SendToStartingInstance(const std::filesystem::path& socketFile, std::string_view text,
                                  int startWaitMs = kInstanceStartWaitMs, int resultWaitMs = 0);

// The instance's word to the sender of one command once it has been carried
// out. One byte after the acknowledgement; dropped unsent, the sender hears
// no outcome. Sending never blocks.
class ExecuteReply {
public:
    ExecuteReply() = default;
    ExecuteReply(int connection, std::shared_ptr<std::atomic<int>> pending);
    ~ExecuteReply();
    ExecuteReply(ExecuteReply&& other) noexcept;
    ExecuteReply& operator=(ExecuteReply&& other) noexcept;
    ExecuteReply(const ExecuteReply&) = delete;
    ExecuteReply& operator=(const ExecuteReply&) = delete;

    bool Pending() const { return connection_ >= 0; }
    void Send(bool carriedOut);

private:
    void Close();

    int connection_ = -1;
    std::shared_ptr<std::atomic<int>> pending_;
};

// A command taken by the server, waiting for the window thread.
struct HandedOverCommand {
    std::string text;
    ExecuteReply reply;
};

// Commands from the server's thread, kept in order until the window thread
// may carry them out (after start-up, with no modal dialog open).
class HandOverQueue {
public:
    void Push(HandedOverCommand command)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(command));
    }
    std::deque<HandedOverCommand> TakeAll()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(queue_, {});
    }

private:
    std::mutex mutex_;
    std::deque<HandedOverCommand> queue_;
};

// The server: a thread that answers one connection at a time. The handler
// runs on that thread with each accepted execute string; it must only queue it.
class InstanceServer {
public:
    using Handler = std::function<void(std::string text)>;
    // Also given the way to tell the sender the outcome.
    using ReplyingHandler = std::function<void(std::string text, ExecuteReply reply)>;
    // Asked on the server's thread before a command is taken: false refuses it.
    using Acceptor = std::function<bool(std::string_view text)>;

    InstanceServer() = default;
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Removes a stale socket, binds, listens and starts the thread. Call only
    // while holding the instance lock.
    bool Start(const std::filesystem::path& socketFile, Handler handler);
    bool Start(const std::filesystem::path& socketFile, ReplyingHandler handler, Acceptor accept = {});
    void Stop();
    // Connections refused because they came from another user (tests).
    int RefusedPeers() const { return refusedPeers_; }

private:
    void Run();
    // False when the connection is to be closed now; true when a reply took it.
    bool Answer(int connection);

    std::filesystem::path socketFile_;
    ReplyingHandler handler_;
    Acceptor accept_;
    std::shared_ptr<std::atomic<int>> pendingReplies_ = std::make_shared<std::atomic<int>>(0);
    std::thread thread_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::atomic<int> refusedPeers_{0};
};

} // namespace app
