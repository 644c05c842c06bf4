// The window of the program that started this one (a web page's viewer, the
// guitar-lesson program, the companion editor) and the Back command that
// returns to it; the after-install question's answer. No toolkit here: the
// window system answers through a small port, so the rules run headless.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// A window of another program as the window system names it (an X11 window
// id); 0 is none. It comes from outside: only the window system vouches for it.
using ForeignWindow = uint32_t;

// What the Back command asks of the window system.
class ForeignWindowPort {
public:
    virtual ~ForeignWindowPort() = default;
    // The top-level window holding `window`; 0 when there is no such window.
    virtual ForeignWindow TopLevelOf(ForeignWindow window) = 0;
    virtual bool Exists(ForeignWindow window) = 0;
    // Brings the window to the top; false when it cannot (it is gone).
    virtual bool Raise(ForeignWindow window) = 0;
};

// The start mode for a start from the command line with a window to go back
// to: the guitar-lesson program, the CD, the editor, else the web page.
int StartModeForLaunch(bool guitarMode, bool cdMode, bool editorMode);

// True for the Back command and the three other start modes, which all go back.
bool IsBackCommand(int id);

// The toolbar's Back button for a start mode: its text, and whether it goes
// on (to the CD) rather than back.
struct BackButtonLook {
    int startMode;
    const char* text;
    bool forward;
};
// Null for a start mode that shows no button.
const BackButtonLook* BackButtonLookFor(int startMode);

// What the Back command asks of the main window.
class BackFrame {
public:
    virtual ~BackFrame() = default;
    virtual void StopPlayback() = 0;
    virtual void Minimize() = 0;
    // Closing the main window ends the program.
    virtual void Close() = 0;
};

class BackWindow {
public:
    explicit BackWindow(ForeignWindowPort& port) : port_(port) {}

    // Remembers the top-level window holding `window` and the start mode.
    // Returns the start mode whose Back button is to show, 0 for none (no
    // window was named).
    int Set(ForeignWindow window, int startMode);
    void SetStartMode(int startMode) { startMode_ = startMode; }
    int StartMode() const { return startMode_; }

    // The command-line word "back" with its target (empty: back to the web
    // page). Returns the start mode whose Back button is to show.
    int SetupBackMode(const std::string& target);
    const std::string& Target() const { return target_; }

    // Idle check: forgets the window once it is gone; whether one is remembered.
    bool Check();
    void Clear() { window_ = 0; }
    ForeignWindow Window() const { return window_; }

    // The Back command, with the options "AutoStopBack" and "MinimizeOnBack":
    // raises the window (having stopped playback first) or, with no window
    // but a target, closes the frame. False when nothing was raised.
    bool Back(bool stopPlayback, bool minimizeOnBack, BackFrame& frame);
    // The four Back commands are enabled while there is somewhere to go.
    bool CanGoBack() const { return window_ != 0 || !target_.empty(); }

private:
    ForeignWindowPort& port_;
    ForeignWindow window_ = 0;
    int startMode_ = 0;
    std::string target_;
};

// The after-install question's answer: Yes minimises the window when going
// back to a web page, or ends the program to go on to the named target; No plays.
enum class AfterInstallAction { kMinimize, kClose, kPlay };
AfterInstallAction AfterInstallChoice(bool yes, const std::string& target);

} // namespace app
