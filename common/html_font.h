// The character format of one run of HTML-like text, and the font made from it.
#pragma once

#include <cstdint>
#include <string>

namespace common {

class HtmlDevice;

// A colour as the program stores it: red in the low byte, then green, then blue.
using HtmlColor = std::uint32_t;

constexpr HtmlColor MakeHtmlColor(int red, int green, int blue)
{
    return static_cast<HtmlColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int HtmlRed(HtmlColor color) { return static_cast<int>(color & 0xFF); }
constexpr int HtmlGreen(HtmlColor color) { return static_cast<int>((color >> 8) & 0xFF); }
constexpr int HtmlBlue(HtmlColor color) { return static_cast<int>((color >> 16) & 0xFF); }

inline constexpr int kFontWeightNormal = 400;
inline constexpr int kFontWeightBold = 700;

// Hostile mark-up can ask for any size; fonts taller than this many pixels
// are drawn at this height so that no glyph cache grows without bound.
inline constexpr int kMaxFontPixelHeight = 512;

// A font as a device selects it: the logical height is negative, its
// magnitude the character height in device units.
struct HtmlLogicalFont {
    int height = 0;
    int weight = kFontWeightNormal;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charSet = 0;
    std::string faceName;

    bool operator==(const HtmlLogicalFont&) const = default;
};

class CHTMLFont {
public:
    std::string faceName;      // empty: no face chosen yet
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint16_t charSet = 0;
    HtmlColor color = 0;
    int htmlSize = 3;          // the HTML size 1 to 7 the point size stands for

    // The font for `device`: height -trunc(points x dpi / 72), kept between
    // 1 and kMaxFontPixelHeight pixels.
    HtmlLogicalFont MakeFont(const HtmlDevice& device) const;

    bool operator==(const CHTMLFont&) const = default;
};

// How much larger than size 3 the HTML font size `htmlSize` is.
double HtmlFontSizeFactor(int htmlSize);

} // namespace common
