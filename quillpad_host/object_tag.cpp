// The container's reading of a page.
#include "quillpad_host/object_tag.h"

#include "platform/ascii_text.h"
#include "platform/http/http_get.h"

#include <charconv>
#include <filesystem>

namespace quillpad_host {

namespace {

// Blanks as HTML counts them; a vertical tab is not among them.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// ASCII letters only, so bytes of UTF-8 text pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of `word` (lower case) in `text` from `from`, ignoring case; npos when none.
size_t FindNoCase(std::string_view text, std::string_view word, size_t from)
{
    // An empty `word` gives npos rather than a match at `from`. A `from` past the end also gives
    // npos, through the loop's bound.
    if (word.empty() || text.size() < word.size())
        return std::string_view::npos;
    for (size_t at = from; at + word.size() <= text.size(); ++at) {
        size_t index = 0;
        // Only the text is lowered, so `word` must already be lower case: "<Object" as `word`
        // would never match.
        while (index < word.size() && Lower(text[at + index]) == word[index])
            ++index;
        if (index == word.size())
            return at;
    }
    return std::string_view::npos;
}

// One start tag: its name and attributes, read from just after "<".
struct Tag {
    std::string name; // lower case
    std::vector<std::pair<std::string, std::string>> attributes; // names lower case
    size_t end = 0;   // just after ">"
};

// `at` is just after "<". Nothing is returned when the page ends before ">" or a quoted value is
// never closed.
std::optional<Tag> ReadTag(std::string_view page, size_t at)
{
    Tag tag;
    size_t position = at;
    while (position < page.size() && !IsSpace(page[position]) && page[position] != '>' && page[position] != '/')
        tag.name.push_back(Lower(page[position++]));
    for (;;) {
        // A "/" is stepped over like a blank, so "<param name=a />" still ends at its ">".
        while (position < page.size() && (IsSpace(page[position]) || page[position] == '/'))
            ++position;
        if (position >= page.size())
            return std::nullopt;
        if (page[position] == '>') {
            tag.end = position + 1;
            return tag;
        }
        std::string name;
        while (position < page.size() && !IsSpace(page[position]) && page[position] != '=' && page[position] != '>' &&
               page[position] != '/')
            name.push_back(Lower(page[position++]));
        while (position < page.size() && IsSpace(page[position]))
            ++position;
        std::string value;
        // An attribute without "=" keeps an empty value.
        if (position < page.size() && page[position] == '=') {
            ++position;
            while (position < page.size() && IsSpace(page[position]))
                ++position;
            if (position < page.size() && (page[position] == '"' || page[position] == '\'')) {
                char quote = page[position++];
                // Only the matching quote ends the value, so a ">" inside quotes belongs to it.
                size_t close = page.find(quote, position);
                if (close == std::string_view::npos)
                    return std::nullopt;
                value = DecodeEntities(page.substr(position, close - position));
                position = close + 1;
            } else {
                size_t start = position;
                // An unquoted value runs to a blank or ">", so a trailing "/" stays in it:
                // "value=a/>" gives "a/".
                while (position < page.size() && !IsSpace(page[position]) && page[position] != '>')
                    ++position;
                value = DecodeEntities(page.substr(start, position - start));
            }
        }
        // Blanks, "/" and ">" are handled above, so only a leading "=" leaves the name empty. The
        // value just read is then dropped.
        if (name.empty()) {
            ++position; // a stray character: skip it
            continue;
        }
        // Attributes past the cap are still read, so the tag's end is found, but they are not
        // kept. Duplicates are kept, and Attribute returns the first.
        if (tag.attributes.size() < kMaxParams)
            tag.attributes.emplace_back(std::move(name), std::move(value));
    }
}

// The pointer is into `tag` and is valid only while `tag` lives.
const std::string* Attribute(const Tag& tag, std::string_view name)
{
    for (const auto& [key, value] : tag.attributes)
        if (key == name)
            return &value;
    return nullptr;
}

// "320" and "320PX" give 320. For "50%", from_chars reads 50 but "%" is left over, so the result
// is 0. A leading blank or "+" makes from_chars fail, and so does a value outside 1 to 10000.
int PixelsOf(const std::string* text)
{
    if (!text)
        return 0;
    int value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || value <= 0 || value > 10000)
        return 0;
    std::string_view rest(end, text->data() + text->size() - end);
    return rest.empty() || platform::ascii::EqualsNoCase(rest, "px") ? value : 0;
}

bool NamesClass(const std::string* classid, const platform::com::Guid& clsid)
{
    if (!classid || !platform::ascii::StartsWithNoCase(*classid, "clsid:"))
        return false;
    // Six characters, the length of "clsid:", are cut before the class id is parsed.
    std::optional<platform::com::Guid> guid = platform::com::Guid::Parse(std::string_view(*classid).substr(6));
    return guid && *guid == clsid;
}

} // namespace

std::string DecodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] != '&') {
            out.push_back(text[at++]);
            continue;
        }
        size_t semicolon = text.find(';', at);
        // A "&" with no ";" after it, or with more than ten characters before the ";", is copied
        // as a plain character. Scanning goes on from the next character.
        if (semicolon == std::string_view::npos || semicolon - at > 10) {
            out.push_back(text[at++]);
            continue;
        }
        std::string_view entity = text.substr(at + 1, semicolon - at - 1);
        uint32_t code = 0;
        bool known = true;
        if (entity == "amp")
            code = '&';
        else if (entity == "lt")
            code = '<';
        else if (entity == "gt")
            code = '>';
        else if (entity == "quot")
            code = '"';
        else if (entity == "apos")
            code = '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            // "#" alone is excluded by the size check, and "#x" leaves no digits, so it is not
            // known.
            bool hex = entity[1] == 'x' || entity[1] == 'X';
            std::string_view digits = entity.substr(hex ? 2 : 1);
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // The digits must all be used and fit in 32 bits. Zero, values above 0x10FFFF and
            // surrogates are rejected.
            known = error == std::errc() && end == digits.data() + digits.size() && !digits.empty() && code > 0 &&
                    code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        } else {
            known = false;
        }
        if (!known) {
            out.push_back(text[at++]);
            continue;
        }
        // UTF-8 of the code point.
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        at = semicolon + 1;
    }
    return out;
}

// Only the first kMaxPageBytes of the page are searched.
std::optional<ObjectTag> FindObjectTag(std::string_view page, const platform::com::Guid& clsid)
{
    if (page.size() > kMaxPageBytes)
        page = page.substr(0, kMaxPageBytes);
    size_t at = 0;
    // "<objectx" is also found here, but its tag name then fails the check below.
    while ((at = FindNoCase(page, "<object", at)) != std::string_view::npos) {
        std::optional<Tag> tag = ReadTag(page, at + 1);
        // A tag that cannot be read ends the search with nothing, even if a matching OBJECT
        // follows.
        if (!tag)
            return std::nullopt;
        if (tag->name != "object" || !NamesClass(Attribute(*tag, "classid"), clsid)) {
            at = tag->end;
            continue;
        }
        ObjectTag object;
        object.width = PixelsOf(Attribute(*tag, "width"));
        object.height = PixelsOf(Attribute(*tag, "height"));
        // Without a closing tag, the PARAMs are searched to the end of the page.
        size_t close = FindNoCase(page, "</object", tag->end);
        std::string_view body = page.substr(tag->end, close == std::string_view::npos ? page.size() - tag->end
                                                                                      : close - tag->end);
        size_t position = 0;
        while ((position = FindNoCase(body, "<param", position)) != std::string_view::npos) {
            std::optional<Tag> param = ReadTag(body, position + 1);
            // An unreadable PARAM ends the list. The object is still returned with the PARAMs read
            // so far.
            if (!param)
                break;
            position = param->end;
            if (param->name != "param")
                continue;
            const std::string* name = Attribute(*param, "name");
            // PARAM names keep their case as written, unlike attribute names. Duplicate names are
            // all kept, in page order.
            if (!name || name->empty() || name->size() > kMaxParamName)
                continue;
            const std::string* value = Attribute(*param, "value");
            // A value longer than kMaxParamValue is cut at that many bytes; a missing value
            // becomes empty.
            std::string kept = value ? value->substr(0, kMaxParamValue) : std::string();
            if (object.params.size() < kMaxParams)
                object.params.emplace_back(*name, std::move(kept));
        }
        return object;
    }
    return std::nullopt;
}

std::string PageTitle(std::string_view page)
{
    if (page.size() > kMaxPageBytes)
        page = page.substr(0, kMaxPageBytes);
    // The first "<title" is used, and its text starts after the next ">".
    size_t open = FindNoCase(page, "<title", 0);
    if (open == std::string_view::npos)
        return {};
    size_t start = page.find('>', open);
    if (start == std::string_view::npos)
        return {};
    size_t end = FindNoCase(page, "</title", start);
    if (end == std::string_view::npos)
        return {};
    // At most 1024 bytes are taken before decoding.
    std::string decoded = DecodeEntities(page.substr(start + 1, std::min<size_t>(end - start - 1, 1024)));
    std::string title;
    // Runs of blanks fold into one space and leading blanks are dropped. For example, "  A \n B "
    // becomes "A B" once the trailing space is removed below.
    for (char c : decoded) {
        if (IsSpace(c)) {
            if (!title.empty() && title.back() != ' ')
                title.push_back(' ');
        } else {
            title.push_back(c);
        }
    }
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    return title;
}

bool IsFullPageDocument(std::string_view address)
{
    size_t cut = address.find_first_of("?#");
    if (cut != std::string_view::npos && platform::IsWebAddress(address))
        address = address.substr(0, cut);
    return platform::ascii::EndsWithNoCase(address, ".mtd");
}

std::string PageAddressOf(std::string_view argument)
{
    // "file:" addresses and web addresses are returned as given. So is the argument when the
    // absolute path cannot be formed.
    if (platform::IsWebAddress(argument) || platform::ascii::StartsWithNoCase(argument, "file:"))
        return std::string(argument);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(argument), error);
    if (error)
        return std::string(argument);
    std::string address = "file://";
    // Characters that would end or bend the address are escaped.
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : absolute.lexically_normal().string()) {
        if (c <= ' ' || c == '%' || c == '?' || c == '#' || c == '"' || c >= 0x7F) {
            address.push_back('%');
            address.push_back(kHex[c >> 4]);
            address.push_back(kHex[c & 15]);
        } else {
            address.push_back(static_cast<char>(c));
        }
    }
    return address;
}

} // namespace quillpad_host
