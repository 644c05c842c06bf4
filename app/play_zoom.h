// PlayZoom: the zoom the score view plays at and the zoom it ends at. At Play
// the performance asks for a ratio of the view's factor (what fits a system
// into the window); the view plays at that factor, kept within its limits.
// When playback ends the view keeps that factor with no fit mode, so the page
// stays as the music left it, unless the user chose a zoom while it played.
#pragma once

#include "app/commands/frame_ids.h"
#include "app/view_geometry.h"

#include <functional>
#include <optional>

namespace app {

// Playback works from whole-page images: never larger than four times full size.
inline constexpr double kSmallestPlayFactor = kLargestCachedFactor;
// Never smaller than the smallest zoom level (quarter size).
inline constexpr double kLargestPlayFactor = 4 * kFullSizeFactor;

// A zoom: factor, fit mode and the checked zoom command (0 none). With a fit
// mode the factor is 0: the fit decides it when it applies.
struct ViewZoom {
    double factor = kFullSizeFactor;
    int fitMode = kFitNone;
    int zoomCommand = kCmdZoomFirst;
    bool operator==(const ViewZoom&) const = default;
};

// The lower bound of the performance's zoom ratio: with "ExpandPlayOption"
// off the page is never enlarged for playback (1), with it on it may be (0).
double PlayZoomLowerBound(bool expandPlay);

// The factor to play at for the performance's `ratio` of `factor`. A ratio
// that is not a positive number changes nothing; one below `lowerBound` is
// raised to it; the result stays within the play limits, or where the user
// already was when that lies beyond them.
double PlayFactor(double factor, double ratio, double lowerBound);

// What the view asks of the performance's fit, and where the fitted zoom goes.
struct PlayFit {
    double zoomLowerBound = 1.0; // 1: the page is never enlarged; 0: no bound
    bool wideLayout = false;     // fit the width from the system's left, clefs included
    int partKey = 0;             // the chosen part (1-based) followed through tall systems; 0 all
    // Takes the performance's zoom ratio and returns the one the view took
    // (new factor / old factor); without it the zoom stays.
    std::function<double(double)> applyZoom;
};

class PlayZoom {
public:
    // Play starts with the view at `factor`.
    void Start(double factor);
    // The performance's ratio arrived: returns the factor to play at.
    double Apply(double ratio, double lowerBound);
    bool Active() const { return active_; }
    // The zoom playback ends at with the view playing at `playingFactor`:
    // what the user chose while it played, else that factor with no fit mode
    // and the zoom level marked only when the factor is one.
    ViewZoom Target(double playingFactor) const;

    // Zoom requests while playing do not touch the playing zoom (the
    // performance's pages and scrolls are made for it); they apply when
    // playback ends. Each returns false when nothing plays.
    bool RequestZoomLevel(int command);
    // A fit command toggles: the mode on, or off to full size when it was on.
    bool RequestFitToggle(int mode);
    // The options' view mode: 0 full size, 1 fit into window, 2 fit width.
    bool RequestViewMode(int mode);

    // Playback ended: the zoom to end at, once; none when nothing played.
    std::optional<ViewZoom> End(double playingFactor);
    // A new document replaces the one that played: its reset sets the zoom.
    void Forget() { active_ = false; }

private:
    // The fit mode playback ends at so far.
    int EndFitMode() const { return requested_ ? requested_->fitMode : kFitNone; }

    double start_ = kFullSizeFactor;
    std::optional<ViewZoom> requested_;
    bool active_ = false;
};

} // namespace app
