// The fake delivery service: OpenSSL on a loopback socket, one connection at
// a time, replies taken from the test's script.
#include "support/fake_https_server.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

// Writes the certificate as PEM into an in-memory BIO, then copies the BIO's bytes into a string
// before the BIO is freed, because the data pointer belongs to the BIO.
std::string ToPem(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

// Same as the certificate version, but for a private key; the null cipher and password arguments
// mean the PEM is written unencrypted, so the server can read it back with no password.
std::string ToPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

// Both issuer and subject go into the context because the "hash" subject key identifier is
// computed from the subject's key, and "keyid:always" copies the issuer's subject key identifier.
// X509_add_ext stores its own copy, so the local extension is freed afterwards.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("test certificate extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// notBefore and notAfter are offsets in seconds from now. With no issuer, the certificate names
// itself as issuer (self-issued). The result is unsigned: callers add extensions first and sign
// last, since signing covers them.
X509* MakeCertificate(EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer, long notBefore, long notAfter, long serial)
{
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(certificate), notAfter);
    X509_set_pubkey(certificate, subjectKey);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    return certificate;
}

// Keeps calling SSL_write until every byte is out, and returns false at the first call that writes
// nothing.
bool WriteAll(SSL* ssl, const char* data, std::size_t count)
{
    while (count > 0) {
        int written = SSL_write(ssl, data, static_cast<int>(count));
        if (written <= 0)
            return false;
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Folds only ASCII A–Z, which is enough for header names.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Strips spaces and tabs at the front, and also CR and LF at the back. For example, "  text/xml\r"
// becomes "text/xml"; an all-blank input gives "".
std::string Trim(const std::string& text)
{
    std::size_t start = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

// Waits until the socket closes or the server stops.
void WaitForCloseOrStop(int socket, int stopFd)
{
    // Drains and discards whatever the client sends. It returns on EOF, on an error, or when the
    // 5-second receive timeout set in Run expires. Nothing ever reads the stop pipe, so once it
    // has been written every later call returns at once.
    pollfd fds[2] = {{socket, POLLIN, 0}, {stopFd, POLLIN, 0}};
    char scratch[4096];
    while (poll(fds, 2, -1) > 0) {
        if (fds[1].revents)
            return;
        if (fds[0].revents) {
            if (recv(socket, scratch, sizeof scratch, 0) <= 0)
                return;
        }
    }
}

} // namespace

// Matches names case-insensitively and returns the first match. A missing header and an empty one
// both give "", which is why HasHeader exists.
std::string FakeRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (Lower(key) == Lower(name))
            return value;
    return "";
}

bool FakeRequest::HasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (Lower(header.first) == Lower(name))
            return true;
    return false;
}

// The authority is a self-signed P-256 certificate with serial 1, valid from one day ago until 30
// days ahead (86400 s per day). The subject key identifier lets issued certificates point back to
// it through their authority key identifier.
TestCertificateAuthority::TestCertificateAuthority(const std::string& name)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = MakeCertificate(key, name, nullptr, -86400, 30 * 86400, 1);
    AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    X509_sign(certificate, key, EVP_sha256());
    key_ = key;
    cert_ = certificate;
    certificatePem_ = ToPem(certificate);
}

// The authority owns its key and certificate and frees both here.
TestCertificateAuthority::~TestCertificateAuthority()
{
    X509_free(static_cast<X509*>(cert_));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

TestCertificate TestCertificateAuthority::Issue(const std::string& subjectAltNames, long notBefore, long notAfter) const
{
    static std::atomic<long> serial{100};
    auto* issuer = static_cast<X509*>(cert_);
    auto* issuerKey = static_cast<EVP_PKEY*>(key_);
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = MakeCertificate(key, "fake delivery service", issuer, notBefore, notAfter, ++serial);
    AddExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, issuer, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, issuer, NID_subject_alt_name, subjectAltNames.c_str());
    AddExtension(certificate, issuer, NID_authority_key_identifier, "keyid:always");
    X509_sign(certificate, issuerKey, EVP_sha256());
    TestCertificate result{ToPem(key), ToPem(certificate)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return result;
}

// Loads the PEM pair into one SSL_CTX used for every connection. That context keeps its own
// references, so the parsed certificate and key are freed right away.
FakeHttpsServer::FakeHttpsServer(const TestCertificate& certificate, bool stallHandshake)
    : stallHandshake_(stallHandshake)
{
    // A client that drops the connection mid-handshake must not end the test.
    signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certBio = BIO_new_mem_buf(certificate.certificatePem.data(), static_cast<int>(certificate.certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(certificate.keyPem.data(), static_cast<int>(certificate.keyPem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    if (!cert || !key || SSL_CTX_use_certificate(context, cert) != 1 || SSL_CTX_use_PrivateKey(context, key) != 1)
        throw std::runtime_error("fake server certificate");
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    context_ = context;

    // The address has port 0, so the kernel picks a free loopback port; getsockname then reads
    // back which one it chose.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0)
        throw std::runtime_error("fake server socket");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("fake server pipe");
    // The thread starts last, after every member that Run reads has been set.
    thread_ = std::thread([this] { Run(); });
}

// The byte written to the stop pipe wakes Run's poll, or a WaitForCloseOrStop in progress. The
// join happens before the descriptors are closed, so the thread never uses a closed one.
FakeHttpsServer::~FakeHttpsServer()
{
    stopping_ = true;
    (void)!write(stopPipe_[1], "x", 1);
    thread_.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::string FakeHttpsServer::HostAndPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

// Scripted replies are consumed first in, first out, one per request, and take precedence over the
// responder.
void FakeHttpsServer::Script(FakeReply reply)
{
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
}

void FakeHttpsServer::Respond(std::function<FakeReply(const FakeRequest&)> responder)
{
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<FakeRequest> FakeHttpsServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Connections are handled one after another: the next accept waits until the current connection is
// fully served. A connection is counted before its handshake, so stalled and failed handshakes are
// counted too.
void FakeHttpsServer::Run()
{
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    while (!stopping_) {
        if (poll(fds, 2, -1) <= 0 || fds[1].revents)
            return;
        int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++connections_;
        // A client that stops talking does not hold the server for long.
        timeval timeout{5, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (stallHandshake_)
            WaitForCloseOrStop(socket, stopPipe_[0]);
        else
            Serve(socket);
        close(socket);
    }
}

// A failed handshake is counted and the connection dropped without recording any request.
void FakeHttpsServer::Serve(int socket)
{
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) != 1) {
        ++failedHandshakes_;
        SSL_free(ssl);
        ERR_clear_error();
        return;
    }

    // The request: head up to the blank line, then Content-Length bytes.
    std::string data;
    char buffer[16384];
    std::size_t headEnd = std::string::npos;
    // If the client closes before the blank line ends the head, nothing is recorded.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0) {
            SSL_free(ssl);
            return;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    FakeRequest request;
    std::string head = data.substr(0, headEnd);
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // For "POST /api HTTP/1.1", the method is the text before the first space and the target is
    // the text between the first and last spaces, here "/api".
    std::size_t space = requestLine.find(' ');
    request.method = requestLine.substr(0, space);
    request.target = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
    std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        std::size_t end = head.find("\r\n", at);
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(at, end - at);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        at = end + 2;
    }
    // When Content-Length is absent or not a number, atoll gives 0, so the body is only whatever
    // arrived with the head. An early close leaves the body short.
    std::size_t length = static_cast<std::size_t>(std::atoll(request.Header("Content-Length").c_str()));
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
        int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0)
            break;
        request.body.append(buffer, static_cast<std::size_t>(got));
    }
    // Takes the text between the first "<msg>" and the first "</msg>"; 5 is the length of "<msg>".
    // For example, "<a><msg>hi</msg></a>" gives msgStart 3 and msgEnd 10, so substr(8, 2) is "hi".
    std::size_t msgStart = request.body.find("<msg>");
    std::size_t msgEnd = request.body.find("</msg>");
    if (msgStart != std::string::npos && msgEnd != std::string::npos && msgEnd > msgStart)
        request.msg = request.body.substr(msgStart + 5, msgEnd - msgStart - 5);

    FakeReply reply;
    // The responder is copied out and called after the lock is released, so it runs without
    // holding mutex_. With no script and no responder, the reply is 500 "No Reply Scripted".
    std::function<FakeReply(const FakeRequest&)> responder;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (!script_.empty()) {
            reply = std::move(script_.front());
            script_.pop_front();
        } else if (responder_) {
            responder = responder_;
        } else {
            reply.status = 500;
            reply.reason = "No Reply Scripted";
        }
    }
    if (responder)
        reply = responder(request);
    if (reply.onRequest)
        reply.onRequest();
    // A stalled reply sends nothing and holds the connection until the client leaves, the timeout
    // fires, or the server stops.
    if (reply.stall) {
        WaitForCloseOrStop(socket, stopPipe_[0]);
        SSL_free(ssl);
        return;
    }

    std::string header = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    // Content-Length always gives the full body size, even when closeAfter or stallAfter cut the
    // body short; the client therefore sees a truncated body.
    header += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& line : reply.headers)
        header += line + "\r\n";
    header += "\r\n";
    bool ok = WriteAll(ssl, header.data(), header.size());
    std::size_t sent = 0;
    // With a 1000-byte body and closeAfter 400, only 400 bytes are sent. The last entry in pieces
    // repeats: pieces {10, 50} with a limit of 200 write 10, 50, 50, 50, 40. The pause follows
    // every piece, including the last.
    std::size_t limit = std::min({reply.closeAfter, reply.stallAfter, reply.body.size()});
    std::size_t pieceIndex = 0;
    while (ok && sent < limit) {
        std::size_t piece = limit - sent;
        if (!reply.pieces.empty()) {
            piece = std::min(piece, reply.pieces[std::min(pieceIndex, reply.pieces.size() - 1)]);
            ++pieceIndex;
        }
        ok = WriteAll(ssl, reply.body.data() + sent, piece);
        sent += piece;
        if (reply.pause.count() > 0)
            std::this_thread::sleep_for(reply.pause);
    }
    // Reaching stallAfter keeps the connection open. Sending the whole body ends with
    // close_notify, while stopping at closeAfter or on a failed write closes without it.
    if (ok && sent == reply.stallAfter)
        WaitForCloseOrStop(socket, stopPipe_[0]);
    else if (ok && sent == reply.body.size())
        SSL_shutdown(ssl);
    SSL_free(ssl);
}

// Overwrites any existing file of that name and returns its path.
std::filesystem::path WritePemFile(const std::filesystem::path& folder, const std::string& name, const std::string& pem)
{
    std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << pem;
    return path;
}

} // namespace testing_support
