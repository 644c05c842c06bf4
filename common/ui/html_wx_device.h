// The HTML-like text layout's surface over a wx device context. Fonts are
// made at the pixel height the layout asks for; the context's own font and
// text colour are put back when the surface goes.
#pragma once

#include "common/html_device.h"

#include <wx/dc.h>
#include <wx/font.h>

#include <optional>

namespace common {

class HtmlWxDevice : public HtmlDevice {
public:
    explicit HtmlWxDevice(wxDC& dc);
    ~HtmlWxDevice() override;
    HtmlWxDevice(const HtmlWxDevice&) = delete;
    HtmlWxDevice& operator=(const HtmlWxDevice&) = delete;

    int PixelsPerInchY() const override;
    void SelectFont(const HtmlLogicalFont& font) override;
    platform::gfx::Size TextExtent(std::string_view text) override;
    int Ascent() override;
    void SetTextColor(HtmlColor color) override;
    void DrawText(std::string_view text, const platform::gfx::Rect& rect) override;

    // The wx font for `font` on a surface of `pixelsPerInch`.
    static wxFont MakeWxFont(const HtmlLogicalFont& font, int pixelsPerInch);
    // Program text is UTF-8; bytes that are not are read as Windows-1252.
    // Line breaks (and NUL characters) are shown as blanks: every run is one line.
    static wxString ToWxString(std::string_view text);

private:
    wxDC& dc_;
    wxFont savedFont_;
    wxColour savedColour_;
    std::optional<HtmlLogicalFont> selected_;
};

} // namespace common
