// The in-page toolbar's decisions: the buttons' 25-second guard on a virtual
// clock, the buttons added and hidden, the page box, tooltips and the context
// menu's items.
#include "viewer_control/toolbar_state.h"

#include "viewer_control/scroll_axis.h"

#include <gtest/gtest.h>

#include <map>

using namespace viewer;

namespace {

// Timers on a clock the test moves; a due timer fires once per advance, as
// the window's timer message would.
class FakeTimerHost : public IButtonTimerHost {
public:
    // Records when the timer is due on the fake clock; starting an id that is already running
    // replaces its due time, as the map keeps one entry per id.
    void StartTimer(int id, int milliseconds) override { due_[id] = now_ + milliseconds; }
    void KillTimer(int id) override { due_.erase(id); }
    void RepaintToolbar() override { ++repaints; }

    // Checks only the given timer's id and fires it at most once per call, however far the clock
    // moves. The entry stays in due_, so only the timer's own KillTimer clears it.
    void Advance(int milliseconds, ButtonTimer& timer)
    {
        now_ += milliseconds;
        // A killed timer has no entry and so never fires late.
        auto it = due_.find(timer.Id());
        if (it != due_.end() && it->second <= now_)
            timer.OnTimer();
    }
    bool Running(int id) const { return due_.count(id) != 0; }

    int repaints = 0;

private:
    // Milliseconds since the host was made; it only ever moves forward through Advance.
    long now_ = 0;
    std::map<int, long> due_;
};

// A user's click on an owner-drawn button: drawn pressed, then its command.
bool Click(ButtonTimer& timer)
{
    // A press counts only after the button was drawn selected, which moves the timer to kWaiting.
    timer.OnDrawnSelected();
    return timer.TakePress(true);
}

// The first click runs and starts the 25-second guard. The second click, 10 s later, is swallowed.
// Advancing 25 s more (35 s in all) fires the timer, and Running then being false shows that
// OnTimer killed it itself.
TEST(ButtonTimer, SecondClickWithinTheTimeActsOnceAndAfterItActsAgain)
{
    FakeTimerHost host;
    ButtonTimer purchase(kPurchaseTimerId, host);
    int requests = 0;
    requests += Click(purchase);
    EXPECT_TRUE(host.Running(kPurchaseTimerId));
    host.Advance(10000, purchase);
    requests += Click(purchase);
    EXPECT_EQ(requests, 1);

    host.Advance(kButtonTimerMilliseconds, purchase);
    EXPECT_FALSE(host.Running(kPurchaseTimerId));
    EXPECT_EQ(purchase.GetState(), ButtonTimer::kIdle);
    requests += Click(purchase);
    EXPECT_EQ(requests, 2);
}

TEST(ButtonTimer, StepsOfTheStateMachine)
{
    struct Case {
        const char* name;
        ButtonTimer::State start;
        bool fromButton;
        bool runs;
        ButtonTimer::State after;
        bool repaint;
    };
    // A press from the button acts only in kWaiting, ends the guard from kActed with a repaint,
    // and is ignored in kIdle. A press from the menu acts in kIdle and in kActed alike.
    const Case cases[] = {
        {"button, waiting", ButtonTimer::kWaiting, true, true, ButtonTimer::kActed, false},
        {"button, acted", ButtonTimer::kActed, true, false, ButtonTimer::kIdle, true},
        {"button, idle", ButtonTimer::kIdle, true, false, ButtonTimer::kIdle, false},
        {"menu, idle", ButtonTimer::kIdle, false, true, ButtonTimer::kActed, false},
        {"menu, acted", ButtonTimer::kActed, false, true, ButtonTimer::kActed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTimerHost host;
        ButtonTimer timer(kPlayTimerId, host);
        // Reach the start state the way the window does.
        if (c.start != ButtonTimer::kIdle)
            timer.OnDrawnSelected();
        if (c.start == ButtonTimer::kActed)
            timer.TakePress(true);
        ASSERT_EQ(timer.GetState(), c.start);
        const int repaintsBefore = host.repaints;
        EXPECT_EQ(timer.TakePress(c.fromButton), c.runs);
        EXPECT_EQ(timer.GetState(), c.after);
        EXPECT_EQ(host.repaints > repaintsBefore, c.repaint);
    }
}

TEST(ButtonTimer, ForcedEndAndStopResetTheButton)
{
    FakeTimerHost host;
    ButtonTimer play(kPlayTimerId, host);
    ASSERT_TRUE(Click(play));
    // Passing true ends the guard at once: the state returns to idle, the timer is killed, and the
    // toolbar is repainted exactly once.
    play.OnTimer(true);   // Play handed over: at once
    EXPECT_EQ(play.GetState(), ButtonTimer::kIdle);
    EXPECT_FALSE(host.Running(kPlayTimerId));
    EXPECT_EQ(host.repaints, 1);

    ASSERT_TRUE(Click(play));
    play.Stop();
    EXPECT_EQ(play.GetState(), ButtonTimer::kIdle);
    EXPECT_FALSE(host.Running(kPlayTimerId));
    // After Stop, a click acts again without waiting for the 25 s to pass.
    EXPECT_TRUE(Click(play));
}

TEST(ToolbarChanges, ButtonsAreAddedOnceAndPlayHidesAndReturns)
{
    // shown is carried across the calls and records what is already on the toolbar, so later calls
    // add nothing twice.
    ToolbarShown shown;
    ToolbarChanges first = DecideToolbarChanges(shown, true, true, true, false, 3);
    EXPECT_FALSE(first.enableSave);
    EXPECT_TRUE(first.addPrint && first.addPlay && first.addPageBox && first.addPurchase);

    ToolbarChanges again = DecideToolbarChanges(shown, true, true, true, true, 3);
    EXPECT_TRUE(again.enableSave);
    EXPECT_FALSE(again.addPrint || again.addPlay || again.addPageBox || again.addPurchase || again.hidePlay);

    // The third argument turning false hides Play only on the first such call; turning true again
    // reports showPlay.
    ToolbarChanges noPlay = DecideToolbarChanges(shown, true, true, false, true, 3);
    EXPECT_TRUE(noPlay.hidePlay);
    EXPECT_FALSE(DecideToolbarChanges(shown, true, true, false, true, 3).hidePlay);
    EXPECT_TRUE(DecideToolbarChanges(shown, true, true, true, true, 3).showPlay);

    ToolbarShown onePage;
    // A fresh toolbar given a page count of 1 and a false first argument gets no page box.
    EXPECT_FALSE(DecideToolbarChanges(onePage, false, true, false, true, 1).addPageBox);
}

TEST(ToolbarLayout, PageBoxAndPurchasePlacement)
{
    // The box's x is the second argument plus 44, and its arrows start at the first argument with
    // the fourth argument as their height. With the last argument false, no space is kept for the
    // purchase button.
    const PageBoxGeometry box = PageBoxFor(300, 316, 2, 22, true);
    EXPECT_EQ(box.x, 316 + 44);
    EXPECT_EQ(box.y, 2);
    EXPECT_EQ(box.width, 33);
    EXPECT_EQ(box.height, 23);
    EXPECT_EQ(box.fontHeight, 16);
    EXPECT_EQ(box.arrowsX, 300);
    EXPECT_EQ(box.arrowsWidth, 60);
    EXPECT_EQ(box.arrowsHeight, 22);
    EXPECT_EQ(box.spaceForPurchase, 111);
    EXPECT_EQ(PageBoxFor(300, 316, 2, 22, false).spaceForPurchase, 0);

    struct Case {
        int toolbarWidth, separatorWidth, left;
        int inserted, finalLeft, result;
    };
    const Case cases[] = {
        {600, 8, 400, 10, 480, 8 + 478},   // target 600 - 122 = 478
        {600, 8, 500, 0, 500, 486},        // already right of it
        {100, 8, 10, 0, 10, 8},            // narrow toolbar: target 0
        {600, 0, 10, 0, 10, 494},          // a separator without width never loops
    };
    for (const Case& c : cases) {
        const PurchasePlacement placement = AlignPurchase(c.toolbarWidth, c.separatorWidth, c.left);
        EXPECT_EQ(placement.separatorsToInsert, c.inserted) << c.toolbarWidth << " " << c.left;
        EXPECT_EQ(placement.left, c.finalLeft);
        EXPECT_EQ(placement.result, c.result);
    }
}

TEST(PageBox, TextGivesAClampedPage)
{
    struct Case {
        const char* text;
        int32_t received;
        int32_t page;
    };
    // The one-based text gives a zero-based page clamped to the last page received. Empty or
    // non-numeric text gives -1, and a leading space is accepted.
    const Case cases[] = {
        {"1", 5, 0}, {"3", 5, 2}, {"0", 5, 0}, {"999", 5, 4}, {"12345", 200, 122},
        {"", 5, -1}, {"x", 5, -1}, {"7", 0, 0}, {" 2", 5, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageFromBoxText(c.text, c.received), c.page) << '"' << c.text << '"';
    // PageBoxText is the reverse step, from zero-based page to one-based text.
    EXPECT_EQ(PageBoxText(0), "1");
    EXPECT_EQ(PageBoxText(41), "42");
}

TEST(Tooltips, TitlesAreCutAndLongTextsEndWithDots)
{
    const std::string title100(100, 'T');
    const std::string print = TitleTooltip("Make a paper copy of \"%s\"", title100);
    // The 22-character prefix plus the title is cut to 76 bytes, then "..." is added, giving 79.
    EXPECT_EQ(print.size(), 79u);
    EXPECT_EQ(print.substr(76), "...");
    EXPECT_EQ(print.substr(0, 22), "Make a paper copy of \"");

    EXPECT_EQ(TitleTooltip("Watch \"%s\" Play!", "Blue Moon"), "Watch \"Blue Moon\" Play!");
    // The purchase tip's title is first cut to 55 characters.
    const std::string purchase = TitleTooltip("Add \"%s\" to Shopping List", std::string(60, 'a'), 55);
    EXPECT_EQ(purchase, "Add \"" + std::string(55, 'a') + "\" to Shopping List");
    // A title with format marks of its own stays text.
    EXPECT_EQ(TitleTooltip("Watch \"%s\" Play!", "%s%d%n"), "Watch \"%s%d%n\" Play!");
    // Cutting never splits a character.
    std::string accented;
    for (int i = 0; i < 60; ++i)
        accented += "\xC3\xA9";
    // 60 two-byte characters make 120 bytes; the cut at 76 lands between characters, giving 38
    // whole characters plus the dots.
    const std::string cut = TitleTooltip("%s", accented);
    EXPECT_EQ(cut.size(), 76u + 3u);
    EXPECT_EQ(PageCountTooltip("Editable Page Number (1 - %d)", 12), "Editable Page Number (1 - 12)");
}

TEST(ContextMenu, ItemsFollowTheDocumentAndTheCore)
{
    MenuFacts facts;
    facts.multiPage = true;
    facts.canGoBack = false;
    facts.canGoForward = true;
    facts.zoom = kZoomPage;
    facts.canPlay = true;
    facts.enhancedAvailable = true;
    facts.enhancedOn = true;
    ContextMenuState menu = DecideContextMenu(facts);
    // Turn Back is present for a multi-page document but grayed while there is no going back.
    EXPECT_TRUE(menu.turnPage.present && menu.turnPage.enabled);
    EXPECT_TRUE(menu.turnBack.present);
    EXPECT_FALSE(menu.turnBack.enabled);
    EXPECT_TRUE(menu.fitInWindow.checked);
    EXPECT_FALSE(menu.fullSize.checked || menu.fitWidth.checked);
    EXPECT_TRUE(menu.enhanced.enabled && menu.enhanced.checked);
    EXPECT_TRUE(menu.play.enabled);
    EXPECT_FALSE(menu.addToCart.enabled);
    EXPECT_FALSE(menu.save.enabled);
    // Save and Add to Cart stay disabled because canSave and canPurchase keep their default false;
    // Print needs no such fact.
    EXPECT_TRUE(menu.print.enabled);

    // One page: no page items; the box zoom checks none; no enhanced drawing: grayed.
    MenuFacts single;
    single.zoom = kZoomHigh;
    single.canSave = true;
    single.canPurchase = true;
    menu = DecideContextMenu(single);
    EXPECT_FALSE(menu.turnPage.present);
    EXPECT_FALSE(menu.turnBack.present);
    EXPECT_FALSE(menu.fullSize.checked || menu.fitInWindow.checked || menu.fitWidth.checked);
    EXPECT_FALSE(menu.enhanced.enabled);
    EXPECT_TRUE(menu.save.enabled && menu.addToCart.enabled);
    // Item finds a menu entry by command id and returns its address, or nullptr for an id with no
    // item.
    EXPECT_EQ(menu.Item(kCommandSave), &menu.save);
    EXPECT_EQ(menu.Item(12345), nullptr);
    EXPECT_EQ(ZoomOfCommand(kCommandFitWidth), kZoomWide);
    // Commands that are not zoom choices map to -1.
    EXPECT_EQ(ZoomOfCommand(kCommandPrint), -1);
}

} // namespace
