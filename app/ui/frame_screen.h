// The main frame's place on the screen: the placement it remembers between
// runs, and the maximised window another program's start or hand-over asks
// for without changing the user's own choice.
#pragma once

class wxFrame;

namespace app {

class AppOptions;

class FrameScreen {
public:
    FrameScreen(wxFrame& frame, AppOptions& options) : frame_(frame), options_(options) { }

    void RestorePlacement();
    void SavePlacement();
    // Started by another program: the window opens maximised when
    // "AutoStartFull" is on, and closing it keeps the maximised flag the user chose before.
    void SetLaunchedFromBrowser();
    bool LaunchedFromBrowser() const { return launchedFromBrowser_; }
    // Another program handed over a command: the window comes up maximised
    // when "AutoStartFull" is on, else restored.
    void ShowForHandOver();

private:
    wxFrame& frame_;
    AppOptions& options_;
    bool launchedFromBrowser_ = false;
};

} // namespace app
