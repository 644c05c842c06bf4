// CCheckComboBox: a drop-down list whose items each carry a check box and a
// check state. The user ticks the current item of the closed box with a
// click on its check box or the space bar, and any item of the open list the
// same way without closing the list. Each toggle sends the box's window a
// command event EVT_CHECK_COMBO_TOGGLED (id of the box, int = item index),
// which reaches the parent as command events do; a click on an item of the
// open list first sends wxEVT_COMBOBOX with that item, as the selection
// moves there. A grid cell editor can host the box as its control.
#pragma once

#include <wx/odcombo.h>

#include <cstdint>
#include <vector>

namespace common {

wxDECLARE_EVENT(EVT_CHECK_COMBO_TOGGLED, wxCommandEvent);

class CheckComboPopup;

class CCheckComboBox : public wxOwnerDrawnComboBox {
public:
    CCheckComboBox() = default;
    CCheckComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0);

    // Always a drop-down list (read-only), whatever `style` says.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Stores the check of item `index` (any true state is 1) and returns the
    // previous one; redraws when it changed. Throws std::out_of_range for an
    // index outside the items.
    bool SetCheck(int index, bool checked);
    bool GetCheck(int index) const;

    // Flips the check of `index` and sends EVT_CHECK_COMBO_TOGGLED.
    void ToggleCheck(int index);

    // The width of the check-box strip at the start of each item, for text
    // metrics of `dc`.
    static int CheckBoxStripWidth(wxDC& dc);

    // wxOwnerDrawnComboBox drawing and measuring.
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;

protected:
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                      wxClientDataType type) override;
    void DoDeleteOneItem(unsigned int n) override;
    void DoClear() override;

private:
    void CheckIndex(int index) const;
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    std::vector<std::uint8_t> checks_;

    wxDECLARE_EVENT_TABLE();
};

// The open list of a CCheckComboBox: a click on an item's check box or a
// space toggles that item and leaves the list open; a click on an item's
// text selects it and closes the list on release.
class CheckComboPopup : public wxVListBoxComboPopup {
public:
    explicit CheckComboPopup(CCheckComboBox& box) : box_(box) {}

    // The parts of the list's handling that tests drive directly.
    void PressAt(const wxPoint& point);
    bool Release();   // true when the release closed the list
    void Space(bool autoRepeat);

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);

    CCheckComboBox& box_;
    bool passButtonUp_ = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace common
