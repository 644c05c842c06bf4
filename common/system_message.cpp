// Error texts for messages.
#include "common/system_message.h"

#include "platform/resources.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace common {

namespace {

std::string StripLineEnds(std::string text)
{
    // Removes every trailing CR and LF, so "text\r\n" becomes "text"; line breaks inside the text
    // stay.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Cuts a byte count that would end inside a UTF-8 character back to its start.
std::size_t WholeCharacters(const char* text, std::size_t length)
{
    std::size_t start = length;
    // Walks back over continuation bytes to the lead byte, then keeps the cut only if that
    // character is whole. Example: bytes 3 and 4 are E2 82 and length is 5; start stops at 4, E2
    // needs 3 bytes but only 2 remain, so 3 is returned.
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return length;
    unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length - (start - 1) < need ? start - 1 : length;
}

std::string Combine(unsigned long code, std::string prefix)
{
    auto message = SystemMessageText(code);
    auto marker = prefix.find(kSystemMessageMarker);
    // find gives the first marker only, so any later "##" stays in the message as typed.
    if (marker == std::string::npos)
        return message ? prefix + *message : prefix;
    std::string before = prefix.substr(0, marker);
    std::string after = prefix.substr(marker + std::strlen(kSystemMessageMarker));
    return before + (message ? *message : std::string()) + after;
}

} // namespace

std::optional<std::string> SystemMessageText(unsigned long code)
{
    // Checked before the 4095 limit below, which would otherwise turn away every internet number.
    if (code >= kInternetErrorFirst && code <= kInternetErrorLast) {
        const char* text = platform::ResourceString(platform::kIdsInternetMessageBase + static_cast<unsigned>(code));
        if (text && *text)
            return StripLineEnds(text);
        return std::nullopt;
    }
    if (code == 0 || code > 4095)
        return std::nullopt;
    // The C library's own English description, independent of the locale;
    // null for numbers it does not know.
    const char* text = strerrordesc_np(static_cast<int>(code));
    if (!text || !*text)
        return std::nullopt;
    return StripLineEnds(text);
}

std::string FormatSystemMessage(unsigned long code, const char* format, ...)
{
    std::string prefix;
    if (format && *format) {
        char buffer[kMaxSystemMessagePrefix + 1];
        va_list args;
        va_start(args, format);
        // vsnprintf answers the length the whole output would have had; from
        // kMaxSystemMessagePrefix on, the buffer holds only that many bytes and may end inside a
        // character, hence WholeCharacters. A negative answer leaves the prefix empty.
        int written = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (written > 0) {
            std::size_t length = static_cast<std::size_t>(written) < kMaxSystemMessagePrefix
                                     ? static_cast<std::size_t>(written)
                                     : WholeCharacters(buffer, kMaxSystemMessagePrefix);
            prefix.assign(buffer, length);
        }
    }
    return Combine(code, std::move(prefix));
}

std::string FormatSystemMessage(unsigned long code)
{
    return Combine(code, std::string());
}

} // namespace common
