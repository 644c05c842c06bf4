// Locale-free character helpers shared by the HTML-like text code.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/ascii_text.h"

namespace common::html_ascii {

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

using platform::ascii::ToLower;
using platform::ascii::EqualsNoCase;

using platform::ascii::StartsWithNoCase;

inline std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Length of the UTF-8 character that starts at `index`; a stray byte counts
// as one character, and a character never runs past the end of `text`.
inline std::size_t CharLength(std::string_view text, std::size_t index)
{
    unsigned char lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    else if (lead >= 0xE0)
        length = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0)
        length = 2;
    if (index + length > text.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[index + k]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

} // namespace common::html_ascii
