// The in-page toolbar's and context menu's decisions.
#include "viewer_control/toolbar_state.h"

#include "viewer_control/scroll_axis.h"

#include <algorithm>
#include <charconv>

namespace viewer {

namespace {

// The length of at most `limit` bytes of `text` that ends on a whole UTF-8
// character.
std::size_t CutLength(std::string_view text, std::size_t limit)
{
    // A text that fits is kept whole. Otherwise the cut starts at `limit` and moves back while the
    // byte there is a UTF-8 continuation byte (10xxxxxx), so the kept part ends before a lead
    // byte. For example, "aé" is 61 C3 A9; with limit 2, byte 2 is A9, so the length is 1 and "a"
    // is kept. `text[length]` is in range because the size is greater than `limit`.
    if (text.size() <= limit)
        return text.size();
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// `format` with its first occurrence of `mark` replaced by `value`.
std::string Substitute(std::string_view format, std::string_view mark, std::string_view value)
{
    // Only the first `mark` is replaced. A format without it comes back unchanged, and `value` is
    // dropped.
    const std::size_t at = format.find(mark);
    if (at == std::string_view::npos)
        return std::string(format);
    std::string text(format.substr(0, at));
    text += value;
    text += format.substr(at + mark.size());
    return text;
}

} // namespace

// ---------------------------------------------------------------- button timers

void ButtonTimer::OnDrawnSelected()
{
    // A waiting button stays waiting and its timer is not restarted.
    if (state_ == kIdle) {
        state_ = kWaiting;
        host_.StartTimer(id_, kButtonTimerMilliseconds);
    } else if (state_ == kActed) {
        state_ = kIdle;
    }
}

bool ButtonTimer::TakePress(bool fromButton)
{
    // A command from the menu or a key is always carried out, whatever the state. It marks the
    // button acted but starts no timer.
    if (!fromButton) {
        state_ = kActed;
        return true;
    }
    switch (state_) {
    case kWaiting:
        state_ = kActed;
        return true;
    // A second press from the button while acted is refused. The guard is cleared and the toolbar
    // repainted.
    case kActed:
        host_.KillTimer(id_);
        state_ = kIdle;
        host_.RepaintToolbar();
        return false;
    // The button never drew itself pressed, so its press is refused.
    case kIdle:
    default:
        return false;
    }
}

void ButtonTimer::OnTimer(bool force)
{
    // The timer is killed in every case. The repaint happens only when the state changes or
    // `force` is set; a forced idle button still repaints.
    host_.KillTimer(id_);
    if (state_ != kIdle || force) {
        state_ = kIdle;
        host_.RepaintToolbar();
    }
}

void ButtonTimer::Stop()
{
    host_.KillTimer(id_);
    state_ = kIdle;
}

// ---------------------------------------------------------------- buttons shown

ToolbarChanges DecideToolbarChanges(ToolbarShown& shown, bool purchase, bool print, bool play, bool save,
                                    int32_t pageCount)
{
    // Print, the page box and Purchase are each added at most once, since their flags in `shown`
    // stay set and false arguments never remove them. Play is never removed, only hidden or shown
    // again. With play true, then false, then true, the three calls give addPlay, hidePlay and
    // showPlay. `enableSave` simply follows `save` on each call.
    ToolbarChanges changes;
    changes.enableSave = save;
    if (print && !shown.printThere) {
        changes.addPrint = true;
        shown.printThere = true;
    }
    if (play && !shown.playThere) {
        changes.addPlay = true;
        shown.playThere = true;
        shown.playHidden = false;
    } else if (play && shown.playHidden) {
        changes.showPlay = true;
        shown.playHidden = false;
    } else if (!play && shown.playThere && !shown.playHidden) {
        changes.hidePlay = true;
        shown.playHidden = true;
    }
    if (pageCount > 1 && !shown.pageBoxThere) {
        changes.addPageBox = true;
        shown.pageBoxThere = true;
    }
    if (purchase && !shown.purchaseThere) {
        changes.addPurchase = true;
        shown.purchaseThere = true;
    }
    return changes;
}

PageBoxGeometry PageBoxFor(int firstSeparatorLeft, int secondSeparatorRight, int top, int h, bool purchase)
{
    PageBoxGeometry geometry;
    // A negative h counts as 0. With h 20 and secondSeparatorRight 100, this gives x 140, width
    // 30, height 21, fontHeight 15, and spaceForPurchase 101 when Purchase is there.
    h = std::max(h, 0);
    geometry.x = secondSeparatorRight + 2 * h;
    geometry.y = top;
    geometry.width = (3 * h + 1) / 2;
    geometry.height = h + 1;
    geometry.fontHeight = (3 * h + 1) / 4;
    geometry.arrowsX = firstSeparatorLeft;
    geometry.arrowsWidth = std::max(0, geometry.x - firstSeparatorLeft);
    geometry.arrowsHeight = h;
    geometry.spaceForPurchase = purchase ? 5 * h + 1 : 0;
    return geometry;
}

PurchasePlacement AlignPurchase(int toolbarWidth, int separatorWidth, int purchaseLeft)
{
    PurchasePlacement placement;
    // The target is floored at 0. With toolbarWidth 600 and separatorWidth 8, it is 478. A left of
    // 300 then needs 23 separators and ends at 484, and result is 486. `result` does not depend on
    // `purchaseLeft`, and `left` can pass the target by up to separatorWidth - 1.
    const int target = std::max(0, toolbarWidth - (2 * separatorWidth + kPurchaseButtonMinWidth));
    placement.left = purchaseLeft;
    // A separator of no width would never reach the target.
    if (separatorWidth > 0) {
        while (placement.left < target) {
            ++placement.separatorsToInsert;
            placement.left += separatorWidth;
        }
    }
    placement.result = separatorWidth + target;
    return placement;
}

// ---------------------------------------------------------------- page box

int32_t PageFromBoxText(std::string_view text, int32_t pagesReceived)
{
    // The cut to three characters comes before blanks are skipped. So "1234" reads 123, and "  12"
    // reads only 1. Characters after the digits are ignored, and a '-' sign parses but is then
    // refused by the `number < 0` test.
    text = text.substr(0, std::min<std::size_t>(text.size(), kPageBoxMaxCharacters));
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int32_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end == text.data() || number < 0)
        return -1;
    // With 0 or fewer pages received, the last index is 0. With 5 pages, "9" gives clamp(8, 0, 4)
    // = 4, and "0" gives 0.
    const int32_t last = std::max(pagesReceived - 1, 0);
    return std::clamp(number - 1, 0, last);
}

std::string PageBoxText(int32_t pageIndex)
{
    // The sum is widened so that the largest int32 index does not overflow when 1 is added.
    return std::to_string(static_cast<int64_t>(pageIndex) + 1);
}

// ---------------------------------------------------------------- tooltips

std::string TitleTooltip(std::string_view format, std::string_view title, std::size_t titleLimit)
{
    // Every limit here counts bytes. A 16-byte format holding "%s" leaves room for 241 bytes. A
    // 100-byte ASCII title cut to 55 gives 69 bytes, which stand. With the default limit the text
    // is 114 bytes, which is cut to 76 and ends as 79 bytes with "...".
    const std::size_t withoutTitle = format.find("%s") == std::string_view::npos ? format.size() : format.size() - 2;
    std::size_t room = kTipFormatLimit > withoutTitle ? kTipFormatLimit - withoutTitle : 0;
    std::string_view shown = title.substr(0, CutLength(title, std::min(titleLimit, room)));
    std::string text = Substitute(format, "%s", shown);
    // This second cut covers a format that is itself longer than 255 bytes.
    if (text.size() > kTipFormatLimit)
        text.resize(CutLength(text, kTipFormatLimit));
    if (text.size() >= kTipLongFrom) {
        text.resize(CutLength(text, kTipCutAt));
        text += "...";
    }
    return text;
}

std::string PageCountTooltip(std::string_view format, int32_t pageCount)
{
    // Only the first "%d" is replaced, and the text is not shortened.
    return Substitute(format, "%d", std::to_string(pageCount));
}

// ---------------------------------------------------------------- context menu

const MenuItemState* ContextMenuState::Item(int command) const
{
    // The pointer points into this object and is valid only while it lives.
    switch (command) {
    case kCommandTurnPage: return &turnPage;
    case kCommandTurnBack: return &turnBack;
    case kCommandFullSize: return &fullSize;
    case kCommandFitInWindow: return &fitInWindow;
    case kCommandFitWidth: return &fitWidth;
    case kCommandEnhancedGraphics: return &enhanced;
    case kCommandSave: return &save;
    case kCommandPrint: return &print;
    case kCommandPlay: return &play;
    case kCommandAddToCart: return &addToCart;
    default: return nullptr;
    }
}

ContextMenuState DecideContextMenu(const MenuFacts& facts)
{
    // Items start present, enabled and unchecked. The Print item keeps these defaults. A
    // single-page document hides the turn items but leaves them enabled. A kZoomHigh zoom checks
    // none of the three zoom items.
    ContextMenuState menu;
    if (facts.multiPage) {
        menu.turnPage.enabled = facts.canGoForward;
        menu.turnBack.enabled = facts.canGoBack;
    } else {
        menu.turnPage.present = false;
        menu.turnBack.present = false;
    }
    menu.fullSize.checked = facts.zoom == kZoomFull;
    menu.fitInWindow.checked = facts.zoom == kZoomPage;
    menu.fitWidth.checked = facts.zoom == kZoomWide;
    if (facts.enhancedAvailable)
        menu.enhanced.checked = facts.enhancedOn;
    else
        menu.enhanced.enabled = false;
    menu.addToCart.enabled = facts.canPurchase;
    menu.play.enabled = facts.canPlay;
    menu.save.enabled = facts.canSave;
    return menu;
}

int32_t ZoomOfCommand(int command)
{
    // The enhanced-graphics command is not a zoom command, so it also gives -1.
    switch (command) {
    case kCommandFullSize: return kZoomFull;
    case kCommandFitInWindow: return kZoomPage;
    case kCommandFitWidth: return kZoomWide;
    default: return -1;
    }
}

} // namespace viewer
