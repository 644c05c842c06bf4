// Class ids as text and the dispatch name table.
#include "platform/com/com.h"

#include "platform/ascii_text.h"

namespace platform::com {

namespace {

// Reads `digits` hex digits at `text[at]`; false on any other character.
bool ReadHex(std::string_view text, std::size_t at, int digits, std::uint32_t& out)
{
    // Callers have already checked the text's length, so at + digits stays inside it.
    out = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = ascii::HexDigitValue(text[at + static_cast<std::size_t>(i)]);
        if (digit < 0)
            return false;
        out = (out << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

} // namespace

std::optional<Guid> Guid::Parse(std::string_view text)
{
    // Braces are stripped only when both are present. A 38-character text with other end
    // characters fails.
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    Guid guid;
    std::uint32_t value = 0;
    if (!ReadHex(text, 0, 8, value))
        return std::nullopt;
    guid.data1 = value;
    if (!ReadHex(text, 9, 4, value))
        return std::nullopt;
    guid.data2 = static_cast<std::uint16_t>(value);
    if (!ReadHex(text, 14, 4, value))
        return std::nullopt;
    guid.data3 = static_cast<std::uint16_t>(value);
    // Text offsets of data4's eight bytes: two come before the dash at offset 23 and six after it.
    static constexpr std::size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, kByteAt[i], 2, value))
            return std::nullopt;
        // Bytes are read in text order, so a group "C000" gives data4[0] = 0xC0 and data4[1] =
        // 0x00.
        guid.data4[i] = static_cast<std::uint8_t>(value);
    }
    return guid;
}

std::string Guid::ToString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(38);
    // Writes the low `digits` nibbles of value, most significant first. For example, put(0x20400,
    // 8) gives "00020400".
    auto put = [&](std::uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text.push_back(kDigits[(value >> shift) & 0xF]);
    };
    text.push_back('{');
    put(data1, 8);
    text.push_back('-');
    put(data2, 4);
    text.push_back('-');
    put(data3, 4);
    text.push_back('-');
    put(data4[0], 2);
    put(data4[1], 2);
    text.push_back('-');
    for (std::size_t i = 2; i < 8; ++i)
        put(data4[i], 2);
    text.push_back('}');
    return text;
}

// Linear search in which the first entry matching without regard to ASCII case wins. On no match,
// *id is set to -1.
HRESULT NameTable::IdOfName(std::string_view name, std::int32_t* id) const
{
    if (!id)
        return E_POINTER;
    for (const DispatchName& entry : entries_) {
        if (ascii::EqualsNoCase(entry.name, name)) {
            *id = entry.id;
            return S_OK;
        }
    }
    *id = -1;   // DISPID_UNKNOWN
    return DISP_E_UNKNOWNNAME;
}

std::string_view NameTable::NameOfId(std::int32_t id) const
{
    // Exact id comparison. When ids repeat, the earlier entry's name is returned.
    for (const DispatchName& entry : entries_) {
        if (entry.id == id)
            return entry.name;
    }
    return {};
}

} // namespace platform::com
