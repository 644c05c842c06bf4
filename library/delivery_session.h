// The client of the dealer's delivery service: builds one request document
// at a time, posts it over HTTPS and reads the reply into the parser (XML) or
// into a file (a delivered score).
#pragma once

#include "library/delivery_response_parser.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace common {
class SyncEvent;
}

namespace library {

// Results of SendRequest besides HTTP statuses (400 and above), internet
// client codes (12000 to 12175) and the offset curl and system codes below.
inline constexpr std::int32_t kDeliveryXmlReply = -6;
inline constexpr std::int32_t kDeliveryFileReply = -7;
inline constexpr std::int32_t kDeliveryHtmlReply = -8;
inline constexpr std::int32_t kDeliveryNoRequest = -1;
inline constexpr std::int32_t kDeliveryParseFailed = -2;
inline constexpr std::int32_t kDeliveryUnrecognised = -3;
inline constexpr std::int32_t kDeliveryTimedOut = -4;
inline constexpr std::int32_t kDeliveryCannotConnect = -5;
inline constexpr std::int32_t kDeliveryNoDealer = -9;
inline constexpr std::int32_t kDeliveryCancelled = -10;
inline constexpr std::int32_t kDeliveryNoMemory = 14;
// curl's codes and the system's error numbers, moved clear of the small
// codes above, of HTTP statuses and of the internet client's codes.
inline constexpr std::int32_t kCurlErrorBase = 20000;
inline constexpr std::int32_t kSystemErrorBase = 30000;

// The service's path on the dealer's host, and the two built-in hosts
// (settings of the build: VELMORA_DELIVERY_HOST, VELMORA_DELIVERY_TEST_HOST).
inline constexpr const char* kDeliveryServicePath = "/get/DeliveryAPI.aspx";
extern const char* const kProductionServiceHost;
extern const char* const kDevelopmentServiceHost;
// The program version sent as `rev` until SetRev says otherwise.
extern const char* const kProgramVersionText;
// An echo from the service longer than this is not sent back.
inline constexpr std::size_t kMaxEchoBytes = 4000;

// The kind of a reply told from its first bytes: -1 HTML, 0 unrecognised,
// 1 a delivered file, 2 XML.
int ClassifyReply(const char* bytes, std::size_t count);
// Bytes ClassifyReply needs to decide: shorter first pieces are unrecognised.
inline constexpr std::size_t kReplyKindBytes = 21;

class DeliverySession {
public:
    // Time-out of a connect and of a pause in the reply.
    static constexpr std::chrono::milliseconds kDefaultTimeout{60000};
    // A delivered file declaring more than this is refused.
    static constexpr std::uint64_t kMaxFileBytes = 1ull << 30;

    explicit DeliverySession(void* parentWindow = nullptr);
    ~DeliverySession();
    DeliverySession(const DeliverySession&) = delete;
    DeliverySession& operator=(const DeliverySession&) = delete;

    // Service address and dealer name from the dealer text; false for a text
    // that is neither a known dealer nor a host name.
    bool SetDealerHost(std::string_view dealer, bool secure = true);
    bool OpenInternet();
    void CloseHandles();
    int EnsureParser();

    // Posts the request body and reads the reply. An empty url means the
    // service URL; replyText receives the raw reply; fileDescriptor (-1 for
    // none) receives a delivered file; a set cancelEvent ends the exchange.
    std::int32_t SendRequest(std::string_view url = {}, std::string* replyText = nullptr, int fileDescriptor = -1,
                             common::SyncEvent* cancelEvent = nullptr);

    // Request documents.
    bool BeginRequest(std::string_view messageName);
    bool AddElement(std::string_view name, const std::string* value);
    bool AddElement(std::string_view name, std::string_view value);
    bool FinishRequest();
    void ResetRequest();

    bool reqID(std::string_view userName, std::string password);
    bool reqAvailable(std::string_view customerId, std::string_view lastCheckTime = {});
    bool reqSongData(std::string_view customerId, const std::vector<std::string>& productNumbers, int first, int count);
    bool reqTrans(const std::vector<std::string>& productNumbers, int first, int count);
    bool reqDeliver(std::string_view customerId, std::string_view productNumber, std::string_view orderId,
                    std::string_view serialNumber);
    bool reqConfirm(std::string_view customerId, const std::string* productNumber, const std::string* reportText,
                    int resultKind, int copyKind, int keepKind, int failureCode, const std::string* reasonText,
                    std::string_view placeText, int errorNumber);

    DeliveryResponseParser* GetParser() { return parser_.get(); }
    void SetRev(std::string_view rev) { rev_ = rev; }
    const std::string& GetErrorText() const { return errorText_; }
    const std::string& GetReplyText() const { return replyText_; }
    const std::string& GetRequestBody() const { return requestBody_; }
    const std::string& GetDealerName() const { return dealerName_; }
    const std::string& GetServiceUrl() const { return serviceUrl_; }
    const std::string& GetEcho() const { return echo_; }
    const std::string& GetUserAgent() const { return userAgent_; }

    void SetParentWindow(void* window) { parentWindow_ = window; }
    void* GetParentWindow() const { return parentWindow_; }

    // Tests: trust anchors of their own in place of the system's (a PEM
    // file), and shorter time-outs. Verification itself is never switched off.
    void SetTrustAnchors(std::string pemFile) { trustAnchors_ = std::move(pemFile); }
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive);

private:
    class Exchange;

    void* parentWindow_ = nullptr;
    bool internetOpen_ = false;
    std::string connectedHost_;
    std::chrono::milliseconds connectTimeout_ = kDefaultTimeout;
    std::chrono::milliseconds receiveTimeout_ = kDefaultTimeout;
    std::string trustAnchors_;
    std::string errorText_;
    std::string userAgent_;
    std::string dealerName_;
    std::string serviceUrl_;
    std::string echo_;
    bool requestBegun_ = false;
    std::string requestBody_;
    std::string replyText_;
    std::string rev_;
    std::unique_ptr<DeliveryResponseParser> parser_;
};

} // namespace library
