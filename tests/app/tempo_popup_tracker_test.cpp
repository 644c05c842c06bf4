// The tempo slider popup: which pointer and key events keep a new speed and
// which leave the speed the popup opened with.
#include "app/tempo_popup_tracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using app::TempoPopupStep;
using app::TempoPopupTracker;

// A 250-pixel popup 40 pixels high over positions 0 to 6144, opened at 3072.
TempoPopupTracker OpenPopup()
{
    // The arguments are the minimum, the maximum and the starting position.
    TempoPopupTracker tracker(0, 6144, 3072);
    tracker.SetClientSize(250, 40);
    return tracker;
}

// Runs a script of events and returns the position the tempo control holds
// after them (each step's new position applied, as the window does).
struct Outcome {
    // Starts at 3072, the position the popup opens with, and changes only when a step sets a
    // position.
    int position;
    bool ended;
    // Copied from the step that ended the popup; it has no meaning while ended is false.
    bool keepFocus;
};

// Each script runs on a fresh popup, so no state carries from one case to the next.
Outcome Play(const std::vector<std::function<TempoPopupStep(TempoPopupTracker&)>>& events)
{
    TempoPopupTracker tracker = OpenPopup();
    Outcome outcome{3072, false, false};
    for (const auto& event : events) {
        const TempoPopupStep step = event(tracker);
        if (step.setPosition)
            outcome.position = step.position;
        if (step.end) {
            // A second step reporting an end fails here, so each script checks that the popup ends
            // at most once.
            EXPECT_FALSE(outcome.ended) << "the popup ends once";
            outcome.ended = true;
            outcome.keepFocus = step.keepFocus;
        }
    }
    // The tracker must report itself closed exactly when some step reported an end.
    EXPECT_EQ(tracker.IsOpen(), !outcome.ended);
    return outcome;
}

// Each helper captures its coordinates by value and returns a callable, so a whole script can be
// written before any tracker exists.
auto Move(int x, int y) { return [=](TempoPopupTracker& t) { return t.PointerMoved(x, y); }; }
auto Down(int x, int y) { return [=](TempoPopupTracker& t) { return t.ButtonDown(x, y); }; }
auto Up(int x, int y) { return [=](TempoPopupTracker& t) { return t.ButtonUp(x, y); }; }
auto Escape() { return [](TempoPopupTracker& t) { return t.Escape(); }; }
auto Lost() { return [](TempoPopupTracker& t) { return t.Lost(); }; }

TEST(TempoPopupTrackerTest, OnlyAClickOnThePopupKeepsANewSpeed)
{
    TempoPopupTracker probe = OpenPopup();
    // The expected position is probed on a separate tracker, so it does not depend on the events
    // under test. x = 183 lies right of the 122-pixel middle of the 244-pixel scale, so it must
    // exceed 3072.
    const int atRightQuarter = probe.PositionAt(183);
    ASSERT_GT(atRightQuarter, 3072);
    struct Case {
        std::string name;
        std::vector<std::function<TempoPopupStep(TempoPopupTracker&)>> events;
        int position;
        bool ended;
        bool keepFocus;
    };
    const std::vector<Case> cases = {
        {"hover, then a click on the popup keeps the position", {Move(183, 30), Down(183, 30), Up(183, 30)},
         atRightQuarter, true, false},
        {"Escape after hovering puts the speed back", {Move(183, 30), Move(20, 30), Escape()}, 3072, true, false},
        {"a click in the score far to the right leaves the speed",
         {Move(183, 30), Move(900, 300), Down(900, 300), Up(900, 300)}, 3072, true, true},
        {"a click above the popup (on its own button) leaves the speed", {Down(120, -20)}, 3072, true, true},
        {"the pointer leaving the popup does not drag the thumb to an end", {Move(900, 300), Move(-400, 5)}, 3072,
         false, false},
        {"a drag started on the popup follows beyond its ends and keeps the end",
         {Down(100, 30), Move(900, 30), Up(900, 30)}, 6144, true, false},
        {"losing the pointer grab puts the speed back", {Down(100, 30), Move(10, 30), Lost()}, 3072, true, true},
        {"a release without a press on the popup does not end it", {Move(183, 30), Up(183, 30)}, atRightQuarter,
         false, false},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Play(c.events);
        EXPECT_EQ(outcome.position, c.position) << c.name;
        EXPECT_EQ(outcome.ended, c.ended) << c.name;
        // keepFocus is compared only for scripts that end, because Outcome leaves it false
        // otherwise.
        if (c.ended) {
            EXPECT_EQ(outcome.keepFocus, c.keepFocus) << c.name;
        }
    }
}

TEST(TempoPopupTrackerTest, EventsAfterTheEndDoNothing)
{
    TempoPopupTracker tracker = OpenPopup();
    ASSERT_TRUE(tracker.Escape().end);
    // The list's elements are built in order, so these five calls reach the already-ended tracker
    // one after another.
    for (const TempoPopupStep& step : {tracker.PointerMoved(10, 10), tracker.ButtonDown(10, 10),
                                       tracker.ButtonUp(10, 10), tracker.Escape(), tracker.Lost()}) {
        EXPECT_FALSE(step.setPosition);
        EXPECT_FALSE(step.end);
    }
    EXPECT_EQ(tracker.Position(), 3072);
}

TEST(TempoPopupTrackerTest, ThumbAndPositionsAgree)
{
    TempoPopupTracker tracker = OpenPopup();
    // Of the 250 pixels, 244 carry the scale: 0 maps to the minimum, 244 to the maximum, and
    // anything further is held at the maximum.
    EXPECT_EQ(tracker.PositionAt(0), 0);
    EXPECT_EQ(tracker.PositionAt(244), 6144);
    EXPECT_EQ(tracker.PositionAt(10000), 6144);
    // A press moves the thumb to within one pixel of the press point; 122 is the middle, position
    // 3072.
    for (int x : {0, 61, 122, 200, 244}) {
        tracker.ButtonDown(x, 20);
        EXPECT_NEAR(tracker.ThumbX(), x, 1) << x;
    }
    // A framed popup measures from inside its frame.
    TempoPopupTracker framed(0, 6144, 3072);
    // The third argument is a frame width. Positions are measured from x = 2, so the 244-pixel
    // scale ends at 246, and the centred start thumb sits at 2 + 122.
    framed.SetClientSize(254, 40, 2);
    EXPECT_EQ(framed.PositionAt(2), 0);
    EXPECT_EQ(framed.PositionAt(246), 6144);
    EXPECT_EQ(framed.ThumbX(), 2 + 122);
    // A start outside the range is held to it; an empty client area gives the minimum.
    TempoPopupTracker odd(0, 6144, 9000);
    EXPECT_EQ(odd.StartPosition(), 6144);
    EXPECT_EQ(odd.PositionAt(50), 0);
    EXPECT_EQ(odd.ThumbX(), 0);
}

} // namespace
