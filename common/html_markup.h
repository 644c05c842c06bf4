// Reading HTML-like text: splitting it into runs of one format each, with
// the tags, attributes and character entities the text layout knows.
#pragma once

#include "common/html_atom.h"
#include "common/html_font.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The break that a "br" tag, or a break between paragraphs, leaves in the runs.
inline constexpr std::string_view kHtmlHardBreak = "\r\n";

// Splits `text` into unplaced runs: text outside any tag has `baseFont` and
// `defaultAlignment`; tags change bold, italic, underline, strike-out,
// alignment, link target and font; breaks become runs holding CR LF.
std::vector<CHTMLAtom> SplitHtmlRuns(std::string_view text, const CHTMLFont& baseFont,
                                     std::uint16_t defaultAlignment);

// Replaces the entities quot, lt, gt and amp (any letter case) by their
// characters and removes every other "&name;", scanning each replacement again.
std::string ReplaceHtmlEntities(std::string_view text);

struct HtmlAttribute {
    std::string name;
    std::string value;
};

// The name=value pairs of a tag's attribute text, in their order. Values may
// be quoted with double quotes; entities in them are kept as written.
std::vector<HtmlAttribute> ParseHtmlAttributes(std::string_view text);

// A whole decimal number with optional sign between blanks and tabs; 0 for
// anything else (and for numbers out of range).
int ReadHtmlNumber(std::string_view value);

// Applies a "size" attribute value ("5", "+1", "-2") to `font`.
void ApplyHtmlFontSize(std::string_view value, CHTMLFont& font);

} // namespace common
