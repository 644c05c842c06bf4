// The main frame's options: the options sheet and what its changes set off,
// and the option toggles and page-key choice of Edit > Quick Settings.
#pragma once

class wxMenu;
class wxUpdateUIEvent;

namespace app {

class AppOptions;
class CMainFrame;

class FrameOptions {
public:
    FrameOptions(CMainFrame& frame, AppOptions& options) : frame_(frame), options_(options) { }

    // Edit > Quick Settings.
    void AppendMenus(wxMenu* edit);
    // Options... and the Quick Settings commands, and their update; false
    // for another command.
    bool OnCommand(int id);
    bool OnUpdate(int id, wxUpdateUIEvent& event);

private:
    void ShowOptionsSheet();

    CMainFrame& frame_;
    AppOptions& options_;
};

} // namespace app
