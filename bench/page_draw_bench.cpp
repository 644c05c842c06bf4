// Drawing a page: milliseconds per page of the demo song at screen and print
// resolutions; the same page through a back end that draws nothing (the cost
// of interpreting alone); and, side by side as whole processes that each
// write a PNG, `mtdtool render` on the score beside poppler's pdftoppm and
// mutool draw rasterising our own PDF of the page at the same resolution.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/demo_score_fixture.h"
#include "bench/process_timer.h"
#include "platform/gfx/graphics.h"
#include "score/draw/drawcode.h"
#include "score/draw/antialiased_drawops.h"
#include "score/document/mtdfile.h"

using score::DrawDevice;
using score::DrawOps;
using score::DrawPageWithGdiPlus;
using score::DrawPoint;
using score::FontDescription;
using score::MtdFile;
using score::NewDrawDevice;
using score::RunPageCode;

namespace {

namespace gfx = platform::gfx;

using Fixture = bench_support::DemoScore;

// Times one draw of page 0, counting surface creation as well as drawing. Page sizes are divided
// by 1440 units per inch: at 96 dpi the scale is 96 / 1440 ≈ 0.0667, so a width of 14,400 units
// gives 14,400 × 0.0667 + 0.5 → 960 pixels, the 0.5 rounding to the nearest pixel.
double RenderOnce(const MtdFile& file, int dpi)
{
    auto start = std::chrono::steady_clock::now();
    double scale = dpi / 1440.0;
    auto surface = gfx::Surface::CreateImage(
        static_cast<int>(file.GetPageWidth() * scale + 0.5), static_cast<int>(file.GetPageHeight() * scale + 0.5));
    gfx::Graphics graphics(*surface);
    // The page transform scales everything drawn, so the drawing code keeps working in page units
    // while the surface is sized in pixels.
    graphics.SetPageTransform(gfx::Matrix::Scaling(scale, scale));
    benchmark::DoNotOptimize(DrawPageWithGdiPlus(file, 0, graphics));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The benchmark library times the loop itself, so the milliseconds RenderOnce returns go unused
// here; the argument is the resolution in dots per inch.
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
    // Built once, on first call. Chained assignments give one empty function to every operation of
    // the same signature, so only the interpreter's own decoding and dispatching is left to time.
    static DrawOps nothing = [] {
        DrawOps ops{};
        ops.SetGray = [](DrawDevice*, double) {};
        ops.SetLineJoin = ops.SetLineCap = ops.SetLineWidth = [](DrawDevice*, int32_t) {};
        ops.SaveState = ops.RestoreState = ops.ClipWithPath = ops.IntersectClipWithPath = ops.FillPath
            = ops.EvenOddFillPath = ops.StrokePath = ops.ShowLastChar = [](DrawDevice*) {};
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
    // GetPage sets size to the length in bytes of page 0's drawing code, which each iteration
    // replays unchanged.
    const uint8_t* code = fixture.file.GetPage(0, &size);
    // The device gets no output target, only the empty operations.
    auto device = NewDrawDevice(nullptr, &nothing);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunPageCode(device.get(), &fixture.file, code, size));
    // Reporting iterations × size bytes makes the library show bytes of drawing code per second;
    // 10,000 iterations of a 20,000-byte page count 200,000,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_InterpretDemoPageOnly)->Unit(benchmark::kMicrosecond);

// The demo score and our own PDF of its page, written once.
struct PeerFiles {
    std::string score;
    std::string pdf;
};

const PeerFiles& SharedPeerFiles()
{
    // Written once, on first use, and shared by every resolution and both peers, so writing them
    // never falls inside a timed loop.
    static const PeerFiles files = [] {
        Fixture& fixture = bench_support::SharedDemoScore();
        PeerFiles written{
            (fixture.environment.Root() / "page.mtd").string(), (fixture.environment.Root() / "page.pdf").string()};
        if (FILE* out = std::fopen(written.score.c_str(), "wb")) {
            std::fwrite(fixture.bytes.data(), 1, fixture.bytes.size(), out);
            std::fclose(out);
        }
        // Dividing by 20 turns 1440-per-inch units into the 72-per-inch points of a PDF page:
        // 14,400 units become 720 points. The 0.05 scale below is the same 1/20 applied to
        // everything drawn.
        auto surface = gfx::Surface::CreatePdf(
            written.pdf, fixture.file.GetPageWidth() / 20.0, fixture.file.GetPageHeight() / 20.0);
        gfx::Graphics graphics(*surface);
        graphics.SetPageTransform(gfx::Matrix::Scaling(0.05, 0.05));
        DrawPageWithGdiPlus(fixture.file, 0, graphics);
        // ShowPage emits the single page, then Finish closes the surface, before any peer process
        // reads the file.
        graphics.ShowPage();
        surface->Finish();
        return written;
    }();
    return files;
}

// `mtdtool render` and a peer, each a whole process writing a PNG of the page
// at the same resolution, alternated in one run; ratio = peer / ours.
void OursBesidePeer(benchmark::State& state, const std::string& peer, const std::vector<std::string>& peerArguments)
{
    // A missing peer skips the benchmark with a message instead of timing a failed launch.
    if (!bench_support::ProgramExists(peer)) {
        state.SkipWithError((peer + " is not installed").c_str());
        return;
    }
    const PeerFiles& files = SharedPeerFiles();
    Fixture& fixture = bench_support::SharedDemoScore();
    std::string resolution = std::to_string(state.range(0));
    std::string ourPng = (fixture.environment.Root() / "ours.png").string();
    std::vector<std::string> ours = {VELMORA_MTDTOOL, "render", files.score, "--dpi", resolution, "-o", ourPng};
    std::vector<std::string> theirs = {peer};
    // Peer arguments are a template: the literal "DPI" becomes the resolution and "PDF" the path
    // of our PDF, anything else passes unchanged. For pdftoppm at 150 dpi, "-r DPI" becomes "-r
    // 150".
    for (const std::string& argument : peerArguments)
        theirs.push_back(argument == "DPI" ? resolution : argument == "PDF" ? files.pdf : argument);
    std::vector<double> oursMs, theirsMs;
    // Running ours and the peer back to back in each iteration lets drift in machine load fall on
    // both sides alike.
    for (auto _ : state) {
        double mine = bench_support::TimeProcess(ours);
        double other = bench_support::TimeProcess(theirs);
        // A negative time counts as a failed run; the benchmark stops and names which side failed.
        if (mine < 0 || other < 0) {
            state.SkipWithError(mine < 0 ? "mtdtool render failed" : (peer + " failed").c_str());
            return;
        }
        oursMs.push_back(mine);
        theirsMs.push_back(other);
    }
    // Takes the samples by value so sorting leaves the recorded order alone; with an even count it
    // picks the upper middle, index 2 of four samples.
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["ours_ms"] = median(oursMs);
    state.counters[peer + "_ms"] = median(theirsMs);
    // Above 1 means the peer took longer: medians of 120 ms for the peer and 80 ms for ours give
    // 1.5.
    state.counters["ratio"] = median(theirsMs) / median(oursMs);
    state.SetLabel(resolution + " dpi, medians");
}

void BM_OursBesidePdftoppm(benchmark::State& state)
{
    Fixture& fixture = bench_support::SharedDemoScore();
    // With -singlefile pdftoppm adds the extension to this name itself; mutool below is given a
    // full file name.
    std::string output = (fixture.environment.Root() / "poppler").string();
    OursBesidePeer(state, "pdftoppm", {"-r", "DPI", "-png", "-singlefile", "PDF", output});
}
// Real time is reported because the work runs in child processes, whose CPU time this process does
// not accrue.
BENCHMARK(BM_OursBesidePdftoppm)->Arg(96)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OursBesideMutool(benchmark::State& state)
{
    Fixture& fixture = bench_support::SharedDemoScore();
    std::string output = (fixture.environment.Root() / "mupdf.png").string();
    // The trailing "1" picks the first page of the one-page PDF, mutool counting pages from 1.
    OursBesidePeer(state, "mutool", {"draw", "-q", "-r", "DPI", "-o", output, "PDF", "1"});
}
BENCHMARK(BM_OursBesideMutool)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
