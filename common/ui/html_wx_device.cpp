// The HTML-like text surface over wxDC.
#include "common/ui/html_wx_device.h"

#include <wx/strconv.h>

#include <cmath>

namespace common {

// The context's font and text colour are saved now and put back by the destructor, whatever fonts
// and colours the layout selects meanwhile.
HtmlWxDevice::HtmlWxDevice(wxDC& dc)
    : dc_(dc), savedFont_(dc.GetFont()), savedColour_(dc.GetTextForeground())
{
}

HtmlWxDevice::~HtmlWxDevice()
{
    // A saved font that wasn't valid is put back as wxNullFont.
    dc_.SetFont(savedFont_.IsOk() ? savedFont_ : wxNullFont);
    dc_.SetTextForeground(savedColour_);
}

int HtmlWxDevice::PixelsPerInchY() const
{
    int dpi = dc_.GetPPI().y;
    // A context reporting no vertical resolution is taken as 96 dpi.
    return dpi > 0 ? dpi : 96;
}

wxFont HtmlWxDevice::MakeWxFont(const HtmlLogicalFont& font, int pixelsPerInch)
{
    // The logical height is the character height in pixels; as a point size
    // on this surface that is pixels x 72 / dpi.
    int pixels = std::abs(font.height);
    if (pixels == 0)
        pixels = 13;
    if (pixelsPerInch <= 0)
        pixelsPerInch = 96;
    wxFontInfo info(pixels * 72.0 / pixelsPerInch);
    if (!font.faceName.empty())
        info.FaceName(wxString::FromUTF8(font.faceName.data(), font.faceName.size()));
    else
        info.Family(wxFONTFAMILY_SWISS);
    // Weights of 600 and above are bold.
    info.Bold(font.weight >= 600).Italic(font.italic).Underlined(font.underline).Strikethrough(font.strikeOut);
    return wxFont(info);
}

wxString HtmlWxDevice::ToWxString(std::string_view text)
{
    wxString result = wxString::FromUTF8(text.data(), text.size());
    // FromUTF8 gives an empty string for input that isn't valid UTF-8, so the same bytes are read
    // again as Windows-1252.
    if (result.empty() && !text.empty())
        result = wxString(text.data(), wxCSConv(wxFONTENCODING_CP1252), text.size());
    for (auto it = result.begin(); it != result.end(); ++it) {
        if (*it == '\r' || *it == '\n' || *it == '\0')
            *it = ' ';
    }
    return result;
}

void HtmlWxDevice::SelectFont(const HtmlLogicalFont& font)
{
    // Asking again for the font already selected makes no new wx font.
    if (selected_ && *selected_ == font)
        return;
    selected_ = font;
    dc_.SetFont(MakeWxFont(font, PixelsPerInchY()));
}

platform::gfx::Size HtmlWxDevice::TextExtent(std::string_view text)
{
    wxCoord width = 0;
    wxCoord height = 0;
    wxString shown = ToWxString(text);
    // Empty text is measured as one blank to get the line height, then given width 0: "" on a
    // 16-pixel font answers {0, 16}.
    dc_.GetTextExtent(shown.empty() ? wxString(" ") : shown, &width, &height);
    if (shown.empty())
        width = 0;
    return {width, height};
}

int HtmlWxDevice::Ascent()
{
    return dc_.GetFontMetrics().ascent;
}

void HtmlWxDevice::SetTextColor(HtmlColor color)
{
    dc_.SetTextForeground(wxColour(HtmlRed(color), HtmlGreen(color), HtmlBlue(color)));
}

void HtmlWxDevice::DrawText(std::string_view text, const platform::gfx::Rect& rect)
{
    // Transparent, so only the glyphs are drawn over the background already painted.
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc_.DrawText(ToWxString(text), rect.left, rect.top);
}

} // namespace common
