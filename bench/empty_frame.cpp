// The start-up benchmark's yardstick: the least a wxWidgets program does to
// show something, a frame whose client area paints one rectangle. It reports
// its first paint the way Brevilon reports its first page, so both are timed
// by the same means.
#include "app/first_paint/first_paint_report.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <cstdlib>

namespace {

class RectangleFrame : public wxFrame {
public:
    RectangleFrame() : wxFrame(nullptr, wxID_ANY, "Empty frame", wxDefaultPosition, wxSize(800, 600))
    {
        Bind(wxEVT_PAINT, &RectangleFrame::OnPaint, this);
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        dc.SetBrush(*wxBLUE_BRUSH);
        dc.DrawRectangle(40, 40, 320, 200);
        CallAfter([] { app::SendFirstPaintReport(); });
    }
};

class EmptyFrameApp : public wxApp {
public:
    bool OnInit() override
    {
        (new RectangleFrame)->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(EmptyFrameApp);

int main(int argc, char** argv)
{
    app::TakeFirstPaintReport();
    // Brevilon keeps the toolkit from loading the display's GL driver; so
    // does its yardstick, or the comparison would count that saving.
    setenv("GDK_GL", "disable", 0);
    return wxEntry(argc, argv);
}
