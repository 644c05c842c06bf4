// Composing and encoding the dealer site's addresses.
#include "common/web_url.h"

#include <charconv>

namespace common {

namespace {

// The host text is compared case by case against the start of this prefix, and nothing is prefixed
// when the text already starts with it.
constexpr std::string_view kHttp = "http://";

bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::string CombineWebUrl(std::string_view host, std::string_view page, const char* folder)
{
    std::string out;
    if (host.substr(0, kHttp.size()) != kHttp)
        out = kHttp;
    std::string_view pathWord;
    const size_t blank = host.find(' ');
    std::string_view hostPart = host;
    if (blank != std::string_view::npos) {
        hostPart = host.substr(0, blank);
        pathWord = host.substr(blank);
        const size_t start = pathWord.find_first_not_of(" \t");
        pathWord = start == std::string_view::npos ? std::string_view() : pathWord.substr(start);
    }
    out += hostPart;
    if (out.empty() || out.back() != '/')
        out += '/';

    std::string_view extension;
    if (!pathWord.empty()) {
        if (!folder) {
            extension = ".asp";
        } else if (pathWord.front() == '.') {
            extension = pathWord;
        } else {
            std::string_view path = pathWord;
            const size_t question = path.rfind('?');
            if (question != std::string_view::npos) {
                extension = path.substr(question + 1);
                path = path.substr(0, question);
            }
            // An absolute path stays on the same host.
            while (!path.empty() && path.front() == '/')
                path.remove_prefix(1);
            out += path;
            if (out.back() != '/')
                out += '/';
        }
    } else if (folder && (host.empty() || host.back() != '/')) {
        // A host text that already ends in "/" gets no folder.
        out += folder;
    }
    out += page;
    if (extension.empty()) {
        out += ".asp";
    } else {
        if (extension.front() != '.')
            out += '.';
        out += extension;
    }
    return out;
}

std::string PercentEncode(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // Only the unreserved bytes pass. A blank becomes "%20", and each byte of a multi-byte
        // character is encoded on its own, high nibble first.
        if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

bool IsPlainHost(std::string_view host)
{
    // A port, when present, is 1 to 5 digits with a value of 1 to 65535, so "host:" and "host:0"
    // are refused.
    const size_t colon = host.find(':');
    std::string_view name = host.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5)
            return false;
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return false;
    }
    if (name.empty() || name.size() > 253)
        return false;
    size_t labelLength = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '.') {
            // A label may not be empty or end with "-", and the "-" branch below keeps it from
            // starting with one. So "a..b", "-a.b" and "a-.b" are refused, while "a-b.c:8080"
            // passes.
            if (labelLength == 0 || name[i - 1] == '-')
                return false;
            labelLength = 0;
        } else if (IsAsciiAlnum(c) || (c == '-' && labelLength > 0)) {
            if (++labelLength > 63)
                return false;
        } else {
            return false;
        }
    }
    // The last label gets the same checks, so a trailing "." is refused.
    return labelLength > 0 && name.back() != '-';
}

} // namespace common
