// The go-to dialogs' rules: ranges, clamping, numbering and the messages
// they send to the view.
#include "app/goto_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace app;

// Records what the model shows; -999 marks a value never written, and the counters show whether a
// write happened at all.
struct RecordingDisplay : GoToDisplay {
    void ShowRange(const GoToRange& r) override { ranges.push_back(r); }
    void ShowSlider(int value) override { slider = value; ++sliderWrites; }
    void ShowNumber(int value) override { number = value; ++numberWrites; }
    std::vector<GoToRange> ranges;
    int slider = -999;
    int number = -999;
    int sliderWrites = 0;
    int numberWrites = 0;
};

using Sent = std::vector<std::pair<int, int>>;

TEST(GoToModelTest, BoxNumbersAreReadSaturatingAndDigitsCounted)
{
    // Leading spaces are skipped and reading stops at a non-digit; values past int range, such as
    // 4294967297, stop at 2147483647, and empty text, a minus sign or letters give no number.
    const struct {
        const char* text;
        std::optional<int> number;
    } cases[] = {
        {"12", 12},
        {"  7", 7},
        {"007x", 7},
        {"4294967297", 2147483647},
        {"99999999999999999999999", 2147483647},
        {"", std::nullopt},
        {"-3", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBoxNumber(c.text), c.number) << c.text;
    // 0 counts as one digit.
    EXPECT_EQ(DigitCount(0), 1);
    EXPECT_EQ(DigitCount(9), 1);
    EXPECT_EQ(DigitCount(10), 2);
    EXPECT_EQ(DigitCount(2147483647), 10);
}

TEST(GoToModelTest, MeasureDialogOpensOnTheCurrentMeasureWithTicksByRange)
{
    // The tick follows the last measure: 9 gives 1, 99 gives 5, 199 gives 10, 499 gives 20 and 500
    // gives 50. A current measure of 0 below the first of 1 opens on 1, and 90 above the last of
    // 40 opens on 40.
    const struct {
        int current, last, first;
        int shown, tick;
    } cases[] = {
        {5, 9, 1, 5, 1},      {5, 99, 1, 5, 5},    {150, 199, 1, 150, 10},
        {1, 499, 1, 1, 20},   {1, 500, 1, 1, 50},  {0, 40, 1, 1, 5},   // below the first opens on the first
        {90, 40, 0, 40, 5},
    };
    for (const auto& c : cases) {
        RecordingDisplay display;
        Sent sent;
        ChooseMeasureModel model(c.current, c.last, c.first, display,
                                 [&](int w, int l) { sent.emplace_back(w, l); });
        model.Open();
        ASSERT_EQ(display.ranges.size(), 1u);
        EXPECT_EQ(display.ranges[0].first, c.first);
        EXPECT_EQ(display.ranges[0].last, c.last);
        EXPECT_EQ(display.ranges[0].tickFrequency, c.tick) << c.last;
        // The box takes as many characters as the last measure has digits.
        EXPECT_EQ(display.ranges[0].textLimit, DigitCount(c.last));
        EXPECT_EQ(display.number, c.shown);
        EXPECT_EQ(display.slider, c.shown);
        EXPECT_TRUE(sent.empty()) << "opening tells the view nothing";
    }
}

TEST(GoToModelTest, MeasureEnterClampsAndTheBoxIsRewritten)
{
    RecordingDisplay display;
    Sent sent;
    ChooseMeasureModel model(3, 40, 1, display, [&](int w, int l) { sent.emplace_back(w, l); });
    model.Open();
    // Reset so that only writes made after opening are counted.
    display.numberWrites = 0;

    // A measure goes out with 3 as the first value; the slider follows the typed number.
    model.OnEnter("12");
    EXPECT_EQ(sent, (Sent{{3, 12}}));
    EXPECT_EQ(display.numberWrites, 0) << "the box the user typed in is left alone";
    EXPECT_EQ(display.slider, 12);

    // The number saturates, then is clamped to the last measure, 40.
    model.OnEnter("99999999999");
    EXPECT_EQ(sent.back(), (std::pair{3, 40}));
    EXPECT_EQ(display.number, 40) << "a clamped number rewrites the box";

    sent.clear();
    model.OnEnter("40");
    // 40 is already the current measure, and "nothing" reads as no number, so neither call sends.
    model.OnEnter("nothing");
    EXPECT_TRUE(sent.empty()) << "an unchanged measure sends nothing";

    // 0 is clamped up to the first measure, 1, which differs from the current 40 and is sent.
    model.OnEnter("0");
    EXPECT_EQ(sent, (Sent{{3, 1}}));
    model.OnLastButton();
    model.OnFirstButton();
    EXPECT_EQ(sent, (Sent{{3, 1}, {3, 40}, {3, 1}}));
    // Closing sends 2 as the first value.
    model.OnClosed();
    EXPECT_EQ(sent.back(), (std::pair{2, 1}));
}

TEST(GoToModelTest, DraggingTheSliderShowsTheNumberAndReleasingJumps)
{
    RecordingDisplay display;
    Sent sent;
    ChooseMeasureModel model(1, 30, 1, display, [&](int w, int l) { sent.emplace_back(w, l); });
    model.Open();
    display.sliderWrites = 0;
    // While dragging only the number follows; nothing is sent until the slider is released.
    model.OnSlider(17, true);
    EXPECT_EQ(display.number, 17);
    EXPECT_TRUE(sent.empty());
    model.OnSlider(17, false);
    EXPECT_EQ(sent, (Sent{{3, 17}}));
    EXPECT_EQ(display.sliderWrites, 0) << "the slider is not moved under the user's hand";

    // A new range from the view moves the measure inside it.
    model.SetRange(25, 20);
    EXPECT_EQ(display.ranges.back().last, 20);
    EXPECT_EQ(display.number, 20);
}

TEST(GoToModelTest, PageNumberingInOrderAndAsPrinted)
{
    RecordingDisplay display;
    Sent sent;
    // Ten pages printed from 3, the view on its third page, as printed.
    ChoosePageModel model(3, 10, 3, true, display, [&](int w, int l) { sent.emplace_back(w, l); });
    model.Open();
    ASSERT_FALSE(display.ranges.empty());
    EXPECT_EQ(display.ranges.back().first, 3);
    EXPECT_EQ(display.ranges.back().last, 12);
    EXPECT_EQ(display.ranges.back().tickFrequency, 5);
    EXPECT_EQ(display.number, 5);

    // Printed 6 is index 6 - 3 = 3, sent with 1 as the first value while the numbering is as
    // printed.
    model.OnEnter("6");
    EXPECT_EQ(sent, (Sent{{1, 3}}));
    // The last button sends index 9 of ten pages; GoTo(5, 0) sends printed 5 as index 2.
    model.OnLastButton();
    EXPECT_EQ(sent.back(), (std::pair{1, 9}));
    model.GoTo(5, 0);
    EXPECT_EQ(sent.back(), (std::pair{1, 2}));

    sent.clear();
    // Switching the numbering rewrites the range and the number but sends nothing.
    model.SetNumbering(false);
    EXPECT_EQ(display.ranges.back().first, 1);
    EXPECT_EQ(display.ranges.back().last, 10);
    EXPECT_EQ(display.number, 3) << "the same page, counted in order";
    EXPECT_TRUE(sent.empty());
    // 42 is clamped to page 10 and sent as index 9, now with 0 as the first value for in-order
    // numbering.
    model.OnEnter("42");
    EXPECT_EQ(sent, (Sent{{0, 9}}));
    EXPECT_EQ(display.number, 10);
    model.OnClosed();
    EXPECT_EQ(sent.back(), (std::pair{2, 10}));
}

TEST(GoToModelTest, OnePageAndTheViewsOwnPageChanges)
{
    RecordingDisplay display;
    Sent sent;
    // One page printed as 7 has the range 7 to 7 with a tick of 1; any entry clamps to 7, the page
    // already shown.
    ChoosePageModel single(1, 1, 7, true, display, [&](int w, int l) { sent.emplace_back(w, l); });
    single.Open();
    EXPECT_EQ(display.ranges.back().first, 7);
    EXPECT_EQ(display.ranges.back().last, 7);
    EXPECT_EQ(display.ranges.back().tickFrequency, 1);
    single.OnEnter("1");
    single.OnEnter("9");
    EXPECT_TRUE(sent.empty()) << "the one page is already shown";

    RecordingDisplay other;
    ChoosePageModel model(1, 20, 1, false, other, [&](int w, int l) { sent.emplace_back(w, l); });
    model.Open();
    const size_t ranges = other.ranges.size();
    // In order numbering shows index 14 as page 15; a count of -1 keeps the range.
    model.SetPage(14, -1);
    EXPECT_EQ(other.number, 15);
    EXPECT_EQ(other.ranges.size(), ranges) << "the count is kept";
    // A count of 4 sets the range's last to 5, and a page index of -1 keeps the current page at
    // 15.
    model.SetPage(-1, 4);
    EXPECT_EQ(other.ranges.back().last, 5);
    EXPECT_EQ(model.Current(), 15) << "a negative index leaves the page";
    EXPECT_TRUE(sent.empty()) << "the view's own changes are not sent back";
}

} // namespace
