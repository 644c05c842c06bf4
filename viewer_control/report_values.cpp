// The report values, the dealer's stored values and the report text.
#include "viewer_control/report_values.h"

#include "common/settings.h"
#include "common/time_routines.h"
#include "platform/ascii_text.h"
#include "resources/string_ids.h"
#include "viewer_control/tag_parameters.h"
#include "viewer_control/user_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using common::CWriteableRegistryKey;

namespace viewer {
namespace {

using common::DealerValue;

// Longest time text kept; anything longer is no time of ours.
constexpr std::size_t kMaxTimeText = 64;
// The period of a session when the page asks for a fresh one ("1").
constexpr int64_t kDefaultFreshPeriod = 7200;

// A value as one report line: control characters would end the line (and
// so forge another key), they become blanks.
std::string LineValue(std::string_view text)
{
    // E.g. "a\nb" becomes "a b"; every character below 32, and 127, becomes a blank, and the
    // length stays the same.
    std::string value(text);
    for (char& c : value)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    return value;
}

bool IsOn(int32_t share)
{
    // Within the range 0–3 that SetShare accepts, on means the low bit is set: 1 and 3 are on, 0
    // and 2 are off.
    return share == 1 || share == 3;
}

} // namespace

IsoTime IsoTime::Now(ViewerClock& clock)
{
    IsoTime time;
    // Formats the clock's seconds and parses them back through Set, so the text and the seconds
    // agree.
    time.Set(Format(clock.UnixSeconds()).c_str());
    return time;
}

std::string IsoTime::Format(int64_t unixSeconds)
{
    common::SystemTime time;
    if (!common::SystemTimeFromUnixTime(time, unixSeconds))
        return kEpochText;
    char text[64];
    std::snprintf(text, sizeof text, "%4d-%02d-%02dT%02d:%02d:%02dZ", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

void IsoTime::Set(const char* text)
{
    // Null or empty text gives the epoch text with zero seconds.
    if (!text || !*text) {
        text_ = kEpochText;
        seconds_ = 0;
        return;
    }
    // The text is cut at kMaxTimeText characters, and it is kept even when parsing fails; then the
    // seconds are zero, the same as for the epoch.
    text_.assign(text, strnlen(text, kMaxTimeText));
    common::SystemTime time;
    seconds_ = common::ParseIsoTimestamp(time, text_.c_str()) == 0 ? common::UnixTimeFromSystemTime(&time) : 0;
}

DealerProcessValues& DealerProcess()
{
    // One instance for the whole process, made on first use and shared by every ReportValues.
    static DealerProcessValues values;
    return values;
}

void ResetDealerProcess()
{
    // Puts every process-wide value back to its default, including the serial and the "not loaded"
    // minimum period.
    DealerProcess() = DealerProcessValues{};
}

bool IsValidDealerName(std::string_view name)
{
    // The name becomes the key name passed to OpenForWriting, so it must be 1 to
    // kMaxDealerNameLength characters, with no control characters or path separators.
    if (name.empty() || name.size() > kMaxDealerNameLength)
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127 || c == '\\' || c == '/')
            return false;
    return true;
}

std::string HostOfAddress(std::string_view address)
{
    address = platform::ascii::TrimBlanks(address);
    const std::size_t scheme = address.find("://");
    if (scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    address = address.substr(0, address.find_first_of("/?# \t"));
    const std::size_t at = address.rfind('@');
    if (at != std::string_view::npos)
        address.remove_prefix(at + 1);
    address = address.substr(0, address.find(':'));
    std::string host;
    for (char c : address)
        host += platform::ascii::ToLower(c);
    return host;
}

bool ReportValues::OpenDealerKey(common::DealerSettings& key)
{
    // Every write to the dealer's store goes through here. It is refused while a reply from
    // another host holds the lock, or without a valid dealer name.
    return !storeLocked_ && dlr.IsSet() && IsValidDealerName(dlr.Value()) && key.OpenForWriting(dlr.Value());
}

void ReportValues::SetModes(int32_t newLog, bool download)
{
    // Log mode 2 never replaces the current mode; a download turns mode 2 into 1.
    if (newLog != 2)
        log = newLog;
    if (download) {
        downloadMode = true;
        if (log == 2)
            log = 1;
    }
}

void ReportValues::TakeParams(const char* dlrText, const char* popText, const char* tsf, const char* cid,
                              const char* sesText, const char* agtText, const char* ppnText, const char* min,
                              const char* ecoText, bool download, int32_t logValue, int32_t share)
{
    // A given time always replaces the previous one.
    if (tsf)
        tsfTime.Set(tsf);
    SetModes(logValue, download);
    auto fill = [](StringSlot& slot, const char* text) {
        // A slot already set keeps its value, so across calls the first value given wins.
        if (!slot.IsSet() && text)
            slot.Set(text);
    };
    fill(pop, popText);
    fill(cidWish, cid);
    // Records the session held before a new one arrives; StoreSession compares against it to skip
    // unchanged writes.
    if (!previousSes.IsSet())
        previousSes.Set(ses.Value());
    // Empty session text is ignored; a session from the page is not one from the store.
    if (!ses.IsSet() && sesText && *sesText) {
        ses.Set(sesText);
        sesFromStore = false;
    }
    fill(ppn, ppnText);
    fill(agt, agtText);
    fill(eco, ecoText);
    // Dealer values load only when the page names a valid dealer, though an earlier dealer name
    // still stays in place.
    if (dlrText && IsValidDealerName(dlrText)) {
        fill(dlr, dlrText);
        LoadDealerValues(min);
    }
    // A null key makes SetShare open its own key when a write is needed.
    SetShare(share, nullptr);
}

void ReportValues::LoadDealerValues(const char* minText)
{
    common::DealerSettings key;
    if (!OpenDealerKey(key))
        return;
    DealerProcessValues& process = DealerProcess();
    // Process-wide values come from the store only while they still hold the epoch text, so the
    // first control to load them sets them for the process.
    if (process.lastSignIn.IsEpochText())
        if (auto stored = key.Text(DealerValue::kLastSignIn))
            process.lastSignIn.Set(stored->c_str());
    // The stored fresh time is kept apart from the process value for the comparison below.
    IsoTime storedFresh;
    if (auto stored = key.Text(DealerValue::kFreshTime))
        storedFresh.Set(stored->c_str());
    if (process.freshTime.IsEpochText())
        process.freshTime.CopyFrom(storedFresh);
    if (!customer.IsSet())
        if (auto stored = key.Text(DealerValue::kCustomerId))
            customer.Set(*stored);
    // In download mode only the sign-in time, fresh time and customer are loaded.
    if (downloadMode)
        return;

    const std::string url = key.Text(DealerValue::kAddress).value_or("");
    // The stored address's host is remembered; StoreFreshTime, TakeReply and FormatReport check
    // hosts against it.
    storedHost = HostOfAddress(url);
    if (!pop.IsSet()) {
        pop.Set(url);
    } else if (url.empty() || storedFresh.Seconds() < tsfTime.Seconds()) {
        process.freshTime.CopyFrom(tsfTime);
        if (pop.Value() != url)
            StoreFreshTime();
    }
    if (process.minPeriod < 0)
        process.minPeriod = key.MinimumPeriod().value_or(0);
    // The page's minutes are applied once per object, and never while flag bit 1 is set.
    if (minText && *minText && !minApplied && !(flags & 1)) {
        minApplied = true;
        StoreMinutes(AsciiToInt(minText));
    }
    // A session already held is written to the store; otherwise the stored session is used only
    // while it is still fresh.
    if (ses.IsSet()) {
        StoreSession();
    } else if (SessionFresh()) {
        if (auto stored = key.Text(DealerValue::kSession)) {
            ses.Set(*stored);
            sesFromStore = ses.IsSet();
        }
    }
    // Only "0" or "1" is taken: bit 2 of `shr` stays and bit 1 follows the store. The value is set
    // directly, so nothing is written back.
    if (auto stored = key.Text(DealerValue::kShare); stored && (*stored == "0" || *stored == "1"))
        shr = (shr & 2) | (*stored == "1" ? 1 : 0);
}

void ReportValues::StoreMinutes(int32_t minutes)
{
    if (minutes < 0)
        return;
    // E.g. 90 minutes gives 5400 seconds; the product is capped at UINT32_MAX so it fits the
    // stored 32-bit value.
    const int64_t seconds = std::min<int64_t>(int64_t{minutes} * 60, UINT32_MAX);
    DealerProcessValues& process = DealerProcess();
    if (seconds == process.minPeriod)
        return;
    process.minPeriod = seconds;
    common::DealerSettings key;
    if (OpenDealerKey(key))
        key.SetMinimumPeriod(static_cast<uint32_t>(seconds));
}

void ReportValues::StoreSession()
{
    // An unchanged session is not written again.
    if (ses.Value() == previousSes.Value())
        return;
    common::DealerSettings key;
    if (OpenDealerKey(key))
        key.SetText(DealerValue::kSession, ses.Value());
}

void ReportValues::StoreFreshTime()
{
    if (downloadMode || !pop.IsSet())
        return;
    // A page may name a known dealer with a host of its own: the dealer's
    // stored host stays until the dealer's own host says otherwise.
    const std::string host = HostOfAddress(pop.Value());
    // An address without a host is not stored. With no stored host, the first host is adopted.
    if (host.empty() || (!storedHost.empty() && host != storedHost))
        return;
    common::DealerSettings key;
    if (!OpenDealerKey(key))
        return;
    // The fresh time and the address are written together, so the stored time always belongs to
    // the stored address.
    key.SetText(DealerValue::kFreshTime, tsfTime.Text());
    key.SetText(DealerValue::kAddress, pop.Value());
    storedHost = host;
}

void ReportValues::SetShare(int32_t value, common::DealerSettings* key)
{
    // Values outside 0–3, or equal to the current one, change nothing.
    if (value < 0 || value > 3 || value == shr)
        return;
    const bool wasOn = IsOn(shr);
    shr = value;
    // The store is written only when on/off changes: 1 to 3 updates `shr` but not the store, while
    // 1 to 2 writes "0". If the key cannot be opened, `shr` has still changed.
    if (IsOn(value) == wasOn)
        return;
    common::DealerSettings own;
    if (!key) {
        if (!OpenDealerKey(own))
            return;
        key = &own;
    }
    key->SetText(DealerValue::kShare, IsOn(value) ? "1" : "0");
}

void ReportValues::TakeReply(const char* sesText, const char* cid, const char* time, int32_t min,
                             const char* wprText, const char* popText, bool download, int32_t logValue,
                             int32_t share)
{
    // Another host's reply may change what this control holds, never what
    // the store keeps for the dealer.
    const std::string fromHost = HostOfAddress(replyHost);
    // The lock is set only when both hosts are known and differ; an empty host on either side
    // leaves the store writable.
    storeLocked_ = !fromHost.empty() && !storedHost.empty() && fromHost != storedHost;
    struct Unlock {
        bool& locked;
        // Clears the lock on every return path, so later calls may write again.
        ~Unlock() { locked = false; }
    } unlock{storeLocked_};
    if (popText && *popText)
        pop.Set(popText);
    SetModes(logValue, download);
    common::DealerSettings key;
    // Opened after the lock is set, so while locked every write through `key` is skipped. The
    // Store helpers open their own keys and see the lock too.
    const bool open = OpenDealerKey(key);
    // The customer id is stored only when it differs from the one held.
    if (cid && *cid && customer.Value() != cid) {
        if (open)
            key.SetText(DealerValue::kCustomerId, cid);
        customer.Set(cid);
    }
    SetShare(share, open ? &key : nullptr);
    if (time && *time) {
        IsoTime when;
        when.Set(time);
        DealerProcessValues& process = DealerProcess();
        // A time that fails to parse gives zero seconds and is ignored.
        if (when.Seconds() != 0) {
            // The sign-in time and the report time only ever move forward.
            if (when.Seconds() > process.lastSignIn.Seconds()) {
                process.lastSignIn.CopyFrom(when);
                if (open)
                    key.SetText(DealerValue::kLastSignIn, process.lastSignIn.Text());
            }
            if (when.Seconds() > tsfTime.Seconds()) {
                tsfTime.CopyFrom(when);
                process.freshTime.CopyFrom(when);
                StoreFreshTime();
            }
        }
    }
    if (sesText && *sesText) {
        // The old session becomes the previous one first, so StoreSession writes only when the
        // reply brings a different session.
        previousSes.Set(ses.Value());
        ses.Set(sesText);
        sesFromStore = false;
        StoreSession();
    }
    // Negative minutes are ignored inside StoreMinutes.
    StoreMinutes(min);
    if (wprText && *wprText) {
        wpr.Set(wprText);
        if (open)
            key.SetText(DealerValue::kWebPrint, wprText);
    }
}

bool ReportValues::SessionFresh()
{
    int64_t period = DealerProcess().minPeriod;
    // A period of zero means always fresh, unless the page asked for a fresh session ("1"); then
    // 7200 seconds apply.
    if (period == 0) {
        if (cidWish.Value() != "1")
            return true;
        period = kDefaultFreshPeriod;
    }
    // A negative period (not loaded) is never fresh.
    if (period < 0)
        return false;
    // E.g. a period of 7200 with the last sign-in 1000 seconds ago is fresh.
    return clock_.UnixSeconds() - DealerProcess().lastSignIn.Seconds() < period;
}

bool ReportValues::NeedsSignIn()
{
    // No page address, or flag bit 1 set, never needs a sign-in; otherwise log mode 1 always does
    // and 0 never does.
    if (!pop.IsSet() || (flags & 1))
        return false;
    if (log == 1)
        return true;
    if (log == 0)
        return false;
    const bool firstControl = (flags & 4) == 0;
    // In mode 2 only the first control of a dealer with a customer-id wish decides.
    if (!dlr.IsSet() || !firstControl || !cidWish.IsSet())
        return false;
    const std::string& wish = cidWish.Value();
    // A wish longer than one character is a customer id: sign in when it differs from the one
    // held.
    if (wish.size() > 1)
        return wish != customer.Value();
    switch (wish[0]) {
    case '0':
        return true;
    case '1':
        return !SessionFresh();
    case '2':
        return customer.IsSet();
    default:
        return false;
    }
}

bool ReportValues::CanTrade() const
{
    // Trading needs the page address, dealer and ppn, and is off in download mode.
    return pop.IsSet() && dlr.IsSet() && ppn.IsSet() && !downloadMode;
}

uint32_t ReportValues::TimeSeed()
{
    // The sum is truncated to 32 bits.
    return static_cast<uint32_t>(clock_.UnixSeconds() + DealerProcess().freshTime.Seconds());
}

std::optional<std::string> ReportValues::FormatReport(IStringResourceProvider& strings, bool play,
                                                      const char* ecoOverride, std::string_view requestHost)
{
    // There is no report without a dealer.
    if (!dlr.IsSet())
        return std::nullopt;
    if (!customer.IsSet())
        LoadDealerValues(nullptr);
    // What the store keeps for the dealer goes to the dealer's host only.
    const bool dealerHost = !storedHost.empty() && HostOfAddress(requestHost) == storedHost;

    std::string agent = agt.IsSet() ? agt.Value() : strings.GetString(platform::kIdsDefaultAgent);
    if (agent.empty())
        agent = kUnsetText;
    std::string discs = kUnsetText;
    if (didBits) {
        uint32_t identities[2] = {0, 0};
        // One detected identity gives "id"; two or more give "first/second"; none leaves the unset
        // text.
        const int count = strings.DetectDiscs(didBits, identities);
        if (count == 1)
            discs = std::to_string(identities[0]);
        else if (count >= 2)
            discs = std::to_string(identities[0]) + "/" + std::to_string(identities[1]);
    }
    // An explicit override wins, then the page's value, then "0" when flag bit 2 is set, else "-".
    std::string ecoText = ecoOverride ? ecoOverride : eco.IsSet() ? eco.Value() : (flags & 2) ? "0" : "-";
    std::string machineCustomer = kUnsetText;
    if (dealerHost) {
        common::DealerSettings section;
        // The machine-wide customer id is read from the ini store only for the dealer's own host.
        if (section.Open(common::DealerStore::kIniFile, dlr.Value()))
            if (auto stored = section.Text(DealerValue::kCustomerId); stored && !stored->empty())
                machineCustomer = *stored;
    }
    // The wish is reported only when it differs from the customer already known.
    const char* cidLine = cidWish.IsSet() && cidWish.Value() != customer.Value() ? cidWish.Text() : kUnsetText;

    std::string report;
    auto line = [&report](const char* key, std::string_view value) {
        report += key;
        report += '=';
        report += LineValue(value);
        report += '\n';
    };
    // The customer id goes only to the dealer's host, and a session taken from the store is
    // withheld from any other host.
    line("mscssid", dealerHost ? customer.Text() : kUnsetText);
    line("SES", sesFromStore && !dealerHost ? kUnsetText : ses.Text());
    line("DLR", dlr.Text());
    line("PPN", ppn.Text());
    line("AGT", agent);
    line("RFR", cidLine);
    // The minor number is padded to two digits, e.g. major 3 and minor 5 give "3.05".
    line("REV", std::to_string(kReportVersionMajor) + "." + (kReportVersionMinor < 10 ? "0" : "")
                    + std::to_string(kReportVersionMinor));
    line("TSM", IsoTime::Now(clock_).Text());
    line("TSL", DealerProcess().lastSignIn.Text());
    line("TSF", tsfTime.Text());
    line("RAN", discs);
    // The serial is shared by the whole process and increases with each report.
    line("SER", std::to_string(++DealerProcess().serial));
    line("HLP", std::to_string(eventBits));
    line("ECO", ecoText);
    line("PLY", play ? "y" : "n");
    line("WPR", wpr.Text());
    line("MCD", machineCustomer);
    line("SHR", std::to_string(shr));
    // Events are cleared once reported, so each report carries only the events since the previous
    // one.
    eventBits = 0;
    return report;
}

} // namespace viewer
