// The score view's band: the mouse capture it holds and the frame it paints.
#include "app/ui/view_band.h"

#include <wx/settings.h>
#include <wx/window.h>

#include <cairo.h>

#include <algorithm>

namespace app {

namespace {

// The width of the frame.
constexpr int kBandBorder = 8;

struct Rgb {
    double red, green, blue;
};
constexpr Rgb kBoxBrush{64 / 255.0, 96 / 255.0, 64 / 255.0};
constexpr Rgb kMarkerBrush{64 / 255.0, 64 / 255.0, 64 / 255.0};

// A band's frame: an 8-pixel border in a half-tone of the brush.
void DrawBandFrame(cairo_t* cr, const DeviceRect& rect, Rgb color)
{
    // The outer and the inner rectangle are filled with the even-odd rule, so only the ring
    // between them is painted.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Save and restore keep the caller's source colour and fill rule.
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, 0.6);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, rect.left, rect.top, width, height);
    // The inset is clamped to half the size: a 10 by 40 band gets min(8, 5, 20) = 5, so the inner
    // rectangle has zero width and the whole band is filled, with no negative size.
    const int inset = std::min({kBandBorder, width / 2, height / 2});
    cairo_rectangle(cr, rect.left + inset, rect.top + inset, width - 2 * inset, height - 2 * inset);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace

ViewBand::ViewBand(wxWindow& window, const ViewGeometry& geometry) : window_(window), geometry_(geometry)
{
    // The tracker is told when another window takes the mouse; the view repaints only when the
    // tracker reports a change.
    window_.Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (tracker_.LoseCapture())
            window_.Refresh(false);
    });
}

void ViewBand::Erase()
{
    if (tracker_.Shown())
        window_.Refresh(false);
}

void ViewBand::Press(wxPoint at, bool canStart)
{
    // Any shown band or mark is dropped and repainted on every press, even one that may not start
    // a band.
    if (tracker_.Shown()) {
        Erase();
        tracker_.DropMark();
    }
    if (!canStart)
        return;
    // The press records the scroll position with the point so that a later Track can follow
    // scrolling.
    tracker_.Press({at.x, at.y}, geometry_.ScrollPosition());
    // Capture is taken only once; CancelPress gives it back.
    if (!window_.HasCapture())
        window_.CaptureMouse();
}

void ViewBand::CancelPress()
{
    tracker_.CancelPress();
    if (window_.HasCapture())
        window_.ReleaseMouse();
}

bool ViewBand::Move(wxPoint at, bool buttonDown)
{
    // The system drag threshold is used with at least 1 pixel, so a metric of 0 or -1 still needs
    // real movement before a band starts.
    const int dragX = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_X, &window_), 1);
    const int dragY = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_Y, &window_), 1);
    if (tracker_.StartDrag({at.x, at.y}, buttonDown, dragX, dragY))
        window_.Refresh(false);
    return tracker_.Tracking();
}

DevicePoint ViewBand::EdgeScroll(wxPoint at) const
{
    const wxSize client = window_.GetClientSize();
    return BandEdgeScroll({at.x, at.y}, client.x, client.y, geometry_);
}

void ViewBand::Track(wxPoint at)
{
    tracker_.Track({at.x, at.y}, geometry_);
    window_.Refresh(false);
}

bool ViewBand::Release(int page)
{
    // Whether the view still holds the mouse goes to the tracker, which decides whether a band was
    // completed.
    return tracker_.Release(page, window_.HasCapture(), geometry_);
}

void ViewBand::Draw(cairo_t* cr, int page) const
{
    const std::optional<DeviceRect> frame = tracker_.Frame(page, geometry_);
    if (!frame)
        return;
    // A settled mark other than the selection is framed in grey; a band being dragged and the
    // selection box are framed in green.
    const bool marker
        = !tracker_.Tracking() && tracker_.State() == BandState::kMarked && tracker_.Mark() != BandMark::kSelection;
    DrawBandFrame(cr, *frame, marker ? kMarkerBrush : kBoxBrush);
}

} // namespace app
