// A line of text shown as a progress bar: the part of the text left of the
// current percentage in the selection colours, the rest in the button colours.
#pragma once

#include <wx/window.h>

class wxDC;

namespace common {

class CProgressWnd : public wxWindow {
public:
    CProgressWnd() = default;

    virtual bool Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id);

    // Sets the filled share. False, and nothing stored, without a window or
    // when the percentage is unchanged. Growing a partly filled bar repaints
    // only the newly filled strip.
    bool SetPos(int percentage);
    int GetPos() const { return percentage_; }

    // Replaces the text; the next paint shows it.
    void SetText(const wxString& text) { text_ = text; }
    const wxString& GetText() const { return text_; }

    // Carries the state of an earlier window of the same bar over to this one.
    void Restore(int percentage, const wxString& text);

    // Draws a bar into `dc` over `client`, in `font` when it is valid.
    static void Draw(wxDC& dc, const wxRect& client, const wxString& text, int percentage, const wxFont& font);

private:
    void OnPaint(wxPaintEvent& event);

    int percentage_ = 0;
    wxString text_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace common
