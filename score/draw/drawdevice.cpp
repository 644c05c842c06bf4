/*
 * Supplies the default back-end hooks, which do nothing or report no limit, and the device helpers
 * that back ends share: creation, the per-page reset, the dash allowance and vector scaling.
 * NewDrawDevice leaves the state unowned and ends with the same reset that each page gets, so a
 * fresh device and a reset one hold the same per-page values.
 */
#include "score/draw/drawdevice.h"

#include <cmath>
#include <cstdlib>

namespace score {

void DrawBackEndState::ReleaseSelections(DrawDevice&) {}

int32_t DrawBackEndState::ThickLineThreshold() const { return -1; }

void DrawBackEndState::StartPage() {}

bool DrawBackEndState::WorkExhausted() const { return false; }

std::unique_ptr<DrawDevice> NewDrawDevice(DrawBackEndState* state, const DrawOps* ops)
{
    auto device = std::make_unique<DrawDevice>();
    device->state = state;
    device->ops = ops;
    device->textScale = 1.0;
    ResetDrawDevice(device.get());
    return device;
}

void ResetDrawDevice(DrawDevice* device)
{
    device->lineWidth = 1;
    device->lastChar = -1;
    device->lastCharX = 0;
    device->lastLineX = device->lastLineY = device->lastLineDx = device->lastLineDy = -1;
    device->fontIndex = -1;
    device->inPath = 0;
    device->textAngle = 0;
    device->thickLineThreshold = kDefaultThickLineThreshold;
    device->dashesLeft = kMaxDashesPerPage;
    // A device with a null state still gets its own values reset; only the back-end release is
    // skipped.
    if (device->state)
        device->state->ReleaseSelections(*device);
}

bool TakeDashes(DrawDevice* device, double count)
{
    // Written as !(count >= 0) so that a NaN count is refused as well; a refused count leaves the
    // allowance untouched.
    if (!(count >= 0) || count > kMaxDashesPerStroke || count > device->dashesLeft)
        return false;
    device->dashesLeft -= count;
    return true;
}

void ScaleVector(int32_t dx, int32_t dy, int32_t n, double a, double b, double* aLength, double* bLength,
                 double* length)
{
    // Squares in 64 bits: page coordinates may be large enough to overflow 32.
    double len;
    // Axis-aligned vectors skip the square root, so their length is exact.
    if (dy == 0)
        len = std::fabs(static_cast<double>(dx));
    else if (dx == 0)
        len = std::fabs(static_cast<double>(dy));
    else
        len = std::sqrt(static_cast<double>(static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy));
    *length = len;
    // Example: dx 3, dy 4 and n 5 give length 5 and unit 1, so a 2 and b 3 give lengths 2 and 3.
    double unit = n != 0 ? len / n : len;
    *bLength = b * unit;
    *aLength = a * unit;
}

void DrawElevenPointShape(DrawDevice* device, const int32_t* values, int32_t flag, int32_t dash, int32_t gap,
                          int32_t startPercent, int32_t endPercent)
{
    DrawPoint points[11];
    points[0] = {values[0], values[1]};
    for (int k = 1; k <= 10; ++k)
        points[k] = {WrapAdd(values[0], values[2 * k]), WrapAdd(values[1], values[2 * k + 1])};
    device->ops->FillCurvedShape(device, points, flag, dash, gap, startPercent, endPercent);
}

} // namespace score
