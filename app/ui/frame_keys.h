// The main frame's keys: every key reaching the frame becomes the command of
// its menu item (nothing while the item is greyed), Tab and Shift+Tab move
// between the score and the toolbar's controls, and the menus show the keys.
#pragma once

class wxKeyEvent;
class wxMenuBar;
class wxWindow;

namespace app {

class CMainFrame;

class FrameKeys {
public:
    // Catches the frame's keys from now on.
    explicit FrameKeys(CMainFrame& frame);
    ~FrameKeys();
    FrameKeys(const FrameKeys&) = delete;
    FrameKeys& operator=(const FrameKeys&) = delete;

private:
    void OnCharHook(wxKeyEvent& event);
    // The next or previous of the score and the toolbar's controls takes the
    // focus; false when `focus` is none of them.
    bool MoveFocusWithTab(wxWindow* focus, bool backward);

    CMainFrame& frame_;
};

// Puts each item's key beside its text in every menu of the bar.
void ShowMenuKeys(wxMenuBar* bar);

} // namespace app
