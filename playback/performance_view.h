// What the playback performance and its page-image worker ask of the score
// view that plays. The score view implements it; tests use a recording fake.
// Coordinates are score units (twips from the page's top-left corner).
#pragma once

#include "playback/performance_actions.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::gfx {
class GdiRegion;
class Surface;
} // namespace platform::gfx

namespace playback {

class PreparedPage;

// Kinds of page image the worker asks for.
inline constexpr int kPageImageKind = 0; // the page as the view shows it
inline constexpr int kPageMaskKind = 1;  // the page without lines, the overlay for lit notes

class PerformanceView {
public:
    virtual ~PerformanceView() = default;

    using SelectionRegions = std::function<std::unique_ptr<platform::gfx::GdiRegion>(int page)>;

    // Worker thread. Draws page `page` (the whole page when `part` is empty)
    // into a new image made for it; false when the image cannot be made.
    // Called while the window thread keeps playing, so it may touch only the
    // score engine's drawing code, never a window or the current context.
    virtual bool RenderPageImage(std::unique_ptr<platform::gfx::Surface>* image, int page, const score::PageRect& part,
                                 int kind) = 0;
    // The selected passage's staff area on the page (a 1 x 1 region when
    // nothing is selected there); null when there is no score.
    virtual std::unique_ptr<platform::gfx::GdiRegion> GetSelectionRegion(int page) = 0;
    // Window thread, as a performance starts: what its page worker takes the
    // selection regions from, fixed now, so that a selection changed while
    // it runs is never read half-made. Empty: the worker asks
    // GetSelectionRegion.
    virtual SelectionRegions HandSelectionRegions() { return {}; }

    // Window thread, from here on.
    // Takes over the prepared page's page, images and region as the view's
    // own and hands the view's previous ones back into it (an exchange,
    // nothing freed: use PreparedPage::Exchange). A prepared page labelled
    // with a page but holding no image is one whose rendering failed or came
    // too late: the view draws that page directly.
    virtual void ShowPreparedPage(PreparedPage& page) = 0;
    // Draws every rectangle whose left is not negative lit, or unlit (the
    // clean page image).
    virtual void DrawPlayingNotes(const std::vector<score::PageRect>& rectangles, bool lit) = 0;
    // Paints the window from the page image as seen from score point (x, y).
    virtual void RestoreFromPageImage(int x, int y, int width, int height) = 0;
    // The window's client size converted to score units at the current zoom.
    virtual void ClientSizeInScoreUnits(int* width, int* height) = 0;
    // Stops the player and ends the playback display; calls
    // CPerformance::Stop while the performance plays.
    virtual void StopPlayback() = 0;
    // The measure number the status bar shows while playing.
    virtual void SetPlayingMeasure(int measure) = 0;
};

} // namespace playback
