// Runs arbitrary bytes as one page's drawing code on a small image with each
// back end: the anti-aliased one through Graphics and the plain one through a
// device context, both mapped as a page is at 96 dpi. A slow input fails the
// run like a crash (scripts/fuzz sets libFuzzer's time-out per input).
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/fuzz_root.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/graphics.h"
#include "score/draw/drawcode.h"
#include "score/draw/plain_drawops.h"
#include "score/draw/antialiased_drawops.h"

using score::GdiDeviceState;
using score::GdiDrawOps;
using score::GdiPlusDrawOps;
using score::GdiState;
using score::kPenEndCapFlat;
using score::kPenJoinMiter;
using score::MapTwipsToDevice;
using score::NewDrawDevice;
using score::RunPageCode;

namespace gfx = platform::gfx;

namespace {

constexpr int kImageSide = 48;
constexpr double kTwipsPerInch = 1440.0;
constexpr int kDpi = 96;

// The first byte picks the image's mapping, so that both small and large
// scales are reached: 96 dpi, or a page zoomed eight times.
double ScaleFor(uint8_t choice)
{
    return (choice & 1) ? 8 * kDpi / kTwipsPerInch : kDpi / kTwipsPerInch;
}

void DrawAntiAliased(const uint8_t* code, int32_t size, double scale)
{
    auto surface = gfx::Surface::CreateImage(kImageSide, kImageSide);
    if (!surface)
        return;
    gfx::Graphics graphics(*surface);
    graphics.SetPageTransform(gfx::Matrix::Scaling(scale, scale));
    GdiState state(&graphics);
    auto device = NewDrawDevice(&state, &GdiPlusDrawOps);
    device->penEndCap = kPenEndCapFlat;
    device->penJoin = kPenJoinMiter;
    RunPageCode(device.get(), nullptr, code, size);
}

void DrawPlain(const uint8_t* code, int32_t size, double scale)
{
    auto surface = gfx::Surface::CreateImage(kImageSide, kImageSide);
    if (!surface)
        return;
    gfx::DeviceInfo info;
    info.dpiX = info.dpiY = static_cast<int>(scale * kTwipsPerInch + 0.5);
    auto dc = gfx::DeviceContext::ForSurface(*surface, info);
    if (!dc)
        return;
    MapTwipsToDevice(*dc);
    dc->SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
    dc->SelectPen(gfx::GetStockPen(gfx::BLACK_PEN));
    dc->SetTextAlign(gfx::TA_BASELINE | gfx::TA_UPDATECP);
    dc->SetBkMode(gfx::TRANSPARENT);
    GdiDeviceState state(dc.get());
    auto device = NewDrawDevice(&state, &GdiDrawOps);
    device->penEndCap = gfx::PS_ENDCAP_FLAT;
    device->penJoin = gfx::PS_JOIN_MITER;
    RunPageCode(device.get(), nullptr, code, size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UsePrivateRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    double scale = ScaleFor(data[0]);
    const uint8_t* code = data + 1;
    int32_t codeSize = static_cast<int32_t>(size - 1);
    DrawAntiAliased(code, codeSize, scale);
    DrawPlain(code, codeSize, scale);
    return 0;
}
