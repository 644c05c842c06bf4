// Composing and opening the dealer site's links.
#include "app/desktop/web_links.h"

#include "common/prompt.h"
#include "common/settings.h"
#include "common/web_url.h"
#include "platform/resources.h"
#include "platform/shell.h"

#include <cstdio>

#ifndef VELMORA_VERSION_TEXT
// Used as the "rev" value when the build defines no version text of its own.
#define VELMORA_VERSION_TEXT "0"
#endif

namespace app {

std::string DefaultWebHost()
{
    return platform::ResourceText(platform::kIdsDefaultWebHost);
}

// Outer nullopt when the dealer's ini section cannot be opened; otherwise whatever the section
// gives for the value, present or not.
std::optional<std::optional<std::string>> StoreDealerSettings::IniValue(
    const std::string& dealer, common::DealerValue value)
{
    common::DealerSettings settings;
    if (!settings.Open(common::DealerStore::kIniFile, dealer))
        return std::nullopt;
    return settings.Text(value);
}

// Nullopt when the dealer's subkey of the viewer key cannot be opened.
std::optional<std::string> StoreDealerSettings::ViewerValue(const std::string& dealer, common::DealerValue value)
{
    common::DealerSettings settings;
    if (!settings.Open(common::DealerStore::kViewerKey, dealer))
        return std::nullopt;
    return settings.Text(value);
}

std::optional<std::string> WebLinkBuilder::PieceValue(const char* tag) const
{
    if (!piece_)
        return std::nullopt;
    return piece_->Info(tag);
}

void WebLinkBuilder::FindDealerAndHost(std::string* dealer, std::string* host) const
{
    host->clear();
    // The customer's identifiers go to this host: a piece may name only a
    // plain host (and port), never a path or another scheme.
    const std::optional<std::string> pieceHost = PieceValue("Ipop");
    bool pieceGaveHost = false;
    if (pieceHost && pieceHost->size() < kMaxPieceHostLength && common::IsPlainHost(*pieceHost)) {
        *host = *pieceHost;
        pieceGaveHost = true;
    }
    if (*host == kDealerDevelopmentHost)
        *host = kDealerTestHost;

    // The settings address replaces the host unless the piece named both dealer and host. A dealer
    // from the string table lets it override even a piece host. Example: "Idlr" without "Ipop"
    // takes that dealer's ini address, cut to 95 characters.
    bool urlMayReplace = true;
    const std::optional<std::string> pieceDealer = PieceValue("Idlr");
    if (pieceDealer && pieceDealer->size() < kMaxPieceDealerLength) {
        *dealer = *pieceDealer;
        urlMayReplace = !pieceGaveHost;
    } else {
        *dealer = platform::ResourceText(platform::kIdsDealerName);
    }
    if (!dealer->empty() && urlMayReplace) {
        if (const auto section = settings_.IniValue(*dealer, common::DealerValue::kAddress)) {
            if (*section && !(*section)->empty())
                *host = (*section)->substr(0, kMaxDealerUrlLength);
        }
    }
    if (host->empty())
        *host = DefaultWebHost();
}

// failed_ is sticky: after one pair misses, all later pairs are refused, so the query ends at the
// last pair that fitted. An empty value writes nothing, not even its name.
bool WebLinkBuilder::Append(const char* name, const std::string& value)
{
    if (failed_)
        return false;
    if (value.empty())
        return true;
    // The 5 covers the separator, a three-letter name and '='. The ">=" keeps a place for the
    // terminating zero: with capacity 249 and 200 characters written, a 43-character value fits
    // and a 44-character one does not.
    if (output_.size() + value.size() + 5 >= capacity_) {
        failed_ = true;
        return false;
    }
    output_ += appended_ ? '&' : '?';
    appended_ = true;
    output_ += name;
    output_ += '=';
    output_ += value;
    return true;
}

bool WebLinkBuilder::Build(unsigned pageId, const std::string& version, const std::string* extra)
{
    // Reset so one builder can compose several links.
    failed_ = false;
    appended_ = false;
    std::string dealer;
    std::string host;
    FindDealerAndHost(&dealer, &host);
    std::string page = platform::ResourceText(pageId);
    if (page.size() >= capacity_)
        page.resize(capacity_ - 1);
    output_ = common::CombineWebUrl(host, page);
    if (output_.size() >= capacity_) {
        output_.resize(capacity_ - 1);
        return false;
    }

    auto encoded = [](const std::optional<std::string>& value) {
        return value ? common::PercentEncode(*value) : std::string();
    };
    Append("dlr", common::PercentEncode(dealer));
    if (!dealer.empty()) {
        // "MCD" is tried only when the ini section exists; a section without the value yields an
        // empty text, which Append skips.
        if (const auto section = settings_.IniValue(dealer, common::DealerValue::kCustomerId))
            Append("MCD", encoded(*section));
        Append("cid", encoded(settings_.ViewerValue(dealer, common::DealerValue::kCustomerId)));
    }
    Append("ref", encoded(PieceValue("Icid")));
    Append("ppn", encoded(PieceValue("Ippn")));
    std::optional<std::string> agent = PieceValue("Iagt");
    // Used only when the piece has no "Iagt" at all; a present but empty value stays empty.
    if (!agent && !agentFallback_.empty())
        agent = agentFallback_;
    Append("agt", encoded(agent));
    Append("frn", encoded(PieceValue("Ifrn")));
    if (extra)
        Append("eco", *extra);
    Append("rev", common::PercentEncode(version));
    return !failed_;
}

const char* ProgramVersionText()
{
    return VELMORA_VERSION_TEXT;
}

namespace {

void ReportNoBrowser(const std::string& url)
{
    common::ShowMessage(platform::ResourceText(platform::kIdsNoWebBrowser) + url,
        platform::ResourceText(platform::kIdsAppTitle), common::kMbOk);
}

} // namespace

// Without settings in the request, the real store is read. When the link did not fit, nothing is
// opened and the no-browser message shows with what fitted.
bool OpenWebLink(const WebLinkRequest& request, unsigned pageId, const std::string* extra, int cdFlag,
                 std::string* address)
{
    StoreDealerSettings storeSettings;
    WebLinkBuilder builder(request.piece, request.settings ? *request.settings : storeSettings);
    const bool built = builder.Build(pageId, ProgramVersionText(), extra);
    std::string url = builder.Output();
    bool opened = false;
    if (built) {
        // "uid" and "cds" go straight onto the address after Build, outside its capacity count.
        if (const uint32_t disc = request.discId ? request.discId() : 0; disc != 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%u", disc);
            url += "&uid=";
            url += text;
        }
        if (cdFlag >= 0)
            url += cdFlag ? "&cds=1" : "&cds=0";
        platform::UrlOpener& opener = request.opener ? *request.opener : platform::SystemUrlOpener();
        // The watched open reports, on the window thread, a browser opener that started but exited
        // non-zero. The callback keeps its own copy of the address, so it does not depend on this
        // call's locals.
        if (request.onWindowThread) {
            opened = platform::ShellSucceeded(
                opener.OpenUrlWatched(url, [post = request.onWindowThread, url](int exitStatus) {
                    if (exitStatus != 0)
                        post([url] { ReportNoBrowser(url); });
                }));
        } else {
            opened = platform::ShellSucceeded(opener.OpenUrl(url));
        }
    }
    if (!opened)
        ReportNoBrowser(url);
    if (address)
        *address = url;
    return opened;
}

// Letters, digits, '.' and '_' pass unchanged and a blank becomes '+'. Every other byte, including
// each byte of a multi-byte UTF-8 character, becomes '%' and two upper-case hex digits, so an
// encoded '!' cannot clash with the separator. Example: {"Times New", "A-B"} gives
// "Times+New!A%2DB".
std::string MissingFontsLinkText(const std::vector<std::string>& names)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += '!';
        for (char c : names[i]) {
            const auto byte = static_cast<unsigned char>(c);
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_') {
                out += c;
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            }
        }
    }
    return out;
}

} // namespace app
