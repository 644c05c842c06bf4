// What the HTML-like text layout needs of a drawing surface: fonts, text
// measurement and text output. The window code implements it over a wx
// device context; tests implement it with fixed metrics.
#pragma once

#include "common/html_font.h"
#include "platform/gfx/geometry.h"

#include <string_view>

namespace common {

class HtmlDevice {
public:
    virtual ~HtmlDevice() = default;

    // Vertical pixels per logical inch; 96 for a surface that has no screen.
    virtual int PixelsPerInchY() const = 0;
    // Makes `font` the font of the following measurements and output. The
    // surface puts back its own font when the caller is done with it.
    virtual void SelectFont(const HtmlLogicalFont& font) = 0;
    // The extent of `text` on one line in the selected font (line breaks
    // inside it do not break the line).
    virtual platform::gfx::Size TextExtent(std::string_view text) = 0;
    // The ascent of the selected font.
    virtual int Ascent() = 0;
    virtual void SetTextColor(HtmlColor color) = 0;
    // Draws `text` on one line from the top-left corner of `rect` with a
    // transparent background.
    virtual void DrawText(std::string_view text, const platform::gfx::Rect& rect) = 0;
};

} // namespace common
