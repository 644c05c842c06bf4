// Text routines: ASCII-only case rules and our own code-page tables, so that
// nothing here depends on the process locale.
#include "common/text_routines.h"

#include "platform/cp1252.h"

#include <cstdint>
#include <cstring>

namespace common {

namespace {

using platform::AppendUtf8;

char32_t Cp1252ToCodePoint(unsigned char byte)
{
    return platform::Cp1252ToUnicode(byte);
}

// Decodes one UTF-8 sequence at text[i]; its length, or 0 when it is invalid
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& out)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and a lead above 0xF4 always gives
    // more than U+10FFFF; continuation bytes as leads also land in the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid as a whole; each of its bytes is then
    // read as Windows-1252 on its own.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Six bits per continuation byte: E2 82 AC gives 0x2, then 0x2 << 6 | 0x02 = 0x82, then
        // 0x82 << 6 | 0x2C = 0x20AC.
        value = value << 6 | (next & 0x3F);
    }
    // No two-byte check is needed because leads from 0xC2 already give at least 0x80.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return length;
}

// Decodes the next character, reading an invalid byte as Windows-1252.
char32_t NextCodePoint(std::string_view text, std::size_t& i)
{
    char32_t cp = 0;
    std::size_t length = DecodeUtf8(text, i, cp);
    // The fallback consumes exactly one byte, so every caller's loop advances and ends.
    if (length == 0) {
        cp = Cp1252ToCodePoint(static_cast<unsigned char>(text[i]));
        length = 1;
    }
    i += length;
    return cp;
}

} // namespace

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

const char* FindNoCase(const char* text, const char* pattern)
{
    // An empty text gives null even for an empty pattern.
    if (!text || !pattern || !*text)
        return nullptr;
    std::size_t textLength = std::strlen(text);
    std::size_t patternLength = std::strlen(pattern);
    if (patternLength > textLength)
        return nullptr;
    std::string_view view(text, textLength);
    std::size_t last = textLength - patternLength;
    for (std::size_t start = 0; start <= last && start < textLength;) {
        std::size_t k = 0;
        // Only a to z fold; other bytes, UTF-8 ones included, must match exactly.
        while (k < patternLength && AsciiUpper(text[start + k]) == AsciiUpper(pattern[k]))
            ++k;
        if (k == patternLength)
            return text + start;
        char32_t ignored;
        std::size_t step = DecodeUtf8(view, start, ignored);
        // An invalid byte steps by one, so a match can still start right after it.
        start += step ? step : 1;
    }
    return nullptr;
}

int HexDigitValue(char c)
{
    if (c >= 'a' && c <= 'f')
        c = static_cast<char>(c - 'a' + 'A');
    // '0' to '9' are 48 to 57 and 'A' is 65, so c - 55 gives 10 to 15; the mask keeps other
    // characters in range, e.g. 'G' gives 16 & 15 = 0.
    int value = c <= '9' ? c - 48 : c - 55;
    return value & 0x0F;
}

std::size_t CountChar(const char* text, char c)
{
    std::size_t count = 0;
    if (text)
        for (; *text; ++text)
            count += *text == c;
    return count;
}

std::size_t CountChar(const char16_t* text, char16_t c)
{
    std::size_t count = 0;
    if (text)
        for (; *text; ++text)
            count += *text == c;
    return count;
}

char* BoundedCopy(char* destination, const char* source, std::size_t n)
{
    std::size_t i = 0;
    // Stops right after copying the terminator; the rest of destination is not padded.
    for (; i < n; ++i) {
        destination[i] = source[i];
        if (source[i] == '\0')
            return destination;
    }
    // Reached only when n characters held no terminator; with n of 0 only destination[0] is
    // written.
    destination[n] = '\0';
    return destination;
}

std::string ToUpperString(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

std::string NormalizeProductId(const char* text)
{
    if (!text || !*text)
        return {};
    std::string_view view(text);
    // Nine bytes, not characters, are kept before upper-casing.
    return ToUpperString(view.substr(0, 9));
}

std::string UrlDecode(std::string_view text)
{
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must exist and be hex; "%4" or "%G1" fall through and the '%' is copied like
        // any other character.
        if (c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            int value = HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]);
            // An escape below 32 is not decoded: '%' and both digits are copied, so "%0A" stays
            // "%0A". An escape giving ':' is pushed here, so the colon rule below sees only
            // literal colons.
            if (value >= 32) {
                out.push_back(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        if (c == ':') {
            // i counts input characters: "C:\a:b" keeps the first colon and drops the second,
            // giving "C:\ab".
            if (i == 1)
                out.push_back(c);
            continue;
        }
        if (static_cast<unsigned char>(c) < 32)
            continue;
        out.push_back(c);
    }
    return out;
}

std::u16string XmlEscape(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    // Works unit by unit; surrogates and every other character pass unchanged.
    for (char16_t c : text) {
        switch (c) {
        case u'"': out += u"&quot;"; break;
        case u'&': out += u"&amp;"; break;
        case u'\'': out += u"&apos;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        // Above U+FFFF a surrogate pair is built: U+1F600 less 0x10000 is 0xF600, giving 0xD800 +
        // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate followed directly by a low one combines: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;   // an unpaired surrogate has no UTF-8 form
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each input byte becomes exactly one character, so no byte is dropped.
    for (char c : text)
        AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToWindows1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        // A negative answer marks a character outside the code page.
        int byte = platform::UnicodeToCp1252(cp);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII are the same in both forms.
        std::size_t run = i;
        // ASCII is copied in one append; each other sequence is decoded and encoded again, so
        // valid UTF-8 comes out unchanged.
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80)
            ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i < text.size())
            AppendUtf8(out, NextCodePoint(text, i));
    }
    return out;
}

std::string AnsiToUtf8Escaped(std::string_view text)
{
    // The escaped characters are all ASCII, so multi-byte characters pass through intact.
    return XmlEscape(std::string_view(Utf8ToAnsi(text)));
}

int ParseRevisionNumber(const char* text)
{
    if (!text || !*text)
        return 0;
    // The dot count is checked before any digit: "12.5" gives 12, "1.2.3" and "abc" give 1, "
    // -3.0" gives -3.
    if (CountChar(text, '.') != 1)
        return 1;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 0x7FFFFFFF)
            value = value * 10 + (*p - '0');
    if (value > 0x7FFFFFFF)
        value = 0x7FFFFFFF;
    // The clamp works on the magnitude, so the lowest result is -2147483647.
    return static_cast<int>(negative ? -value : value);
}

} // namespace common
