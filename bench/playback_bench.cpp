// MIDI building benchmarks: a long performance (1,000 measures by 16
// voices) through the sequence builder's output stage into a writer that
// keeps nothing and into a Standard MIDI File. Reports notes per second,
// the longest the pending note-off queue grew and the peak heap.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "playback/midi_file_writer.h"
#include "playback/midi_sequence_builder.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"
#include "support/temp_environment.h"

namespace {

std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* CountedAllocate(size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    int64_t now = heapInUse.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}

void CountedFree(void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    heapInUse.fetch_sub(static_cast<int64_t>(*reinterpret_cast<size_t*>(block)));
    std::free(block);
}

} // namespace

void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, size_t) noexcept { CountedFree(pointer); }

namespace {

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

// Sixteen voices of eighth notes with a chord of held whole notes every
// measure in the lowest voice, a strummed chord every half measure and a
// drum hit on every beat: about 140,000 notes.
int64_t BuildPerformance(MidiSequenceBuilder& builder, MidiDataWriter& writer, int32_t* longestQueue)
{
    std::vector<VoiceInstrument> voices;
    for (int v = 0; v < kVoices; ++v)
        voices.push_back({v});
    builder.SetUpParts(voices, 120);
    if (!builder.Begin(writer, 1, kVoices) || !builder.SetTempo(120, 48, 0) || !builder.WriteStartEvents())
        return 0;
    const uint8_t chord[] = {40, 47, 52, 56, 59, 64};
    builder.SetStrumNotes(chord);
    int64_t notes = 0;
    int32_t longest = 0;
    for (int m = 0; m < kMeasures; ++m) {
        int32_t start = 12 + m * kMeasureTicks;
        builder.PlayNote(0, start, 36 + m % 12, 90, start + kMeasureTicks - 3);
        builder.PlayNote(0, start, 43 + m % 12, 90, start + kMeasureTicks - 3);
        notes += 2;
        for (int32_t t = start; t < start + kMeasureTicks; t += 24) {
            for (int v = 1; v < kVoices; ++v) {
                if (!builder.PlayNote(v, t, 48 + (v * 5 + t / 24) % 36, 80, t + 21))
                    return 0;
                ++notes;
            }
            if ((t - start) % 48 == 0 && builder.PlayUnpitched(t, 100, t + 12))
                ++notes;
            if ((t - start) % 96 == 0) {
                builder.FlushStrum(t);
                builder.StrumBegin(0, t);
                notes += 6;
            }
        }
        longest = std::max(longest, builder.NoteOffQueue().Count() - builder.NoteOffQueue().LowerBound());
    }
    if (builder.Close(12 + kMeasures * kMeasureTicks + 12) == 0)
        return 0;
    *longestQueue = longest;
    return notes;
}

struct Fixture {
    testing_support::TempEnvironment env;
    OptionsProfile profile{platform::AppProfile("Velmora", "Velmora Player")};
    PropPageMIDI settings{profile};
    PartInstrumentTable instruments;

    Fixture()
    {
        std::vector<uint8_t> programs;
        for (int v = 0; v < kVoices; ++v) {
            programs.push_back(static_cast<uint8_t>(v == 0 ? 25 : v * 7));
            programs.push_back(0);
        }
        instruments.SetInstruments(kVoices, programs);
    }
};

void Report(benchmark::State& state, int64_t notes, int32_t longestQueue, int64_t peak)
{
    state.counters["notes/s"] = benchmark::Counter(static_cast<double>(notes), benchmark::Counter::kIsRate);
    state.counters["longest_queue"] = longestQueue;
    state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_BuildIntoNullWriter(benchmark::State& state)
{
    Fixture fixture;
    int64_t notes = 0;
    int32_t longest = 0;
    heapPeak = heapInUse.load();
    int64_t base = heapInUse.load();
    for (auto _ : state) {
        NullWriter writer;
        MidiSequenceBuilder builder(fixture.settings, fixture.instruments);
        notes += BuildPerformance(builder, writer, &longest);
    }
    Report(state, notes, longest, heapPeak.load() - base);
}
BENCHMARK(BM_BuildIntoNullWriter)->Unit(benchmark::kMillisecond);

void BM_BuildIntoMidiFile(benchmark::State& state)
{
    Fixture fixture;
    auto path = fixture.env.Root() / "long.mid";
    int64_t notes = 0;
    int32_t longest = 0;
    heapPeak = heapInUse.load();
    int64_t base = heapInUse.load();
    for (auto _ : state) {
        MidiFile file(path);
        MidiSequenceBuilder builder(fixture.settings, fixture.instruments);
        notes += BuildPerformance(builder, file, &longest);
    }
    state.counters["file_KiB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    Report(state, notes, longest, heapPeak.load() - base);
}
BENCHMARK(BM_BuildIntoMidiFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
