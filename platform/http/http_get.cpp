// Streaming HTTP GET on libcurl, and "file:" reads for the page's own document.
#include "platform/http/http_get.h"
#include "platform/http/curl_common.h"

#include "platform/ascii_text.h"
#include "platform/file_access.h"

#include <curl/curl.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

namespace platform {
namespace {


// State shared between HttpGet and the libcurl callbacks through their data pointer. The flags
// record why a transfer stopped, which libcurl alone reports only as an abort or a write error.
struct GetTransfer {
    HttpStreamReceiver* receiver = nullptr;
    // Points at HttpGet's argument and may refer to an empty function.
    const std::function<bool()>* cancelled = nullptr;
    std::chrono::milliseconds stallTimeout{0};
    CURL* curl = nullptr;
    HttpStreamInfo info;
    bool firstDelivered = false;
    bool statusRefused = false;
    bool stoppedByReceiver = false;
    bool cancelSeen = false;
    bool stalled = false;
    // Starts at -1 so the first progress call after connecting counts as activity even with 0
    // bytes, which restarts the stall clock there.
    curl_off_t lastBytes = -1;
    std::chrono::steady_clock::time_point lastActivity;
};

// Read after any redirects; the content type is kept without its parameters.
void TakeReplyInfo(GetTransfer& transfer)
{
    long status = 0;
    Curl().easyGetinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.info.status = status;
    const char* type = nullptr;
    Curl().easyGetinfo(transfer.curl, CURLINFO_CONTENT_TYPE, &type);
    transfer.info.contentType = type ? BareContentType(type) : std::string();
    const char* address = nullptr;
    Curl().easyGetinfo(transfer.curl, CURLINFO_EFFECTIVE_URL, &address);
    transfer.info.address = address ? address : "";
}

// The status is checked only before the first delivery. A reply outside 200–299 is refused without
// calling the receiver at all; for a 404 with a body, the receiver sees nothing. Returning false
// makes the caller abort the transfer.
bool Deliver(GetTransfer& transfer, unsigned flags, const char* data, std::size_t count)
{
    if (!transfer.firstDelivered) {
        TakeReplyInfo(transfer);
        if (transfer.info.status < 200 || transfer.info.status > 299) {
            transfer.statusRefused = true;
            return false;
        }
        flags |= kHttpFirstData;
        transfer.firstDelivered = true;
    }
    if (!transfer.receiver->OnDataAvailable(flags, data, count, transfer.info)) {
        transfer.stoppedByReceiver = true;
        return false;
    }
    return true;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<GetTransfer*>(user);
    // A zero-length call consumes nothing.
    if (count == 0)
        return 0;
    // CURL_WRITEFUNC_ERROR makes libcurl end the transfer with a write error.
    return Deliver(transfer, 0, data, size * count) ? size * count : CURL_WRITEFUNC_ERROR;
}

// A non-zero return makes libcurl abort the transfer. The stall clock runs only once connected.
// For example, with a 30 s limit and the count stuck at 5000 bytes from t = 10 s, the first call
// after t = 40 s marks the transfer stalled.
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<GetTransfer*>(user);
    // The function may be empty, so it is tested before it is called.
    if (*transfer.cancelled && (*transfer.cancelled)()) {
        transfer.cancelSeen = true;
        return 1;
    }
    curl_off_t connected = 0;
    Curl().easyGetinfo(transfer.curl, CURLINFO_CONNECT_TIME_T, &connected);
    if (connected <= 0)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (downloaded != transfer.lastBytes) {
        transfer.lastBytes = downloaded;
        transfer.lastActivity = now;
    } else if (now - transfer.lastActivity > transfer.stallTimeout) {
        transfer.stalled = true;
        return 1;
    }
    return 0;
}

// Checks the flags first because libcurl's code only says the transfer was aborted. Cancellation
// wins over a stall, and a stall wins over the receiver.
HttpFailure Classify(CURLcode code, const GetTransfer& transfer)
{
    if (transfer.cancelSeen)
        return HttpFailure::Cancelled;
    if (transfer.stalled)
        return HttpFailure::TimedOut;
    if (transfer.stoppedByReceiver)
        return HttpFailure::StoppedByReceiver;
    return CurlFailure(transfer.curl, code);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii::ToLower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// "file:///a/b%20c.mtd", "file:/a/b.mtd" or "file://localhost/a" -> the path.
bool FilePathFromAddress(std::string_view address, std::string& path)
{
    // Skips "file:"; HttpGet checked that prefix case-insensitively before calling.
    std::string_view rest = address.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return false;
        std::string_view host = rest.substr(0, slash);
        // Only an empty host or "localhost" names this machine.
        if (!host.empty() && !ascii::EqualsNoCase(host, "localhost"))
            return false;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/'))
        return false;
    path.clear();
    for (std::size_t at = 0; at < rest.size(); ++at) {
        char c = rest[at];
        // A query or fragment ends the path.
        if (c == '?' || c == '#')
            break;
        if (c == '%') {
            // An escape needs two more characters: a trailing "%2" is refused.
            if (at + 2 >= rest.size())
                return false;
            const int high = HexValue(rest[at + 1]);
            const int low = HexValue(rest[at + 2]);
            if (high < 0 || low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            at += 2;
        }
        // A NUL, literal or decoded from %00, is refused.
        if (c == '\0')
            return false;
        path += c;
    }
    return true;
}

std::string FileContentType(std::string_view path)
{
    // Chosen by extension, ignoring case.
    if (ascii::EndsWithNoCase(path, ".mtd"))
        return kScoreContentType;
    if (ascii::EndsWithNoCase(path, ".htm") || ascii::EndsWithNoCase(path, ".html"))
        return "text/html";
    if (ascii::EndsWithNoCase(path, ".txt"))
        return "text/plain";
    return "application/octet-stream";
}

// Behaves like a successful HTTP reply: status 200, and the first chunk carries kHttpFirstData.
// The last call always hands over zero bytes with kHttpLastData, so an empty file gives a single
// call carrying both flags. Cancellation is checked before each read.
HttpOutcome GetFile(const std::string& url, HttpStreamReceiver& receiver, const std::function<bool()>& cancelled)
{
    HttpOutcome outcome;
    std::string path;
    if (!FilePathFromAddress(url, path)) {
        outcome.failure = HttpFailure::BadUrl;
        outcome.detail = "not a local file address";
        return outcome;
    }
    const int fd = OpenForReading(path);
    if (fd < 0) {
        outcome.failure = HttpFailure::Connect;
        outcome.detail = "the file cannot be opened";
        return outcome;
    }
    outcome.connected = true;
    outcome.status = 200;
    HttpStreamInfo info{FileContentType(path), url, 200};
    unsigned flags = kHttpFirstData;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        if (cancelled && cancelled()) {
            outcome.failure = HttpFailure::Cancelled;
            break;
        }
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            outcome.failure = HttpFailure::Transport;
            outcome.detail = "the file cannot be read";
            break;
        }
        if (got == 0)
            flags |= kHttpLastData;
        if (!receiver.OnDataAvailable(flags, chunk.data(), static_cast<std::size_t>(got), info)) {
            outcome.failure = HttpFailure::StoppedByReceiver;
            break;
        }
        if (got == 0)
            break;
        flags = 0;
    }
    ::close(fd);
    return outcome;
}

} // namespace

// For example, " Text/HTML; charset=utf-8" gives "text/html".
std::string BareContentType(std::string_view contentType)
{
    const std::size_t semicolon = contentType.find(';');
    std::string_view bare = ascii::TrimBlanks(contentType.substr(0, semicolon));
    std::string text;
    text.reserve(bare.size());
    for (char c : bare)
        text += ascii::ToLower(c);
    return text;
}

bool IsWebAddress(std::string_view address)
{
    return ascii::StartsWithNoCase(address, "http://") || ascii::StartsWithNoCase(address, "https://");
}

HttpOutcome HttpGet(const std::string& url, const HttpGetOptions& options, HttpStreamReceiver& receiver,
                    const std::function<bool()>& cancelled)
{
    HttpOutcome outcome;
    // When file addresses are not allowed, a "file:" address falls through to IsWebAddress and is
    // refused as a bad URL.
    if (options.allowFile && ascii::StartsWithNoCase(url, "file:"))
        return GetFile(url, receiver, cancelled);
    if (!IsWebAddress(url)) {
        outcome.failure = HttpFailure::BadUrl;
        outcome.detail = "only http and https addresses are fetched";
        return outcome;
    }
    CurlHandle curl = NewCurlHandle(outcome);
    if (!curl)
        return outcome;
    CURL* handle = curl.get();
    GetTransfer transfer;
    transfer.receiver = &receiver;
    transfer.cancelled = &cancelled;
    transfer.stallTimeout = options.stallTimeout;
    transfer.curl = handle;
    transfer.lastActivity = std::chrono::steady_clock::now();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    HeaderList headers;
    auto addHeader = [&headers](const char* header) { AppendHeader(headers, header); };
    if (options.noCache) {
        addHeader("Pragma: no-cache");
        addHeader("Cache-Control: no-cache");
    }
    for (const auto& header : options.headers)
        addHeader(header.c_str());

    // curl's own check counts whole seconds; the progress check is finer.
    const long stallSeconds = std::max<long>(1, static_cast<long>((options.stallTimeout.count() + 999) / 1000));

    Curl().easySetopt(handle, CURLOPT_URL, url.c_str());
    // Limits the protocols for the first request and for every redirect alike.
    Curl().easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // Held between 0 and 20.
    Curl().easySetopt(handle, CURLOPT_MAXREDIRS, std::clamp<long>(options.maxRedirects, 0, 20));
    Curl().easySetopt(handle, CURLOPT_HTTPGET, 1L);
    if (headers)
        Curl().easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
    SetConnectionOptions(handle, options.userAgent, options.trustAnchors, options.connectTimeout);
    Curl().easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easySetopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    SetTransferCallbacks(handle, OnBody, OnProgress, &transfer, errorBuffer);

    CURLcode code = Curl().easyPerform(handle);
    // On success, an empty final delivery carries kHttpLastData. For a reply without a body, this
    // is also where the status is checked. If the receiver refuses it, the code becomes a write
    // error. A refused status keeps CURLE_OK and is handled below.
    if (code == CURLE_OK && !Deliver(transfer, kHttpLastData, nullptr, 0) && !transfer.statusRefused)
        code = CURLE_WRITE_ERROR;

    // With no body delivered, the reply is read now so that its status is known.
    if (!transfer.firstDelivered)
        TakeReplyInfo(transfer);
    outcome.status = transfer.info.status;
    // Status 0 means no reply arrived.
    outcome.connected = outcome.status != 0;
    outcome.curlCode = code;
    // A status outside 200–299 is reported through reason alone; failure and detail are not set
    // here.
    if (transfer.statusRefused) {
        outcome.reason = "HTTP status " + std::to_string(outcome.status);
        return outcome;
    }
    if (code != CURLE_OK) {
        outcome.failure = Classify(code, transfer);
        // libcurl's own message is preferred, with the code's generic text as the fallback.
        outcome.detail = errorBuffer[0] ? errorBuffer : Curl().easyStrerror(code);
    }
    return outcome;
}

} // namespace platform
