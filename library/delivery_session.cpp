// The delivery service's transport: one HTTPS POST per request, the reply
// told apart by its first bytes and read into the parser or a file.
#include "library/delivery_session.h"

#include "common/sync_event.h"
#include "common/system_message.h"
#include "common/text_routines.h"
#include "library/secret_text.h"
#include "platform/ascii_text.h"
#include "platform/http/http_post.h"
#include "platform/resources.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace library {

const char* const kProductionServiceHost = VELMORA_DELIVERY_HOST;
const char* const kDevelopmentServiceHost = VELMORA_DELIVERY_TEST_HOST;
const char* const kProgramVersionText = VELMORA_VERSION_TEXT;

namespace {

// The first bytes of a reply decide its kind; this many are gathered first
// (or the whole reply when it is shorter), however the network splits it.
constexpr std::size_t kReplyHeadBytes = 8192;
// The raw reply kept for callers is bounded like an XML reply.
constexpr std::size_t kMaxReplyText = DeliveryResponseParser::kMaxReplyBytes;
// Internet client codes for transport failures.
constexpr std::int32_t kErrorInvalidUrl = 12005;
constexpr std::int32_t kErrorUnrecognizedScheme = 12006;
constexpr std::int32_t kErrorTimeout = 12002;
constexpr std::int32_t kErrorNameNotResolved = 12007;
constexpr std::int32_t kErrorCannotConnect = 12029;
constexpr std::int32_t kErrorConnectionAborted = 12030;
constexpr std::int32_t kErrorCertificateDate = 12037;
constexpr std::int32_t kErrorCertificateName = 12038;
constexpr std::int32_t kErrorCertificateAuthority = 12045;
constexpr std::int32_t kErrorSecureChannel = 12157;

// In each format, "(##)" is where TransportErrorText puts the message text. The %d receives the
// numeric code.
constexpr const char* kConnectFormat = "Error %d trying to connect to server. (##)";
constexpr const char* kSendFormat = "Error %d trying to send request to server. (##)";
constexpr const char* kReadFormat = "Error %d reading data from server. (##)";
constexpr const char* kWriteFormat = "Error %d trying write file. (##)";
constexpr const char* kUrlFormat = "Error %d parsing URL. (##)";
// This bounds the parser's own error text, in bytes, before "\r\n" is added.
constexpr std::size_t kMaxParseErrorText = 255;

bool IsReplySpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The string telling why the server could not be reached.
unsigned TransportFailureCause(platform::HttpFailure failure)
{
    using platform::HttpFailure;
    // Only the seven connection and certificate failures listed in SendRequest reach this
    // function. Tls and any other value fall to the generic secure-connection text.
    switch (failure) {
    case HttpFailure::Resolve: return platform::kIdsServerNameNotFound;
    case HttpFailure::Connect: return platform::kIdsNoServerConnection;
    case HttpFailure::TimedOut: return platform::kIdsServerDidNotAnswer;
    case HttpFailure::CertificateUntrusted:
    case HttpFailure::CertificateExpired:
    case HttpFailure::CertificateWrongName: return platform::kIdsCertificateRefused;
    default: return platform::kIdsSecureConnectionFailed;
    }
}

// The "(##)" texts: the code's own message where the system or the internet
// client has one, else what curl said.
std::string TransportErrorText(const char* format, std::int32_t code, std::string_view detail)
{
    // System error numbers are stored offset by kSystemErrorBase, so the offset is removed before
    // the lookup. Curl codes and internet client codes are looked up as they stand.
    unsigned long lookup = static_cast<unsigned long>(code >= kSystemErrorBase ? code - kSystemErrorBase : code);
    if (code >= 0 && common::SystemMessageText(lookup))
        return common::FormatSystemMessage(lookup, format, code);
    // No message of our own for the code: curl's description stands in.
    std::string text = common::FormatSystemMessage(0, format, code);
    // The text is searched for an empty pair of parentheses. Curl's detail is placed inside it.
    // With no detail, the pair is removed together with one space before it.
    auto at = text.rfind("()");
    if (at != std::string::npos) {
        if (detail.empty())
            text.erase(at > 0 && text[at - 1] == ' ' ? at - 1 : at);
        else
            text.insert(at + 1, detail);
    }
    return text;
}

std::string CutUtf8(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t length = limit;
    // The cut moves back over UTF-8 continuation bytes (10xxxxxx), so the text never ends in half
    // a character. For example, with limit 255 and text[255] a continuation byte, the cut goes
    // back to that character's lead byte.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    text.resize(length);
    return text;
}

} // namespace

// A reply of 20 bytes or fewer is always unrecognised. The file check runs before any skipping, so
// a delivered file must begin exactly with "RIF". Otherwise, leading ASCII white space and then a
// UTF-8 byte order mark are skipped, and the tags are compared without case. For example,
// "\r\n<?XML version=..." gives 2.
int ClassifyReply(const char* bytes, std::size_t count)
{
    if (!bytes || count <= 20)
        return 0;
    // A file's size is read from its first bytes: the container must start
    // the body, with nothing skipped before it.
    if (std::memcmp(bytes, "RIF", 3) == 0)
        return 1;
    while (count > 0 && IsReplySpace(*bytes)) {
        ++bytes;
        --count;
    }
    if (count > 3 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF) {
        bytes += 3;
        count -= 3;
    }
    if (count > 6 && platform::ascii::StartsWithNoCase({bytes, count}, "<html>"))
        return -1;
    if (count > 5 && platform::ascii::StartsWithNoCase({bytes, count}, "<?xml"))
        return 2;
    return 0;
}

// One exchange's reading of the reply.
class DeliverySession::Exchange : public platform::HttpReplyReceiver {
public:
    // With keepReplyText set, every body byte up to the cap is copied to the session's replyText_.
    // A fileDescriptor below 0 means a file reply is counted but not written.
    Exchange(DeliverySession& session, bool keepReplyText, int fileDescriptor)
        : session_(session), keepReplyText_(keepReplyText), file_(fileDescriptor)
    {
    }

    // Statuses below 400 let the transfer go on. Otherwise, the status itself becomes the result,
    // and returning false stops the transfer.
    bool OnStatus(long status, std::string_view reason) override
    {
        if (status < 400)
            return true;
        result_ = static_cast<std::int32_t>(status);
        session_.errorText_ = "Communications Error";
        if (!reason.empty())
            session_.errorText_ = "Error sending request to server: " + std::to_string(status) + " " + std::string(reason);
        return false;
    }

    bool OnBody(const char* data, std::size_t count) override
    {
        if (kind_ == kUndecided) {
            // For example, with pieces of 5000 and 5000 bytes, the first is kept whole. From the
            // second, 3192 bytes complete the 8192-byte head, the kind is decided, and the other
            // 1808 bytes go straight to Take.
            std::size_t take = std::min(count, kReplyHeadBytes - head_.size());
            head_.append(data, take);
            data += take;
            count -= take;
            if (head_.size() < kReplyHeadBytes)
                return true;
            if (!Decide())
                return false;
        }
        return count == 0 || Take(data, count);
    }

    // After the transfer ended well: a short reply is decided now, and the
    // end of the document or of the file is checked.
    void Finish()
    {
        // Finish is called only when the transfer ended without a failure. A reply shorter than
        // the head size never filled head_, so its kind is decided here.
        if (result_ != 0)
            return;
        if (kind_ == kUndecided && !Decide())
            return;
        if (kind_ == kXml) {
            // The last Parse call, with no bytes and the final flag set, makes the parser report a
            // document that never closed.
            if (!session_.parser_->Parse(nullptr, 0, true))
                ParseFailed();
        } else if (kind_ == kFile && received_ < declared_) {
            result_ = kErrorConnectionAborted;
            session_.errorText_ = TransportErrorText(kReadFormat, result_, "") + " The delivered file is incomplete.";
        }
    }

    // An error recorded during the exchange comes before the reply's kind.
    std::int32_t Result() const
    {
        if (result_ != 0)
            return result_;
        switch (kind_) {
        case kXml: return kDeliveryXmlReply;
        case kFile: return kDeliveryFileReply;
        case kHtml: return kDeliveryHtmlReply;
        default: return kDeliveryUnrecognised;
        }
    }

    bool IsXml() const { return kind_ == kXml; }

private:
    enum Kind { kUndecided = -2, kHtml = -1, kUnrecognised = 0, kFile = 1, kXml = 2 };

    bool Decide()
    {
        // HTML and unrecognised replies stop the transfer after keeping only the head. The caller
        // can then show it through the reply text.
        kind_ = static_cast<Kind>(ClassifyReply(head_.data(), head_.size()));
        if (kind_ == kHtml) {
            // Only the first piece of a page is read: the caller shows it.
            KeepText(head_.data(), head_.size());
            result_ = kDeliveryHtmlReply;
            return false;
        }
        if (kind_ == kUnrecognised) {
            KeepText(head_.data(), head_.size());
            result_ = kDeliveryUnrecognised;
            return false;
        }
        if (kind_ == kFile) {
            // The container's size field is the four bytes after its tag. When the fourth byte is
            // 'X', it is read most significant byte first; otherwise it is read least significant
            // byte first.
            const auto* size = reinterpret_cast<const unsigned char*>(head_.data()) + 4;
            std::uint64_t declared = head_[3] == 'X'
                                         ? (std::uint64_t{size[0]} << 24) | (size[1] << 16) | (size[2] << 8) | size[3]
                                         : (std::uint64_t{size[3]} << 24) | (size[2] << 16) | (size[1] << 8) | size[0];
            // The 8 adds the tag and the size field themselves, because the declared size counts
            // only what follows them.
            declared_ = declared + 8;
            if (declared_ > kMaxFileBytes) {
                result_ = kDeliveryUnrecognised;
                session_.errorText_ = "The delivered file declares " + std::to_string(declared_) +
                                      " bytes, more than any score.";
                return false;
            }
        }
        // The head is moved out, so head_ no longer holds it. It then passes through Take like
        // every later piece, so text keeping, parsing and writing happen in one place.
        std::string head = std::move(head_);
        return Take(head.data(), head.size());
    }

    bool Take(const char* data, std::size_t count)
    {
        KeepText(data, count);
        if (kind_ == kXml) {
            // The XML is parsed piece by piece as it arrives, with the final flag clear. Finish
            // closes the document.
            if (!session_.parser_->Parse(data, count, false)) {
                ParseFailed();
                return false;
            }
            return true;
        }
        // A file: bytes past the declared size are read and not written.
        std::uint64_t wanted = declared_ > received_ ? declared_ - received_ : 0;
        // For example, with declared_ 1000, received_ 900 and a 300-byte piece, 100 bytes are used
        // and received_ reaches 1000. Later pieces add nothing. received_ is counted even without
        // a file, so Finish can still detect a short file.
        std::size_t useful = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, count));
        received_ += useful;
        if (file_ >= 0 && useful > 0)
            return Write(data, useful);
        return true;
    }

    bool Write(const char* data, std::size_t count)
    {
        while (count > 0) {
            // write may store fewer bytes than asked, so the loop goes on from where it stopped.
            // EINTR retries the same call, and a return of 0 is reported as ENOSPC.
            ssize_t written = ::write(file_, data, count);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                int error = written < 0 ? errno : ENOSPC;
                // System errors are offset by kSystemErrorBase, so they are not confused with HTTP
                // statuses or internet client codes.
                result_ = kSystemErrorBase + error;
                session_.errorText_ = TransportErrorText(kWriteFormat, result_, std::strerror(error));
                return false;
            }
            data += written;
            count -= static_cast<std::size_t>(written);
        }
        return true;
    }

    void KeepText(const char* data, std::size_t count)
    {
        if (!keepReplyText_)
            return;
        std::string& text = session_.replyText_;
        // The inner min keeps the subtraction from going below zero. Once the text reaches
        // kMaxReplyText, nothing more is appended.
        text.append(data, std::min(count, kMaxReplyText - std::min(kMaxReplyText, text.size())));
    }

    void ParseFailed()
    {
        DeliveryResponseParser& parser = *session_.parser_;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "Parser failed error %d ", parser.ErrorCode());
        // The parser's text is cut to kMaxParseErrorText bytes at a character boundary, and "\r\n"
        // is added after the cut.
        session_.errorText_ = CutUtf8(buffer + parser.ErrorText(), kMaxParseErrorText) + "\r\n";
        result_ = kDeliveryParseFailed;
    }

    DeliverySession& session_;
    bool keepReplyText_;
    int file_;
    Kind kind_ = kUndecided;
    std::string head_;
    std::uint64_t declared_ = 0;
    std::uint64_t received_ = 0;
    std::int32_t result_ = 0;
};

// rev_ starts as the program version of the build until SetRev replaces it.
DeliverySession::DeliverySession(void* parentWindow) : parentWindow_(parentWindow), rev_(kProgramVersionText) {}

DeliverySession::~DeliverySession()
{
    CloseHandles();
    WipeSecret(requestBody_);
}

bool DeliverySession::SetDealerHost(std::string_view dealer, bool secure)
{
    std::string scheme = secure ? "https://" : "http://";
    auto equalsNoCase = [](std::string_view a, std::string_view b) {
        // The sizes are compared first, so texts of different length are never upper-cased.
        return a.size() == b.size() && common::ToUpperString(a) == common::ToUpperString(b);
    };
    // The two built-in dealers are matched without case. Any other text is taken as a host name.
    if (equalsNoCase(dealer, "velmora")) {
        dealerName_ = "Velmora";
        serviceUrl_ = scheme + kProductionServiceHost + kDeliveryServicePath;
        return true;
    }
    if (equalsNoCase(dealer, "probedealer")) {
        dealerName_ = "probedealer";
        serviceUrl_ = scheme + kDevelopmentServiceHost + kDeliveryServicePath;
        return true;
    }
    // An empty dealer text returns true and leaves the dealer name and service URL as they were.
    if (dealer.empty())
        return true;
    if (dealer.find('.') == std::string_view::npos)
        return false;
    if (auto schemeEnd = dealer.find("://"); schemeEnd != std::string_view::npos)
        dealer.remove_prefix(schemeEnd + 3);
    std::string_view host = dealer.substr(0, dealer.find('/'));
    dealerName_ = host;
    serviceUrl_ = scheme + std::string(host) + kDeliveryServicePath;
    return true;
}

// No connection is made here. It only clears the connection state and builds the user agent once,
// the first time it is needed.
bool DeliverySession::OpenInternet()
{
    CloseHandles();
    if (userAgent_.empty()) {
        userAgent_ = "VelmoraPlayer/" + rev_ + " (Linux " + platform::OperatingSystemRelease() + "; " +
                     platform::MachineName() + ")";
    }
    internetOpen_ = true;
    return true;
}

void DeliverySession::CloseHandles()
{
    connectedHost_.clear();
    internetOpen_ = false;
}

// A parser is kept only if Create succeeds, so a failed attempt is retried on the next call.
int DeliverySession::EnsureParser()
{
    if (parser_)
        return 0;
    auto parser = std::make_unique<DeliveryResponseParser>();
    if (!parser->Create())
        return kDeliveryParseFailed;
    parser_ = std::move(parser);
    return 0;
}

void DeliverySession::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive)
{
    connectTimeout_ = connect;
    receiveTimeout_ = receive;
}

std::int32_t DeliverySession::SendRequest(std::string_view url, std::string* replyText, int fileDescriptor,
                                          common::SyncEvent* cancelEvent)
{
    // The outputs and the previous error text are cleared first, so every return below leaves no
    // text from an earlier exchange. The raw reply is copied back at the end.
    if (replyText)
        WipeSecret(*replyText);
    WipeSecret(replyText_);
    errorText_.clear();
    if (dealerName_.empty())
        return kDeliveryNoDealer;
    if (!requestBegun_)
        return kDeliveryNoRequest;
    std::string address(url.empty() ? std::string_view(serviceUrl_) : url);

    if (parser_) {
        // Reset drops the results of the previous reply. Per its declaration, it keeps the echo
        // text.
        parser_->Reset();
    } else if (int code = EnsureParser(); code != 0) {
        errorText_ = "Error initializing parser";
        return code;
    }

    // Only HTTPS is posted. A text without "://" gets the invalid-URL code, and any other scheme
    // gets the unrecognised-scheme code.
    if (!address.starts_with("https://")) {
        std::int32_t code = address.find("://") == std::string::npos ? kErrorInvalidUrl : kErrorUnrecognizedScheme;
        errorText_ = TransportErrorText(kUrlFormat, code, "");
        return code;
    }
    if (!internetOpen_)
        OpenInternet();
    std::string hostAndPort = address.substr(8, address.find('/', 8) - 8);
    connectedHost_ = hostAndPort;

    platform::HttpPostOptions options;
    options.connectTimeout = connectTimeout_;
    options.receiveTimeout = receiveTimeout_;
    options.trustAnchors = trustAnchors_;
    options.userAgent = userAgent_;
    options.headers = {"Accept: text/html,application/xhtml+xml,application/xml,*/*", "Pragma: no-cache"};

    // The Exchange lives only for the post and writes the session's error text and reply text
    // directly.
    Exchange exchange(*this, replyText != nullptr, fileDescriptor);
    // A null event never cancels the exchange.
    auto cancelled = [cancelEvent] { return cancelEvent && cancelEvent->IsSet(); };
    platform::HttpOutcome outcome = platform::HttpPost(address, requestBody_, options, exchange, cancelled);

    std::int32_t result = 0;
    using platform::HttpFailure;
    switch (outcome.failure) {
    case HttpFailure::None:
        // Only a transfer that ended without a failure is finished. This decides short replies and
        // checks that the document or file is complete.
        exchange.Finish();
        result = exchange.Result();
        break;
    // The Exchange stopped the transfer itself, so it already holds the result and the error text.
    case HttpFailure::StoppedByReceiver:
        result = exchange.Result();
        break;
    case HttpFailure::Cancelled:
        result = kDeliveryCancelled;
        break;
    case HttpFailure::BadUrl:
        result = kErrorInvalidUrl;
        errorText_ = TransportErrorText(kUrlFormat, result, outcome.detail);
        break;
    case HttpFailure::Resolve:
        errorText_ = TransportErrorText(kConnectFormat, kErrorNameNotResolved, outcome.detail);
        result = kDeliveryCannotConnect;
        break;
    case HttpFailure::Connect:
        errorText_ = TransportErrorText(kConnectFormat, kErrorCannotConnect, outcome.detail);
        result = kDeliveryCannotConnect;
        break;
    case HttpFailure::TimedOut:
        // A timeout after the connection was made is reported as a read error; before that, it is
        // reported as a connect error.
        errorText_ = TransportErrorText(outcome.connected ? kReadFormat : kConnectFormat, kErrorTimeout, outcome.detail);
        result = kDeliveryTimedOut;
        break;
    case HttpFailure::CertificateUntrusted:
    case HttpFailure::CertificateExpired:
    case HttpFailure::CertificateWrongName:
    case HttpFailure::Tls:
        result = outcome.failure == HttpFailure::CertificateUntrusted ? kErrorCertificateAuthority
                 : outcome.failure == HttpFailure::CertificateExpired ? kErrorCertificateDate
                 : outcome.failure == HttpFailure::CertificateWrongName ? kErrorCertificateName
                                                                        : kErrorSecureChannel;
        errorText_ = TransportErrorText(kSendFormat, result, outcome.detail);
        break;
    case HttpFailure::Transport:
        // Curl's codes are offset by kCurlErrorBase. For example, curl code 7 becomes 20007.
        result = kCurlErrorBase + outcome.curlCode;
        // A nonzero status means the reply had begun, so the failure is reported as a read error;
        // otherwise, as a send error.
        errorText_ = TransportErrorText(outcome.status != 0 ? kReadFormat : kSendFormat, result, outcome.detail);
        break;
    }
    // Which server could not be reached, and how, is the user's first clue.
    switch (outcome.failure) {
    case HttpFailure::Resolve:
    case HttpFailure::Connect:
    case HttpFailure::TimedOut:
    case HttpFailure::CertificateUntrusted:
    case HttpFailure::CertificateExpired:
    case HttpFailure::CertificateWrongName:
    case HttpFailure::Tls:
        errorText_ += "\n" + platform::ResourceText(TransportFailureCause(outcome.failure)) + ": " + address;
        break;
    default:
        break;
    }

    // The echo is taken only from an XML reply within kMaxEchoBytes. Otherwise echo_ keeps its
    // previous value.
    if (result == kDeliveryXmlReply && parser_->HasEcho() && parser_->GetEcho().size() <= kMaxEchoBytes)
        echo_ = parser_->GetEcho();
    // The raw reply is handed back whatever the result, including the head of an HTML or
    // unrecognised reply.
    if (replyText)
        *replyText = replyText_;
    // A cancel seen after the post overrides any other result.
    if (cancelEvent && cancelEvent->IsSet())
        result = kDeliveryCancelled;
    // Every exchange ends its connection; the next one connects anew.
    connectedHost_.clear();
    return result;
}

} // namespace library
