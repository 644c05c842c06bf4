// CHTMLDrawer: lays HTML-like text out word-wrapped in a rectangle, draws it
// and finds the link under a point. The text knows bold, italic, underline
// and strike-out, breaks and paragraphs with alignment, centring, links and
// font face, size and colour, and four character entities; anything else is
// shown unchanged or ignored. White space is not folded, and a CR LF pair
// breaks the line like "br".
#pragma once

#include "common/html_atom.h"
#include "common/html_device.h"
#include "common/html_font.h"
#include "platform/gfx/geometry.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace common {

// The colour of links that are not hovered: red 0, green 0, blue 192.
inline constexpr HtmlColor kHtmlLinkColor = MakeHtmlColor(0, 0, 192);

class CHTMLDrawer {
public:
    CHTMLDrawer() = default;
    virtual ~CHTMLDrawer() = default;
    CHTMLDrawer(const CHTMLDrawer&) = delete;
    CHTMLDrawer& operator=(const CHTMLDrawer&) = delete;

    // Lays `text` out into `rect` (device units of `device`) and keeps the
    // result. Returns the content height: the largest bottom of all runs, 0
    // when the text yields none. `defaultAlignment` applies outside the
    // alignment tags and is restored by "/p" and "/center".
    int Layout(HtmlDevice& device, std::string_view text, const CHTMLFont& baseFont,
               const platform::gfx::Rect& rect, std::uint16_t defaultAlignment);

    // Draws every placed run; hovered links in `hoverColor`, underlined when
    // `hoverUnderline`, other links blue and underlined.
    void Draw(HtmlDevice& device, HtmlColor hoverColor, bool hoverUnderline) const;

    // The first link run whose rectangle holds `point`, or nullptr.
    const CHTMLAtom* HitTestLink(platform::gfx::Point point) const;

    // Marks `link` (one of this drawer's runs, or nullptr) hovered and every
    // other link run not; unites the rectangle of each run that changed into
    // `invalid`. Returns whether anything changed.
    bool SetHoverLink(const CHTMLAtom* link, platform::gfx::Rect& invalid);

    int GetLinkCount() const { return static_cast<int>(links_.size()); }
    int GetContentHeight() const { return contentHeight_; }

    const std::vector<CHTMLAtom>& PlacedRuns() const { return placed_; }

private:
    class LineBreaker;

    std::vector<CHTMLAtom> placed_;
    std::vector<std::size_t> links_;   // indexes into placed_, in placing order
    int contentHeight_ = 0;
};

} // namespace common
