// PlayZoom: the zoom the score view plays at and the zoom it returns to. At
// Play the performance asks for a ratio of the view's factor (what fits a
// system into the window); the view plays at that factor, kept within its
// limits, and when playback ends it returns to the factor, fit mode and zoom
// command the user had, or to the one the user chose while it played.
#pragma once

#include "app/view_geometry.h"

#include <functional>
#include <optional>

namespace app {

// Playback works from whole-page images: never larger than four times full size.
inline constexpr double kSmallestPlayFactor = kLargestCachedFactor;
// Never smaller than the smallest zoom level (quarter size).
inline constexpr double kLargestPlayFactor = 4 * kFullSizeFactor;

// The zoom the user chose: factor, fit mode and the checked zoom command (0 none).
struct ViewZoom {
    double factor = kFullSizeFactor;
    int fitMode = kFitNone;
    int zoomCommand = 620;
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
    // Takes the performance's zoom ratio and returns the one the view took
    // (new factor / old factor); without it the zoom stays.
    std::function<double(double)> applyZoom;
};

class PlayZoom {
public:
    // Play starts: `user` is what the view shows now.
    void Save(const ViewZoom& user);
    // The performance's ratio arrived: returns the factor to play at.
    double Apply(double ratio, double lowerBound);
    bool Active() const { return active_; }
    // The zoom to return to (the user's, or what the user chose while playing).
    const ViewZoom& Saved() const { return saved_; }

    // Zoom requests while playing do not touch the playing zoom (the
    // performance's pages and scrolls are made for it); they change what
    // playback returns to. Each returns false when nothing plays.
    bool RequestZoomLevel(int command);
    // A fit command toggles: the mode on, or off to full size when it was on.
    bool RequestFitToggle(int mode);
    // The options' view mode: 0 full size, 1 fit into window, 2 fit width.
    bool RequestViewMode(int mode);

    // Playback ended: the zoom to return to, once; none when nothing played.
    std::optional<ViewZoom> End();
    // A new document replaces the one that played: nothing to return to.
    void Forget() { active_ = false; }

private:
    ViewZoom saved_;
    bool active_ = false;
};

} // namespace app
