// Reading HTML-like text into runs.
#include "common/html_markup.h"

#include "common/html_ascii.h"
#include "common/html_colors.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace common {

using html_ascii::EqualsNoCase;
using html_ascii::StartsWithNoCase;

namespace {

// HTML sizes beyond this are as meaningless as they are dangerous to add up.
constexpr std::int64_t kHtmlSizeLimit = 1000000;

// Only these four names, in any letter case, are known; '\0' tells ReplaceHtmlEntities to drop the
// entity.
char EntityCharacter(std::string_view name)
{
    if (EqualsNoCase(name, "quot"))
        return '"';
    if (EqualsNoCase(name, "lt"))
        return '<';
    if (EqualsNoCase(name, "gt"))
        return '>';
    if (EqualsNoCase(name, "amp"))
        return '&';
    return '\0';
}

// Holds the format in force while one text is read. Each stretch of text between tags becomes one
// run carrying the current font, alignment and link target; tags only change that state or add a
// break run. Split moves its result out, so each splitter serves one text.
class RunSplitter {
public:
    RunSplitter(const CHTMLFont& baseFont, std::uint16_t defaultAlignment)
        : font_(baseFont), alignment_(defaultAlignment), defaultAlignment_(defaultAlignment)
    {
    }

    std::vector<CHTMLAtom> Split(std::string_view text)
    {
        for (;;) {
            auto open = text.find('<');
            if (open == std::string_view::npos)
                break;
            // A '<' with no '>' after it ends tag reading: it and everything after it become the
            // last text run. Example: "a<b>c" gives a plain run "a" and a bold run "c".
            auto close = text.find('>', open);
            if (close == std::string_view::npos)
                break;
            // atLineStart_ turns false once text follows a break, so paragraph tags break only
            // after some text.
            if (AddTextRun(text.substr(0, open)))
                atLineStart_ = false;
            bool hardBreak = ApplyTag(text.substr(open + 1, close - open - 1));
            text.remove_prefix(close + 1);
            if (hardBreak) {
                // The break run is added after the tag is applied, so it carries the new format.
                AddRun(std::string(kHtmlHardBreak));
                atLineStart_ = true;
            }
        }
        AddTextRun(text);
        return std::move(runs_);
    }

private:
    bool AddTextRun(std::string_view text)
    {
        if (text.empty())
            return false;
        // Entities are replaced only after the tags are found, so "&lt;b&gt;" shows as text and
        // never opens a tag.
        AddRun(ReplaceHtmlEntities(text));
        return true;
    }

    void AddRun(std::string text)
    {
        CHTMLAtom run;
        run.text = std::move(text);
        run.font = font_;
        run.alignment = alignment_;
        run.linkTarget = linkTarget_;
        runs_.push_back(std::move(run));
    }

    // Applies one tag; returns whether it asks for a hard break.
    bool ApplyTag(std::string_view tag)
    {
        tag = html_ascii::Trim(tag);
        // Taken before the tag is applied. Paragraph and centre tags ask for a break only when
        // text stands since the last break, so "<p></p><p>" at the start adds none, while "br"
        // always breaks.
        bool paragraphBreak = !atLineStart_;
        auto is = [&](std::string_view name) { return EqualsNoCase(tag, name); };
        // Attributes start after the tag name and one blank, for example at index 2 of "p
        // align=center" or "a href=x".
        auto attributesFrom = [&](std::size_t index) {
            return ParseHtmlAttributes(tag.size() > index ? tag.substr(index) : std::string_view());
        };

        if (is("b") || is("strong")) {
            font_.bold = true;
        } else if (is("/b") || is("/strong")) {
            font_.bold = false;
        } else if (is("i") || is("em")) {
            font_.italic = true;
        } else if (is("/i") || is("/em")) {
            font_.italic = false;
        } else if (is("u")) {
            font_.underline = true;
        } else if (is("/u")) {
            font_.underline = false;
        } else if (is("s") || is("strike")) {
            font_.strikeOut = true;
        } else if (is("/s") || is("/strike")) {
            font_.strikeOut = false;
        } else if (is("br")) {
            return true;
        } else if (StartsWithNoCase(tag, "p")) {
            // Any tag beginning with "p" reaches this branch. A later align attribute overrides an
            // earlier one, and unknown values keep the alignment.
            if (tag.size() > 1) {
                for (const auto& attribute : attributesFrom(2)) {
                    if (!EqualsNoCase(attribute.name, "align"))
                        continue;
                    if (EqualsNoCase(attribute.value, "left"))
                        alignment_ = kHtmlAlignLeft;
                    else if (EqualsNoCase(attribute.value, "center"))
                        alignment_ = kHtmlAlignCenter;
                    else if (EqualsNoCase(attribute.value, "right"))
                        alignment_ = kHtmlAlignRight;
                }
            }
            return paragraphBreak;
        } else if (is("/p")) {
            // Closing tags go back to the default alignment, not to the one in force before the
            // opening tag.
            alignment_ = defaultAlignment_;
            return paragraphBreak;
        } else if (is("center")) {
            alignment_ = kHtmlAlignCenter;
            return paragraphBreak;
        } else if (is("/center")) {
            alignment_ = defaultAlignment_;
            return paragraphBreak;
        } else if (StartsWithNoCase(tag, "a")) {
            // An anchor without href keeps the current target, and the last href of a tag wins.
            if (tag.size() > 1) {
                for (auto& attribute : attributesFrom(2)) {
                    if (EqualsNoCase(attribute.name, "href"))
                        linkTarget_ = std::move(attribute.value);
                }
            }
        } else if (StartsWithNoCase(tag, "/a")) {
            linkTarget_.clear();
        } else if (StartsWithNoCase(tag, "font")) {
            // The current font is saved for every font tag, even one without attributes, so each
            // "</font>" restores exactly the font its tag replaced. A surplus "</font>" finds the
            // stack empty and is ignored.
            fontStack_.push_back(font_);
            for (const auto& attribute : attributesFrom(4)) {
                // Empty values leave the format as it is; an empty size would otherwise read as
                // size 0.
                if (attribute.value.empty())
                    continue;
                if (EqualsNoCase(attribute.name, "face"))
                    font_.faceName = attribute.value;
                else if (EqualsNoCase(attribute.name, "size"))
                    ApplyHtmlFontSize(attribute.value, font_);
                else if (EqualsNoCase(attribute.name, "color"))
                    ApplyHtmlColor(attribute.value, font_.color);
            }
        } else if (StartsWithNoCase(tag, "/font")) {
            if (!fontStack_.empty()) {
                font_ = fontStack_.back();
                fontStack_.pop_back();
            }
        }
        // Every other tag, including unknown ones, changes nothing and adds no break.
        return false;
    }

    CHTMLFont font_;
    std::uint16_t alignment_;
    std::uint16_t defaultAlignment_;
    std::string linkTarget_;
    bool atLineStart_ = true;
    std::vector<CHTMLFont> fontStack_;
    std::vector<CHTMLAtom> runs_;
};

} // namespace

std::vector<CHTMLAtom> SplitHtmlRuns(std::string_view text, const CHTMLFont& baseFont,
                                     std::uint16_t defaultAlignment)
{
    return RunSplitter(baseFont, defaultAlignment).Split(text);
}

// Unknown names are dropped together with their '&' and ';': "a&nbsp;b" gives "ab", and "x & y; z"
// gives "x  z". An '&' with no ';' after it is copied as it stands.
std::string ReplaceHtmlEntities(std::string_view text)
{
    // Rescanning from the start after each replacement finds no "&" before
    // the replaced one, so scanning on from it gives the same text in one pass.
    std::string source(text);
    std::string result;
    result.reserve(source.size());
    std::size_t from = 0;
    for (;;) {
        auto ampersand = source.find('&', from);
        if (ampersand == std::string::npos)
            break;
        auto semicolon = source.find(';', ampersand + 1);
        if (semicolon == std::string::npos)
            break;
        result.append(source, from, ampersand - from);
        char replacement = EntityCharacter(
            std::string_view(source).substr(ampersand + 1, semicolon - ampersand - 1));
        // Example: "&amp;lt;" becomes "&lt;" in the copy and then '<', as rescanning would give.
        if (replacement == '&') {
            // The new "&" is scanned again: it starts the next entity search.
            source[semicolon] = '&';
            from = semicolon;
            continue;
        }
        if (replacement != '\0')
            result.push_back(replacement);
        from = semicolon + 1;
    }
    result.append(source, from, std::string::npos);
    return result;
}

// Splits at each '=': the trimmed text before it is the name, and the value is either the text
// between the following double quotes or the text up to the next space. Example: `size=+1
// color="dark red"` gives size +1 and color "dark red"; text with no '=' gives nothing.
std::vector<HtmlAttribute> ParseHtmlAttributes(std::string_view text)
{
    std::vector<HtmlAttribute> attributes;
    std::string_view rest = text;
    for (;;) {
        auto equals = rest.find('=');
        if (equals == std::string_view::npos)
            break;
        HtmlAttribute attribute;
        attribute.name = std::string(html_ascii::Trim(rest.substr(0, equals)));
        rest.remove_prefix(equals + 1);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '"') {
            auto quote = rest.find('"', 1);
            if (quote != std::string_view::npos) {
                attribute.value = std::string(rest.substr(1, quote - 1));
                rest.remove_prefix(quote + 1);
            }
        } else {
            auto blank = rest.find(' ');
            if (blank == std::string_view::npos) {
                attribute.value = std::string(rest);
                rest = {};
            } else {
                attribute.value = std::string(rest.substr(0, blank));
                rest.remove_prefix(blank + 1);
            }
        }
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

// Accepts only blanks, one sign, digits and blanks: " +12 " gives 12, while "12px", "" and values
// beyond int such as "3000000000" give 0.
int ReadHtmlNumber(std::string_view value)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0;
    while (begin < value.size() && isBlank(value[begin]))
        ++begin;
    std::size_t end = begin;
    if (end < value.size() && (value[end] == '+' || value[end] == '-'))
        ++end;
    std::size_t digitsBegin = end;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9')
        ++end;
    if (end == digitsBegin)
        return 0;
    for (std::size_t k = end; k < value.size(); ++k) {
        if (!isBlank(value[k]))
            return 0;
    }
    const char* first = value.data() + begin;
    // The '+' is stepped over by hand because std::from_chars accepts a leading '-' but not '+'.
    if (*first == '+')
        ++first;
    int number = 0;
    auto [ptr, error] = std::from_chars(first, value.data() + end, number);
    if (error != std::errc() || ptr != value.data() + end)
        return 0;
    return number;
}

void ApplyHtmlFontSize(std::string_view value, CHTMLFont& font)
{
    int old = font.htmlSize;
    std::int64_t size;
    // A leading sign makes the size relative to the current one: with size 3, "+2" gives 5 and
    // "-1" gives 2. Any other value is absolute.
    if (!value.empty() && value.front() == '+')
        size = static_cast<std::int64_t>(old) + ReadHtmlNumber(value.substr(1));
    else if (!value.empty() && value.front() == '-')
        size = static_cast<std::int64_t>(old) - ReadHtmlNumber(value.substr(1));
    else
        size = ReadHtmlNumber(value);
    // Adding in 64 bits and clamping keeps a long chain of relative sizes from overflowing int.
    size = std::clamp(size, -kHtmlSizeLimit, kHtmlSizeLimit);
    int newSize = static_cast<int>(size);
    font.htmlSize = newSize;
    // The point size is rescaled by the ratio of the factors. 10 points at size 3 become 10 / 1.0
    // x 1.5 = 15 at size 5, and going on to size 1 gives 15 / 1.5 x 0.625 = 6.25.
    font.pointSize = font.pointSize / HtmlFontSizeFactor(old) * HtmlFontSizeFactor(newSize);
}

} // namespace common
