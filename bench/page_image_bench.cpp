// The score view's page images: the demo page drawn at 50, 100, 200 and 400 %
// zoom as the view draws it, with the time per pixel, which should stay flat
// as the zoom grows.
#include <benchmark/benchmark.h>

#include "app/page_renderer.h"
#include "bench/demo_score_fixture.h"
#include "score/document/mtdfile.h"

namespace {

using Fixture = bench_support::DemoScore;

void BM_PageImageAtZoom(benchmark::State& state)
{
    Fixture& fixture = bench_support::SharedDemoScore();
    const int percent = static_cast<int>(state.range(0));
    app::PageImageRequest request;
    request.pixelsPerTwip = app::kDefaultScreenDpi / (100.0 * app::kFullSizeFactor) * percent / 100.0;
    request.backEnd = state.range(1) ? app::DrawBackEnd::kPlain : app::DrawBackEnd::kAntiAliased;
    double pixels = 0;
    for (auto _ : state) {
        auto image = app::RenderPageImage(fixture.file, request);
        pixels = image ? image->Width() * image->Height() : 0;
        benchmark::DoNotOptimize(image);
    }
    state.counters["pixels"] = pixels;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(percent) + " % " + (state.range(1) ? "plain" : "anti-aliased"));
}
BENCHMARK(BM_PageImageAtZoom)->ArgsProduct({{50, 100, 200, 400}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
