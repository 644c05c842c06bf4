// The score view's playback display: page turns, lit notes and the playing zoom.
#include "app/ui/view_playback_display.h"

#include "app/ui/main_frame.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/pellum_view.h"
#include "playback/prepared_page.h"

#include <optional>
#include <utility>

using playback::PerformanceView;
using playback::PreparedPage;
using playback::kPageMaskKind;
using score::PageRect;

namespace app {

namespace gfx = platform::gfx;

ViewPlaybackDisplay::ViewPlaybackDisplay(CPellumView& view)
    : view_(view), lit_(view, view.geometry_, view.options_)
{
}

void ViewPlaybackDisplay::BeginPlayback()
{
    CPellumView& v = view_;
    v.band_.Erase();
    v.SyncScrollPosition();
    beforePlay_ = {{v.geometry_.Factor(), v.geometry_.FitMode(), v.zoomCommand_}, v.geometry_.GetPagePointOfScroll()};
    zoom_.Start(v.geometry_.Factor());
    playing_ = true;
    // The performance scrolls the page itself: its view is the whole window.
    v.ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    lit_.Clear();
    playingMeasure_ = 0;
    v.Refresh(false);
}

PlayFit ViewPlaybackDisplay::PlayFitRequest()
{
    PlayFit fit;
    fit.zoomLowerBound = PlayZoomLowerBound(view_.options_.expandPlayOption != 0);
    fit.wideLayout = view_.options_.includeClefOption != 0;
    // Tall systems show only the chosen part's staves.
    fit.partKey = view_.document_.CurrentInstrument();
    fit.applyZoom = [this](double ratio) { return ApplyPlayZoom(ratio); };
    return fit;
}

double ViewPlaybackDisplay::ApplyPlayZoom(double ratio)
{
    if (!playing_)
        return 1.0;
    CPellumView& v = view_;
    const double old = v.geometry_.Factor();
    const double factor = zoom_.Apply(ratio, PlayZoomLowerBound(v.options_.expandPlayOption != 0));
    if (factor != old) {
        v.SyncScrollPosition();
        // The page point at the corner stays.
        v.geometry_.SetZoom(v.geometry_.GetPagePointOfScroll(), factor / kFullSizeFactor);
        v.ApplyGeometry();
        v.RebuildPageImage();
    }
    // The lit notes are drawn from the line-free page at the playing zoom.
    lit_.Overlay() = v.RenderPageImage(v.currentPage_, {}, true);
    v.Refresh(false);
    return v.geometry_.Factor() / old;
}

bool ViewPlaybackDisplay::StopShowing()
{
    if (!playing_)
        return false;
    playing_ = false;
    lit_.Clear();
    lit_.Overlay().reset();
    playRegion_.reset();
    return true;
}

void ViewPlaybackDisplay::ReturnToZoom(const ViewZoom& zoom, std::optional<PagePoint> corner)
{
    CPellumView& v = view_;
    // Measured while the bars are still hidden: they come back as the zoom
    // needs them, and a fit mode follows them as it always does.
    v.MeasureClientArea();
    const double before = v.geometry_.Factor();
    if (zoom.fitMode != kFitNone)
        v.geometry_.SetFitMode(zoom.fitMode);
    else
        v.geometry_.SetZoom(corner ? *corner : v.geometry_.GetPagePointOfScroll(), zoom.factor == before ? 0 : zoom.factor / kFullSizeFactor);
    v.zoomCommand_ = zoom.zoomCommand;
    if (v.geometry_.Factor() != before)
        v.RebuildPageImage();
}

void ViewPlaybackDisplay::ShowStill()
{
    CPellumView& v = view_;
    v.ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
    v.ApplyGeometry();
    v.Refresh(false);
}

void ViewPlaybackDisplay::EndPlayback(bool forgetZoom)
{
    if (!StopShowing())
        return;
    if (forgetZoom)
        zoom_.Forget();
    // The playing zoom stays, without a fit mode, with the place the music
    // reached at the corner; a zoom chosen while playing applies now.
    if (std::optional<ViewZoom> zoom = zoom_.End(view_.geometry_.Factor()))
        ReturnToZoom(*zoom, std::nullopt);
    ShowStill();
}

void ViewPlaybackDisplay::CancelPlayback()
{
    if (!StopShowing())
        return;
    zoom_.Forget();
    ReturnToZoom(beforePlay_.zoom, beforePlay_.corner);
    ShowStill();
}

void ViewPlaybackDisplay::Draw(struct _cairo* cr) const
{
    if (playing_)
        lit_.Draw(cr);
}

bool ViewPlaybackDisplay::RenderPageImage(std::unique_ptr<gfx::Surface>* image, int page, const PageRect& part,
                                          int kind)
{
    // The geometry and the document do not change while playback runs.
    *image = view_.RenderPageImage(page, part, kind == kPageMaskKind);
    return *image != nullptr;
}

namespace {

std::unique_ptr<gfx::GdiRegion> RegionOf(const std::optional<std::vector<PageRect>>& rectangles)
{
    if (!rectangles)
        return nullptr;
    auto region = std::make_unique<gfx::GdiRegion>();
    for (const PageRect& rect : *rectangles)
        region->AddRectangle({rect.left, rect.top, rect.right, rect.bottom});
    return region;
}

} // namespace

std::unique_ptr<gfx::GdiRegion> ViewPlaybackDisplay::GetSelectionRegion(int page)
{
    return RegionOf(view_.document_.SelectionRectangles(page));
}

PerformanceView::SelectionRegions ViewPlaybackDisplay::HandSelectionRegions()
{
    // The worker tints from the passage as it is now, not from the current
    // context, which a selection command may replace while it draws.
    auto snapshot = std::make_shared<const SelectionSnapshot>(view_.document_.SnapshotSelection());
    return [snapshot](int page) { return RegionOf(snapshot->Rectangles(page)); };
}

void ViewPlaybackDisplay::ShowPreparedPage(PreparedPage& page)
{
    const int shown = page.Page();
    if (shown < 0)
        return;
    CPellumView& v = view_;
    const bool rendered = page.PageImage() != nullptr;
    int previous = v.currentPage_;
    page.Exchange(&previous, &v.page_.Image(), &playRegion_, &lit_.Overlay());
    v.page_.Forget();
    v.currentPage_ = shown;
    if (CPageNumberEdit* box = v.frame_.PageBox())
        box->SetPageNumber(shown + 1);
    lit_.Clear();
    // The tint follows the passage onto the new page.
    v.tint_.Take(playRegion_.get());
    if (!rendered) {
        // Rendering failed or came late: this page is drawn directly.
        v.RebuildPageImage();
        lit_.Overlay() = v.RenderPageImage(v.currentPage_, {}, true);
    }
    v.Refresh(false);
}

void ViewPlaybackDisplay::DrawPlayingNotes(const std::vector<PageRect>& rectangles, bool lit)
{
    lit_.Light(rectangles, lit);
}

void ViewPlaybackDisplay::RestoreFromPageImage(int x, int y, int, int)
{
    CPellumView& v = view_;
    v.SyncScrollPosition();
    const DevicePoint scroll = v.geometry_.ScrollPosition();
    const DevicePoint at = v.geometry_.PageToDevice({x, y});
    if (v.geometry_.ScrollTo(scroll.x + at.x, scroll.y + at.y))
        v.ApplyGeometry();
    v.Refresh(false);
}

void ViewPlaybackDisplay::ClientSizeInScoreUnits(int* width, int* height)
{
    int w = 0, h = 0;
    view_.GetClientSize(&w, &h);
    const double perTwip = view_.geometry_.PixelsPerTwip();
    *width = perTwip > 0 ? static_cast<int>(w / perTwip) : 0;
    *height = perTwip > 0 ? static_cast<int>(h / perTwip) : 0;
}

void ViewPlaybackDisplay::StopPlayback()
{
    view_.frame_.StopPlayback();
}

void ViewPlaybackDisplay::SetPlayingMeasure(int measure)
{
    playingMeasure_ = measure;
}

} // namespace app
