// Fonts for runs of HTML-like text.
#include "common/html_font.h"

#include "common/html_device.h"

#include <algorithm>
#include <cmath>

namespace common {

HtmlLogicalFont CHTMLFont::MakeFont(const HtmlDevice& device) const
{
    // A device reporting zero or fewer pixels per inch is measured as 96. For 10 points at 96 dpi,
    // 10 x 96 / 72 = 13.33 truncates to 13, so the height is -13.
    int dpi = device.PixelsPerInchY();
    if (dpi <= 0)
        dpi = 96;
    double pixels = std::trunc(pointSize * dpi / 72.0);
    if (!(pixels >= 1.0))   // also catches NaN
        pixels = 1.0;
    pixels = std::min(pixels, static_cast<double>(kMaxFontPixelHeight));

    HtmlLogicalFont font;
    font.height = -static_cast<int>(pixels);
    font.weight = bold ? kFontWeightBold : kFontWeightNormal;
    font.italic = italic;
    font.underline = underline;
    font.strikeOut = strikeOut;
    font.charSet = static_cast<std::uint8_t>(charSet);
    font.faceName = faceName;
    return font;
}

// Sizes above 7 keep growing at the size 7 rate: 14 gives 14 / 7 x 3 = 6.0. Zero and negative
// sizes give 1.0, so the factor is never zero and callers may divide by it.
double HtmlFontSizeFactor(int htmlSize)
{
    switch (htmlSize) {
    case 1: return 0.625;
    case 2: return 0.8;
    case 3: return 1.0;
    case 4: return 1.125;
    case 5: return 1.5;
    case 6: return 2.0;
    case 7: return 3.0;
    default: break;
    }
    if (htmlSize > 7)
        return htmlSize / 7.0 * 3.0;
    return 1.0;
}

} // namespace common
