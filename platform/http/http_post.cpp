// HTTPS POST on libcurl.
#include "platform/http/http_post.h"
#include "platform/http/curl_common.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <sys/utsname.h>

#include <algorithm>
#include <memory>

namespace platform {
namespace {

// The reason phrase is shown to the user: at most this many bytes.
constexpr std::size_t kMaxReasonBytes = 2000;

// State for one HttpPost call, shared with the header, body and progress callbacks through curl's
// user pointer. It lives on HttpPost's stack, so it outlives every callback of its easyPerform.
struct Transfer {
    Transfer(HttpReplyReceiver& receiver, const std::function<bool()>& cancelled,
             std::chrono::milliseconds receiveTimeout)
        : receiver(receiver), cancelled(cancelled), receiveTimeout(receiveTimeout)
    {
    }
    HttpReplyReceiver& receiver;
    // A reference to the caller's function, which may be empty; OnProgress checks that before
    // calling it.
    const std::function<bool()>& cancelled;
    std::chrono::milliseconds receiveTimeout;
    CURL* curl = nullptr;
    // Progress seen last, and when; the pause is counted once connected.
    curl_off_t lastBytes = -1;
    // Unset until the first progress call after connecting; lastBytes starting at -1 makes that
    // call always differ and stamp this time.
    std::chrono::steady_clock::time_point lastActivity;
    bool receiveTimedOut = false;
    long status = 0;
    std::string reason;
    // Cleared by each new status line so that a final status after a 1xx reply is delivered again;
    // set before OnStatus is called, so a refusing receiver is asked only once.
    bool statusDelivered = false;
    bool stoppedByReceiver = false;
    bool cancelSeen = false;
};

// Cuts a text to at most `limit` bytes without splitting a UTF-8 character.
std::string CutText(std::string_view text, std::size_t limit)
{
    // Texts already within the limit are copied whole; after this, text[limit] exists.
    if (text.size() <= limit)
        return std::string(text);
    std::size_t length = limit;
    // text[length] is the first byte cut off; while it is a continuation byte (10xxxxxx), step
    // back so the character it belongs to is dropped whole. With "aé" (61 C3 A9) and limit 2,
    // text[2] is A9, so length becomes 1 and the result is "a".
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return std::string(text.substr(0, length));
}

// Returns true when the current status was already delivered or the receiver accepted it; false
// marks the receiver as the one that stopped the exchange.
bool DeliverStatus(Transfer& transfer)
{
    if (transfer.statusDelivered)
        return true;
    transfer.statusDelivered = true;
    if (!transfer.receiver.OnStatus(transfer.status, transfer.reason)) {
        transfer.stoppedByReceiver = true;
        return false;
    }
    return true;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // Parsing: "HTTP/1.1 404 Not Found\r\n" gives rest "404 Not Found\r\n", at most three digits
    // make 404, and the reason starts one byte past them. "HTTP/2 200\r\n" leaves "\n", which is
    // stripped to an empty reason.
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 404 Not Found": a later status line (after 1xx) replaces it.
        std::size_t space = line.find(' ');
        std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        long status = 0;
        std::size_t at = 0;
        while (at < rest.size() && at < 3 && rest[at] >= '0' && rest[at] <= '9')
            status = status * 10 + (rest[at++] - '0');
        // The byte skipped after the digits is the space before the reason.
        std::string_view reason = at < rest.size() ? rest.substr(at + 1) : std::string_view();
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
            reason.remove_suffix(1);
        transfer.status = status;
        transfer.reason = CutText(reason, kMaxReasonBytes);
        transfer.statusDelivered = false;
    } else if ((line == "\r\n" || line == "\n") && transfer.status >= 200) {
        if (!DeliverStatus(transfer))
            return 0;
    }
    return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    // The status goes to the receiver before any body bytes. CURL_WRITEFUNC_ERROR makes curl stop
    // with a write error, which ClassifyFailure turns into StoppedByReceiver.
    if (!DeliverStatus(transfer))
        return CURL_WRITEFUNC_ERROR;
    if (!transfer.receiver.OnBody(data, size * count)) {
        transfer.stoppedByReceiver = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto& transfer = *static_cast<Transfer*>(user);
    // A nonzero return aborts the transfer; curl reports only a generic abort, so cancelSeen
    // records the reason.
    if (transfer.cancelled && transfer.cancelled()) {
        transfer.cancelSeen = true;
        return 1;
    }
    curl_off_t connected = 0;
    // The TLS connect time stays zero until the handshake is done; until then only the connect
    // time-out applies.
    Curl().easyGetinfo(transfer.curl, CURLINFO_APPCONNECT_TIME_T, &connected);
    if (connected <= 0)
        return 0;
    auto now = std::chrono::steady_clock::now();
    // Any change in total bytes, either direction, restarts the stall clock. With a 60000 ms
    // receiveTimeout, more than 60 s with no change ends the transfer.
    if (downloaded + uploaded != transfer.lastBytes) {
        transfer.lastBytes = downloaded + uploaded;
        transfer.lastActivity = now;
    } else if (now - transfer.lastActivity > transfer.receiveTimeout) {
        transfer.receiveTimedOut = true;
        return 1;
    }
    return 0;
}

// Maps OpenSSL's verify result, read after a failed peer verification, to a certificate failure.
HttpFailure CertificateFailure(CURL* curl)
{
    long verify = X509_V_OK;
    Curl().easyGetinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
    switch (verify) {
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
        // The chain was good: curl's own check of the name failed.
        return HttpFailure::CertificateWrongName;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return HttpFailure::CertificateExpired;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return HttpFailure::CertificateWrongName;
    default:
        return HttpFailure::CertificateUntrusted;
    }
}

// The callback flags come first because curl reports them only as an abort or a write error; the
// order decides when more than one is set.
HttpFailure ClassifyFailure(CURL* curl, CURLcode code, const Transfer& transfer)
{
    if (transfer.cancelSeen)
        return HttpFailure::Cancelled;
    if (transfer.receiveTimedOut)
        return HttpFailure::TimedOut;
    if (transfer.stoppedByReceiver)
        return HttpFailure::StoppedByReceiver;
    return CurlFailure(curl, code);
}


} // namespace

// Loads the curl library, then makes an easy handle. On either failure it fills `outcome` with
// Transport and CURLE_FAILED_INIT and returns null, so callers only test the handle.
CurlHandle NewCurlHandle(HttpOutcome& outcome)
{
    std::string error;
    const CurlLibrary* library = LoadCurlLibrary(&error);
    if (!library) {
        outcome.failure = HttpFailure::Transport;
        outcome.curlCode = CURLE_FAILED_INIT;
        outcome.detail = error;
        return nullptr;
    }
    CurlHandle curl(library->easyInit());
    if (!curl) {
        outcome.failure = HttpFailure::Transport;
        outcome.curlCode = CURLE_FAILED_INIT;
        outcome.detail = library->easyStrerror(CURLE_FAILED_INIT);
    }
    return curl;
}

void AppendHeader(HeaderList& headers, const char* header)
{
    // slistAppend returns the new head, or null leaving the old list intact. The old head is
    // released before reset because it is now part of the new list. A header that fails to append
    // is dropped.
    if (curl_slist* list = Curl().slistAppend(headers.get(), header)) {
        headers.release();
        headers.reset(list);
    }
}

// Peer verification is always on, and VERIFYHOST 2 requires the certificate's name to match the
// host.
void SetConnectionOptions(CURL* curl, const std::string& userAgent, const std::string& trustAnchors,
                          std::chrono::milliseconds connectTimeout)
{
    if (!userAgent.empty())
        Curl().easySetopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    Curl().easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trustAnchors.empty()) {
        Curl().easySetopt(curl, CURLOPT_CAINFO, trustAnchors.c_str());
        // With CAPATH cleared, only the anchors in the given file are used.
        Curl().easySetopt(curl, CURLOPT_CAPATH, nullptr);
    }
    // Clamped to at least 1 ms, since 0 would give curl's default time-out.
    Curl().easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max<long>(1, static_cast<long>(connectTimeout.count())));
    // Stops curl from using signals for its time-outs, as a threaded program needs.
    Curl().easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
}

void SetTransferCallbacks(CURL* curl, curl_write_callback onBody, curl_xferinfo_callback onProgress, void* data,
                          char* errorBuffer)
{
    Curl().easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    Curl().easySetopt(curl, CURLOPT_WRITEDATA, data);
    // Without this, curl never calls the progress callback, so neither cancellation nor the stall
    // check would run.
    Curl().easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    Curl().easySetopt(curl, CURLOPT_XFERINFODATA, data);
    Curl().easySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

// Anything not listed here is Transport.
HttpFailure CurlFailure(CURL* curl, CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpFailure::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpFailure::Resolve;
    case CURLE_COULDNT_CONNECT:
        return HttpFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailure::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
        return CertificateFailure(curl);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return HttpFailure::Tls;
    default:
        return HttpFailure::Transport;
    }
}

HttpOutcome HttpPost(const std::string& url, std::string_view body, const HttpPostOptions& options,
                     HttpReplyReceiver& receiver, const std::function<bool()>& cancelled)
{
    HttpOutcome outcome;
    // The prefix test is case-sensitive.
    if (!url.starts_with("https://")) {
        outcome.failure = HttpFailure::BadUrl;
        outcome.detail = "only https addresses are used";
        return outcome;
    }
    CurlHandle curl = NewCurlHandle(outcome);
    if (!curl)
        return outcome;
    CURL* handle = curl.get();
    Transfer transfer(receiver, cancelled, options.receiveTimeout);
    transfer.curl = handle;
    // Zeroed so that an empty buffer after a failure falls back to easyStrerror.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    HeaderList headers;
    auto addHeader = [&headers](const char* header) { AppendHeader(headers, header); };
    // The body goes as it is: no form content type, no "Expect: 100-continue".
    addHeader("Content-Type:");
    addHeader("Expect:");
    for (const auto& header : options.headers)
        addHeader(header.c_str());

    Curl().easySetopt(handle, CURLOPT_URL, url.c_str());
    // The protocol limit applies to the address itself as well as to any redirect.
    Curl().easySetopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    Curl().easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A 3xx reply is delivered as a status, not followed.
    Curl().easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easySetopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    Curl().easySetopt(handle, CURLOPT_POST, 1L);
    // curl uses the body in place without copying it, so `body` must stay valid until easyPerform
    // returns.
    Curl().easySetopt(handle, CURLOPT_POSTFIELDS, body.data());
    Curl().easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    Curl().easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
    SetConnectionOptions(handle, options.userAgent, options.trustAnchors, options.connectTimeout);
    Curl().easySetopt(handle, CURLOPT_FORBID_REUSE, 1L);
    Curl().easySetopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    Curl().easySetopt(handle, CURLOPT_HEADERDATA, &transfer);
    SetTransferCallbacks(handle, OnBody, OnProgress, &transfer, errorBuffer);

    // Runs the whole exchange on this thread; every callback runs inside this call.
    CURLcode code = Curl().easyPerform(handle);
    // A reply without a body still has its status delivered.
    if (code == CURLE_OK && transfer.status >= 200 && !DeliverStatus(transfer))
        code = CURLE_WRITE_ERROR;

    curl_off_t appConnect = 0;
    Curl().easyGetinfo(handle, CURLINFO_APPCONNECT_TIME_T, &appConnect);
    // A status line also counts as connected, even when the handshake time reads zero.
    outcome.connected = appConnect > 0 || transfer.status != 0;
    outcome.status = transfer.status;
    outcome.reason = transfer.reason;
    outcome.curlCode = code;
    if (code != CURLE_OK) {
        outcome.failure = ClassifyFailure(handle, code, transfer);
        outcome.detail = errorBuffer[0] ? errorBuffer : Curl().easyStrerror(code);
    }
    return outcome;
}

// An empty text when uname fails.
std::string OperatingSystemRelease()
{
    utsname names{};
    return uname(&names) == 0 ? names.release : "";
}

std::string MachineName()
{
    utsname names{};
    return uname(&names) == 0 ? names.machine : "";
}

} // namespace platform
