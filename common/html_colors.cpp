// Colour keywords and "#RRGGBB" values of HTML-like text.
#include "common/html_colors.h"

#include "common/html_ascii.h"

#include <array>
#include <string>

namespace common {

namespace {

// One entry of the keyword table: a name as it is compared, and the "#RRGGBB" text that
// ApplyHtmlColor reads in place of that name.
struct ColorKeyword {
    std::string_view name;
    std::string_view value;
};

// The table holds kHtmlColorKeywordCount entries and is read only through HtmlColorKeyword, which
// scans it front to back. Several names share a value, such as Aqua and Cyan, or Fuchsia and
// Magenta.
constexpr std::array<ColorKeyword, kHtmlColorKeywordCount> kColorKeywords = {{
    {"AliceBlue", "#F0F8FF"}, {"AntiqueWhite", "#FAEBD7"}, {"Aqua", "#00FFFF"},
    {"Aquamarine", "#7FFFD4"}, {"Azure", "#F0FFFF"}, {"Beige", "#F5F5DC"},
    {"Bisque", "#FFE4C4"}, {"Black", "#000000"}, {"BlanchedAlmond", "#FFEBCD"},
    {"Blue", "#0000FF"}, {"BlueViolet", "#8A2BE2"}, {"Brown", "#A52A2A"},
    {"BurlyWood", "#DEB887"}, {"CadetBlue", "#5F9EA0"}, {"Chartreuse", "#7FFF00"},
    {"Chocolate", "#D2691E"}, {"Coral", "#FF7F50"}, {"CornflowerBlue", "#6495ED"},
    {"Cornsilk", "#FFF8DC"}, {"Crimson", "#DC143C"}, {"Cyan", "#00FFFF"},
    {"DarkBlue", "#00008B"}, {"DarkCyan", "#008B8B"}, {"DarkGoldenRod", "#B8860B"},
    {"DarkGray", "#A9A9A9"}, {"DarkGreen", "#006400"}, {"DarkKhaki", "#BDB76B"},
    {"DarkMagenta", "#8B008B"}, {"DarkOliveGreen", "#556B2F"}, {"DarkOrange", "#FF8C00"},
    {"DarkOrchid", "#9932CC"}, {"DarkRed", "#8B0000"}, {"DarkSalmon", "#E9967A"},
    {"DarkSeaGreen", "#8FBC8F"}, {"DarkSlateBlue", "#483D8B"}, {"DarkSlateGray", "#2F4F4F"},
    {"DarkTurquoise", "#00CED1"}, {"DarkViolet", "#9400D3"}, {"DeepPink", "#FF1493"},
    {"DeepSkyBlue", "#00BFFF"}, {"DimGray", "#696969"}, {"DodgerBlue", "#1E90FF"},
    {"FireBrick", "#B22222"}, {"FloralWhite", "#FFFAF0"}, {"ForestGreen", "#228B22"},
    {"Fuchsia", "#FF00FF"}, {"Gainsboro", "#DCDCDC"}, {"GhostWhite", "#F8F8FF"},
    {"Gold", "#FFD700"}, {"GoldenRod", "#DAA520"}, {"Gray", "#808080"},
    {"Green", "#008000"}, {"GreenYellow", "#ADFF2F"}, {"HoneyDew", "#F0FFF0"},
    {"HotPink", "#FF69B4"}, {"IndianRed", "#CD5C5C"}, {"Indigo", "#4B0082"},
    {"Ivory", "#FFFFF0"}, {"Khaki", "#F0E68C"}, {"Lavender", "#E6E6FA"},
    {"LavenderBlush", "#FFF0F5"}, {"LawnGreen", "#7CFC00"}, {"LemonChiffon", "#FFFACD"},
    {"LightBlue", "#ADD8E6"}, {"LightCoral", "#F08080"}, {"LightCyan", "#E0FFFF"},
    {"LightGoldenRodYellow", "#FAFAD2"}, {"LightGray", "#D3D3D3"}, {"LightGreen", "#90EE90"},
    {"LightPink", "#FFB6C1"}, {"LightSalmon", "#FFA07A"}, {"LightSeaGreen", "#20B2AA"},
    {"LightSkyBlue", "#87CEFA"}, {"LightSlateGray", "#778899"}, {"LightSteelBlue", "#B0C4DE"},
    {"LightYellow", "#FFFFE0"}, {"Lime", "#00FF00"}, {"LimeGreen", "#32CD32"},
    {"Linen", "#FAF0E6"}, {"Magenta", "#FF00FF"}, {"Maroon", "#800000"},
    {"MediumAquaMarine", "#66CDAA"}, {"MediumBlue", "#0000CD"}, {"MediumOrchid", "#BA55D3"},
    {"MediumPurple", "#9370DB"}, {"MediumSeaGreen", "#3CB371"}, {"MediumSlateBlue", "#7B68EE"},
    {"MediumSpringGreen", "#00FA9A"}, {"MediumTurquoise", "#48D1CC"}, {"MediumVioletRed", "#C71585"},
    {"MidnightBlue", "#191970"}, {"MintCream", "#F5FFFA"}, {"MistyRose", "#FFE4E1"},
    {"Moccasin", "#FFE4B5"}, {"NavajoWhite", "#FFDEAD"}, {"Navy", "#000080"},
    {"OldLace", "#FDF5E6"}, {"Olive", "#808000"}, {"OliveDrab", "#6B8E23"},
    {"Orange", "#FFA500"}, {"OrangeRed", "#FF4500"}, {"Orchid", "#DA70D6"},
    {"PaleGoldenRod", "#EEE8AA"}, {"PaleGreen", "#98FB98"}, {"PaleTurquoise", "#AFEEEE"},
    {"PaleVioletRed", "#DB7093"}, {"PapayaWhip", "#FFEFD5"}, {"PeachPuff", "#FFDAB9"},
    {"Peru", "#CD853F"}, {"Pink", "#FFC0CB"}, {"Plum", "#DDA0DD"},
    {"PowderBlue", "#B0E0E6"}, {"Purple", "#800080"}, {"Red", "#FF0000"},
    {"RosyBrown", "#BC8F8F"}, {"RoyalBlue", "#4169E1"}, {"SaddleBrown", "#8B4513"},
    {"Salmon", "#FA8072"}, {"SandyBrown", "#F4A460"}, {"SeaGreen", "#2E8B57"},
    {"SeaShell", "#FFF5EE"}, {"Sienna", "#A0522D"}, {"Silver", "#C0C0C0"},
    {"SkyBlue", "#87CEEB"}, {"SlateBlue", "#6A5ACD"}, {"SlateGray", "#708090"},
    {"Snow", "#FFFAFA"}, {"SpringGreen", "#00FF7F"}, {"SteelBlue", "#4682B4"},
    {"Tan", "#D2B48C"}, {"Teal", "#008080"}, {"Thistle", "#D8BFD8"},
    {"Tomato", "#FF6347"}, {"Turquoise", "#40E0D0"}, {"Violet", "#EE82EE"},
    {"Wheat", "#F5DEB3"}, {"White", "#FFFFFF"}, {"WhiteSmoke", "#F5F5F5"},
    {"Yellow", "#FFFF00"}, {"YellowGreen", "#9ACD32"},
}};

// One two-character group, read from its last character to its first:
// hexadecimal digits take rising place values, anything else is skipped.
int ReadColorGroup(std::string_view group)
{
    // Blanks around the group are trimmed first. Skipped characters take no place value, so "A5"
    // gives 5 + 10 x 16 = 165, while "G5" gives 5 and "5x" also gives 5. With at most two digits
    // the result stays within 0 to 255.
    group = html_ascii::Trim(group);
    int value = 0;
    int place = 1;
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        char c = *it;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            continue;
        value += digit * place;
        place *= 16;
    }
    return value;
}

} // namespace

// A linear, case-insensitive comparison with every name: "navy" and "NAVY" both give "#000080".
// The returned view points into the constant table, so it stays valid for the whole program.
std::optional<std::string_view> HtmlColorKeyword(std::string_view name)
{
    for (const auto& keyword : kColorKeywords) {
        if (html_ascii::EqualsNoCase(keyword.name, name))
            return keyword.value;
    }
    return std::nullopt;
}

bool ApplyHtmlColor(std::string_view value, HtmlColor& color)
{
    // A keyword is swapped for its "#RRGGBB" text, so that keywords and written values go through
    // the same digit reading below.
    if (auto keyword = HtmlColorKeyword(value))
        value = *keyword;
    if (value.empty() || value.front() != '#')
        return false;
    // The digits are copied because padding inserts in front of them, and `value` may point into
    // the keyword table.
    std::string digits(value.substr(1));
    // Short values are padded with zeros on the left, so "#FFF" becomes "000FFF": red 0, green 15,
    // blue 255, which is not white. A lone "#" gives black, and characters after the sixth are
    // ignored.
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), '0');
    int red = ReadColorGroup(std::string_view(digits).substr(0, 2));
    int green = ReadColorGroup(std::string_view(digits).substr(2, 2));
    int blue = ReadColorGroup(std::string_view(digits).substr(4, 2));
    // Each group is already within 0 to 255, so the masks in MakeHtmlColor change nothing here.
    color = MakeHtmlColor(red, green, blue);
    return true;
}

} // namespace common
