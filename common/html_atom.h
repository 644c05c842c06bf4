// One run of HTML-like text in one format, placed or not yet placed.
#pragma once

#include "common/html_font.h"
#include "platform/gfx/geometry.h"

#include <cstdint>
#include <string>

namespace common {

enum HtmlAlignment : std::uint16_t {
    kHtmlAlignLeft = 0,
    kHtmlAlignCenter = 1,
    kHtmlAlignRight = 2,
};

class CHTMLAtom {
public:
    std::string text;
    CHTMLFont font;
    platform::gfx::Rect rect;  // layout coordinates; zero until placed
    int ascent = 0;            // of the font, in device units; zero until placed
    std::uint16_t alignment = kHtmlAlignLeft;
    int lineNumber = 0;        // output line, counted from 0
    std::string linkTarget;    // empty for text that is not a link
    bool hovered = false;      // the pointer is over this run

    bool IsLink() const { return !linkTarget.empty(); }
};

} // namespace common
