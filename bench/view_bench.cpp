// The score view in its window, in process on a private display server: from
// opening a 200-page score to its first page painted, and the repaint after
// a page turn and after a zoom change, in a 1280x1024 window.
#include <benchmark/benchmark.h>

#include "app/options/app_options.h"
#include "app/commands/frame_ids.h"
#include "app/pellum_doc.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "fonts/program_fonts.h"
#include "platform/environment.h"
#include "score/fonts/fontfiles.h"
#include "support/gui_test.h"
#include "support/stub_document_host.h"
#include "support/temp_environment.h"
#include "long_score.h"
#include "tools/writer/container_writer.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <memory>

using score::FontInstaller;

namespace {

using namespace app;

std::filesystem::path WriteLongScore(const std::filesystem::path& path, int pages)
{
    const std::vector<uint8_t> bytes = bench_support::LongScoreBytes(pages);
    if (bytes.empty())
        return {};
    mtdwriter::WriteFileBytes(path.string(), bytes);
    return path;
}

struct Fixture {
    testing_support::TempEnvironment environment;
    FontInstaller fonts;
    std::filesystem::path score;
    bool ready = false;

    Fixture()
    {
        testing_support::kGuiEnvironment->SetUp();
        if (!testing_support::GuiAvailable())
            return;
        fonts.Install(fonts::ProgramFontResource, platform::Environment::Current().ProgramDir(), true);
        score = WriteLongScore(environment.Root() / "long.mtd", 200);
        ready = !score.empty();
    }
};

Fixture& Shared()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// One open window on the long score.
struct Window {
    testing_support::StubDocumentHost host{true};
    AppOptions options;
    std::unique_ptr<CPellumDoc> document;
    CMainFrame* frame = nullptr;

    bool Open(const std::filesystem::path& score)
    {
        options.Load();
        document = std::make_unique<CPellumDoc>(host);
        frame = new CMainFrame(options, *document);
        frame->SetSize(1280, 1024);
        if (!frame->OpenDocument(score) || !testing_support::ShowAndWait(*frame))
            return false;
        return testing_support::PumpUntil([&] { return frame->View()->HasPaintedPage(); });
    }
    ~Window()
    {
        if (frame)
            frame->Destroy();
        testing_support::PumpEvents();
    }
};

void BM_StartToFirstPage(benchmark::State& state)
{
    Fixture& fixture = Shared();
    if (!fixture.ready) {
        state.SkipWithError("no display server");
        return;
    }
    int pages = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto window = std::make_unique<Window>();
        if (!window->Open(fixture.score)) {
            state.SkipWithError("the first page was not painted");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        pages = window->document->PageCount();
        window.reset();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_StartToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Opens the shared score in the window; its view, or null with the run
// skipped and the reason given.
CPellumView* OpenView(benchmark::State& state, Window& window)
{
    Fixture& fixture = Shared();
    if (!fixture.ready) {
        state.SkipWithError("no display server");
        return nullptr;
    }
    if (!window.Open(fixture.score)) {
        state.SkipWithError("the first page was not painted");
        return nullptr;
    }
    return window.frame->View();
}

// Repaint after a command: the page image is rebuilt and the view painted.
void RepaintAfter(benchmark::State& state, int (*command)(int iteration))
{
    Window window;
    CPellumView* shown = OpenView(state, window);
    if (!shown)
        return;
    CPellumView& view = *shown;
    int iteration = 0;
    for (auto _ : state) {
        window.frame->RunCommand(command(iteration++));
        testing_support::PaintNow(view);
    }
    state.counters["page"] = view.CurrentPage() + 1;
}

void BM_NextPageRepaint(benchmark::State& state)
{
    // Forward to the last page, then back to the first.
    RepaintAfter(state, [](int iteration) { return (iteration / 199) % 2 == 0 ? kCmdNextPage : kCmdPreviousPage; });
}
BENCHMARK(BM_NextPageRepaint)->Unit(benchmark::kMillisecond);

// A page turn after reading a while: the memory kept for quick turns has
// been given back, so this turn makes its staging image anew.
void BM_NextPageRepaintAfterRest(benchmark::State& state)
{
    Window window;
    CPellumView* shown = OpenView(state, window);
    if (!shown)
        return;
    CPellumView& view = *shown;
    for (auto _ : state) {
        const auto rested = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSpareMemoryIdleMs + 200);
        while (std::chrono::steady_clock::now() < rested)
            testing_support::PumpEvents(1);
        if (view.HoldsSpareMemory()) {
            state.SkipWithError("the spare memory was kept");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        window.frame->RunCommand(kCmdNextPage);
        testing_support::PaintNow(view);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_NextPageRepaintAfterRest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZoomChangeRepaint(benchmark::State& state)
{
    // Full size, twice, four times and half size in turn.
    static constexpr int kLevels[] = {621, 622, 620, 624};
    RepaintAfter(state, [](int iteration) { return kLevels[iteration % 4]; });
}
BENCHMARK(BM_ZoomChangeRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    testing_support::kGuiEnvironment->TearDown();
    return 0;
}
