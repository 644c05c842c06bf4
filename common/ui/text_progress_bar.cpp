// The text progress bar.
#include "common/ui/text_progress_bar.h"

#include "common/progress_geometry.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace common {

wxBEGIN_EVENT_TABLE(CProgressWnd, wxWindow)
    EVT_PAINT(CProgressWnd::OnPaint)
wxEND_EVENT_TABLE()

bool CProgressWnd::Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id)
{
    // The paint handler fills the whole client area itself, so wx skips erasing the background
    // first; this keeps the bar from flickering on every refresh.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The border is forced off so that the client area is the whole of `rect`, and the two parts
    // Draw paints meet the window's edges.
    return wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), style | wxBORDER_NONE);
}

void CProgressWnd::Restore(int percentage, const wxString& text)
{
    // Unlike SetPos, this stores the values without checking for a window and without repainting,
    // so it can run before Create.
    percentage_ = percentage;
    text_ = text;
}

bool CProgressWnd::SetPos(int percentage)
{
    // Without a native window (not yet created) nothing is stored; Restore is the way to set a
    // value then.
    if (!GetHandle() || percentage == percentage_)
        return false;
    wxSize size = GetClientSize();
    // The old percentage is still in `percentage_` here, which is what lets ProgressRepaintFor
    // work out the strip between the old and new fill edges.
    ProgressRepaint repaint = ProgressRepaintFor(percentage_, percentage, size.x);
    if (repaint.whole)
        Refresh(true);
    else
        RefreshRect(wxRect(repaint.from, 0, repaint.to - repaint.from, size.y), true);
    // Refresh and RefreshRect only invalidate the area, and painting happens later, so storing the
    // new value after them is still in time for OnPaint.
    percentage_ = percentage;
    return true;
}

void CProgressWnd::Draw(wxDC& dc, const wxRect& client, const wxString& text, int percentage, const wxFont& font)
{
    if (font.IsOk())
        dc.SetFont(font);
    int fillEdge = ProgressFillEdge(client.x, client.width, percentage);
    wxCoord textWidth = 0, textHeight = 0;
    // An empty text is measured as "M" so that the height, and with it the text's baseline, stays
    // that of a line of text.
    dc.GetTextExtent(text.empty() ? wxString("M") : text, &textWidth, &textHeight);
    // The text's bottom sits one pixel above the bar's bottom.
    wxPoint textAt(client.x + 1, client.GetBottom() - textHeight);

    struct Part {
        wxRect area;
        wxSystemColour back;
        wxSystemColour fore;
    };
    // GetRight() is x + width - 1, hence the + 1. For example, with client x 0, width 100 and
    // fillEdge 40, the filled part is 0..39 (width 40) and the rest is 40..99 (width 60).
    const Part parts[] = {
        {wxRect(client.x, client.y, fillEdge - client.x, client.height), wxSYS_COLOUR_HIGHLIGHT,
         wxSYS_COLOUR_HIGHLIGHTTEXT},
        {wxRect(fillEdge, client.y, client.GetRight() + 1 - fillEdge, client.height), wxSYS_COLOUR_BTNFACE,
         wxSYS_COLOUR_BTNTEXT},
    };
    for (const Part& part : parts) {
        // At 0% the filled part has no width, and at 100% the rest has none, so that part is
        // skipped.
        if (part.area.width <= 0 || part.area.height <= 0)
            continue;
        // The text is drawn once per part at the same spot, clipped to that part, so a text
        // crossing the fill edge changes colour exactly there.
        wxDCClipper clip(dc, part.area);
        wxColour back = wxSystemSettings::GetColour(part.back);
        dc.SetBrush(wxBrush(back));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(part.area);
        dc.SetTextForeground(wxSystemSettings::GetColour(part.fore));
        dc.SetTextBackground(back);
        dc.DrawText(text, textAt);
    }
}

void CProgressWnd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    wxRect client(GetClientSize());
    if (client.IsEmpty())
        return;
    // Without a parent the font is invalid, and Draw keeps the DC's default font.
    wxFont font = GetParent() ? GetParent()->GetFont() : wxFont();
    Draw(dc, client, text_, percentage_, font);
}

} // namespace common
