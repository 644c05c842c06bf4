// The library grids' pictures, drawn at start-up.
#include "library/ui/grid_images.h"

#include <wx/dcmemory.h>

namespace library {

namespace {

// Every picture is drawn on a kW by kH canvas (22 by 23 pixels by the header's constants), and all
// coordinates below are fixed pixels inside it.
constexpr int kW = kGridImageWidth;
constexpr int kH = kGridImageHeight;

// The head is an ellipse at (x, y + 8), the stem rises at x + 5 up to y, and the flag runs to (x +
// 9, y + 3), so a note fills about 10 by 13 pixels from (x, y).
void DrawNote(wxDC& dc, int x, int y, const wxColour& ink)
{
    dc.SetPen(wxPen(ink, 2));
    dc.SetBrush(wxBrush(ink));
    dc.DrawEllipse(x, y + 8, 6, 5);
    dc.DrawLine(x + 5, y + 10, x + 5, y);
    dc.DrawLine(x + 5, y, x + 9, y + 3);
}

// A filled circle nearly as big as the picture, outlined in a darker shade of the fill (a
// lightness below 100 darkens), with a white note at (7, 5).
void DrawEmblem(wxDC& dc, const wxColour& fill)
{
    dc.SetPen(wxPen(fill.ChangeLightness(70), 1));
    dc.SetBrush(wxBrush(fill));
    dc.DrawEllipse(1, 1, kW - 2, kH - 2);
    DrawNote(dc, 7, 5, *wxWHITE);
}

// The ring is drawn with a transparent brush so that only its outline shows; then come the solid
// head, the neck line and three pegs on each side at y = 5, 8 and 11.
void DrawGuitarHead(wxDC& dc)
{
    const wxColour ink(90, 60, 30);
    dc.SetPen(wxPen(ink, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawEllipse(1, 1, kW - 2, kH - 2);
    dc.SetBrush(wxBrush(ink));
    dc.DrawRoundedRectangle(8, 4, 6, 10, 2);
    dc.DrawLine(11, 14, 11, 20);
    for (int peg = 0; peg < 3; ++peg) {
        dc.DrawLine(6, 5 + peg * 3, 8, 5 + peg * 3);
        dc.DrawLine(14, 5 + peg * 3, 16, 5 + peg * 3);
    }
}

// Two strokes: a short one down to the right, then a long one up to the right.
void DrawTick(wxDC& dc, const wxColour& ink)
{
    dc.SetPen(wxPen(ink, 3));
    dc.DrawLine(4, 12, 9, 17);
    dc.DrawLine(9, 17, 18, 5);
}

// The paper on top, the inked body over its lower part, then a white output sheet that overlaps
// the bottom of the body.
void DrawPrinter(wxDC& dc, const wxColour& ink)
{
    dc.SetPen(wxPen(ink, 1));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(6, 3, 10, 7);
    dc.SetBrush(wxBrush(ink));
    dc.DrawRoundedRectangle(2, 9, 18, 8, 2);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(6, 14, 10, 6);
}

// An unticked box is only the white square with a grey border; a ticked one adds a dark tick
// inside it.
void DrawCheckBox(wxDC& dc, bool ticked)
{
    dc.SetPen(wxPen(wxColour(90, 90, 90), 1));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(4, 5, 13, 13);
    if (ticked) {
        dc.SetPen(wxPen(wxColour(20, 20, 20), 2));
        dc.DrawLine(6, 11, 9, 14);
        dc.DrawLine(9, 14, 15, 7);
    }
}

} // namespace

wxBitmap MakeGridImage(int index)
{
    wxBitmap bitmap(kW, kH, 32);
    bitmap.UseAlpha();
    wxMemoryDC dc(bitmap);
    // Clearing with a fully transparent colour leaves every unpainted pixel transparent, so an
    // index that reaches the default case gives a blank picture.
    dc.SetBackground(wxBrush(wxColour(0, 0, 0, 0)));
    dc.Clear();
    switch (index) {
    // Indexes 0, 5 and 6 share one dark blue emblem.
    case 0:
    case 5:
    case 6:
        DrawEmblem(dc, wxColour(25, 45, 125));
        break;
    case 1:
        DrawEmblem(dc, wxColour(120, 125, 30));
        break;
    case 2:
        DrawGuitarHead(dc);
        break;
    case 3:
        DrawNote(dc, 1, 5, wxColour(30, 30, 30));
        DrawNote(dc, 7, 3, wxColour(30, 30, 30));
        DrawNote(dc, 13, 6, wxColour(30, 30, 30));
        break;
    case 4:
        DrawEmblem(dc, wxColour(180, 30, 30));
        break;
    case kImageSynced:
        DrawTick(dc, wxColour(20, 150, 40));
        break;
    case kImageFailed:
        dc.SetPen(wxPen(wxColour(200, 30, 30), 3));
        dc.DrawLine(5, 5, 17, 17);
        dc.DrawLine(17, 5, 5, 17);
        break;
    case kImageUpdate: {
        const wxColour blue(30, 80, 200);
        dc.SetPen(wxPen(blue, 1));
        dc.SetBrush(wxBrush(blue));
        dc.DrawRectangle(8, 3, 6, 9);
        const wxPoint head[] = {{3, 11}, {19, 11}, {11, 20}};
        dc.DrawPolygon(3, head);
        break;
    }
    case kImageNotSynced:
        DrawTick(dc, wxColour(150, 150, 150));
        break;
    case kImageUnchecked:
        DrawCheckBox(dc, false);
        break;
    case kImageChecked:
        DrawCheckBox(dc, true);
        break;
    case kGridImagePrinter:
        DrawPrinter(dc, wxColour(40, 40, 60));
        break;
    case kGridImagePrinterGrey:
        DrawPrinter(dc, wxColour(150, 150, 150));
        break;
    default:
        break;
    }
    // The bitmap is taken out of the memory DC before it is returned, because wxWidgets does not
    // allow a bitmap still selected into a DC to be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Images are added in index order, so position n in the list holds MakeGridImage(n); the true
// argument asks for masks.
std::shared_ptr<wxImageList> MakeGridImageList()
{
    auto images = std::make_shared<wxImageList>(kW, kH, true, kGridImageCount);
    for (int index = 0; index < kGridImageCount; ++index)
        images->Add(MakeGridImage(index));
    return images;
}

} // namespace library
