// A plain HTTP server of the tests on 127.0.0.1: each path has a scripted
// reply (status, content type, body sent whole, in chunks or slowly, a
// redirect, a stall) and every request line is kept for the test to read.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct LoopbackReply {
    int status = 200;
    std::string contentType = "application/octet-stream";
    std::vector<std::string> headers; // extra "Name: value" lines
    std::string body;
    // Transfer-Encoding: chunked, in pieces of `piece` bytes.
    bool chunked = false;
    // The body goes out in pieces of this size with `pause` after each.
    std::size_t piece = 0;
    std::chrono::milliseconds pause{0};
    // After this many body bytes nothing more is sent until the client
    // leaves or the server stops (the header declares the whole body).
    std::size_t stallAfter = static_cast<std::size_t>(-1);
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Serves `reply` for `path` (the request target without its query).
    void Serve(const std::string& path, LoopbackReply reply);
    // A 302 from `path` to `location`.
    void Redirect(const std::string& path, const std::string& location);
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string Address(const std::string& path) const;
    int Port() const { return port_; }
    // Request targets received so far, query included.
    std::vector<std::string> Requests() const;
    // Waits until a request for `path` has arrived.
    bool WaitForRequest(const std::string& path, std::chrono::milliseconds limit);
    // Lets stalled replies go on sending.
    void ReleaseStalls();

private:
    void AcceptLoop();
    void Handle(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stallsReleased_ = false;
    std::map<std::string, LoopbackReply> replies_;
    std::vector<std::string> requests_;
    std::vector<int> clients_;
    std::vector<std::thread> handlers_;
    std::thread acceptor_;
};

} // namespace testing_support
