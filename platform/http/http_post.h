// One HTTP/1.1 POST over HTTPS, on libcurl: the server's certificate and name
// are always verified, proxies come from the environment, redirects are not
// followed (they would post the body again) and the reply streams into a
// receiver piece by piece.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HttpPostOptions {
    // Bounds the connection, TLS handshake included.
    std::chrono::milliseconds connectTimeout{60000};
    // Bounds a pause of the exchange once connected (seen within about a second).
    std::chrono::milliseconds receiveTimeout{60000};
    // A PEM file of trust anchors used in place of the system's; empty for
    // the system's. Verification is not optional either way.
    std::string trustAnchors;
    std::string userAgent;
    // Extra request headers, "Name: value".
    std::vector<std::string> headers;
};

// Receives the reply. Returning false from either ends the exchange.
class HttpReplyReceiver {
public:
    virtual ~HttpReplyReceiver() = default;
    // The final status line, before any of the body.
    virtual bool OnStatus(long status, std::string_view reason) = 0;
    virtual bool OnBody(const char* data, std::size_t count) = 0;
};

enum class HttpFailure {
    None,
    BadUrl,            // not an https URL
    Resolve,           // host or proxy name not found
    Connect,           // no connection
    TimedOut,          // connect or receive time-out
    CertificateUntrusted,
    CertificateExpired,
    CertificateWrongName,
    Tls,               // any other TLS failure
    Cancelled,
    StoppedByReceiver,
    Transport,         // anything else curl reports
};

struct HttpOutcome {
    HttpFailure failure = HttpFailure::None;
    int curlCode = 0;
    std::string detail;      // curl's description of a failure
    bool connected = false;  // the TLS connection was made
    long status = 0;
    std::string reason;      // the status line's reason phrase
};

// Posts `body` to `url` (https only). `cancelled` is asked while the exchange
// runs; true ends it.
HttpOutcome HttpPost(const std::string& url, std::string_view body, const HttpPostOptions& options,
                     HttpReplyReceiver& receiver, const std::function<bool()>& cancelled = {});

// Linux's release and machine for user agents ("6.1.0-18-amd64", "x86_64").
std::string OperatingSystemRelease();
std::string MachineName();

} // namespace platform
