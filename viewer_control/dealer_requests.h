// Requests to the dealer's web server and its key=value replies: the
// addresses of the "commerce/" pages, the report text in the query string
// with its escaping, and the reply keys that navigate, start downloads and
// hand over session, customer and timing values.
#pragma once

#include "viewer_control/report_values.h"
#include "viewer_control/viewer_core.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// The longest status text and default host taken.
inline constexpr std::size_t kMaxStatusLength = 95;
inline constexpr std::size_t kMaxDefaultHostLength = 128;

// The keys one reply carried.
struct ReplyKeys {
    bool any = false;
    // PAG: the address and its target frame (empty: a new window).
    std::optional<std::string> page;
    std::string pageTarget;
    // SLF, DAD, TOP: the last wins; index 0, 1 or 2.
    std::optional<std::string> navigation;
    int32_t navigationTarget = -1;
    std::optional<std::string> ses, cid, time, mat, wpr, pending, pop;
    int32_t minutes = -1;
    bool download = false;
    int32_t log = 2;
    int32_t shr = -1;
    bool fontsToCheck = true;
};

// Reads the keys of a reply; false (nothing read) for a page of markup,
// which begins with "<" other than "<X" or "<?xml". Addresses other than
// http and https (relative ones for SLF, DAD and TOP) are left out.
bool ParseReplyKeys(const char* text, ReplyKeys& keys);

// The report text in query form: printable ASCII stays (a blank as "+"),
// a line feed becomes "&", everything else "%XX".
std::string EscapeReport(std::string_view report);

// `address` with the default scheme in front when it has none; nothing for
// a scheme other than http and https.
std::optional<std::string> WithWebScheme(std::string_view address);

// The address of the dealer's page `pageName` on `host` ("host" or
// "host path", with or without a scheme); nothing for another scheme.
std::optional<std::string> DealerPageAddress(std::string_view host, std::string_view pageName);

// What the dealer side needs of the core beyond its public operations.
struct DealerHooks {
    // The desktop program is there to play the piece.
    std::function<bool()> findProgram;
    // The core's "fonts to check" flag.
    std::function<bool()> fontsToCheck;
    std::function<void(bool)> setFontsToCheck;
};

class CDealerRequests : public IDealerRequests {
public:
    explicit CDealerRequests(ViewerClock& clock, DealerHooks hooks = {});
    // The core whose requests these are (it holds this object, so it comes
    // after construction).
    void AttachCore(CViewerCore* core) { core_ = core; }

    void TakeParams(const ViewerParams& params, uint32_t flags) override;
    void TakeInfo(const score::CDigitalProduct& info) override;
    bool CanTrade() override { return values_.CanTrade(); }
    bool NeedsSignIn() override { return values_.NeedsSignIn(); }
    uint32_t TimeSeed() override { return values_.TimeSeed(); }
    void AddEventBits(uint32_t bits) override { values_.eventBits |= static_cast<uint16_t>(bits); }
    bool SendDealerRequest(const char* pageName, int32_t kind, const char* ecoOverride) override;
    bool SendWithReport(const std::string& address, int32_t mode, bool playPossible) override;
    bool ParseReply(const char* text) override;
    void AddToCart() override;

    // The address with the escaped report, started as a download.
    bool SendWithReport(const std::string& address, const std::string& report, int32_t mode);

    ReportValues& Values() { return values_; }

private:
    CViewerCore* core_ = nullptr;
    ViewerClock& clock_;
    DealerHooks hooks_;
    ReportValues values_;
};

} // namespace viewer
