// The playing zoom and the zoom playback ends at.
#include "app/play_zoom.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Ratios this close to 1 keep the factor, so that the page image stays valid.
constexpr double kSameRatio = 1e-9;

} // namespace

double PlayZoomLowerBound(bool expandPlay)
{
    return expandPlay ? 0.0 : 1.0;
}

double PlayFactor(double factor, double ratio, double lowerBound)
{
    // A non-finite or non-positive ratio or factor leaves the factor as it is.
    if (!std::isfinite(ratio) || ratio <= 0 || !std::isfinite(factor) || factor <= 0)
        return factor;
    // A lower bound of 0, which is what PlayZoomLowerBound gives with expansion on, raises
    // nothing.
    if (lowerBound > 0 && ratio < lowerBound)
        ratio = lowerBound;
    if (std::abs(ratio - 1.0) < kSameRatio)
        return factor;
    // The limits widen to include the current factor, so a view already beyond them is not pulled
    // back. At five times full size, a ratio of 2 stays at five times full size.
    const double smallest = std::min(kSmallestPlayFactor, factor);
    const double largest = std::max(kLargestPlayFactor, factor);
    return std::clamp(factor * ratio, smallest, largest);
}

void PlayZoom::Start(double factor)
{
    start_ = factor;
    // An earlier playback's requested zoom is dropped, so it cannot carry over into this one.
    requested_.reset();
    active_ = true;
}

double PlayZoom::Apply(double ratio, double lowerBound)
{
    // The ratio always applies to the factor Play started at, so a repeated Apply does not
    // compound.
    return PlayFactor(start_, ratio, lowerBound);
}

ViewZoom PlayZoom::Target(double playingFactor) const
{
    if (requested_)
        return *requested_;
    return {playingFactor, kFitNone, ZoomCommandForFactor(playingFactor)};
}

bool PlayZoom::RequestZoomLevel(int command)
{
    const double level = ZoomLevelRatio(command);
    // A command whose level ratio is 0 is refused, as is any request while nothing plays.
    if (!active_ || level == 0)
        return false;
    requested_ = ViewZoom{level * kFullSizeFactor, kFitNone, command};
    return true;
}

bool PlayZoom::RequestFitToggle(int mode)
{
    if (!active_ || (mode != kFitIntoWindow && mode != kFitWidth))
        return false;
    // The toggle compares against the zoom already requested, not the view. The same fit asked for
    // twice ends at full size with the first zoom command checked.
    if (EndFitMode() == mode)
        requested_ = ViewZoom{kFullSizeFactor, kFitNone, kCmdZoomFirst};
    else
        requested_ = ViewZoom{0, mode, 0};
    return true;
}

bool PlayZoom::RequestViewMode(int mode)
{
    if (!active_)
        return false;
    if (mode == kFitIntoWindow || mode == kFitWidth) {
        if (EndFitMode() != mode)
            requested_ = ViewZoom{0, mode, 0};
    } else if (mode == kFitNone) {
        requested_ = ViewZoom{kFullSizeFactor, kFitNone, kCmdZoomFirst};
    }
    return true;
}

std::optional<ViewZoom> PlayZoom::End(double playingFactor)
{
    if (!active_)
        return std::nullopt;
    // Clearing the flag makes a second End return none.
    active_ = false;
    return Target(playingFactor);
}

} // namespace app
