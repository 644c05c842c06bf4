// The control's in-page toolbar: Save and the three zoom buttons, the
// owner-drawn Print, Play and Purchase buttons with their pressed images,
// the page-number box with its arrows, tooltips and the coloured background
// that shows whether the control is active.
#pragma once

#include "viewer_control/toolbar_state.h"

#include <wx/panel.h>

#include <string>

class wxBitmapButton;
class wxBitmapToggleButton;
class wxButton;
class wxTextCtrl;
class wxBoxSizer;
class wxSizerItem;

namespace viewer {

class CWinUI;

// A button that paints its own image: normal, or pressed while the mouse
// holds it and after a press until its timer ends.
class OwnerButton : public wxWindow {
public:
    OwnerButton(wxWindow* parent, CWinUI& ui, const wxString& text, int command, int minimumWidth);
    int Command() const { return command_; }
    const wxString& Text() const { return text_; }
    bool ShownPressed() const;
    // Presses the button as a click does (tests and keyboard-free use).
    void Click();

private:
    void OnPaint(wxPaintEvent& event);
    CWinUI& ui_;
    wxString text_;
    int command_;
    bool down_ = false;
};

class ViewerToolbar : public wxPanel {
public:
    ViewerToolbar(wxWindow* parent, CWinUI& ui, bool sunkenEdge);

    // The toolbar's height in pixels.
    static int BarHeight();

    void ShowButtons(bool purchase, bool print, bool play, bool save, int pages);
    void CheckZoom(int mode);
    void ShowPage(int index);
    void SetActive(bool active);
    bool Active() const { return active_; }
    // Re-reads the tooltip texts (the title may have changed).
    void UpdateToolTips();

    OwnerButton* PrintButton() const { return print_; }
    OwnerButton* PlayButton() const { return play_; }
    OwnerButton* PurchaseButton() const { return purchase_; }
    wxBitmapButton* SaveButton() const { return save_; }
    wxBitmapToggleButton* ZoomButton(int mode) const { return mode >= 0 && mode < 3 ? zoom_[mode] : nullptr; }
    wxTextCtrl* PageBox() const { return pageBox_; }
    // The arrows beside the page box: the previous and the next page.
    wxButton* BackArrow() const { return back_; }
    wxButton* NextArrow() const { return next_; }
    // Enter in the page box: goes to that page.
    void EnterPage(const wxString& text);

private:
    void OnPaint(wxPaintEvent& event);
    wxBitmapToggleButton* AddZoomButton(int command, int image);
    void Relayout();

    CWinUI& ui_;
    bool sunken_;
    bool active_ = false;
    wxBoxSizer* sizer_ = nullptr;
    wxBitmapButton* save_ = nullptr;
    wxBitmapToggleButton* zoom_[3] = {};
    OwnerButton* print_ = nullptr;
    OwnerButton* play_ = nullptr;
    OwnerButton* purchase_ = nullptr;
    wxButton* back_ = nullptr;
    wxButton* next_ = nullptr;
    wxTextCtrl* pageBox_ = nullptr;
    wxSizerItem* purchaseSpace_ = nullptr; // the room that keeps Purchase at the right
    ToolbarShown shown_;
    int pages_ = 0;
};

} // namespace viewer
