// The tests' plain HTTP server on loopback.
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace testing_support {
namespace {

// Loops because send may write only part of the buffer; MSG_NOSIGNAL turns a write to a peer that
// has gone into an error instead of a SIGPIPE. A zero or negative result ends with false, and the
// rest of the bytes stay unsent.
bool SendAll(int fd, const char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t sent = ::send(fd, data, count, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool SendText(int fd, const std::string& text)
{
    return SendAll(fd, text.data(), text.size());
}

// Only 200, 302 and 404 get their usual phrase; any other status goes out with the reason
// "Status".
const char* ReasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

} // namespace

// Port 0 lets the kernel choose a free loopback port, which getsockname reads back. If bind or
// listen fails, port_ is never set and no accept thread starts.
LoopbackHttpServer::LoopbackHttpServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
        return;
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Order matters: stopping_ and ReleaseStalls wake handlers waiting in a stall, and shutting the
// listener down makes accept4 fail so AcceptLoop returns. Once the acceptor is joined no handler
// threads are added, so handlers_ is walked without the lock. Shutting each client down ends a
// handler's blocking recv.
LoopbackHttpServer::~LoopbackHttpServer()
{
    stopping_ = true;
    ReleaseStalls();
    ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable())
        acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (int client : clients_)
            ::shutdown(client, SHUT_RDWR);
    }
    for (auto& handler : handlers_)
        if (handler.joinable())
            handler.join();
    ::close(listener_);
}

// Keyed by path without query; a second call for the same path replaces the first reply.
void LoopbackHttpServer::Serve(const std::string& path, LoopbackReply reply)
{
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

void LoopbackHttpServer::Redirect(const std::string& path, const std::string& location)
{
    LoopbackReply reply;
    reply.status = 302;
    reply.contentType = "text/html";
    reply.headers.push_back("Location: " + location);
    Serve(path, std::move(reply));
}

std::string LoopbackHttpServer::Address(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Matches each recorded target with its query cut off, so "/feed?x=1" counts for "/feed". Woken by
// Handle's notify; false once `limit` passes without a match.
bool LoopbackHttpServer::WaitForRequest(const std::string& path, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        return std::any_of(requests_.begin(), requests_.end(),
                           [&](const std::string& target) { return target.substr(0, target.find('?')) == path; });
    });
}

// The flag is set under the lock so that a handler cannot miss it between checking and waiting. It
// is never cleared, so later replies with stallAfter no longer stall.
void LoopbackHttpServer::ReleaseStalls()
{
    {
        std::lock_guard lock(mutex_);
        stallsReleased_ = true;
    }
    changed_.notify_all();
}

// Each connection gets its own handler thread. The descriptor is recorded so that the destructor
// can shut it down.
void LoopbackHttpServer::AcceptLoop()
{
    while (!stopping_) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (stopping_)
                return;
            continue;
        }
        // Pieces go out as they are written, as from a real server.
        int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::lock_guard lock(mutex_);
        clients_.push_back(client);
        handlers_.emplace_back([this, client] { Handle(client); });
    }
}

void LoopbackHttpServer::Handle(int client)
{
    // One request per connection: read up to the blank line.
    std::string request;
    char chunk[4096];
    // Stops at the blank line, when the peer closes or fails, or after 64 KiB.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        request.append(chunk, static_cast<std::size_t>(got));
    }
    // The target is the text between the first two spaces: "GET /a?b HTTP/1.1" gives "/a?b". A
    // malformed line gives an empty target, which is still recorded.
    const std::size_t firstSpace = request.find(' ');
    const std::size_t secondSpace = request.find(' ', firstSpace + 1);
    std::string target = firstSpace == std::string::npos || secondSpace == std::string::npos
        ? std::string()
        : request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    LoopbackReply reply;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(target);
        // The reply is copied under the lock, so a later Serve call does not change a reply
        // already being sent.
        auto found = replies_.find(target.substr(0, target.find('?')));
        if (found != replies_.end()) {
            reply = found->second;
            known = true;
        }
    }
    changed_.notify_all();
    if (!known) {
        reply.status = 404;
        reply.contentType = "text/html";
        reply.body = "<html><body>Not here</body></html>";
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonFor(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& header : reply.headers)
        head += header + "\r\n";
    head += reply.chunked ? std::string("Transfer-Encoding: chunked\r\n")
                          : "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    bool good = SendText(client, head);
    // A piece of 0 sends the body in one write; the max with 1 keeps the step positive.
    const std::size_t piece = reply.piece ? reply.piece : std::max<std::size_t>(reply.body.size(), 1);
    for (std::size_t at = 0; good && at < reply.body.size();) {
        // Once `at` reaches stallAfter, waits for ReleaseStalls or destruction; on destruction the
        // rest of the body is dropped.
        if (at >= reply.stallAfter) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stallsReleased_ || stopping_.load(); });
            if (stopping_)
                break;
        }
        // Clipped so a piece ends exactly at stallAfter: with piece 10 and stallAfter 15, the
        // writes are 10 and then 5, and then the stall.
        std::size_t n = std::min(piece, reply.body.size() - at);
        if (at < reply.stallAfter)
            n = std::min(n, reply.stallAfter - at);
        if (reply.chunked) {
            // The chunk size is written in hex: 26 bytes give "1a\r\n".
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            good = SendText(client, size) && SendAll(client, reply.body.data() + at, n) && SendText(client, "\r\n");
        } else {
            good = SendAll(client, reply.body.data() + at, n);
        }
        at += n;
        // No pause after the last piece.
        if (reply.pause.count() > 0 && at < reply.body.size())
            std::this_thread::sleep_for(reply.pause);
    }
    // The closing zero chunk goes out only if every write succeeded.
    if (good && reply.chunked)
        SendText(client, "0\r\n\r\n");
    ::shutdown(client, SHUT_WR);
    // Let the client read to the end before the socket goes.
    while (::recv(client, chunk, sizeof chunk, 0) > 0) {
    }
    // The descriptor leaves clients_ before close, so the destructor never shuts down a number
    // that may since have been reused.
    std::lock_guard lock(mutex_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    ::close(client);
}

} // namespace testing_support
