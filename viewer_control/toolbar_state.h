// The decisions of the control's in-page toolbar and context menu, without a
// toolkit: the Print, Play and Purchase buttons' 25-second timers, which
// buttons to add or hide, the page box and its arrows, the tooltip texts and
// which menu items are shown, checked and enabled. The window side carries
// them out; tests drive them with a fake timer host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

// Commands of the toolbar and the context menu.
inline constexpr int kCommandTurnPage = 40002;
inline constexpr int kCommandTurnBack = 40003;
inline constexpr int kCommandPrint = 40004;
inline constexpr int kCommandSave = 40005;
inline constexpr int kCommandFullSize = 40006;
inline constexpr int kCommandFitInWindow = 40007;
inline constexpr int kCommandFitWidth = 40008;
inline constexpr int kCommandAddToCart = 40009;
inline constexpr int kCommandPlay = 40019;
inline constexpr int kCommandEnhancedGraphics = 40020;

// Child ids of the toolbar.
inline constexpr int kToolbarId = 104;
inline constexpr int kPageBoxId = 102;
inline constexpr int kPageArrowsId = 101;
inline constexpr int kPageBoxMaxCharacters = 3;

// The owner-drawn buttons.
inline constexpr int kPrintButtonMinWidth = 106;
inline constexpr int kPlayButtonMinWidth = 51;
inline constexpr int kPurchaseButtonMinWidth = 106;
inline constexpr int kOwnerButtonBitmapHeight = 22;

// Tooltips: the title is cut to fit the purchase tip or the format.
inline constexpr std::size_t kPurchaseTipTitleLimit = 55;
inline constexpr std::size_t kTipFormatLimit = 255;
inline constexpr std::size_t kTipCutAt = 76;        // a text of 80 or more is cut here and ends with "..."
inline constexpr std::size_t kTipLongFrom = 80;

// ---------------------------------------------------------------- button timers

inline constexpr int kPurchaseTimerId = 1;
inline constexpr int kPlayTimerId = 2;
inline constexpr int kButtonTimerMilliseconds = 25000;

// What a button timer needs of the window: a timer on the view window with
// the button's id, and a repaint of the toolbar.
class IButtonTimerHost {
public:
    virtual ~IButtonTimerHost() = default;
    virtual void StartTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void RepaintToolbar() = 0;
};

// One button's guard against a second press: a press of the button acts once
// and is then ignored until 25 seconds have passed.
class ButtonTimer {
public:
    enum State : int { kIdle = 0, kWaiting = 1, kActed = 2 };

    ButtonTimer(int id, IButtonTimerHost& host) : id_(id), host_(host) {}

    int Id() const { return id_; }
    State GetState() const { return state_; }

    // The button was drawn pressed: an idle button starts its timer; one
    // that acted is idle again.
    void OnDrawnSelected();
    // The command arrived; `fromButton` when the button itself sent it (else
    // the menu or a key). Answers whether the command is to be carried out.
    bool TakePress(bool fromButton);
    // The timer fired, or `force` ends it at once (Play handed over): killed,
    // and a waiting or acted button is idle again with the toolbar repainted.
    void OnTimer(bool force = false);
    // IUserView::StopButtonTimers: killed and reset without a repaint.
    void Stop();

private:
    int id_;
    IButtonTimerHost& host_;
    State state_ = kIdle;
};

// ---------------------------------------------------------------- buttons shown

// The values IUserView::ShowToolbar was last given and what the toolbar holds.
struct ToolbarShown {
    bool printThere = false;
    bool playThere = false;
    bool playHidden = false;
    bool purchaseThere = false;
    bool pageBoxThere = false;
};

// The changes ShowToolbar makes, in this order.
struct ToolbarChanges {
    bool enableSave = false;
    bool addPrint = false;
    bool addPlay = false;
    bool hidePlay = false;
    bool showPlay = false;       // a hidden Play allowed again
    bool addPageBox = false;     // the two separators, the box and its arrows
    bool addPurchase = false;
};

// Decides the changes and records them in `shown`.
ToolbarChanges DecideToolbarChanges(ToolbarShown& shown, bool purchase, bool print, bool play, bool save,
                                    int32_t pageCount);

// Where the page box and its arrows go, from the height h of a separator.
struct PageBoxGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    int fontHeight = 0;
    int arrowsX = 0, arrowsWidth = 0, arrowsHeight = 0;
    int spaceForPurchase = 0;   // separator width to cover before Purchase (0 without it)
};
PageBoxGeometry PageBoxFor(int firstSeparatorLeft, int secondSeparatorRight, int top, int h, bool purchase);

// Purchase kept at the toolbar's right end: the separators to insert before
// it and the x it then starts at.
struct PurchasePlacement {
    int separatorsToInsert = 0;
    int left = 0;
    int result = 0;   // AlignPurchaseButton's answer: separator width + target
};
PurchasePlacement AlignPurchase(int toolbarWidth, int separatorWidth, int purchaseLeft);

// ---------------------------------------------------------------- page box

// The page (0-based) the box's text asks for: up to three digits, 0 asking
// for the first page, a number past the received pages for the last one;
// -1 when the text holds no number.
int32_t PageFromBoxText(std::string_view text, int32_t pagesReceived);
// The box's text for a page index.
std::string PageBoxText(int32_t pageIndex);

// ---------------------------------------------------------------- tooltips

// A title-based tooltip: the string's "%s" replaced by the title (first cut
// to `titleLimit` characters, and further so that the text stays within 255),
// then a text of 80 characters or more cut after 76 and ended with "...".
std::string TitleTooltip(std::string_view format, std::string_view title, std::size_t titleLimit = kTipFormatLimit);
// The page box's tooltip: "%d" replaced by the declared page count.
std::string PageCountTooltip(std::string_view format, int32_t pageCount);

// ---------------------------------------------------------------- context menu

struct MenuFacts {
    bool multiPage = false;
    bool canGoBack = false;
    bool canGoForward = false;
    int32_t zoom = 0;             // kZoomFull, kZoomPage, kZoomWide or kZoomHigh
    bool canPurchase = false;
    bool canPlay = false;
    bool canSave = false;
    bool enhancedAvailable = false;
    bool enhancedOn = false;
};

struct MenuItemState {
    bool present = true;
    bool enabled = true;
    bool checked = false;
};

struct ContextMenuState {
    MenuItemState turnPage, turnBack, fullSize, fitInWindow, fitWidth, enhanced, save, print, play, addToCart;
    // The item of a command; nullptr for another command.
    const MenuItemState* Item(int command) const;
};

ContextMenuState DecideContextMenu(const MenuFacts& facts);

// The zoom mode of a zoom command, or -1.
int32_t ZoomOfCommand(int command);

} // namespace viewer
