// CToolBarCombo: the main window's toolbar with its embedded controls, in
// groups of buttons that stay together (playing, pages, the instrument box,
// zoom, online). A wide window shows them on one line; a narrower one wraps
// them onto as many lines as it needs, so that every control stays in
// sight. Tab stops on every button and control of every group.
#pragma once

#include <wx/panel.h>

#include <vector>

class wxBoxSizer;
class wxToolBar;
class wxToolBarToolBase;

namespace app {

class CToolBarCombo : public wxPanel {
public:
    explicit CToolBarCombo(wxWindow* parent);

    // A new group at the end, for the frame to fill; the controls of a group
    // are its children.
    wxToolBar* AddRow();
    const std::vector<wxToolBar*>& Rows() const { return rows_; }
    wxToolBar* FirstRow() const { return rows_.empty() ? nullptr : rows_.front(); }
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

    // Lays the groups out again after buttons or controls came or went.
    void Realize();
    // As many groups on each line as `width` holds, on as many lines as that
    // takes; true when the layout changed.
    bool WrapForWidth(int width);
    bool HasSeveralRows() const { return lines_.size() > 1; }
    // The width of all the groups on one line.
    int FullWidth() const;

private:
    void OnFrameSize(wxSizeEvent& event);
    // Tab stops on each button of `row`, and Space or Enter presses it.
    void FocusEachButton(wxToolBar* row);

    std::vector<wxToolBar*> rows_;
    std::vector<bool> focusHooked_;
    wxBoxSizer* sizer_ = nullptr;
    // How many groups each line holds.
    std::vector<size_t> lines_;
};

} // namespace app
