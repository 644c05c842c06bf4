// Toolbar pictures of our own, drawn at start-up.
#include "app/ui/tool_icons.h"

#include <wx/dcmemory.h>

namespace app {

// Each call draws a fresh kToolIconSize square bitmap; an icon value without a case below comes
// back as a blank, fully transparent square.
wxBitmap MakeToolIcon(ToolIcon icon)
{
    wxBitmap bitmap(kToolIconSize, kToolIconSize, 32);
    // The 32-bit depth and the alpha channel let the cleared background stay see-through wherever
    // no shape is drawn.
    bitmap.UseAlpha();
    wxMemoryDC dc(bitmap);
    // A brush with zero alpha makes Clear set every pixel transparent rather than to a colour.
    dc.SetBackground(wxBrush(wxColour(0, 0, 0, 0)));
    dc.Clear();
    // The way back and on is green, every other tool blue.
    const bool arrow = icon == ToolIcon::kBack || icon == ToolIcon::kOnward;
    const wxColour ink = arrow ? wxColour(30, 110, 60) : wxColour(40, 70, 120);
    // Arrows are filled polygons with a 1-pixel outline; the other tools get a 2-pixel pen, which
    // also thickens the cancel cross and the outlined boxes.
    dc.SetPen(wxPen(ink, arrow ? 1 : 2));
    dc.SetBrush(wxBrush(ink));
    // Only the cancel cross uses `s`: its lines run from (6,6) to (18,18) and from (18,6) to
    // (6,18), leaving a 6-pixel margin on each side.
    const int s = kToolIconSize;
    switch (icon) {
    case ToolIcon::kPlay: {
        // The apex at (20,12) sits on the vertical middle of the 24-pixel square, so the triangle
        // points right.
        wxPoint points[] = {{7, 4}, {20, 12}, {7, 20}};
        dc.DrawPolygon(3, points);
        break;
    }
    case ToolIcon::kStop:
        dc.DrawRectangle(6, 6, 12, 12);
        break;
    case ToolIcon::kPrevious: {
        // This mirrors Next: the apex at x=6 points left.
        wxPoint points[] = {{17, 4}, {6, 12}, {17, 20}};
        dc.DrawPolygon(3, points);
        break;
    }
    case ToolIcon::kNext: {
        wxPoint points[] = {{7, 4}, {18, 12}, {7, 20}};
        dc.DrawPolygon(3, points);
        break;
    }
    case ToolIcon::kCancel:
        dc.DrawLine(6, 6, s - 6, s - 6);
        dc.DrawLine(s - 6, 6, 6, s - 6);
        break;
    case ToolIcon::kZoomBox:
        // A transparent brush leaves only the outline; the handle from (15,15) to (21,21) leaves
        // the box's lower right corner, since the box spans 4 to 16.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(4, 4, 12, 12);
        dc.DrawLine(15, 15, 21, 21);
        break;
    case ToolIcon::kFitWindow:
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(7, 3, 10, 18);
        break;
    case ToolIcon::kFitWidth:
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(3, 7, 18, 10);
        break;
    case ToolIcon::kPause:
        dc.DrawRectangle(6, 5, 4, 14);
        dc.DrawRectangle(14, 5, 4, 14);
        break;
    case ToolIcon::kVolume: {
        // The six points outline the speaker body; the arc ends at x=16 around the centre (14,12),
        // a radius of about 4.5, to the right of the body.
        wxPoint points[] = {{4, 9}, {8, 9}, {13, 4}, {13, 20}, {8, 15}, {4, 15}};
        dc.DrawPolygon(6, points);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawArc(16, 16, 16, 8, 14, 12);
        break;
    }
    case ToolIcon::kManage:
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(5, 4, 14, 17);
        dc.DrawLine(8, 9, 16, 9);
        dc.DrawLine(8, 13, 16, 13);
        dc.DrawLine(8, 17, 13, 17);
        break;
    case ToolIcon::kBack: {
        // The tip is at (3,12), and the shaft is 6 pixels tall (y 9 to 15) from x=12 to x=21.
        wxPoint points[] = {{3, 12}, {12, 4}, {12, 9}, {21, 9}, {21, 15}, {12, 15}, {12, 20}};
        dc.DrawPolygon(7, points);
        break;
    }
    case ToolIcon::kOnward: {
        // This is Back mirrored about x=12.
        wxPoint points[] = {{21, 12}, {12, 4}, {12, 9}, {3, 9}, {3, 15}, {12, 15}, {12, 20}};
        dc.DrawPolygon(7, points);
        break;
    }
    case ToolIcon::kOnline:
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // A globe: a circle of radius 8, an equator across it and a 6 by 16 ellipse as a meridian.
        dc.DrawCircle(12, 12, 8);
        dc.DrawLine(4, 12, 20, 12);
        dc.DrawEllipse(9, 4, 6, 16);
        break;
    }
    // The bitmap is taken out of the memory DC before it is returned, as wxWidgets needs before
    // the bitmap is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace app
