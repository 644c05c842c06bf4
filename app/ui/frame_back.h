// The main frame's way back to the program that started it: the remembered
// window, the toolbar's Back button, the Back command, the end of a
// performance going back and the after-install question.
#pragma once

#include "app/back_window.h"

#include <wx/event.h>

#include <memory>
#include <string>

class wxButton;
class wxUpdateUIEvent;

namespace app {

class AppOptions;
class CMainFrame;

// Message 8020: the after-install question, posted by SetupBackMode.
wxDECLARE_EVENT(kAfterInstallEvent, wxCommandEvent);

class FrameBack {
public:
    FrameBack(CMainFrame& frame, AppOptions& options);
    ~FrameBack();

    // The remembered window and start mode (the idle check, the hand-overs).
    BackWindow& Window() { return *back_; }
    const BackWindow& Window() const { return *back_; }
    // Remembers the window of the program that started this one and shows
    // the Back button of its start mode.
    void SetBackWindow(ForeignWindow window, int startMode);
    // A start from the command line with a window: the start mode follows the words.
    void SetBackWindowFromLaunch(ForeignWindow window, bool guitarMode, bool cdMode, bool editorMode);
    // The command-line word "back" and its target: the after-install question follows.
    void SetupBackMode(const std::string& target);
    void ShowBackButton(int startMode);
    // The toolbar's Back button, none until a start mode asks for it; its id
    // is the start mode it carries.
    wxButton* Button() const { return button_; }
    void OnBack();
    // The performance has ended: unless the window is to stay, "AutoBackStop" goes back.
    void EndOfPerformance(bool keepWindow);

    // The Back commands and their update; false for another command.
    bool OnCommand(int id);
    bool OnUpdate(int id, wxUpdateUIEvent& event);

private:
    void OnAfterInstall();

    CMainFrame& frame_;
    AppOptions& options_;
    std::unique_ptr<ForeignWindowPort> windowPort_;
    std::unique_ptr<BackWindow> back_;
    wxButton* button_ = nullptr;
    bool goingBack_ = false;
};

} // namespace app
