// What the control tells the dealer's web server and keeps for it: the
// report values, the per-dealer values in the settings store, the sign-in
// and session decisions, and the report text of key=value lines.
#pragma once

#include "viewer_control/string_slot.h"
#include "viewer_control/viewer_clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {
class CWriteableRegistryKey;
}

namespace viewer {

class IStringResourceProvider;

// The control's version as the report gives it (REV).
inline constexpr unsigned kReportVersionMajor = 1;
inline constexpr unsigned kReportVersionMinor = 20;
// String ids of the control's table.
inline constexpr unsigned kStringDefaultAgent = 201;
// A dealer name names a settings key: longer names, and names with path
// or control characters, are refused.
inline constexpr std::size_t kMaxDealerNameLength = 64;

// A time as the dealer's texts carry it: "YYYY-MM-DDTHH:MM:SSZ".
class IsoTime {
public:
    IsoTime() = default;
    explicit IsoTime(const char* name) : name_(name ? name : "") {}
    // The current UTC time.
    static IsoTime Now(ViewerClock& clock, const char* name = nullptr);
    // Stores the text (the epoch for none) and parses it; unparsable text
    // keeps its text with 0 seconds.
    void Set(const char* text);
    void CopyFrom(const IsoTime& other) { Set(other.IsEpochText() ? nullptr : other.text_.c_str()); }
    int64_t SecondsAfter(const IsoTime& other) const { return seconds_ - other.seconds_; }
    // Writes the text under the value's own name.
    void Store(common::CWriteableRegistryKey& key) const;
    const std::string& Text() const { return text_; }
    int64_t Seconds() const { return seconds_; }
    bool IsEpochText() const { return text_ == kEpochText; }
    const std::string& Name() const { return name_; }

    static std::string Format(int64_t unixSeconds);

private:
    std::string name_;
    std::string text_ = kEpochText;
    int64_t seconds_ = 0;
};

// Shared by all controls of the process.
struct DealerProcessValues {
    IsoTime lastSignIn{"TSL"};
    IsoTime freshTime{"TSF"};
    int64_t minPeriod = -1; // seconds; -1 unknown
    uint32_t serial = 0;
};
DealerProcessValues& DealerProcess();
// Back to the start-up values (tests).
void ResetDealerProcess();

// True for a dealer name that may name a settings key.
bool IsValidDealerName(std::string_view name);
// The host of an address or of a POP text ("host path", "http://host:80/x"),
// lower case, without port; "" when none.
std::string HostOfAddress(std::string_view address);

class ReportValues {
public:
    explicit ReportValues(ViewerClock& clock) : clock_(clock) {}

    // PARAM and INFO values; null means not given, `shr` -1 and `log` 2
    // change nothing.
    void TakeParams(const char* dlr, const char* pop, const char* tsf, const char* cid, const char* ses,
                    const char* agt, const char* ppn, const char* min, const char* eco, bool download, int32_t log,
                    int32_t shr);
    // A reply's values; `min` -1 when none, `shr` -1 when none.
    void TakeReply(const char* ses, const char* cid, const char* time, int32_t min, const char* wpr,
                   const char* pop, bool download, int32_t log, int32_t shr);
    void LoadDealerValues(const char* minText);

    bool NeedsSignIn();
    bool SessionFresh();
    bool CanTrade() const;
    // The report text, or nothing without a dealer. The stored customer and
    // session go only to `requestHost` when it is the dealer's stored host.
    std::optional<std::string> FormatReport(IStringResourceProvider& strings, bool play, const char* ecoOverride,
                                            std::string_view requestHost);
    uint32_t TimeSeed();

    void SetModes(int32_t log, bool download);
    void SetShare(int32_t value, common::CWriteableRegistryKey* key);
    void StoreMinutes(int32_t minutes);
    void StoreSession();
    void StoreFreshTime();

    // Fields, in the order the dealer's texts know them.
    StringSlot ses, previousSes, customer, eco, cidWish;
    IsoTime tsfTime{"TSF"};
    bool minApplied = false;
    bool downloadMode = false;
    uint16_t eventBits = 0;
    int32_t log = 2;
    uint32_t didBits = 0;
    StringSlot pop, dlr, agt, ppn, wpr;
    uint32_t flags = 2;
    int32_t shr = 0;
    // The dealer's host as stored ("URL"), "" when none.
    std::string storedHost;
    // SES came from the store, not from the page or a reply.
    bool sesFromStore = false;
    // The host the last request went to; a reply from a host other than the
    // dealer's stored one changes no stored value. "" when unknown.
    std::string replyHost;

private:
    bool OpenDealerKey(common::CWriteableRegistryKey& key);
    ViewerClock& clock_;
    bool storeLocked_ = false;
};

} // namespace viewer
