// The playing zoom and the zoom playback returns to.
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
    if (!std::isfinite(ratio) || ratio <= 0 || !std::isfinite(factor) || factor <= 0)
        return factor;
    if (lowerBound > 0 && ratio < lowerBound)
        ratio = lowerBound;
    if (std::abs(ratio - 1.0) < kSameRatio)
        return factor;
    const double smallest = std::min(kSmallestPlayFactor, factor);
    const double largest = std::max(kLargestPlayFactor, factor);
    return std::clamp(factor * ratio, smallest, largest);
}

void PlayZoom::Save(const ViewZoom& user)
{
    saved_ = user;
    active_ = true;
}

double PlayZoom::Apply(double ratio, double lowerBound)
{
    return PlayFactor(saved_.factor, ratio, lowerBound);
}

bool PlayZoom::RequestZoomLevel(int command)
{
    const double level = ZoomLevelRatio(command);
    if (!active_ || level == 0)
        return false;
    saved_ = {level * kFullSizeFactor, kFitNone, command};
    return true;
}

bool PlayZoom::RequestFitToggle(int mode)
{
    if (!active_ || (mode != kFitIntoWindow && mode != kFitWidth))
        return false;
    if (saved_.fitMode == mode)
        saved_ = {kFullSizeFactor, kFitNone, 620};
    else
        saved_ = {saved_.factor, mode, 0};
    return true;
}

bool PlayZoom::RequestViewMode(int mode)
{
    if (!active_)
        return false;
    if (mode == kFitIntoWindow || mode == kFitWidth) {
        if (saved_.fitMode != mode)
            saved_ = {saved_.factor, mode, 0};
    } else if (mode == kFitNone) {
        saved_ = {kFullSizeFactor, kFitNone, 620};
    }
    return true;
}

std::optional<ViewZoom> PlayZoom::End()
{
    if (!active_)
        return std::nullopt;
    active_ = false;
    return saved_;
}

} // namespace app
