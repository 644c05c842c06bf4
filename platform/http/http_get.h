// One HTTP GET on libcurl whose body streams to a receiver as it arrives,
// for documents that are read while they download. http and https only, a
// few redirects at most (never to another scheme), certificates always
// checked, proxies from the environment; connect and stall time-outs end a
// transfer that stops moving, so nothing waits on it forever. "file:"
// addresses are read from the disk when the caller allows them.
#pragma once

#include "platform/http/http_post.h"
#include "platform/score_document_type.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The content type of a score document read from a "file:" address.
inline constexpr const char* kScoreContentType = kScoreMimeTypeName;

struct HttpGetOptions {
    // Bounds the connection, TLS handshake included.
    std::chrono::milliseconds connectTimeout{30000};
    // Once connected, a transfer that moves no byte for this long ends.
    std::chrono::milliseconds stallTimeout{60000};
    long maxRedirects = 5;
    // A PEM file of trust anchors used in place of the system's.
    std::string trustAnchors;
    std::string userAgent;
    // Extra request headers, "Name: value".
    std::vector<std::string> headers;
    // Asks caches along the way for the newest copy.
    bool noCache = false;
    // "file:" addresses are read (only the page's own document).
    bool allowFile = false;
};

// What is known of the reply by its first data.
struct HttpStreamInfo {
    std::string contentType; // lower case, parameters stripped; empty when none
    std::string address;     // the effective address, after redirects
    long status = 0;
};

enum HttpDataFlags : unsigned {
    kHttpFirstData = 1, // the first call: `info` is complete
    kHttpLastData = 2,  // everything has arrived (count may be 0)
};

class HttpStreamReceiver {
public:
    virtual ~HttpStreamReceiver() = default;
    // Returning false ends the transfer (StoppedByReceiver).
    virtual bool OnDataAvailable(unsigned flags, const char* data, std::size_t count, const HttpStreamInfo& info) = 0;
};

// Fetches `url`. A reply with a status outside 200-299 delivers no data:
// the outcome has failure None and that status (see HttpGetSucceeded).
// `cancelled` is asked while the transfer runs; true ends it.
HttpOutcome HttpGet(const std::string& url, const HttpGetOptions& options, HttpStreamReceiver& receiver,
                    const std::function<bool()>& cancelled = {});

inline bool HttpGetSucceeded(const HttpOutcome& outcome)
{
    return outcome.failure == HttpFailure::None && outcome.status >= 200 && outcome.status <= 299;
}

// "Text/HTML; charset=UTF-8" -> "text/html".
std::string BareContentType(std::string_view contentType);

// True for "http://" and "https://" addresses (without case).
bool IsWebAddress(std::string_view address);

} // namespace platform
