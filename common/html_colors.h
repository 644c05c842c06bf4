// Colour values of HTML-like text: the 140 colour keywords of the web colour
// list (its web values, which differ from the X11 ones for gray, green,
// maroon and purple) and "#RRGGBB" values.
#pragma once

#include "common/html_font.h"

#include <optional>
#include <string_view>

namespace common {

inline constexpr int kHtmlColorKeywordCount = 140;

// "#RRGGBB" for a colour keyword (any letter case), nullopt for other names.
// The "grey" spellings and "RebeccaPurple" are not keywords here.
std::optional<std::string_view> HtmlColorKeyword(std::string_view name);

// Applies a "color" attribute value to `color`: a keyword or a value that
// begins with "#" sets it; anything else leaves it. Returns whether it was set.
bool ApplyHtmlColor(std::string_view value, HtmlColor& color);

} // namespace common
