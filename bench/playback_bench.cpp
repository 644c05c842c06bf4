// MIDI building benchmarks: a long score (1,000 measures by 16 voices)
// built into a writer that keeps nothing and into a Standard MIDI File.
// Reports notes per second, what is left of the note-off queue (it must not
// grow with the score) and the peak heap of the build.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "heap_counter.h"
#include "playback/midi_file_writer.h"
#include "playback/midi_sequence_builder.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"
#include "score/file/chunkio.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"
#include "support/temp_environment.h"
#include "tools/scoregen/grid_score.h"

using playback::MidiBuildInput;
using playback::MidiBuildStep;
using playback::MidiDataWriter;
using playback::MidiFile;
using playback::MidiSequenceBuilder;
using playback::OptionsProfile;
using playback::PartInstrumentTable;
using playback::PropPageMIDI;

using score::CurrentScoreContext;
using score::FreeScoreContext;
using score::FreeScoreModel;
using score::kLittleEndian;
using score::MemorySource;
using score::OpenWholeScore;
using score::ReadFromMemorySource;
using score::ReadScoreData;
using score::ScoreContext;
using score::ScoreModel;

namespace {

// Every callback returns true and keeps nothing, so only the builder's own work is measured.
class NullWriter : public MidiDataWriter {
public:
    bool ChannelEvent(int32_t, int, int, int, int) override { return true; }
    bool Tempo(uint32_t, int32_t) override { return true; }
    bool TimeSignature(int, int32_t, int32_t) override { return true; }
    bool AdvanceTo(int32_t) override { return true; }
    bool Begin(int, int) override { return true; }
    bool End(int32_t) override { return true; }
    bool Finish() override { return true; }
    bool Discard() override { return true; }
};

constexpr int kMeasures = 1000;
constexpr int kVoices = 16;
constexpr int32_t kMeasureTicks = 192;

// 1,000 measures by 16 voices: eighth notes in fifteen voices, a held
// two-note chord in the first, a chord symbol every half measure and a
// tempo change every 50 measures: about 125,000 notes.
MidiBuildInput LongScore()
{
    // Voice v gets instrument index v.
    MidiBuildInput input;
    for (int v = 0; v < kVoices; ++v)
        input.voiceInstruments.push_back(v);
    input.startTempo = 120;
    input.startBeat = 48;
    for (int m = 0; m < kMeasures; ++m) {
        // Measure m starts at tick 12 + 192 m, so measure 2 starts at 396; a step every 24 ticks
        // gives eight per measure. Voice 0's two notes plus 15 voices × 8 steps make 122 notes per
        // measure, 122,000 in all.
        int32_t start = 12 + m * kMeasureTicks;
        for (int32_t t = start; t < start + kMeasureTicks; t += 24) {
            MidiBuildStep step;
            step.tick = t;
            step.length = kMeasureTicks;
            step.voices.resize(kVoices);
            if (t == start) {
                // Two notes 7 semitones apart, rising by one each measure and wrapping every 12,
                // held for the whole measure.
                step.voices[0].push_back({36 + m % 12, 90, kMeasureTicks});
                step.voices[0].push_back({43 + m % 12, 90, kMeasureTicks});
                // Tempo is 100 + m / 50: 100 at measure 0, 101 at 50, up to 119 at 950, overriding
                // the start tempo of 120 from the first step on.
                if (m % 50 == 0) {
                    step.tempo = 100 + m / 50;
                    step.beat = 48;
                }
            }
            // True at offsets 0 and 96 only, so each measure gets two chord symbols.
            if ((t - start) % 96 == 0)
                step.chord = {40, 47, 52, 56, 59, 64};
            for (int v = 1; v < kVoices; ++v)
                step.voices[static_cast<size_t>(v)].push_back({48 + (v * 5 + t / 24) % 36, 80, 24});
            input.steps.push_back(std::move(step));
        }
    }
    return input;
}

// Adds up the notes of every voice at every step; the same input gives the same total, so each
// build adds it once.
int64_t NotesOf(const MidiBuildInput& input)
{
    int64_t notes = 0;
    for (const auto& step : input.steps) {
        for (const auto& voice : step.voices)
            notes += static_cast<int64_t>(voice.size());
    }
    return notes;
}

struct Fixture {
    testing_support::TempEnvironment env;
    // Member order matters: profile is constructed before settings, which takes it in its
    // constructor.
    OptionsProfile profile{platform::AppProfile("Velmora", "Velmora Player")};
    PropPageMIDI settings{profile};
    PartInstrumentTable instruments;

    Fixture()
    {
        std::vector<uint8_t> programs;
        for (int v = 0; v < kVoices; ++v) {
            // Two bytes per voice, a program number then 0: 25 for voice 0 and 7 × v for the rest,
            // up to 105, 32 bytes for 16 voices.
            programs.push_back(static_cast<uint8_t>(v == 0 ? 25 : v * 7));
            programs.push_back(0);
        }
        instruments.SetInstruments(kVoices, programs);
    }
};

void Report(benchmark::State& state, int64_t notes, int32_t queue, int64_t peak)
{
    // kIsRate divides the notes accumulated over all iterations by the run's time, giving notes
    // per second.
    state.counters["notes/s"] = benchmark::Counter(static_cast<double>(notes), benchmark::Counter::kIsRate);
    state.counters["queue_at_end"] = queue;
    state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_BuildIntoNullWriter(benchmark::State& state)
{
    Fixture fixture;
    const MidiBuildInput input = LongScore();
    int64_t notes = 0;
    int32_t queue = 0;
    // The peak is reset before the baseline is read, so the reported peak counts only heap added
    // from here on, across the builder and writer of every iteration.
    ResetHeapPeak();
    int64_t base = HeapInUse();
    for (auto _ : state) {
        NullWriter writer;
        MidiSequenceBuilder builder(fixture.settings, fixture.instruments);
        if (builder.Build(writer, input) == 0)
            state.SkipWithError("build failed");
        notes += NotesOf(input);
        // Note-offs still queued when the build returns; the last iteration's count is reported.
        queue = builder.NoteOffQueue().Count();
    }
    Report(state, notes, queue, HeapPeak() - base);
}
BENCHMARK(BM_BuildIntoNullWriter)->Unit(benchmark::kMillisecond);

void BM_BuildIntoMidiFile(benchmark::State& state)
{
    Fixture fixture;
    const MidiBuildInput input = LongScore();
    auto path = fixture.env.Root() / "long.mid";
    int64_t notes = 0;
    int32_t queue = 0;
    ResetHeapPeak();
    int64_t base = HeapInUse();
    for (auto _ : state) {
        // Each iteration rewrites the same path, so file_KiB below is the size of the last build's
        // file.
        MidiFile file(path);
        MidiSequenceBuilder builder(fixture.settings, fixture.instruments);
        if (builder.Build(file, input) == 0)
            state.SkipWithError("build failed");
        notes += NotesOf(input);
        queue = builder.NoteOffQueue().Count();
    }
    state.counters["file_KiB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    Report(state, notes, queue, HeapPeak() - base);
}
BENCHMARK(BM_BuildIntoMidiFile)->Unit(benchmark::kMillisecond);

// The same size walked from a real score: 16 parts by 1,000 laid-out
// measures of a generated grid score, read into a model and built from its
// whole-score context with the score cursor.
const std::vector<uint8_t>& GridScoreData()
{
    // 250 pages × 1 system × 4 measures = 1,000 measures for each of the 16 parts, generated once
    // per process.
    static const std::vector<uint8_t> bytes = [] {
        scoregen::GridScore grid;
        grid.parts = kVoices;
        grid.pages = 250;
        grid.systemsPerPage = 1;
        grid.measuresPerSystem = 4;
        grid.elementsPerMeasure = 2;
        grid.notesPerElement = 1;
        return mtdwriter::WriteScoreData(scoregen::MakeGridScore(grid), mtdwriter::ByteOrder::kRiff);
    }();
    return bytes;
}

void BM_BuildScoreContextIntoNullWriter(benchmark::State& state)
{
    Fixture fixture;
    const std::vector<uint8_t>& bytes = GridScoreData();
    MemorySource source{bytes.data(), bytes.size()};
    ScoreModel* model = nullptr;
    if (ReadScoreData(static_cast<uint32_t>(bytes.size()), kLittleEndian, ReadFromMemorySource, &source, &model) != 0
        || !model) {
        state.SkipWithError("grid score did not read");
        FreeScoreModel(model);
        return;
    }
    // As in BigScore, the value OpenWholeScore returns is freed and the whole-score context is
    // read back as current.
    FreeScoreContext(OpenWholeScore(model));
    ScoreContext* context = CurrentScoreContext();
    PartInstrumentTable instruments;
    // Instruments come from the programs read with the score; the fixture here supplies only the
    // MIDI settings.
    instruments.SetInstruments(model->programs);
    int32_t queue = 0;
    ResetHeapPeak();
    int64_t base = HeapInUse();
    for (auto _ : state) {
        NullWriter writer;
        MidiSequenceBuilder builder(fixture.settings, instruments);
        if (builder.Build(writer, context, 0, false, false) == 0)
            state.SkipWithError("build failed");
        queue = builder.NoteOffQueue().Count();
    }
    state.counters["queue_at_end"] = queue;
    state.counters["peak_heap_KiB"] = static_cast<double>(HeapPeak() - base) / 1024.0;
    FreeScoreModel(model);
}
BENCHMARK(BM_BuildScoreContextIntoNullWriter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
