// CToolBarCombo: the main window's toolbar with its embedded controls, in
// two rows of buttons: the first up to the next-page arrow, the second from
// the instrument box on. A wide window shows them side by side; one too
// narrow for both wraps the second under the first, so that every control
// stays in sight.
#pragma once

#include <wx/panel.h>

class wxBoxSizer;
class wxToolBar;
class wxToolBarToolBase;

namespace app {

class CToolBarCombo : public wxPanel {
public:
    explicit CToolBarCombo(wxWindow* parent);

    // The rows the frame fills; the controls of a row are its children.
    wxToolBar* FirstRow() const { return rows_[0]; }
    wxToolBar* SecondRow() const { return rows_[1]; }
    // The row that holds a tool or control id; null when none does.
    wxToolBar* RowOf(int toolId) const;
    wxToolBarToolBase* FindById(int toolId) const;
    // The panel or one of its rows.
    bool IsBarWindow(const wxWindow* window) const;

    // Lays the rows out again after buttons or controls came or went.
    void Realize();
    // One row when `width` holds all the buttons, two otherwise; true when
    // the layout changed.
    bool WrapForWidth(int width);
    bool HasSeveralRows() const { return wrapped_; }
    // The width of all the buttons in one row.
    int FullWidth() const;

private:
    void OnFrameSize(wxSizeEvent& event);

    wxToolBar* rows_[2] = {nullptr, nullptr};
    wxBoxSizer* sizer_ = nullptr;
    bool wrapped_ = false;
};

} // namespace app
