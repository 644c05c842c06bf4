// Whether a pixel of a drawn surface is ink, and how much ink an area holds:
// the drawing tests look for marks on a white page this one way.
#pragma once

#include "platform/gfx/surface.h"

namespace testing_support {

// The channels that must all be dark for a pixel to be ink. Red alone finds
// black and blue marks; green alone also finds red ones; all three leave out
// any colour that is bright in one channel.
enum InkChannels : unsigned { kInkRed = 1, kInkGreen = 2, kInkBlue = 4, kInkAll = 7 };

inline bool IsInk(platform::gfx::Argb pixel, unsigned channels = kInkRed)
{
    const bool red = ((pixel >> 16) & 0xFF) < 128, green = ((pixel >> 8) & 0xFF) < 128, blue = (pixel & 0xFF) < 128;
    return (!(channels & kInkRed) || red) && (!(channels & kInkGreen) || green) && (!(channels & kInkBlue) || blue);
}

// Ink pixels in [x0, x1) x [y0, y1), looking at every `step`th row and column.
inline int InkPixels(const platform::gfx::Surface& surface, int x0, int y0, int x1, int y1, int step = 1)
{
    int ink = 0;
    for (int y = y0; y < y1; y += step)
        for (int x = x0; x < x1; x += step)
            ink += IsInk(surface.Pixel(x, y));
    return ink;
}

inline int InkPixels(const platform::gfx::Surface& surface, int step = 1)
{
    return InkPixels(surface, 0, 0, static_cast<int>(surface.Width()), static_cast<int>(surface.Height()), step);
}

} // namespace testing_support
