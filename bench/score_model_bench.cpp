// The score model's services on a large score: 20 parts, 1,000 laid-out
// measures played twice (2,000 measures of music). Loading, rebuilding the
// event table for a voice-mask change, a whole cursor walk, and a hit test at
// a random point (the pointer does one per mouse move).
#include "score/file/chunkio.h"
#include "score/model/scorecontext.h"
#include "score/model/scorecursor.h"
#include "score/model/scoreservices.h"
#include "tools/scoregen/grid_score.h"

#include <benchmark/benchmark.h>

#include <random>

using score::AdvanceCursor;
using score::BuildEventTable;
using score::CollectChordSymbol;
using score::CollectSoundingNotes;
using score::CreateVoiceSet;
using score::CurrentScoreContext;
using score::EventTable;
using score::FreeScoreContext;
using score::FreeScoreModel;
using score::FreeVoiceSet;
using score::HitRecord;
using score::HitTestScore;
using score::InitVoiceSet;
using score::kHitTooltip;
using score::kLevelNote;
using score::kLittleEndian;
using score::MemorySource;
using score::OpenWholeScore;
using score::ReadFromMemorySource;
using score::ReadScoreData;
using score::ResetScoreCursor;
using score::ScoreContext;
using score::ScoreCursor;
using score::ScoreModel;
using score::VoiceEntry;
using score::VoiceSet;

namespace {

// 250 pages, each with 1 system of 4 measures, give the 1,000 laid-out measures.
scoregen::GridScore LargeGrid()
{
    scoregen::GridScore grid;
    grid.parts = 20;
    grid.pages = 250;
    grid.systemsPerPage = 1;
    grid.measuresPerSystem = 4;
    grid.elementsPerMeasure = 1;
    grid.notesPerElement = 2;
    grid.plays = 2;
    grid.stepLength = 192;
    grid.stepTime = 192;
    return grid;
}

const std::vector<uint8_t>& LargeScoreData()
{
    // The bytes are generated once, on first use, and every Load reads from this same buffer.
    static const std::vector<uint8_t> bytes
        = mtdwriter::WriteScoreData(scoregen::MakeGridScore(LargeGrid()), mtdwriter::ByteOrder::kRiff);
    return bytes;
}

// Each call reads a new model from the cached bytes; the caller frees it with FreeScoreModel.
ScoreModel* Load()
{
    const std::vector<uint8_t>& bytes = LargeScoreData();
    MemorySource source{bytes.data(), bytes.size()};
    ScoreModel* model = nullptr;
    ReadScoreData(static_cast<uint32_t>(bytes.size()), kLittleEndian, ReadFromMemorySource, &source, &model);
    return model;
}

void BM_ModelLoad(benchmark::State& state)
{
    for (auto _ : state) {
        ScoreModel* model = Load();
        benchmark::DoNotOptimize(model);
        FreeScoreModel(model);
    }
    // Bytes processed are the size of the score data times the number of loads.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargeScoreData().size()));
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond);

void BM_EventTableVoiceMaskChange(benchmark::State& state)
{
    ScoreModel* model = Load();
    EventTable table;
    // Iterations alternate between mask 0 and mask 128 (1 << 7), so every build follows a change
    // of mask; next ^= 1 flips 0 and 1.
    int64_t masks[] = {0, 1 << 7};
    size_t next = 0;
    for (auto _ : state) {
        // The same table is rebuilt in place on every iteration rather than made anew.
        BuildEventTable(true, kLevelNote, table, masks[next], *model);
        next ^= 1;
        benchmark::DoNotOptimize(table.lists.data());
    }
    FreeScoreModel(model);
}
BENCHMARK(BM_EventTableVoiceMaskChange)->Unit(benchmark::kMillisecond);

void BM_FullCursorWalk(benchmark::State& state)
{
    ScoreModel* model = Load();
    FreeScoreContext(OpenWholeScore(model));
    const ScoreContext* context = CurrentScoreContext();
    // The voice set is made once; InitVoiceSet at the start of each walk makes every walk begin
    // from the same state.
    VoiceSet* set = CreateVoiceSet(model, 0, false, true);
    int64_t notes = 0;
    for (auto _ : state) {
        ScoreCursor cursor;
        ResetScoreCursor(context, &cursor);
        InitVoiceSet(model, set);
        // do-while: notes are collected at the starting position before the first advance, and the
        // walk goes on while AdvanceCursor returns 1.
        do {
            CollectSoundingNotes(context, &cursor, set);
            CollectChordSymbol(context, &cursor, set);
            for (const VoiceEntry& voice : set->voices)
                notes += static_cast<int64_t>(voice.notes.notes.size());
        } while (AdvanceCursor(context, 4, &cursor, &cursor, 0) == 1);
    }
    // kAvgIterations divides the total by the iteration count, so the counter shows the notes
    // counted in one walk.
    state.counters["notes"] = benchmark::Counter(static_cast<double>(notes), benchmark::Counter::kAvgIterations);
    FreeVoiceSet(set);
    FreeScoreModel(model);
}
BENCHMARK(BM_FullCursorWalk)->Unit(benchmark::kMillisecond);

void BM_HitTestRandomPoint(benchmark::State& state)
{
    ScoreModel* model = Load();
    // The fixed seed gives the same sequence of pages and points in every run, so runs stay
    // comparable.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> page(0, static_cast<int>(model->pages.size()) - 1);
    std::uniform_int_distribution<int> x(0, 12240);
    std::uniform_int_distribution<int> y(0, 45000);
    HitRecord record;
    for (auto _ : state) {
        HitRecord* hit = HitTestScore(kHitTooltip, 0, page(random), x(random), y(random), model, &record);
        benchmark::DoNotOptimize(hit);
    }
    FreeScoreModel(model);
}
BENCHMARK(BM_HitTestRandomPoint);

} // namespace

BENCHMARK_MAIN();
