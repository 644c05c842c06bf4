// Dealer requests, the report's escaping and the reply parser.
#include "viewer_control/dealer_requests.h"

#include "common/web_url.h"
#include "platform/ascii_text.h"
#include "platform/http/http_get.h"
#include "platform/resources.h"
#include "score/file/digitalproduct.h"
#include "viewer_control/download_service.h"

using score::CDigitalProduct;
using score::MakeTag;

#ifndef VELMORA_DEALER_DEFAULT_SCHEME
#define VELMORA_DEALER_DEFAULT_SCHEME "https"
#endif

namespace viewer {
namespace {

using platform::ascii::EqualsNoCase;
using platform::ascii::StartsWithNoCase;

constexpr const char* kDefaultScheme = VELMORA_DEALER_DEFAULT_SCHEME "://";
constexpr const char* kCommerceFolder = "commerce/";
// EscapeReport percent-encodes these printable characters even though they lie in the range it
// otherwise copies as they are.
constexpr std::string_view kNotEscaped = "\"%&()+,./:;<>?@[\\]^`{|}~";

// Only space and tab count; line breaks are handled as line ends by the reply parser.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// An address a reply may send the browser or the control to.
bool IsAllowedAddress(std::string_view address, bool relativeToo)
{
    // Web addresses are always accepted; relative ones only when the caller passes relativeToo,
    // which only the navigation-target keys do.
    if (platform::IsWebAddress(address))
        return true;
    return relativeToo && CDownloadService::IsRelativeAddress(address);
}

// Truncates to limit bytes; shorter text comes back unchanged.
std::string Cut(std::string text, std::size_t limit)
{
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

} // namespace

bool ParseReplyKeys(const char* text, ReplyKeys& keys)
{
    // Reset first, so a rejected or empty reply leaves every key at its default.
    keys = ReplyKeys{};
    if (!text)
        return false;
    std::string_view rest(text);
    // Leading spaces and line breaks are skipped before the markup test and the first key.
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\r' || rest.front() == '\n'))
        rest.remove_prefix(1);
    // Markup is rejected unless it looks like a declaration: "<html>" returns false, while "<?xml"
    // or "<X..." goes on to the key scan.
    if (rest.starts_with('<')) {
        const bool declaration = rest.size() > 1 && (rest[1] == 'X' || rest[1] == 'x' || rest.starts_with("<?xml"));
        if (!declaration)
            return false;
    }
    bool timeTaken = false;
    for (;;) {
        // Each pass takes the text up to the next '=' as the key; the loop ends when no '=' is
        // left.
        const std::size_t equals = rest.find('=');
        if (equals == std::string_view::npos)
            break;
        std::string_view key = rest.substr(0, equals);
        // Trailing blanks are trimmed, but only while the key is longer than three characters;
        // then its last three are kept, so "  xSES " becomes "SES" and a two-letter key stays
        // unknown.
        while (key.size() > 3 && IsBlank(key.back()))
            key.remove_suffix(1);
        if (key.size() > 3)
            key = key.substr(key.size() - 3);
        std::string_view value = rest.substr(equals + 1);
        while (!value.empty() && IsBlank(value.front()))
            value.remove_prefix(1);
        // The value runs to the end of its line; rest resumes after the newline, and the line
        // without one ends the scan after it is handled.
        const std::size_t lineEnd = value.find('\n');
        const bool lastLine = lineEnd == std::string_view::npos;
        rest = lastLine ? std::string_view() : value.substr(lineEnd + 1);
        value = value.substr(0, lineEnd);
        // Drops the carriage return of CRLF replies.
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        const std::string text(value);

        static constexpr const char* kTargets[] = {"SLF", "DAD", "TOP"};
        bool known = true;
        // The address is the value up to its first space, and the trimmed remainder is the browser
        // target name; relative addresses are not accepted here.
        if (EqualsNoCase(key, "PAG")) {
            const std::size_t blank = value.find(' ');
            std::string address(value.substr(0, blank));
            if (IsAllowedAddress(address, false)) {
                keys.page = address;
                keys.pageTarget = blank == std::string_view::npos
                    ? std::string()
                    : std::string(platform::ascii::TrimBlanks(value.substr(blank + 1)));
            }
        } else if (EqualsNoCase(key, kTargets[0]) || EqualsNoCase(key, kTargets[1]) || EqualsNoCase(key, kTargets[2])) {
            // The target index 0, 1 or 2 matches what NavigateTarget expects. The font check is
            // cleared even when the address is refused.
            if (IsAllowedAddress(value, true) && !value.empty()) {
                keys.navigation = text;
                keys.navigationTarget = EqualsNoCase(key, "SLF") ? 0 : EqualsNoCase(key, "DAD") ? 1 : 2;
            }
            keys.fontsToCheck = false;
        } else if (EqualsNoCase(key, "SES")) {
            keys.ses = text;
        } else if (EqualsNoCase(key, "CID")) {
            keys.cid = text;
        } else if (EqualsNoCase(key, "TSM")) {
            // TSM counts only while no time is taken, but a non-empty TSN always overwrites it;
            // after either, later TSM lines are ignored.
            if (!timeTaken) {
                keys.time = text;
                timeTaken = true;
            }
        } else if (EqualsNoCase(key, "TSN")) {
            if (!value.empty()) {
                keys.time = text;
                timeTaken = true;
            }
        } else if (EqualsNoCase(key, "MAT")) {
            // Cut to the status length because it becomes the status text.
            keys.mat = Cut(text, kMaxStatusLength);
        } else if (EqualsNoCase(key, "MIN")) {
            keys.minutes = AsciiToInt(value);
        } else if (EqualsNoCase(key, "WPR")) {
            // The first WPR wins.
            if (!keys.wpr)
                keys.wpr = text;
        } else if (EqualsNoCase(key, "DWN")) {
            // The download flag is set even when the address is refused and nothing is pending.
            if (IsAllowedAddress(value, false))
                keys.pending = text;
            keys.download = true;
            keys.fontsToCheck = false;
        } else if (EqualsNoCase(key, "GET")) {
            if (IsAllowedAddress(value, false))
                keys.pending = text;
            keys.fontsToCheck = false;
        } else if (EqualsNoCase(key, "POP")) {
            keys.pop = text;
        } else if (EqualsNoCase(key, "LOG")) {
            // NO gives 0, YES gives 1, any other value gives 2.
            keys.log = EqualsNoCase(value, "NO") ? 0 : EqualsNoCase(value, "YES") ? 1 : 2;
        } else if (EqualsNoCase(key, "SHR")) {
            keys.shr = AsciiToInt(value);
        } else {
            known = false;
        }
        // A known key counts even when its value was refused, so the result is true for any
        // recognised key.
        keys.any = keys.any || known;
        if (lastLine)
            break;
    }
    return keys.any;
}

// Newline becomes '&', space '+', printable characters outside kNotEscaped are copied, and the
// rest become %XX with uppercase hex: "a b\nx/y" gives "a+b&x%2Fy". The reserve covers the case
// where every byte is encoded.
std::string EscapeReport(std::string_view report)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(report.size() * 3);
    for (char c : report) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += '&';
        } else if (c == ' ') {
            out += '+';
        } else if (byte > 32 && byte < 127 && kNotEscaped.find(c) == std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::optional<std::string> WithWebScheme(std::string_view address)
{
    // Web addresses pass unchanged, so applying this twice is harmless.
    if (platform::IsWebAddress(address))
        return std::string(address);
    // A scheme name of up to ten characters and a colon: some other scheme.
    if (!CDownloadService::IsRelativeAddress(address))
        return std::nullopt;
    return kDefaultScheme + std::string(address);
}

std::optional<std::string> DealerPageAddress(std::string_view host, std::string_view pageName)
{
    // An explicit http or https prefix is remembered and stripped; other hosts get the default
    // scheme.
    std::string scheme = kDefaultScheme;
    if (StartsWithNoCase(host, "https://")) {
        scheme = "https://";
        host.remove_prefix(8);
    } else if (StartsWithNoCase(host, "http://")) {
        scheme = "http://";
        host.remove_prefix(7);
    }
    const std::string_view hostWord = host.substr(0, host.find(' '));
    // The host's first word must be non-empty, hold at most one colon (find equals rfind) and
    // contain no "//".
    if (hostWord.empty() || hostWord.find(':') != hostWord.rfind(':') || hostWord.find("//") != std::string_view::npos)
        return std::nullopt;
    std::string address = common::CombineWebUrl(host, pageName, kCommerceFolder);
    constexpr std::string_view kPlain = "http://";
    if (address.starts_with(kPlain))
        address = scheme + address.substr(kPlain.size());
    return address;
}

CDealerRequests::CDealerRequests(ViewerClock& clock, DealerHooks hooks)
    : clock_(clock), hooks_(std::move(hooks)), values_(clock)
{
}

void CDealerRequests::TakeParams(const ViewerParams& params, uint32_t flags)
{
    values_.flags = flags;
    values_.didBits = params.didBits;
    // Absent values are passed as null pointers; a negative shr is passed as -1.
    auto text = [](const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; };
    values_.TakeParams(text(params.dlr), text(params.pop), text(params.tsf), text(params.cid), text(params.ses),
                       text(params.agt), text(params.ppn), text(params.min), text(params.eco), params.downloadMode,
                       params.log, params.shr >= 0 ? params.shr : -1);
}

void CDealerRequests::TakeInfo(const CDigitalProduct& info)
{
    // Itsf is preferred, with Ipdd as the fallback for the same argument.
    const char* fresh = info.GetInfo(MakeTag("Itsf"));
    if (!fresh)
        fresh = info.GetInfo(MakeTag("Ipdd"));
    values_.TakeParams(info.GetInfo(MakeTag("Idlr")), info.GetInfo(MakeTag("Ipop")), fresh,
                       info.GetInfo(MakeTag("Icid")), info.GetInfo(MakeTag("Ises")), info.GetInfo(MakeTag("Iagt")),
                       info.GetInfo(MakeTag("Ippn")), info.GetInfo(MakeTag("Imin")), nullptr, false, 2, -1);
}

bool CDealerRequests::SendDealerRequest(const char* pageName, int32_t kind, const char* ecoOverride)
{
    IUserView* view = core_ ? core_->UserView() : nullptr;
    if (!view)
        return false;
    const bool play = hooks_.findProgram && hooks_.findProgram();
    // The pop value overrides the view's default host, which is cut to kMaxDefaultHostLength.
    std::string host = values_.pop.IsSet() ? values_.pop.Value()
                                           : Cut(view->GetString(platform::kIdsDefaultWebHost), kMaxDefaultHostLength);
    std::optional<std::string> address;
    if (!host.empty() && pageName)
        address = DealerPageAddress(host, pageName);
    std::optional<std::string> report;
    if (address)
        report = values_.FormatReport(*view, play, ecoOverride, HostOfAddress(*address));
    // Either a bad host or a report that cannot be formatted ends in the dealer-missing message.
    if (!report || !address) {
        view->ShowMessage(core_->FileName().Text(), platform::kIdsDealerMissing, nullptr);
        return false;
    }
    core_->Status().Set(
        Cut(view->GetString(platform::kIdsFindingDealer) + host.substr(0, host.find(' ')), kMaxStatusLength));
    core_->PostStatus();
    // The kind is recorded before the download starts so ParseReply can act on it; it is reset to
    // none if the start fails.
    core_->Requests().SetKind(kind);
    const int32_t mode = kind == kRequestSignIn || kind == kRequestAddToCart ? kDownloadModeSignIn
                                                                             : kDownloadModeReply;
    if (!SendWithReport(*address, *report, mode)) {
        core_->Requests().SetKind(kRequestNone);
        return false;
    }
    return true;
}

bool CDealerRequests::SendWithReport(const std::string& address, int32_t mode, bool playPossible)
{
    IUserView* view = core_ ? core_->UserView() : nullptr;
    if (!view)
        return false;
    // The report is formatted against the host of the address after the scheme is added.
    const auto full = WithWebScheme(address);
    if (!full)
        return false;
    const auto report = values_.FormatReport(*view, playPossible, nullptr, HostOfAddress(*full));
    return SendWithReport(*full, report.value_or(std::string()), mode);
}

bool CDealerRequests::SendWithReport(const std::string& address, const std::string& report, int32_t mode)
{
    IBrowServ* browser = core_ ? core_->Browser() : nullptr;
    if (!browser || address.empty())
        return false;
    auto full = WithWebScheme(address);
    if (!full)
        return false;
    // The escaped report travels as the query; replyHost is set from the same full address before
    // the download begins.
    if (!report.empty())
        *full += "?" + EscapeReport(report);
    values_.replyHost = HostOfAddress(*full);
    return browser->StartDownload(*full, mode);
}

void CDealerRequests::AddToCart()
{
    // Dealer values are loaded only when no customer is set yet.
    if (!values_.customer.IsSet())
        values_.LoadDealerValues(nullptr);
    SendDealerRequest("xt_orderform_additem", kRequestAddToCart, nullptr);
}

bool CDealerRequests::ParseReply(const char* text)
{
    ReplyKeys keys;
    if (!core_ || !ParseReplyKeys(text, keys))
        return false;
    IUserView* view = core_->UserView();
    IBrowServ* browser = core_->Browser();
    // The hook's answer is overridden to false when the reply cleared the font check.
    bool fontsToCheck = hooks_.fontsToCheck ? hooks_.fontsToCheck() : false;
    if (!keys.fontsToCheck)
        fontsToCheck = false;
    if (keys.page && browser) {
        const bool local = (core_->Host().Flags() & kFlagLocalFile) != 0;
        // No target opens a new window; a named target is used only when the document is not a
        // local file.
        if (keys.pageTarget.empty())
            browser->Navigate(*keys.page, nullptr);
        else if (!local)
            browser->Navigate(*keys.page, keys.pageTarget.c_str());
    }
    if (keys.mat) {
        core_->Status().Set(*keys.mat);
        // With no pages loaded, the status text also becomes the view's message.
        if (core_->Reader().PageCount() == 0) {
            core_->SetMessageText(keys.mat->c_str());
            if (view)
                view->InvalidateView();
        }
    }
    if (keys.pending)
        core_->Requests().SetPending(keys.pending->c_str(), false);

    auto text_ = [](const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; };
    values_.TakeReply(text_(keys.ses), text_(keys.cid), text_(keys.time), keys.minutes, text_(keys.wpr),
                      text_(keys.pop), keys.download, keys.log, keys.shr);

    if (keys.mat) {
        if (view)
            view->PostStatusText();
    } else {
        core_->ShowTitleStatus();
    }
    if (keys.pending && view)
        view->PostDocumentInfo();
    const int32_t kind = core_->Requests().Kind();
    // Kinds from sample-for-saving up to fonts close the save file once the reply arrives.
    if (kind >= kRequestSampleForSaving && kind <= kRequestFonts)
        core_->CloseSaveFile();
    if (hooks_.setFontsToCheck)
        hooks_.setFontsToCheck(fontsToCheck);
    if (fontsToCheck && view)
        view->PostFontCheck();
    // A fonts request that got a pending address turns into a font download; every other kind goes
    // back to none.
    core_->Requests().SetKind(kind == kRequestFonts && keys.pending ? kRequestFontDownload : kRequestNone);
    // Navigation to a target replaces stopping the button timers.
    if (keys.navigation && browser)
        browser->NavigateTarget(*keys.navigation, keys.navigationTarget);
    else if (view)
        view->StopButtonTimers();
    return true;
}

} // namespace viewer
