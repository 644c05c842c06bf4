// The score view under a resting pointer: the hot spot's pointer shape, its
// hint on the status line and in the tooltip.
#pragma once

#include "app/hover_hint.h"
#include "app/view_geometry.h"

class wxWindow;

namespace app {

class CMainFrame;
class CPellumDoc;

class ViewHover {
public:
    // `window` is the view whose pointer and tooltip follow the hint.
    ViewHover(wxWindow& window, CMainFrame& frame, CPellumDoc& document);

    // The pointer rests at `at` on `page`: its shape, the status-line hint
    // and the tooltip follow what lies there.
    void Update(int page, PagePoint at);
    // The pointer left the view: the hint goes.
    void Clear();
    const HoverHint& Hint() const { return hint_; }

private:
    wxWindow& window_;
    CMainFrame& frame_;
    CPellumDoc& document_;
    HoverHint hint_;
};

} // namespace app
