// CToolBarCombo: the main window's toolbar with its embedded controls, in
// two rows of buttons: the first up to the next-page arrow, the second from
// the instrument box on. A wide window shows them side by side; one too
// narrow for both wraps the second under the first, so that every control
// stays in sight. Tab stops on every button and control of both rows.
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

    // The row holding the keyboard focus (on a button or in a control); null
    // when the focus is elsewhere.
    wxToolBar* RowWithFocus() const;
    // The id of the button or control holding the keyboard focus;
    // wxID_NONE when the focus is outside the bar.
    int FocusedToolId() const;
    // A button (not a control) of the bar holds the keyboard focus.
    bool ButtonHasFocus() const;
    // Presses the button holding the keyboard focus as a click would; false
    // when no button of the bar holds it.
    bool PressFocusedButton();
    // Tab inside the bar: moves the focus to the next (with `backward`, the
    // previous) button or control of `row` after the one holding it, or to
    // its first (last) one when the focus is outside the row; false when the
    // row has none left.
    bool MoveFocus(wxToolBar* row, bool backward);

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
    // Tab stops on each button of `row`, and Space or Enter presses it.
    void FocusEachButton(wxToolBar* row);

    wxToolBar* rows_[2] = {nullptr, nullptr};
    wxBoxSizer* sizer_ = nullptr;
    bool wrapped_ = false;
    bool focusHooked_[2] = {false, false};
};

} // namespace app
