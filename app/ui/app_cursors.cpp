// Pointers drawn for the score's hot spots: a note to hear, a sign to
// explain, a name or label to choose.
#include "app/ui/app_cursors.h"

#include "app/hover_hint.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include <array>

namespace app {

namespace {

constexpr int kSize = 32;
const wxColour kMask(255, 0, 255);

// The arrow's outline, tip at (0, 0).
void DrawArrow(wxDC& dc)
{
    const wxPoint arrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
    dc.SetPen(wxPen(*wxWHITE, 1));
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawPolygon(static_cast<int>(std::size(arrow)), arrow);
}

wxCursor DrawCursor(int resource)
{
    wxBitmap bitmap(kSize, kSize, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kMask));
        dc.Clear();
        DrawArrow(dc);
        dc.SetPen(wxPen(*wxWHITE, 1));
        dc.SetBrush(*wxBLACK_BRUSH);
        switch (resource) {
        case 143: // a note: click to hear
            dc.DrawEllipse(13, 20, 8, 6);
            dc.DrawRectangle(19, 8, 3, 15);
            dc.DrawRectangle(19, 8, 8, 3);
            break;
        case 140: { // a question mark: click or F1 for information
            dc.SetFont(wxFont(wxFontInfo(14).Bold()));
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText("?", 14, 10);
            break;
        }
        default: // a pointing finger: choose
            dc.DrawRoundedRectangle(14, 16, 12, 10, 3);
            dc.DrawRectangle(17, 7, 4, 11);
            break;
        }
    }
    wxImage image = bitmap.ConvertToImage();
    image.SetMaskColour(kMask.Red(), kMask.Green(), kMask.Blue());
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return wxCursor(image);
}

} // namespace

const wxCursor& AppCursor(int index)
{
    // Kept to the end of the process: the toolkit is gone before statics are destroyed.
    static auto& cursors = *new std::array<wxCursor, kAppCursorCount>;
    if (index < 1 || index >= kAppCursorCount)
        index = 0;
    wxCursor& cursor = cursors[static_cast<size_t>(index)];
    if (!cursor.IsOk()) {
        cursor = index == 0 ? wxCursor(wxCURSOR_ARROW) : DrawCursor(AppCursorResource(index));
        // A cursor the display cannot make falls back to the arrow.
        if (!cursor.IsOk())
            cursor = wxCursor(wxCURSOR_ARROW);
    }
    return cursor;
}

void SetAppCursor(wxWindow* window, int index)
{
    if (window)
        window->SetCursor(AppCursor(index));
}

} // namespace app
