// Conversions between tempo-control positions and shown tempo values.
#include "app/tempo_scale.h"

#include <algorithm>
#include <cstdint>

namespace app {

int TempoScale::PosToValue(int position) const
{
    // The position is held to the range with its bounds in either order; on 0..6144, 3072 stays as
    // it is.
    const uint64_t p = static_cast<uint64_t>(std::clamp(position, std::min(minimum_, maximum_), std::max(minimum_, maximum_)));
    const uint64_t base = static_cast<uint64_t>(std::max(base_, 0));
    // The threshold is the scale's own middle, whatever the range.
    if (p >= 3072)
        return static_cast<int>(std::min<uint64_t>((512 + (p - 2048) * base) / 1024, INT32_MAX));
    const uint64_t d = 4096 - p;
    // Below the middle the value is 1024 * base / (4096 - p), rounded: with base 60, position 2048
    // gives (1024 + 61440) / 2048 = 30; d never reaches 0 here because p < 3072.
    return static_cast<int>(std::min<uint64_t>((d / 2 + 1024 * base) / d, INT32_MAX));
}

int TempoScale::ValueToPos(int value)
{
    if (base_ == 0)
        base_ = kDefaultBaseTempo;
    // A value of 0 or less maps to the range's minimum, which also keeps v from being a divisor of
    // 0 below.
    if (value <= 0)
        return minimum_;
    const int64_t b = base_ > 0 ? base_ : kDefaultBaseTempo;
    const int64_t v = value;
    int64_t position;
    // This reverses PosToValue: with base 60, value 120 gives (30 + 122880) / 60 + 2048 = 4096.
    if (v >= b)
        position = (b / 2 + v * 1024) / b + 2048;
    else
        position = 4096 - (v / 2 + b * 1024) / v;
    position = std::min<int64_t>(position, maximum_);
    position = std::max<int64_t>(position, minimum_);
    return static_cast<int>(position);
}

std::string TempoPopupLabel(int position, int minimum, int maximum)
{
    // On 0..6144 the middle is 3072, and position 2048 gives (1024 + 1024) * 100 / 1024 = 200,
    // shown as " -200% ".
    const int64_t middle = minimum + (static_cast<int64_t>(maximum) - minimum) / 2;
    const int64_t p = position;
    if (p >= minimum && p < middle)
        return " -" + std::to_string((middle - p + 1024) * 100 / 1024) + "% ";
    if (p > middle && p <= maximum)
        return " +" + std::to_string((p - middle + 1024) * 100 / 1024) + "% ";
    return "Default Tempo";
}

int TempoPopupPositionAt(int x, int clientWidth, int minimum, int maximum)
{
    // Six pixels are taken off for the thumb; a client 6 pixels wide or narrower, or an empty
    // range, gives the minimum.
    const int track = clientWidth - 6;
    if (track <= 0 || maximum <= minimum)
        return minimum;
    const double pixelsPerPosition = static_cast<double>(track) / (static_cast<int64_t>(maximum) - minimum);
    const int held = std::clamp(x, 0, track);
    // The pixel count is divided by pixels per position and truncated, and min keeps the far end
    // at maximum.
    return std::min(maximum, static_cast<int>(held / pixelsPerPosition) + minimum);
}

} // namespace app
