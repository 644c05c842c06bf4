// The Back command's rules on a window system of our own making: which
// window is remembered, when it is forgotten, what Back does with each
// option, when the command is enabled, and the after-install answer.
#include "app/back_window.h"
#include "app/desktop/execute_command.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace app;

// Windows by id, each with its parent (0 for a top-level window).
class FakeWindows : public ForeignWindowPort {
public:
    // Parent 0 makes a top-level window; adding an id again replaces its parent.
    void Add(ForeignWindow window, ForeignWindow parent = 0) { parents_[window] = parent; }
    void Close(ForeignWindow window) { parents_.erase(window); }

    // Follows parent links until a parent is 0: for 0x102, 0x101 then 0x100. An unknown window
    // gives 0.
    ForeignWindow TopLevelOf(ForeignWindow window) override
    {
        if (!Exists(window))
            return 0;
        while (parents_[window] != 0)
            window = parents_[window];
        return window;
    }
    bool Exists(ForeignWindow window) override { return parents_.count(window) != 0; }
    // Each successful raise is recorded, so tests can count raises.
    bool Raise(ForeignWindow window) override
    {
        if (!Exists(window))
            return false;
        raised.push_back(window);
        return true;
    }

    std::vector<ForeignWindow> raised;

private:
    std::map<ForeignWindow, ForeignWindow> parents_;
};

class FakeFrame : public BackFrame {
public:
    // Calls are recorded by name, in order, so the tests can check which frame actions ran.
    void StopPlayback() override { calls.push_back("stop"); }
    void Minimize() override { calls.push_back("minimize"); }
    void Close() override { calls.push_back("close"); }
    std::vector<std::string> calls;
};

TEST(BackWindow, StartModeFollowsTheLaunchWords)
{
    // The three launch flags map to four start modes as shown. IsBackCommand accepts only the four
    // listed ids and rejects their neighbours.
    EXPECT_EQ(StartModeForLaunch(false, false, false), kStartModeBackToWeb);
    EXPECT_EQ(StartModeForLaunch(false, false, true), kStartModeBackToEditor);
    EXPECT_EQ(StartModeForLaunch(false, true, true), kStartModeGoOnToCd);
    EXPECT_EQ(StartModeForLaunch(true, true, true), kStartModeBackToGuitarLesson);
    for (int id : {32958, 32971, 32972, 32973})
        EXPECT_TRUE(IsBackCommand(id)) << id;
    for (int id : {0, 32957, 32970, 32974, 32848})
        EXPECT_FALSE(IsBackCommand(id)) << id;
}

TEST(BackWindow, EachStartModeHasItsButton)
{
    const struct {
        int startMode;
        const char* text;
        bool forward;
    } cases[] = {
        {kStartModeBackToWeb, "Back to Web", false},
        {kStartModeBackToEditor, "Back to Editor", false},
        {kStartModeGoOnToCd, "Go on to view CD", true},
        {kStartModeBackToGuitarLesson, "Back to Fretor", false},
    };
    // Of the four start modes, only the CD mode's button points forward.
    for (const auto& c : cases) {
        const BackButtonLook* look = BackButtonLookFor(c.startMode);
        ASSERT_NE(look, nullptr) << c.startMode;
        EXPECT_STREQ(look->text, c.text);
        EXPECT_EQ(look->forward, c.forward) << c.text;
    }
    EXPECT_EQ(BackButtonLookFor(0), nullptr) << "no start mode, no button";
}

TEST(BackWindow, RemembersTheTopLevelWindowOfTheOneNamed)
{
    FakeWindows windows;
    windows.Add(0x100);
    windows.Add(0x101, 0x100);
    windows.Add(0x102, 0x101);
    BackWindow back(windows);
    EXPECT_FALSE(back.CanGoBack());
    // Named by a child two levels down, the remembered window is its top-level 0x100. Set returns
    // the start mode whenever a window id is given.
    EXPECT_EQ(back.Set(0x102, kStartModeBackToGuitarLesson), kStartModeBackToGuitarLesson);
    EXPECT_EQ(back.Window(), 0x100u);
    EXPECT_EQ(back.StartMode(), kStartModeBackToGuitarLesson);
    EXPECT_TRUE(back.CanGoBack());

    // An id that names no window is never remembered, but the button still shows.
    EXPECT_EQ(back.Set(0xDEAD, kStartModeBackToWeb), kStartModeBackToWeb);
    EXPECT_EQ(back.Window(), 0u);
    EXPECT_FALSE(back.CanGoBack());
    // No window named: no button, but the start mode is kept.
    EXPECT_EQ(back.Set(0, kStartModeGoOnToCd), 0);
    EXPECT_EQ(back.StartMode(), kStartModeGoOnToCd);
}

TEST(BackWindow, IdleCheckForgetsAWindowThatClosed)
{
    FakeWindows windows;
    windows.Add(0x200);
    BackWindow back(windows);
    back.Set(0x200, kStartModeBackToWeb);
    // Check returns true while the remembered window exists. Once the window closes, Check returns
    // false and forgets it.
    EXPECT_TRUE(back.Check());
    EXPECT_EQ(back.Window(), 0x200u);
    windows.Close(0x200);
    EXPECT_FALSE(back.Check());
    EXPECT_EQ(back.Window(), 0u);
    EXPECT_FALSE(back.CanGoBack()) << "the Back commands are disabled";
    back.Set(0x200, kStartModeBackToWeb);
    // Clear also forgets a remembered window.
    back.Clear();
    EXPECT_FALSE(back.CanGoBack());
}

TEST(BackWindow, BackFollowsTheOptions)
{
    struct Case {
        const char* name;
        bool windowOpen;
        std::string target;
        bool stopPlayback;
        bool minimize;
        std::vector<std::string> calls;
        bool raised;
        bool stillRemembered;
    };
    // Minimise happens only after a raise, but stopping happens even when the window is gone. With
    // a target, a gone window is forgotten and nothing closes, but CanGoBack stays true.
    const Case cases[] = {
        {"raise only", true, "", false, false, {}, true, true},
        {"stop, raise, minimise", true, "", true, true, {"stop", "minimize"}, true, true},
        {"raise and minimise", true, "", false, true, {"minimize"}, true, true},
        {"window gone: stopped, forgotten, not minimised", false, "", true, true, {"stop"}, false, false},
        {"window gone with a target: forgotten, nothing closes", false, "Fret Sage", false, true, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds fresh windows, a fresh BackWindow and a fresh frame, so no case depends
        // on another.
        FakeWindows windows;
        windows.Add(0x300);
        BackWindow back(windows);
        back.Set(0x300, kStartModeBackToWeb);
        if (!c.target.empty())
            back.SetupBackMode(c.target);
        if (!c.windowOpen)
            windows.Close(0x300);
        FakeFrame frame;
        EXPECT_EQ(back.Back(c.stopPlayback, c.minimize, frame), c.raised);
        EXPECT_EQ(frame.calls, c.calls);
        EXPECT_EQ(windows.raised.size(), c.raised ? 1u : 0u);
        EXPECT_EQ(back.Window() != 0, c.stillRemembered);
        // The Back commands are enabled by a remembered window or a non-empty target.
        EXPECT_EQ(back.CanGoBack(), c.stillRemembered || !c.target.empty());
    }
}

TEST(BackWindow, WithoutAWindowATargetEndsTheProgramAndNothingElseDoesAnything)
{
    FakeWindows windows;
    BackWindow back(windows);
    FakeFrame frame;
    // With no window and no target, Back does nothing at all, not even stop playback.
    EXPECT_FALSE(back.Back(true, true, frame));
    EXPECT_TRUE(frame.calls.empty()) << "nowhere to go: nothing happens";

    // A non-empty target gives the CD start mode and enables Back, which then only closes the
    // frame.
    EXPECT_EQ(back.SetupBackMode("Fret Sage"), kStartModeGoOnToCd);
    EXPECT_TRUE(back.CanGoBack());
    EXPECT_FALSE(back.Back(true, true, frame));
    EXPECT_EQ(frame.calls, std::vector<std::string>{"close"});

    BackWindow web(windows);
    EXPECT_EQ(web.SetupBackMode(""), kStartModeBackToWeb);
    EXPECT_FALSE(web.CanGoBack()) << "an empty target leads nowhere until a window is named";
}

// Stopping playback may run Back itself (the performance ends and goes back);
// the outer Back then finds the window forgotten or raised once, not twice.
TEST(BackWindow, StoppingThatGoesBackItselfRaisesOnce)
{
    FakeWindows windows;
    windows.Add(0x400);
    BackWindow back(windows);
    back.Set(0x400, kStartModeBackToWeb);
    // This frame's StopPlayback clears the BackWindow, standing for a Back run during stopping;
    // minimising or closing fails the test.
    struct ClearingFrame : BackFrame {
        BackWindow* back = nullptr;
        void StopPlayback() override { back->Clear(); }
        void Minimize() override { ADD_FAILURE() << "nothing was raised"; }
        void Close() override { ADD_FAILURE() << "no target"; }
    } frame;
    frame.back = &back;
    // The window was forgotten during the stop, so Back returns false and raises nothing.
    EXPECT_FALSE(back.Back(true, true, frame));
    EXPECT_TRUE(windows.raised.empty());
}

TEST(BackWindow, AfterInstallAnswer)
{
    // When the first flag is true, the answer is to minimise with an empty target and to close
    // with a non-empty one; when it is false, the answer is to play regardless of the target.
    EXPECT_EQ(AfterInstallChoice(true, ""), AfterInstallAction::kMinimize);
    EXPECT_EQ(AfterInstallChoice(true, "Fret Sage"), AfterInstallAction::kClose);
    EXPECT_EQ(AfterInstallChoice(false, ""), AfterInstallAction::kPlay);
    EXPECT_EQ(AfterInstallChoice(false, "Fret Sage"), AfterInstallAction::kPlay);
}

} // namespace
