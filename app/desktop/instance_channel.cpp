// The instance lock and the execute-string socket.
#include "app/desktop/instance_channel.h"

#include "app/desktop/execute_command.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

// Every answer is one byte. The first byte is the acknowledgement or the refusal; the optional
// second byte reuses the same two values for carried out and not carried out.
constexpr char kAcknowledged = '1';
constexpr char kRefused = '0';
// How long the server waits for a connected client to finish its string.
constexpr int kClientTimeoutMs = 2000;

bool SocketAddress(const fs::path& file, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const std::string path = file.string();
    // sun_path must hold the path and a terminating zero, which the memset supplies. A path
    // exactly as long as sun_path is refused.
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // The remaining time is computed again on each round, so retries after EINTR never run
        // past the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd poller{fd, events, 0};
        const int ready = ::poll(&poller, 1, static_cast<int>(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a peer that has closed produce an error here instead of a SIGPIPE
        // that would end the process.
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        // A send of zero bytes is treated as failure so the loop cannot spin forever.
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

fs::path InstanceFolder(const fs::path& runtimeFolder)
{
    if (runtimeFolder.empty())
        return {};
    std::error_code error;
    fs::create_directories(runtimeFolder, error);
    const fs::path folder = runtimeFolder / kInstanceFolder;
    // The folder is created 0700 in one step. EEXIST is accepted, and the checks below decide
    // whether the existing folder may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat status {};
    // lstat, not stat, so a symlink at this name is refused rather than followed. The folder must
    // also belong to the effective user.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return {};
    // An existing folder with group or other bits set is tightened. If chmod fails, no folder is
    // returned.
    if ((status.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

SendResult SendExecuteString(const fs::path& socketFile, std::string_view text, int timeoutMs, int resultWaitMs)
{
    sockaddr_un address;
    if (!SocketAddress(socketFile, &address))
        return SendResult::kNoInstance;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SendResult::kFailed;
    // Closer closes the socket on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno == ENOENT || errno == ECONNREFUSED ? SendResult::kNoInstance : SendResult::kFailed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A server that refuses answers at once and closes, so a failed write
    // may still leave its answer to read.
    const bool written = WriteAll(fd, text.data(), text.size()) && ::shutdown(fd, SHUT_WR) == 0;
    if (!WaitFor(fd, POLLIN, deadline))
        return SendResult::kFailed;
    char answer = 0;
    const ssize_t got = ::recv(fd, &answer, 1, 0);
    // No byte at all after a complete write means the server closed without answering, which
    // counts as refused. An error, or a close after a failed write, counts as failed.
    if (got != 1)
        return got == 0 && written ? SendResult::kRefused : SendResult::kFailed;
    if (answer != kAcknowledged || !written)
        return SendResult::kRefused;
    // The outcome wait has its own deadline counted from now. When resultWaitMs is 0 or the wait
    // times out, the answer stays kAcknowledged.
    if (resultWaitMs <= 0 ||
        !WaitFor(fd, POLLIN, std::chrono::steady_clock::now() + std::chrono::milliseconds(resultWaitMs)))
        return SendResult::kAcknowledged;
    // An instance that tells no outcome closes without a second byte.
    char outcome = 0;
    if (::recv(fd, &outcome, 1, 0) != 1)
        return SendResult::kAcknowledged;
    // Any byte other than the two known ones still counts only as acknowledged.
    return outcome == kAcknowledged ? SendResult::kCarriedOut
           : outcome == kRefused    ? SendResult::kNotCarriedOut
                                    : SendResult::kAcknowledged;
}

SendResult SendToStartingInstance(const std::filesystem::path& socketFile, std::string_view text, int startWaitMs,
                                  int resultWaitMs)
{
    // The deadline is checked only after a kNoInstance. Each attempt may itself take up to
    // kInstanceReplyTimeoutMs, so a call can run past startWaitMs. With 10000 ms and attempts that
    // fail at once, about 200 tries are made, 50 ms apart.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startWaitMs);
    for (;;) {
        const SendResult result = SendExecuteString(socketFile, text, kInstanceReplyTimeoutMs, resultWaitMs);
        if (result != SendResult::kNoInstance || std::chrono::steady_clock::now() >= deadline)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Each reply holding a counter adds one to it, which the server reads against kMaxPendingReplies.
// A default-constructed reply counts nothing.
ExecuteReply::ExecuteReply(int connection, std::shared_ptr<std::atomic<int>> pending)
    : connection_(connection), pending_(std::move(pending))
{
    if (pending_)
        ++*pending_;
}

ExecuteReply::~ExecuteReply()
{
    Close();
}

// The moved-from reply keeps -1 and no counter, so its destructor neither closes the socket nor
// counts down a second time.
ExecuteReply::ExecuteReply(ExecuteReply&& other) noexcept
    : connection_(std::exchange(other.connection_, -1)), pending_(std::move(other.pending_))
{
}

ExecuteReply& ExecuteReply::operator=(ExecuteReply&& other) noexcept
{
    if (this != &other) {
        // The current connection is closed and counted down before the other one is taken over.
        Close();
        connection_ = std::exchange(other.connection_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

void ExecuteReply::Send(bool carriedOut)
{
    if (connection_ < 0)
        return;
    // A sender that stopped waiting is no reason to wait here.
    const char outcome = carriedOut ? kAcknowledged : kRefused;
    // MSG_DONTWAIT keeps the window thread from blocking on a full buffer. A failed send is
    // ignored, and the connection closes either way.
    if (::send(connection_, &outcome, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        // Nothing more to tell: the sender is gone.
    }
    Close();
}

void ExecuteReply::Close()
{
    if (connection_ >= 0) {
        ::close(connection_);
        connection_ = -1;
        // The counter drops only when an open connection is actually closed. Later calls find
        // connection_ at -1 and only release the pointer.
        if (pending_)
            --*pending_;
    }
    pending_.reset();
}

InstanceServer::~InstanceServer()
{
    Stop();
}

bool InstanceServer::Start(const fs::path& socketFile, Handler handler)
{
    // The plain handler drops its ExecuteReply when the lambda returns. That closes the connection
    // without an outcome byte, so the sender's second recv sees end-of-file and reports
    // kAcknowledged.
    return Start(socketFile, [handler = std::move(handler)](std::string text, ExecuteReply) { handler(std::move(text)); });
}

bool InstanceServer::Start(const fs::path& socketFile, ReplyingHandler handler, Acceptor accept)
{
    // Stop first, so a repeated Start releases the earlier thread, descriptors and socket file.
    Stop();
    sockaddr_un address;
    if (!SocketAddress(socketFile, &address))
        return false;
    // Only the lock holder gets here, so a socket left behind is a dead instance's.
    struct stat status {};
    if (::lstat(socketFile.c_str(), &status) == 0) {
        // A file at this path that is not a socket is left untouched, and the start fails.
        if (!S_ISSOCK(status.st_mode))
            return false;
        ::unlink(socketFile.c_str());
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return false;
    // The 0077 umask during bind gives the new socket file owner-only permissions. The earlier
    // mask is restored at once.
    const mode_t previous = ::umask(0077);
    const bool bound = ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    if (!bound || ::listen(listenFd_, 8) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        Stop();
        return false;
    }
    socketFile_ = socketFile;
    handler_ = std::move(handler);
    accept_ = std::move(accept);
    // The thread uses this; the destructor's Stop joins it before the members go away.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void InstanceServer::Stop()
{
    if (thread_.joinable()) {
        const char wake = 0;
        // One byte on the wake pipe wakes the poll in Run, which then sees pollers[1] set and
        // returns.
        if (::write(wakeFds_[1], &wake, 1) < 0) {
            // The thread also ends when the listening socket closes below.
        }
        thread_.join();
    }
    // The descriptors are closed only after the join, so Run never polls a closed descriptor.
    for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (!socketFile_.empty()) {
        ::unlink(socketFile_.c_str());
        socketFile_.clear();
    }
}

void InstanceServer::Run()
{
    for (;;) {
        pollfd pollers[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(pollers, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is checked before the listener, so a stop request wins even when a
        // connection is waiting.
        if (pollers[1].revents != 0)
            return;
        if ((pollers[0].revents & POLLIN) == 0)
            continue;
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // When Answer returns true, the connection has either been closed inside it or handed to
        // an ExecuteReply, so only false closes it here.
        if (!Answer(connection))
            ::close(connection);
    }
}

bool InstanceServer::Answer(int connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the connecting process's uid. Another user's connection gets the refusal
    // byte and is counted in refusedPeers_.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        peer.uid != ::geteuid()) {
        ++refusedPeers_;
        WriteAll(connection, &kRefused, 1);
        return false;
    }
    // The 2-second deadline covers the whole string, and other clients wait meanwhile because one
    // thread serves connections in turn. The sender ends its string by shutting down its writing
    // side, which makes recv return 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientTimeoutMs);
    std::string text;
    char buffer[256];
    for (;;) {
        if (!WaitFor(connection, POLLIN, deadline))
            return false;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        // The limit is checked after each append, so up to 255 bytes beyond it may be read before
        // the refusal.
        if (text.size() > kMaxExecuteLength) {
            WriteAll(connection, &kRefused, 1);
            return false;
        }
    }
    // The acceptor runs before the acknowledgement, so a refused command never reaches the
    // handler.
    if (accept_ && !accept_(text)) {
        WriteAll(connection, &kRefused, 1);
        return false;
    }
    if (!WriteAll(connection, &kAcknowledged, 1))
        return false;
    // Too many senders still waiting: this one hears the acknowledgement only.
    if (pendingReplies_->load() >= kMaxPendingReplies) {
        ::close(connection);
        handler_(std::move(text), ExecuteReply());
        return true;
    }
    // The ExecuteReply now owns the connection and closes it when sent or dropped.
    handler_(std::move(text), ExecuteReply(connection, pendingReplies_));
    return true;
}

} // namespace app
