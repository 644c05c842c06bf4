// A measuring surface with fixed metrics for the HTML-like text tests: every
// character is half the font's pixel height wide (one more when bold), a line
// is a quarter higher than the font, the ascent is the pixel height.
#pragma once

#include "common/html_ascii.h"
#include "common/html_device.h"

#include <string>
#include <vector>

namespace html_test {

struct DrawnText {
    std::string text;
    platform::gfx::Rect rect;
    common::HtmlColor color;
    common::HtmlLogicalFont font;
};

class FixedDevice : public common::HtmlDevice {
public:
    int PixelsPerInchY() const override { return dpi; }
    void SelectFont(const common::HtmlLogicalFont& font) override { font_ = font; }
    platform::gfx::Size TextExtent(std::string_view text) override
    {
        ++measurements;
        measuredBytes += text.size();
        int characters = 0;
        for (std::size_t i = 0; i < text.size(); i += common::html_ascii::CharLength(text, i))
            ++characters;
        return {characters * CharWidth(), LineHeight()};
    }
    int Ascent() override { return PixelHeight(); }
    void SetTextColor(common::HtmlColor color) override { color_ = color; }
    void DrawText(std::string_view text, const platform::gfx::Rect& rect) override
    {
        drawn.push_back({std::string(text), rect, color_, font_});
    }

    int PixelHeight() const { return -font_.height; }
    int CharWidth() const { return PixelHeight() / 2 + (font_.weight > 400 ? 1 : 0); }
    int LineHeight() const { return PixelHeight() + PixelHeight() / 4; }

    int dpi = 96;
    long measurements = 0;
    long measuredBytes = 0;
    std::vector<DrawnText> drawn;

private:
    common::HtmlLogicalFont font_;
    common::HtmlColor color_ = 0;
};

// The plain 10-point text of these tests: 13 pixels high, characters 6 wide,
// lines 16 high.
inline constexpr int kCharWidth = 6;
inline constexpr int kLineHeight = 16;
inline constexpr int kAscent = 13;

} // namespace html_test
