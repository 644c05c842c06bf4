// Drawing a page: milliseconds per page of the demo song at screen and print
// resolutions; the same page through a back end that draws nothing (the cost
// of interpreting alone); and, side by side, poppler's pdftoppm rasterising
// our own PDF of the page at the same resolution.
#include <benchmark/benchmark.h>

#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/demo_score_fixture.h"
#include "platform/gfx/graphics.h"
#include "score/drawcode.h"
#include "score/gdiplus_drawops.h"
#include "score/mtdfile.h"

extern char** environ;

namespace {

namespace gfx = platform::gfx;

using Fixture = bench_support::DemoScore;

double RenderOnce(const MtdFile& file, int dpi)
{
    auto start = std::chrono::steady_clock::now();
    double scale = dpi / 1440.0;
    auto surface = gfx::Surface::CreateImage(static_cast<int>(file.GetPageWidth() * scale + 0.5),
                                             static_cast<int>(file.GetPageHeight() * scale + 0.5));
    gfx::Graphics graphics(*surface);
    graphics.SetPageTransform(gfx::Matrix::Scaling(scale, scale));
    benchmark::DoNotOptimize(DrawPageWithGdiPlus(file, 0, graphics));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_DrawDemoPage(benchmark::State& state)
{
    Fixture& fixture = bench_support::SharedDemoScore();
    int dpi = static_cast<int>(state.range(0));
    for (auto _ : state)
        RenderOnce(fixture.file, dpi);
    state.SetLabel(std::to_string(dpi) + " dpi");
}
BENCHMARK(BM_DrawDemoPage)->Arg(96)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

// Every operation does nothing: what is left is reading the drawing code.
void BM_InterpretDemoPageOnly(benchmark::State& state)
{
    Fixture& fixture = bench_support::SharedDemoScore();
    static DrawOps nothing = [] {
        DrawOps ops{};
        ops.SetGray = [](DrawDevice*, double) {};
        ops.SetLineJoin = ops.SetLineCap = ops.SetLineWidth = [](DrawDevice*, int32_t) {};
        ops.SaveState = ops.RestoreState = ops.ClipWithPath = ops.IntersectClipWithPath = ops.FillPath =
            ops.EvenOddFillPath = ops.StrokePath = ops.ShowLastChar = [](DrawDevice*) {};
        ops.SetCmykColor = [](DrawDevice*, uint8_t, uint8_t, uint8_t, uint8_t) {};
        ops.RectPath = [](DrawDevice*, int32_t, int32_t, int32_t, int32_t) {};
        ops.RoundRectPath = [](DrawDevice*, int32_t, int32_t, int32_t, int32_t, int32_t) {};
        ops.Translate = ops.MoveTo = ops.LineTo = ops.StrokeSegment = [](DrawDevice*, int32_t, int32_t) {};
        ops.Rotate = [](DrawDevice*, int32_t) {};
        ops.RotateAbout = ops.FillCircle = ops.ShowChar = [](DrawDevice*, int32_t, int32_t, int32_t) {};
        ops.ArcPath = ops.ArcPathReverse = [](DrawDevice*, int32_t, int32_t, int32_t, int32_t, int32_t) {};
        ops.DrawLine = ops.ShowRepeatedChar = [](DrawDevice*, int32_t, int32_t, int32_t, int32_t) {};
        ops.DrawDashedLine = [](DrawDevice*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {};
        ops.ShowText = ops.ShowTextRelative = ops.ShowTextOutline = [](DrawDevice*, const char*, int32_t, int32_t) {};
        ops.FillTriangle = ops.FillQuad = [](DrawDevice*, const DrawPoint*) {};
        ops.CurveTo = [](DrawDevice*, const DrawPoint*, int32_t) {};
        ops.FillCurvedBand = [](DrawDevice*, const DrawPoint*, DrawPoint, int32_t) {};
        ops.FillCurvedShape = [](DrawDevice*, const DrawPoint*, int32_t, int32_t, int32_t, int32_t, int32_t) {};
        ops.StrokeCurveSpan = [](DrawDevice*, const DrawPoint*, int32_t, int32_t, int32_t, int32_t, int32_t) {};
        ops.FillSlantedBar = [](DrawDevice*, int32_t, int32_t, int32_t, int32_t, int32_t) {};
        ops.StrokeBracket = [](DrawDevice*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {};
        ops.SelectFont = [](DrawDevice*, const FontDescription*, int32_t, int32_t, int32_t) {};
        return ops;
    }();
    int32_t size = 0;
    const uint8_t* code = fixture.file.GetPage(0, &size);
    auto device = NewDrawDevice(nullptr, &nothing);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunPageCode(device.get(), &fixture.file, code, size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_InterpretDemoPageOnly)->Unit(benchmark::kMicrosecond);

// Ours and pdftoppm at the same resolution, with the ratio (pdftoppm / ours).
void BM_OursBesidePdftoppm(benchmark::State& state)
{
    Fixture& fixture = bench_support::SharedDemoScore();
    int dpi = static_cast<int>(state.range(0));
    auto pdf = fixture.environment.Root() / "page.pdf";
    {
        auto surface = gfx::Surface::CreatePdf(pdf, fixture.file.GetPageWidth() / 20.0, fixture.file.GetPageHeight() / 20.0);
        gfx::Graphics graphics(*surface);
        graphics.SetPageTransform(gfx::Matrix::Scaling(0.05, 0.05));
        DrawPageWithGdiPlus(fixture.file, 0, graphics);
        graphics.ShowPage();
        surface->Finish();
    }
    std::string resolution = std::to_string(dpi), input = pdf.string();
    std::string output = (fixture.environment.Root() / "poppler").string();
    const char* argv[] = {"pdftoppm", "-r", resolution.c_str(), "-png", "-singlefile", input.c_str(), output.c_str(), nullptr};
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += RenderOnce(fixture.file, dpi);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawnp(&pid, "pdftoppm", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("pdftoppm is not installed");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        theirs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["pdftoppm_ms"] = theirs / n;
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
    state.SetLabel(std::to_string(dpi) + " dpi");
}
BENCHMARK(BM_OursBesidePdftoppm)->Arg(96)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
