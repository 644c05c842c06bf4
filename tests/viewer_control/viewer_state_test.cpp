// The state the viewer core keeps in classes of its own: how the page is
// fitted to the window, the status text and bar shown to the host, the
// addresses it fetches, the host page's PARAMs, and when Play is offered.
#include "viewer_control/host_page.h"
#include "viewer_control/host_status.h"
#include "viewer_control/page_view.h"
#include "viewer_control/play_hand_off.h"
#include "viewer_control/request_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer;

namespace {

// Scroll bar thickness in pixels: a bar on one axis takes this much from the other axis's view
// extent.
constexpr int32_t kBar = 16;
// Gap in twips added to the page before fitting, so a side shown whole has a visible extent of
// that side plus kGap.
constexpr int32_t kGap = 80;

// Which side of the page the fitted modes show whole: the width, the height, or neither.
enum class Whole { kWidth, kHeight, kNeither };

// In the third case the page with its gap is 10080 by 7680 twips. At 800 pixels across it would be
// 7680 × 800 / 10080 ≈ 609.5 pixels tall, more than 600. So the expected result shows the whole
// height of 7680 twips, with no bar on either axis.
TEST(PageView, FitsThePageByZoomAndGivesBarsOnlyWhereThePageIsLarger)
{
    // For full size the scale is 96 over 1440. At that scale 12240 by 15840 twips comes to 816 by
    // 1056 pixels, larger than 800 by 600 on both axes, while 4000 by 3000 comes to about 267 by
    // 200 and is expected centred. Without a scale, or with a 0 by 0 window, Fit fails and the
    // layout stays invalid.
    struct Case {
        const char* name;
        int32_t zoom;
        int32_t width, height; // window, pixels
        PageArea area; // twips
        ScalePair device; // the full-size zoom's scale
        bool fitted;
        bool horizontalBar, verticalBar;
        Whole whole;
    } cases[] = {
        {"width of a tall page, scrolling down", kZoomWide, 800, 600, {0, 0, 12240, 15840}, {}, true, false, true,
            Whole::kWidth},
        {"width of a short page, no bars", kZoomWide, 800, 1200, {0, 0, 12240, 8000}, {}, true, false, false,
            Whole::kWidth},
        {"width, but the height fits once the bar is not needed", kZoomWide, 800, 600, {0, 0, 10000, 7600}, {}, true,
            false, false, Whole::kHeight},
        {"height of a wide page, scrolling across", kZoomHigh, 400, 600, {0, 0, 12240, 8000}, {}, true, true, false,
            Whole::kHeight},
        {"whole page", kZoomPage, 800, 600, {720, 720, 12240, 15840}, {}, true, false, false, Whole::kHeight},
        {"full size of a large page, both bars", kZoomFull, 800, 600, {0, 0, 12240, 15840}, {96, 1440}, true, true,
            true, Whole::kNeither},
        {"full size of a small page, no bars", kZoomFull, 800, 600, {0, 0, 4000, 3000}, {96, 1440}, true, false, false,
            Whole::kNeither},
        {"full size without the device's scale", kZoomFull, 800, 600, {0, 0, 4000, 3000}, {}, false, false, false,
            Whole::kNeither},
        {"no window yet", kZoomWide, 0, 0, {0, 0, 12240, 15840}, {}, false, false, false, Whole::kNeither},
    };
    for (const Case& test : cases) {
        PageView view;
        view.SetGap(kGap);
        view.SetZoom(test.zoom);
        view.DeviceScale() = test.device;
        view.SetWindowSize(test.width, test.height);
        EXPECT_EQ(view.Fit(test.area, kBar), test.fitted) << test.name;
        EXPECT_EQ(view.LayoutValid(), test.fitted) << test.name;
        if (!test.fitted)
            continue;
        const ScrollAxis& across = view.Horizontal();
        const ScrollAxis& down = view.Vertical();
        // A horizontal bar shows as the view height less kBar, and it appears exactly when the
        // page is wider than what is visible. The vertical bar behaves the same way on the other
        // axis, taking kBar from the width.
        EXPECT_EQ(down.viewExtent == test.height - kBar, test.horizontalBar) << test.name;
        EXPECT_EQ(across.viewExtent == test.width - kBar, test.verticalBar) << test.name;
        EXPECT_EQ(across.pageExtent > across.visibleExtent, test.horizontalBar) << test.name;
        EXPECT_EQ(down.pageExtent > down.visibleExtent, test.verticalBar) << test.name;
        if (test.whole == Whole::kWidth) {
            EXPECT_EQ(across.visibleExtent, test.area.width + kGap) << test.name;
        } else if (test.whole == Whole::kHeight) {
            EXPECT_EQ(down.visibleExtent, test.area.height + kGap) << test.name;
        }
        // Centring is checked only for full size with no bars, where the page is smaller than the
        // window on both axes.
        if (!test.horizontalBar && !test.verticalBar && test.zoom == kZoomFull) {
            EXPECT_TRUE(across.IsCentred() && down.IsCentred()) << test.name;
        }
    }
}

// TakeDrawChanges reports a change once and then clears it. It is true after the first fit, a page
// change, a scroll or ForgetDrawnPage, and false when asked again with nothing new.
TEST(PageView, ADrawingCountsAsChangedOnceAfterAPageOrScrollChange)
{
    PageView view;
    view.SetWindowSize(800, 600);
    ASSERT_TRUE(view.Fit({0, 0, 12240, 15840}, kBar));
    EXPECT_TRUE(view.TakeDrawChanges()) << "first drawing";
    EXPECT_FALSE(view.TakeDrawChanges());
    view.SetPage(1);
    EXPECT_TRUE(view.TakeDrawChanges()) << "new page";
    EXPECT_FALSE(view.TakeDrawChanges());
    int32_t delta = 0;
    view.Vertical().FillScrollInfo();
    view.Vertical().Scroll(kScrollPageDown, delta);
    EXPECT_TRUE(view.TakeDrawChanges()) << "scrolled";
    EXPECT_FALSE(view.TakeDrawChanges());
    view.ForgetDrawnPage();
    EXPECT_TRUE(view.TakeDrawChanges()) << "a new download draws afresh";
}

TEST(HostStatus, AMouseMovePostsTheTextOnlyAfterTwoQuietSeconds)
{
    // Traced from the first case: the move at 2400 comes 1900 ms after the one at 500 and does not
    // post, while 4400 comes 2000 ms after 2400 and does. So the quiet time runs from the last
    // move, not the last post, and 2000 ms is enough. A time earlier than the last move posts.
    struct Move {
        int64_t milliseconds;
        bool posts;
    };
    struct Case {
        const char* name;
        std::vector<Move> moves;
    } cases[] = {
        {"moves close together post once", {{0, true}, {500, false}, {2400, false}, {4400, true}}},
        {"a quiet pause posts again", {{0, true}, {2000, true}, {4500, true}}},
        {"a clock that went back posts", {{5000, true}, {100, true}}},
    };
    for (const Case& test : cases) {
        HostStatus status;
        status.Set("Sonata");
        for (const Move& move : test.moves)
            EXPECT_EQ(status.TakeMouseMove(move.milliseconds), move.posts) << test.name << " at " << move.milliseconds;
    }
    HostStatus empty;
    EXPECT_FALSE(empty.TakeMouseMove(0)) << "nothing to post";
    empty.Set("Sonata");
    EXPECT_TRUE(empty.TakeMouseMove(1000)) << "a move without text starts no quiet time";
}

// Text longer than HostStatus::kLength is cut to that length, and a later Set replaces progress
// text and clears ShowsProgress.
TEST(HostStatus, TextIsCutAndProgressGivesWayToTheNextText)
{
    HostStatus status;
    status.Set(std::string(200, 'T'));
    EXPECT_EQ(status.Text().size(), HostStatus::kLength);
    status.SetProgress("opening Sonata 25% of 195K (got page 1 of 4)");
    EXPECT_TRUE(status.ShowsProgress());
    status.Set("Sonata");
    EXPECT_FALSE(status.ShowsProgress());
    EXPECT_EQ(status.Text(), "Sonata");
}

// BeginProgress succeeds only from kButtons, and EndProgress only from kProgress. Each returns
// false when the bar is not in the state it needs, and the mode is then unchanged.
TEST(HostStatus, TheBarShowsProgressOnlyInPlaceOfItsButtons)
{
    HostStatus status;
    EXPECT_FALSE(status.BeginProgress()) << "a control without a bar";
    EXPECT_EQ(status.Bar(), BarMode::kNone);
    status.ShowButtons();
    EXPECT_FALSE(status.EndProgress());
    EXPECT_TRUE(status.BeginProgress());
    EXPECT_FALSE(status.BeginProgress()) << "already showing progress";
    EXPECT_EQ(status.Bar(), BarMode::kProgress);
    EXPECT_TRUE(status.EndProgress());
    EXPECT_EQ(status.Bar(), BarMode::kButtons);
}

// In this table kDocument goes to exactly the addresses whose whole text, query included, ends in
// .mtd in any case, so a.mtd?copy=2 is a reply. An empty address gives kNone. PendingStarted moves
// the pending address into Fetching, and FetchEnded clears it.
TEST(RequestState, APendingAddressIsFetchedByWhatItNames)
{
    struct Case {
        const char* address;
        bool fromSrc;
        PendingRoute first, second; // the page's source counts only once
    } cases[] = {
        {"http://dealer/music/a.mtd", false, PendingRoute::kDocument, PendingRoute::kDocument},
        {"http://dealer/music/A.MTD", true, PendingRoute::kDocument, PendingRoute::kDocument},
        {"http://dealer/shop", false, PendingRoute::kDealerPage, PendingRoute::kDealerPage},
        {"http://dealer/shop", true, PendingRoute::kReply, PendingRoute::kDealerPage},
        {"http://dealer/get?id=a.mtd", false, PendingRoute::kDocument, PendingRoute::kDocument},
        {"http://dealer/a.mtd?copy=2", false, PendingRoute::kReply, PendingRoute::kReply},
        {"", true, PendingRoute::kNone, PendingRoute::kNone},
    };
    for (const Case& test : cases) {
        RequestState state;
        state.SetPending(test.address, test.fromSrc);
        EXPECT_EQ(state.TakeRoute(), test.first) << test.address;
        EXPECT_EQ(state.TakeRoute(), test.second) << test.address;
    }
    RequestState state;
    state.SetPending("http://dealer/a.mtd", false);
    state.PendingStarted();
    EXPECT_FALSE(state.Pending().IsSet());
    EXPECT_EQ(state.Fetching().Value(), "http://dealer/a.mtd");
    state.SetPending(nullptr, true);
    EXPECT_EQ(state.TakeRoute(), PendingRoute::kNone);
    state.FetchEnded();
    EXPECT_FALSE(state.Fetching().IsSet());
}

TEST(RequestState, OnlyFontRequestsBringFonts)
{
    RequestState state;
    // Steps through every integer from kRequestNone to kRequestFontDownload, so each kind in that
    // range is checked.
    for (int32_t kind = kRequestNone; kind <= kRequestFontDownload; ++kind) {
        state.SetKind(kind);
        EXPECT_EQ(state.ForFonts(), kind == kRequestFonts || kind == kRequestFontDownload) << kind;
    }
}

// The start zoom is the page's fit when one is given, otherwise the process's last zoom, or
// kZoomWide when that is kZoomNone. kFlagNotFullScreen is set only when fullScreen is false. Text
// and bar colors are taken as given, and the background stays kWhite.
TEST(HostPage, StartZoomAndFlagsFollowThePage)
{
    struct Case {
        const char* name;
        int32_t fit;
        bool fullScreen;
        int32_t lastZoom;
        int32_t zoom;
        uint32_t flags;
    } cases[] = {
        {"the page's fit", kZoomPage, false, kZoomHigh, kZoomPage, kFlagNotFullScreen},
        {"the process's last zoom", kNotGiven, false, kZoomFull, kZoomFull, kFlagNotFullScreen},
        {"the width at first", kNotGiven, true, kZoomNone, kZoomWide, 0},
    };
    for (const Case& test : cases) {
        ViewerParams params;
        params.fit = test.fit;
        params.fullScreen = test.fullScreen;
        params.text = 0x102030;
        params.colorBar = 0x405060;
        HostPage page;
        page.Take(params);
        EXPECT_EQ(page.StartZoom(test.lastZoom), test.zoom) << test.name;
        EXPECT_EQ(page.Flags(), test.flags) << test.name;
        EXPECT_FALSE(page.IsLocalFile());
        EXPECT_EQ(page.Colors().text, 0x102030u);
        EXPECT_EQ(page.Colors().bar, 0x405060u);
        EXPECT_EQ(page.Colors().background, kWhite);
    }
    // A page that took no PARAMs becomes a local file once kFlagLocalFile is added.
    HostPage page;
    page.AddFlags(kFlagLocalFile);
    EXPECT_TRUE(page.IsLocalFile());
}

// Rows that differ in one fact show its effect. downloadDone turns the first row's kYes into kNo.
// saved turns kNo into kIfProgramFound for a playable document, and guitar does the same for a
// saved document with nothing playable.
TEST(PlayHandOff, PlayIsOfferedForWhatCanBePlayed)
{
    struct Case {
        const char* name;
        PlayFacts facts;
        PlayOffer offer;
    } cases[] = {
        // ply, downloadDone, saved, canTrade, localFile, playable, guitar
        {"a sample the dealer sells, fetched for Play", {1, true, false, true, false, false, false}, PlayOffer::kYes},
        {"the page turns Play off", {0, true, true, true, false, true, false}, PlayOffer::kNo},
        {"nothing to play", {-1, true, true, false, false, false, false}, PlayOffer::kNo},
        {"a guitar document plays without play data", {-1, true, true, false, false, false, true},
            PlayOffer::kIfProgramFound},
        {"not saved anywhere yet", {-1, true, false, false, false, true, false}, PlayOffer::kNo},
        {"a local file plays from where it is", {1, true, false, true, true, true, false}, PlayOffer::kIfProgramFound},
        {"a saved document", {-1, true, true, false, false, true, false}, PlayOffer::kIfProgramFound},
        {"a sample still arriving", {1, false, false, true, false, false, false}, PlayOffer::kNo},
    };
    for (const Case& test : cases)
        EXPECT_EQ(OfferPlay(test.facts), test.offer) << test.name;

    // With no launcher, FindProgram fails, and HandOff and Terminate are expected only to return.
    PlayHandOff none(nullptr);
    EXPECT_FALSE(none.FindProgram(false)) << "no launcher finds no program";
    none.HandOff("/tmp/a.mtd", false, false);
    none.Terminate();
}

} // namespace
