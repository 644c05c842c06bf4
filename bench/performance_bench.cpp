// Performance timelines and page images: both timeline builders on the
// largest 20-part score the format holds (time, peak heap, what they write), and the
// page-image worker's time per page of the demo song at 100 % and 200 %
// zoom next to the time the performance gives it between a page's prefetch
// and its turn (how many turns would wait for their page).
#include <benchmark/benchmark.h>

#include "heap_counter.h"

#include "fonts/program_fonts.h"
#include "playback/midi_score_walk.h"
#include "playback/page_image.h"
#include "playback/page_worker.h"
#include "playback/performance.h"
#include "playback/performance_player.h"
#include "playback/performance_view.h"
#include "playback/performers.h"
#include "playback/timeline_listing.h"
#include "score/file/chunkio.h"
#include "score/fonts/fontfiles.h"
#include "score/document/mtdfile.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"
#include "support/temp_environment.h"
#include "tools/scoregen/grid_score.h"
#include "tools/scoregen/score_description.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using playback::BuildNoteTimeline;
using playback::BuildPageTimeline;
using playback::ComputeStartTempo;
using playback::CPerformance;
using playback::CScore;
using playback::kOpPageDraw;
using playback::kOpPageTurn;
using playback::ListTimeline;
using playback::PageTimelineRequest;
using playback::PageWorker;
using playback::PerformancePlayer;
using playback::PerformanceView;
using playback::PrepareArguments;
using playback::PreparedPage;
using playback::RenderPageImage;
using playback::ScrollPoint;
using playback::TimelineAction;
using score::PageRect;

using score::CurrentScoreContext;
using score::FontInstaller;
using score::FreeScoreContext;
using score::FreeScoreModel;
using score::kLittleEndian;
using score::MemorySource;
using score::MtdFile;
using score::OpenWholeScore;
using score::ReadFromMemorySource;
using score::ReadScoreData;
using score::ScoreContext;
using score::ScoreModel;
using score::SetCurrentContext;

namespace {

// 20 parts by 1,632 steps of the measure table, two to a laid-out measure,
// on 204 pages: 32,640 notes, as many elements as the score data can hold
// (32,767), so a 2,000-measure score of 20 parts cannot be stored.
ScoreContext* BigScore()
{
    // Generated, written in RIFF byte order and read back once per process, then shared by both
    // timeline benchmarks. If reading fails the partial model is freed and nullptr is kept, so
    // every later call returns nullptr at once.
    static ScoreModel* model = [] {
        scoregen::GridScore grid;
        grid.parts = 20;
        // 204 pages × 1 system × 4 measures gives 816 laid-out measures per part.
        grid.pages = 204;
        grid.systemsPerPage = 1;
        grid.measuresPerSystem = 4;
        grid.elementsPerMeasure = 2;
        const std::vector<uint8_t> bytes
            = mtdwriter::WriteScoreData(scoregen::MakeGridScore(grid), mtdwriter::ByteOrder::kRiff);
        MemorySource source{bytes.data(), bytes.size()};
        ScoreModel* read = nullptr;
        // kLittleEndian matches the RIFF order the bytes were written in.
        const int result
            = ReadScoreData(static_cast<uint32_t>(bytes.size()), kLittleEndian, ReadFromMemorySource, &source, &read);
        if (result != 0) {
            FreeScoreModel(read);
            read = nullptr;
        }
        return read;
    }();
    if (!model)
        return nullptr;
    ScoreContext* context = CurrentScoreContext();
    // TurnAllowances in this same program clears the current context, so the whole-score context
    // is reopened whenever the current one is missing or belongs to another model. As there, the
    // value OpenWholeScore returns is freed and the live context is then read back from
    // CurrentScoreContext.
    if (!context || context->model != model) {
        FreeScoreContext(OpenWholeScore(model));
        context = CurrentScoreContext();
    }
    return context;
}

// The page rectangle passed in every page-timeline request.
constexpr PageRect kPageArea{0, 0, 12240, 15840};

void BM_PageTimeline(benchmark::State& state)
{
    ScoreContext* context = BigScore();
    if (!context) {
        state.SkipWithError("the score did not read");
        return;
    }
    const PageTimelineRequest request{true, 14745, 11059, kPageArea, 0};
    int32_t events = 0;
    int32_t pages = 0;
    // The baseline is taken and the peak reset before the loop, so peak − base is the most heap
    // the builds added: a base of 10,000 KiB and a peak of 12,048 KiB report 2,048 KiB.
    const int64_t base = HeapInUse();
    ResetHeapPeak();
    for (auto _ : state) {
        // Both timelines are locals, so each iteration builds into empty ones and frees them at
        // its end; the counters keep the last iteration's counts.
        CScore eventTimeline;
        CScore pageTimeline;
        ScrollPoint scroll;
        PageRect rect;
        benchmark::DoNotOptimize(BuildPageTimeline(context, request, eventTimeline, pageTimeline, &scroll, &rect));
        events = eventTimeline.Count();
        pages = pageTimeline.Count();
    }
    state.counters["event_scripts"] = events;
    state.counters["page_scripts"] = pages;
    state.counters["peak_heap_KiB"] = static_cast<double>(HeapPeak() - base) / 1024.0;
}
BENCHMARK(BM_PageTimeline)->Unit(benchmark::kMillisecond);

void BM_NoteTimeline(benchmark::State& state)
{
    ScoreContext* context = BigScore();
    if (!context) {
        state.SkipWithError("the score did not read");
        return;
    }
    int32_t slots = 0;
    size_t words = 0;
    int32_t scripts = 0;
    const int64_t base = HeapInUse();
    ResetHeapPeak();
    for (auto _ : state) {
        CScore events;
        std::vector<PageRect> highlights;
        slots = BuildNoteTimeline(context, true, 10, events, highlights);
        scripts = events.Count();
        // Reset so the reported size is one build's, not a sum over iterations.
        words = 0;
        for (int32_t i = 0; i < events.Count(); ++i)
            words += events.At(i).WordCount();
    }
    state.counters["slots"] = slots;
    state.counters["event_scripts"] = scripts;
    // Each word is a uint16_t, so 4,096 words report 8 KiB.
    state.counters["words_KiB"] = static_cast<double>(words * sizeof(uint16_t)) / 1024.0;
    state.counters["peak_heap_KiB"] = static_cast<double>(HeapPeak() - base) / 1024.0;
}
BENCHMARK(BM_NoteTimeline)->Unit(benchmark::kMillisecond);

// The demo song, made by our writer from its description, with the program
// fonts installed for drawing.
struct Song {
    // Declared first, so it exists when fonts install into its root and, destroyed last, outlives
    // the fonts and the file.
    testing_support::TempEnvironment environment;
    FontInstaller fonts;
    std::vector<uint8_t> bytes;
    MtdFile file;
    ScoreModel* model = nullptr;
    bool ok = false;

    Song()
    {
        // Fonts are installed before anything is built so drawing can find them. A failed parse
        // returns early with ok still false; ok also needs Read to return 0 and give a non-null
        // model.
        fonts.Install(fonts::ProgramFontResource, environment.Root(), true);
        std::ifstream text(std::string(VELMORA_SAMPLES_DIR) + "/song.txt");
        const std::string description((std::istreambuf_iterator<char>(text)), {});
        scoregen::ScoreDescription parsed;
        std::string error;
        if (!scoregen::ParseScoreDescription(description, &parsed, &error))
            return;
        bytes = mtdwriter::WriteScoreFile(scoregen::MakeScore(parsed));
        MemorySource source{bytes.data(), bytes.size()};
        ok = file.Read(ReadFromMemorySource, &source, &model) == 0 && model;
    }
};

Song& TheSong()
{
    // Allocated once and never deleted, so the song and its installed fonts stay in place until
    // the process ends.
    static Song* song = new Song;
    return *song;
}

// A view that only renders page images at one fixed scale; every other hook does nothing or
// reports an empty result, so worker time is drawing time.
class ImageView : public PerformanceView {
public:
    ImageView(const MtdFile& file, double scale) : file_(file), scale_(scale) { }
    bool RenderPageImage(std::unique_ptr<platform::gfx::Surface>* image, int page, const PageRect&, int kind) override
    {
        *image = playback::RenderPageImage(file_, page, scale_, kind);
        return *image != nullptr;
    }
    std::unique_ptr<platform::gfx::GdiRegion> GetSelectionRegion(int) override { return nullptr; }
    void ShowPreparedPage(PreparedPage&) override { }
    void DrawPlayingNotes(const std::vector<PageRect>&, bool) override { }
    void RestoreFromPageImage(int, int, int, int) override { }
    // Reports a 0 × 0 client area.
    void ClientSizeInScoreUnits(int* width, int* height) override { *width = *height = 0; }
    void StopPlayback() override { }
    void SetPlayingMeasure(int) override { }

private:
    const MtdFile& file_;
    double scale_;
};

// A player with no clock: position, timer and tick conversion all return 0, which is enough for
// Prepare to build the events without playing them.
class SongPlayer : public PerformancePlayer {
public:
    int32_t GetPosition() override { return 0; }
    uint32_t StartTimer(int32_t, int32_t) override { return 0; }
    int32_t MsToTicks(int32_t) override { return 0; }
};

// Milliseconds between each page's prefetch and its turn, at the song's
// start tempo.
std::vector<double> TurnAllowances(Song& song)
{
    // Opens the song's whole-score context and reads it back as current; it is released at the
    // end, so BigScore reopens its own afterwards.
    FreeScoreContext(OpenWholeScore(song.model));
    ScoreContext* context = CurrentScoreContext();
    int tempo = 0;
    int beat = 0;
    ComputeStartTempo(context, &tempo, &beat);
    SongPlayer player;
    CPerformance performance(&player);
    PrepareArguments arguments;
    arguments.viewWidth = 14745;
    arguments.viewHeight = 11059;
    arguments.viewRect
        = {0, 0, static_cast<int32_t>(song.file.GetPageWidth()), static_cast<int32_t>(song.file.GetPageHeight())};
    arguments.minimumZoom = 1.0;
    performance.Prepare(arguments, context);
    // 60,000 over tempo × beat: tempo 120 and beat 48 give 60,000 / 5,760 ≈ 10.4 ms per tick. A
    // zero tempo or beat makes it 0, and every allowance 0.
    const double msPerTick = tempo > 0 && beat > 0 ? 60000.0 / (static_cast<double>(tempo) * beat) : 0;
    std::vector<double> allowances;
    // Time of the latest page draw; while it is -1 a turn is not counted. It is not reset at a
    // turn, so two turns after one draw both measure from that draw. A draw at tick 1,000 and a
    // turn at 1,480, at 10.4 ms per tick, allow about 5,000 ms.
    int32_t prefetched = -1;
    for (const TimelineAction& action : ListTimeline(performance.Events())) {
        if (action.opcode == kOpPageDraw)
            prefetched = action.time;
        if (action.opcode == kOpPageTurn && prefetched >= 0)
            allowances.push_back((action.time - prefetched) * msPerTick);
    }
    // Clearing the current context hands back the song's context, which is freed here.
    FreeScoreContext(SetCurrentContext(nullptr, 0));
    return allowances;
}

void BM_WorkerPageImage(benchmark::State& state)
{
    Song& song = TheSong();
    if (!song.ok) {
        state.SkipWithError("the demo song did not build");
        return;
    }
    // At 100 % the scale is 1 / 14.4 ≈ 0.069 pixels per score unit; at 200 % it is ≈ 0.139.
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    // Full size shows 14.4 score units per pixel.
    ImageView view(song.file, zoom / 14.4);
    PreparedPage target;
    PageWorker worker(view);
    double total = 0;
    int renders = 0;
    int page = 0;
    // Each iteration requests one page and waits for it, stepping through the pages and back to
    // page 0 after the last, so the mean covers every page of the song.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        worker.Request(page, &target);
        worker.WaitDone(PageWorker::kTurnWait);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++renders;
        page = (page + 1) % song.file.PageCount();
    }
    const double perPage = renders ? total / renders : 0;
    // Computed after the timing loop, so building the performance stays out of the measured time.
    const std::vector<double> allowances = TurnAllowances(song);
    state.counters["page_ms"] = perPage;
    state.counters["turns"] = static_cast<double>(allowances.size());
    state.counters["least_allowed_ms"]
        = allowances.empty() ? 0 : *std::min_element(allowances.begin(), allowances.end());
    // Turns whose allowance is below the mean page time, each of which would wait for its page
    // image.
    state.counters["turns_waiting"] = static_cast<double>(
        std::count_if(allowances.begin(), allowances.end(), [&](double allowed) { return allowed < perPage; }));
    state.SetLabel(std::to_string(state.range(0)) + " %");
}
// Real time is used so the wait in WaitDone counts, not only this thread's CPU time.
BENCHMARK(BM_WorkerPageImage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
