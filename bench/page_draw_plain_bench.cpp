// Drawing a page with the plain back end, beside the anti-aliased one in the
// same run: milliseconds per page of the demo song at screen and print
// resolutions, and a page printed to PDF with its header.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/demo_score_fixture.h"
#include "platform/gfx/dc.h"
#include "platform/resources.h"
#include "score/draw/drawcode.h"
#include "score/draw/plain_drawops.h"
#include "score/document/mtdfile.h"
#include "score/draw/title_block.h"

using score::DrawPageWithGdi;
using score::MapTwipsToDevice;
using score::PageHeaderInfo;
using score::PrintPageHeader;

namespace {

namespace gfx = platform::gfx;

using Fixture = bench_support::DemoScore;

void BM_DrawDemoPagePlain(benchmark::State& state)
{
    Fixture& fixture = bench_support::SharedDemoScore();
    int dpi = static_cast<int>(state.range(0));
    double scale = dpi / 1440.0;
    for (auto _ : state) {
        auto surface = gfx::Surface::CreateImage(static_cast<int>(fixture.file.GetPageWidth() * scale + 0.5),
            static_cast<int>(fixture.file.GetPageHeight() * scale + 0.5));
        gfx::DeviceInfo info;
        info.dpiX = info.dpiY = dpi;
        auto dc = gfx::DeviceContext::ForSurface(*surface, info);
        MapTwipsToDevice(*dc);
        benchmark::DoNotOptimize(DrawPageWithGdi(fixture.file, 0, *dc));
    }
    state.SetLabel(std::to_string(dpi) + " dpi");
}
BENCHMARK(BM_DrawDemoPagePlain)->Arg(96)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

// A printed page: header and page at printer resolution into a PDF file.
void BM_PrintDemoPagePlainToPdf(benchmark::State& state)
{
    Fixture& fixture = bench_support::SharedDemoScore();
    auto pdf = fixture.environment.Root() / "plain.pdf";
    constexpr int kDpi = 1200;
    for (auto _ : state) {
        auto surface
            = gfx::Surface::CreatePdf(pdf, fixture.file.GetPageWidth() / 20.0, fixture.file.GetPageHeight() / 20.0);
        PrintPageHeader(fixture.file, *surface, kDpi, platform::ResourceString, PageHeaderInfo{});
        gfx::DeviceInfo info;
        info.dpiX = info.dpiY = kDpi;
        info.printer = true;
        auto dc = gfx::DeviceContext::ForSurface(*surface, info);
        MapTwipsToDevice(*dc);
        benchmark::DoNotOptimize(DrawPageWithGdi(fixture.file, 0, *dc));
        dc.reset();
        surface->Finish();
    }
}
BENCHMARK(BM_PrintDemoPagePlainToPdf)->Unit(benchmark::kMillisecond);

} // namespace
