/*
 * Converts between Windows-1252 bytes and Unicode, and between Windows-1252 text and UTF-8,
 * through one table for bytes 0x80 to 0x9F; every other byte equals its code point. Both
 * directions use that table, so each byte round-trips.
 */
#include "platform/cp1252.h"

namespace platform {
namespace {

// Indexed by byte minus 0x80; entries such as 0x0081 keep the undefined bytes as their C1
// controls.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char32_t Cp1252ToUnicode(uint8_t byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

int UnicodeToCp1252(char32_t code)
{
    // ASCII and 0xA0 to 0xFF map to themselves; the rest must be found in the table, so U+20AC, at
    // index 0, gives 0x80.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == code)
            return 0x80 + i;
    return -1;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // Two bytes carry up to 11 bits: U+00E9 gives 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    // Each input byte yields at least one output byte, so the input size is a lower bound.
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

bool Utf8ToCp1252(std::string_view text, std::string* out)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The lead byte gives the count of continuation bytes; a stray continuation byte or a lead
        // of 0xF8 or above gives -1 and fails.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence cut short by the end of the text also fails; `out` is written only on
        // success.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
            return false;
        // Keeps the lead's payload bits (masks 0x1F, 0x0F, 0x07); E2 82 AC builds 0x2, then 0x82,
        // then 0x20AC.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        const int byte = UnicodeToCp1252(code);
        if (byte < 0)
            return false;
        result += static_cast<char>(byte);
        i += static_cast<size_t>(extra) + 1;
    }
    *out = std::move(result);
    return true;
}

} // namespace platform
