// A status bar that repaints a pane only when the pane has an area. Before
// the bar is laid out (a window still being made, a very narrow one) a pane
// can be narrower than nothing, and the toolkit would hand the drawing
// library a rectangle of negative size. The text is kept either way and is
// drawn with the bar's next layout.
#pragma once

#include <wx/statusbr.h>

namespace common {

class CFieldStatusBar : public wxStatusBar {
public:
    explicit CFieldStatusBar(wxWindow* parent, int fields);

protected:
    void DoUpdateStatusText(int field) override;
};

} // namespace common
