// A fake of the dealer's delivery service for tests: an HTTPS server of ours
// on 127.0.0.1, with a test certificate authority made on the spot. Each test
// scripts the replies (status, body, how it is cut into pieces, stalls,
// early close) and reads back every request the server received.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A key and certificate in PEM form.
struct TestCertificate {
    std::string keyPem;
    std::string certificatePem;
};

// A certificate authority of the test and the server certificates it signs.
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& name = "Velmora Test CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& CertificatePem() const { return certificatePem_; }
    // A server certificate for the names ("DNS:localhost,IP:127.0.0.1"),
    // valid from `notBefore` to `notAfter` seconds around now.
    TestCertificate Issue(const std::string& subjectAltNames, long notBefore = -3600, long notAfter = 86400) const;

private:
    void* key_ = nullptr;   // EVP_PKEY
    void* cert_ = nullptr;  // X509
    std::string certificatePem_;
};

// One scripted reply.
struct FakeReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::string> headers;   // extra "Name: value" lines
    std::string body;
    // The body goes out in pieces of these sizes (the last one repeated);
    // empty sends it whole.
    std::vector<std::size_t> pieces;
    // Pause after each piece, letting the client read it on its own.
    std::chrono::milliseconds pause{0};
    // The connection closes after this many body bytes (the header still
    // declares the whole body).
    std::size_t closeAfter = static_cast<std::size_t>(-1);
    // After reading the request: no reply at all, until the client leaves
    // or the server stops.
    bool stall = false;
    // The same after this many body bytes.
    std::size_t stallAfter = static_cast<std::size_t>(-1);
    // Run when the request has been read, before replying.
    std::function<void()> onRequest;
};

// One request as the server saw it.
struct FakeRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string msg;   // the text of the body's `msg` element

    // The value of a header (case ignored), empty when missing.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class FakeHttpsServer {
public:
    // The server presents `certificate`; with stallHandshake it accepts
    // connections and never answers the TLS handshake.
    explicit FakeHttpsServer(const TestCertificate& certificate, bool stallHandshake = false);
    ~FakeHttpsServer();
    FakeHttpsServer(const FakeHttpsServer&) = delete;
    FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

    int Port() const { return port_; }
    // "127.0.0.1:<port>": a dealer text naming this server.
    std::string HostAndPort() const;

    // Replies are used one per request, in order; without one the server
    // asks the responder, and without that answers 500.
    void Script(FakeReply reply);
    // Answers each request that no scripted reply is waiting for, by what it
    // asks (several clients at once). Runs on the server's thread.
    void Respond(std::function<FakeReply(const FakeRequest&)> responder);

    std::vector<FakeRequest> Requests() const;
    // TLS handshakes that failed (the client refused the certificate).
    int FailedHandshakes() const { return failedHandshakes_.load(); }
    int Connections() const { return connections_.load(); }

private:
    void Run();
    void Serve(int socket);

    void* context_ = nullptr;  // SSL_CTX
    bool stallHandshake_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> failedHandshakes_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::deque<FakeReply> script_;
    std::function<FakeReply(const FakeRequest&)> responder_;
    std::vector<FakeRequest> requests_;
    std::thread thread_;
};

// Writes text to a file in `folder` and returns its path.
std::filesystem::path WritePemFile(const std::filesystem::path& folder, const std::string& name, const std::string& pem);

} // namespace testing_support
