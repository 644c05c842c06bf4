// The main window's toolbar, made in two steps so that the first page does
// not wait for it. With the frame come the groups, the boxes that hold state
// from the start (speed, page number, instruments) and the buttons that may
// change before the page shows (Manage, where Back goes beside it, and
// Play), so the bar has its final height and nothing under it moves later.
// The other buttons and their pictures come once the view has painted.
#pragma once

class wxChoice;
class wxToolBar;
class wxWindow;

namespace app {

class CMainFrame;
class CNumericEdit;
class CPageNumberEdit;
class CToolBarCombo;

struct FrameToolBarBoxes {
    wxToolBar* first = nullptr; // the Manage group
    CNumericEdit* tempo = nullptr;
    CPageNumberEdit* pageBox = nullptr;
    wxChoice* instruments = nullptr;
};

// The groups with their boxes and first buttons, laid out at the bar's final height.
FrameToolBarBoxes MakeFrameToolBar(CToolBarCombo& bar, CMainFrame& frame);

// The remaining buttons, right after the first paint or whenever they are
// needed before; nothing when they are there already.
void FillFrameToolBar(CToolBarCombo& bar);

// Every button is there.
bool FrameToolBarFilled(const CToolBarCombo& bar);

} // namespace app
