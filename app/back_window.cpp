// The Back command's window and rules.
#include "app/back_window.h"

#include "app/desktop/execute_command.h"

namespace app {

// Checked in a fixed order, so guitarMode wins over cdMode and cdMode over editorMode; with all
// three false the mode is back to the web page.
int StartModeForLaunch(bool guitarMode, bool cdMode, bool editorMode)
{
    if (guitarMode)
        return kStartModeBackToGuitarLesson;
    if (cdMode)
        return kStartModeGoOnToCd;
    if (editorMode)
        return kStartModeBackToEditor;
    return kStartModeBackToWeb;
}

bool IsBackCommand(int id)
{
    return id == kStartModeBackToWeb || id == kStartModeBackToEditor || id == kStartModeGoOnToCd ||
           id == kStartModeBackToGuitarLesson;
}

const BackButtonLook* BackButtonLookFor(int startMode)
{
    // Static storage, so the returned pointer stays valid after the call; a mode not listed, 0
    // included, yields nullptr.
    static constexpr BackButtonLook kLooks[] = {
        {kStartModeBackToWeb, "Back to Web", false},
        {kStartModeBackToEditor, "Back to Editor", false},
        {kStartModeGoOnToCd, "Go on to view CD", true},
        {kStartModeBackToGuitarLesson, "Back to Fretor", false},
    };
    for (const BackButtonLook& look : kLooks)
        if (look.startMode == startMode)
            return &look;
    return nullptr;
}

int BackWindow::Set(ForeignWindow window, int startMode)
{
    // The top-level window is kept rather than the one named, so Raise brings up the other
    // program's whole window.
    window_ = window != 0 ? port_.TopLevelOf(window) : 0;
    startMode_ = startMode;
    // A named window that is already gone still shows the button, disabled.
    return window != 0 ? startMode : 0;
}

int BackWindow::SetupBackMode(const std::string& target)
{
    target_ = target;
    // An empty target means back to the web page; any other target means going on to the CD.
    return target.empty() ? kStartModeBackToWeb : kStartModeGoOnToCd;
}

bool BackWindow::Check()
{
    // Only forgets and never finds again: once window_ is 0 it stays 0 until Set is called.
    if (window_ != 0 && !port_.Exists(window_))
        window_ = 0;
    return window_ != 0;
}

bool BackWindow::Back(bool stopPlayback, bool minimizeOnBack, BackFrame& frame)
{
    if (window_ == 0) {
        // With no window but a target, Back closes the frame, which ends the program; it still
        // returns false because nothing was raised.
        if (!target_.empty())
            frame.Close();
        return false;
    }
    if (stopPlayback)
        frame.StopPlayback();
    // Stopping may have run Back already and forgotten the window.
    if (window_ == 0)
        return false;
    // A failed raise forgets the window, so CanGoBack stays true afterwards only while a target is
    // set.
    if (!port_.Raise(window_)) {
        window_ = 0;
        return false;
    }
    if (minimizeOnBack)
        frame.Minimize();
    return true;
}

AfterInstallAction AfterInstallChoice(bool yes, const std::string& target)
{
    if (!yes)
        return AfterInstallAction::kPlay;
    return target.empty() ? AfterInstallAction::kMinimize : AfterInstallAction::kClose;
}

} // namespace app
