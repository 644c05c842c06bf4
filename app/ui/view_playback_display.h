// The score view while the music plays: what the performance draws through
// (page turns, lit notes, the playing measure) and the zoom it plays at and
// ends at. It acts on the view it belongs to.
#pragma once

#include "app/play_zoom.h"
#include "app/ui/view_lit_notes.h"
#include "app/view_geometry.h"
#include "platform/gfx/dc_objects.h"
#include "platform/gfx/surface.h"
#include "playback/performance_view.h"

#include <memory>
#include <optional>
#include <vector>

struct _cairo;

namespace app {

class CPellumView;

class ViewPlaybackDisplay : public playback::PerformanceView {
public:
    explicit ViewPlaybackDisplay(CPellumView& view);

    // The frame starts and ends playback; the performance drives the rest.
    void BeginPlayback();
    // What Play asks of the performance's fit; its zoom comes back to
    // ApplyPlayZoom.
    PlayFit PlayFitRequest();
    // Plays at the performance's zoom ratio; returns the ratio taken.
    double ApplyPlayZoom(double ratio);
    // Ends the playback display: the playing zoom stays with no fit mode and
    // the scroll bars back, or a zoom chosen while playing applies; with
    // `forgetZoom` (a new document follows) the reset sets the zoom.
    void EndPlayback(bool forgetZoom = false);
    // Play failed to start: the view goes back to how it was before.
    void CancelPlayback();
    bool Playing() const { return playing_; }
    // The playing zoom and what playback ends at.
    const PlayZoom& PlayingZoom() const { return zoom_; }
    PlayZoom& PlayingZoom() { return zoom_; }
    const std::vector<score::PageRect>& LitNotes() const { return lit_.Notes(); }
    int PlayingMeasure() const { return playingMeasure_; }
    // Paints the lit notes over the page while playing.
    void Draw(struct _cairo* cr) const;

    // PerformanceView
    bool RenderPageImage(std::unique_ptr<platform::gfx::Surface>* image, int page, const score::PageRect& part,
                         int kind) override;
    std::unique_ptr<platform::gfx::GdiRegion> GetSelectionRegion(int page) override;
    SelectionRegions HandSelectionRegions() override;
    void ShowPreparedPage(playback::PreparedPage& page) override;
    void DrawPlayingNotes(const std::vector<score::PageRect>& rectangles, bool lit) override;
    void RestoreFromPageImage(int x, int y, int width, int height) override;
    void ClientSizeInScoreUnits(int* width, int* height) override;
    void StopPlayback() override;
    void SetPlayingMeasure(int measure) override;

private:
    // Ends the playing look (lit notes, play region): false when not playing.
    bool StopShowing();
    // Returns to `zoom`; a plain zoom keeps `corner` (by default the place now
    // at the window's corner) at the corner.
    void ReturnToZoom(const ViewZoom& zoom, std::optional<PagePoint> corner);
    // The bars come back and the still page is drawn.
    void ShowStill();

    CPellumView& view_;
    bool playing_ = false;
    PlayZoom zoom_;
    // The zoom a Play that fails to start returns to.
    struct ZoomBeforePlay {
        ViewZoom zoom;
        PagePoint corner;
    } beforePlay_;
    int playingMeasure_ = 0;
    ViewLitNotes lit_;
    std::unique_ptr<platform::gfx::GdiRegion> playRegion_;
};

} // namespace app
