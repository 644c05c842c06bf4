// Layout, drawing and link hit tests of HTML-like text.
#include "common/html_text.h"

#include "common/html_ascii.h"
#include "common/html_markup.h"

#include <algorithm>
#include <optional>

using platform::gfx::Rect;

namespace common {

using html_ascii::IsSpace;

namespace {

// Texts up to this length are first measured whole, as most runs fit.
constexpr std::size_t kMeasureWholeLimit = 256;

// The longest of a rising row of prefix lengths that `fits`, given that the
// first one always counts as fitting and that wider prefixes never fit
// better. `next` gives the candidate after a length, or nullopt at the end.
// Searches by doubling steps, then halving, so that a long text costs only a
// few measurements of about a line's length.
template <typename Next, typename Fits>
std::size_t LongestFitting(std::size_t first, Next next, Fits fits)
{
    std::vector<std::size_t> candidates{first};
    bool exhausted = false;
    auto reach = [&](std::size_t index) {
        while (!exhausted && candidates.size() <= index) {
            std::optional<std::size_t> following = next(candidates.back());
            if (!following)
                exhausted = true;
            else
                candidates.push_back(*following);
        }
        return candidates.size() > index;
    };

    std::size_t low = 0;       // fits
    std::size_t high = 0;      // does not fit, once found
    std::size_t step = 1;
    for (;;) {
        std::size_t index = low + step;
        if (!reach(index)) {
            index = candidates.size() - 1;
            if (index == low)
                return candidates[low];
        }
        if (!fits(candidates[index])) {
            high = index;
            break;
        }
        low = index;
        step *= 2;
    }
    while (high - low > 1) {
        std::size_t middle = low + (high - low) / 2;
        if (fits(candidates[middle]))
            low = middle;
        else
            high = middle;
    }
    return candidates[low];
}

} // namespace

class CHTMLDrawer::LineBreaker {
public:
    LineBreaker(HtmlDevice& device, const Rect& rect, std::vector<CHTMLAtom>& placed,
                std::vector<std::size_t>& links)
        : device_(device), rect_(rect), placed_(placed), links_(links), x_(rect.left), y_(rect.top)
    {
    }

    void Place(const std::vector<CHTMLAtom>& runs)
    {
        for (const auto& run : runs) {
            // A CR LF ends the run's line; what follows it is placed as a run
            // of its own in the same format.
            std::string_view rest = run.text;
            for (;;) {
                auto breakAt = rest.find(kHtmlHardBreak);
                bool hardBreak = breakAt != std::string_view::npos;
                PlaceText(run, hardBreak ? rest.substr(0, breakAt) : rest);
                if (hardBreak) {
                    AlignBaseline();
                    baseline_ = 0;
                    StartNewLine();
                    x_ = rect_.left;
                    ++lineNumber_;
                    rest.remove_prefix(breakAt + kHtmlHardBreak.size());
                }
                if (!hardBreak || rest.empty())
                    break;
            }
        }
        AlignBaseline();
    }

private:
    void PlaceText(const CHTMLAtom& run, std::string_view text)
    {
        device_.SelectFont(run.font.MakeFont(device_));
        while (!text.empty()) {
            std::size_t length = FitWords(text);
            bool wrapped = length != text.size();
            if (length == 0 && placed_.size() == lineStart_)
                length = FitCharacters(text);
            if (length > 0) {
                PlaceRun(run, text.substr(0, length));
                text.remove_prefix(length);
            }
            if (wrapped) {
                AlignBaseline();
                StartNewLine();
                x_ = rect_.left;
                while (!text.empty() && IsSpace(text.front()))
                    text.remove_prefix(1);
                ++lineNumber_;
            }
        }
    }

    // The longest prefix that the word wrap keeps on this line: the whole
    // text, or the text with words (and then the blank before them) taken off
    // its end until it ends before the right edge. As wider prefixes never
    // fit better, that is the longest such prefix within the longest run of
    // characters that ends before the edge.
    std::size_t FitWords(std::string_view text)
    {
        if (text.size() <= kMeasureWholeLimit && x_ + device_.TextExtent(text).cx < rect_.right)
            return text.size();
        auto fits = [&](std::size_t length) {
            return x_ + device_.TextExtent(text.substr(0, length)).cx < rect_.right;
        };
        auto nextCharacter = [&](std::size_t length) -> std::optional<std::size_t> {
            if (length >= text.size())
                return std::nullopt;
            return length + html_ascii::CharLength(text, length);
        };
        std::size_t limit = LongestFitting(0, nextCharacter, fits);
        if (limit == text.size())
            return limit;
        // Keep a blank at the end, or end before it when the next one does
        // not fit; a line that holds no blank keeps nothing.
        if (IsSpace(text[limit]))
            return limit;
        for (std::size_t end = limit; end > 0; --end) {
            if (IsSpace(text[end - 1]))
                return end;
        }
        return 0;
    }

    // A word too wide for a line of its own is cut by characters; the first
    // character is kept even when it alone is too wide.
    std::size_t FitCharacters(std::string_view text)
    {
        auto fits = [&](std::size_t length) {
            return x_ + device_.TextExtent(text.substr(0, length)).cx <= rect_.right;
        };
        auto next = [&](std::size_t length) -> std::optional<std::size_t> {
            if (length >= text.size())
                return std::nullopt;
            return length + html_ascii::CharLength(text, length);
        };
        return LongestFitting(html_ascii::CharLength(text, 0), next, fits);
    }

    void PlaceRun(const CHTMLAtom& run, std::string_view text)
    {
        platform::gfx::Size extent = device_.TextExtent(text);
        CHTMLAtom atom = run;
        atom.text = std::string(text);
        atom.rect = {x_, y_, x_ + extent.cx, y_ + extent.cy};
        atom.ascent = device_.Ascent();
        atom.lineNumber = lineNumber_;
        atom.hovered = false;
        x_ = atom.rect.right;
        if (atom.ascent > baseline_)
            baseline_ = extent.cy;
        if (atom.IsLink())
            links_.push_back(placed_.size());
        placed_.push_back(std::move(atom));
    }

    void AlignBaseline()
    {
        for (std::size_t k = lineStart_; k < placed_.size(); ++k) {
            auto& atom = placed_[k];
            if (atom.ascent != baseline_)
                atom.rect.Offset(0, baseline_ - atom.ascent);
        }
    }

    // An empty line is as high as a blank; lines lie one unit apart.
    void StartNewLine()
    {
        if (placed_.size() == lineStart_) {
            platform::gfx::Size blank = device_.TextExtent(" ");
            CHTMLAtom atom;
            atom.text = " ";
            atom.rect = {0, y_, blank.cx, y_ + blank.cy};
            atom.lineNumber = lineNumber_;
            y_ = atom.rect.bottom + 1;
            placed_.push_back(std::move(atom));
        } else {
            int bottom = y_;
            for (std::size_t k = lineStart_; k < placed_.size(); ++k)
                bottom = std::max(bottom, placed_[k].rect.bottom);
            y_ = bottom + 1;
        }
        lineStart_ = placed_.size();
    }

    HtmlDevice& device_;
    Rect rect_;
    std::vector<CHTMLAtom>& placed_;
    std::vector<std::size_t>& links_;
    int x_;
    int y_;
    std::size_t lineStart_ = 0;
    int baseline_ = 0;
    int lineNumber_ = 0;
};

int CHTMLDrawer::Layout(HtmlDevice& device, std::string_view text, const CHTMLFont& baseFont,
                        const Rect& rect, std::uint16_t defaultAlignment)
{
    placed_.clear();
    links_.clear();
    contentHeight_ = 0;

    std::vector<CHTMLAtom> runs = SplitHtmlRuns(text, baseFont, defaultAlignment);
    LineBreaker(device, rect, placed_, links_).Place(runs);

    // Each line moves right as its first run's alignment asks.
    for (std::size_t first = 0; first < placed_.size();) {
        std::size_t last = first;
        while (last + 1 < placed_.size() && placed_[last + 1].lineNumber == placed_[first].lineNumber)
            ++last;
        int end = placed_[last].rect.right;
        int shift = 0;
        if (placed_[first].alignment == kHtmlAlignCenter)
            shift = (rect.right - end) / 2;
        else if (placed_[first].alignment == kHtmlAlignRight)
            shift = rect.right - end - 1;
        for (std::size_t k = first; k <= last; ++k)
            placed_[k].rect.Offset(shift, 0);
        first = last + 1;
    }

    for (const auto& atom : placed_)
        contentHeight_ = std::max(contentHeight_, atom.rect.bottom);
    return contentHeight_;
}

void CHTMLDrawer::Draw(HtmlDevice& device, HtmlColor hoverColor, bool hoverUnderline) const
{
    for (const auto& atom : placed_) {
        CHTMLFont font = atom.font;
        if (atom.hovered) {
            font.color = hoverColor;
            font.underline = hoverUnderline;
        } else if (atom.IsLink()) {
            font.color = kHtmlLinkColor;
            font.underline = true;
        }
        device.SelectFont(font.MakeFont(device));
        device.SetTextColor(font.color);
        device.DrawText(atom.text, atom.rect);
    }
}

const CHTMLAtom* CHTMLDrawer::HitTestLink(platform::gfx::Point point) const
{
    for (std::size_t index : links_) {
        if (placed_[index].rect.Contains(point))
            return &placed_[index];
    }
    return nullptr;
}

bool CHTMLDrawer::SetHoverLink(const CHTMLAtom* link, Rect& invalid)
{
    bool changed = false;
    for (std::size_t index : links_) {
        auto& atom = placed_[index];
        bool hovered = &atom == link;
        if (atom.hovered == hovered)
            continue;
        atom.hovered = hovered;
        invalid.Unite(atom.rect);
        changed = true;
    }
    return changed;
}

} // namespace common
