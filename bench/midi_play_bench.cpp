// MIDI playback benchmarks. Virtual-time rendering of a long performance
// (ten minutes, eight instruments) through the MIDI stream player into a WAV
// file, as a multiple of real time, in process; then the same rendering as a
// whole process of ours (this program started again to render and exit) next
// to the fluidsynth command rendering the same performance from a Standard
// MIDI File, both started the same way. Then real time on the paced
// null sink: how far each position report lands from its time on the tempo
// map (p50, p99, max) and how long Play takes to its first report.
#include <benchmark/benchmark.h>

#include "bench/process_timer.h"
#include "playback/midi_file_writer.h"
#include "playback/midi_stream.h"
#include "playback/music_player.h"
#include "platform/audio/pcm_sink.h"
#include "platform/midi/midi_output.h"
#include "support/temp_environment.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using playback::CMidiStream;
using playback::kMciNotifyMessage;
using playback::kMidiControlChange;
using playback::kMidiNoteOn;
using playback::kMidiProgramChange;
using playback::kPlayPositionMessage;
using playback::MidiDataWriter;
using playback::MidiFile;
using playback::MusicPlayer;
using playback::PlayerEventSink;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kTempo = 500000; // 120 quarters a minute: 96 ticks a second

// `seconds` of eighth notes on eight channels, a tempo event at the start.
void WritePerformance(MidiDataWriter& writer, int seconds)
{
    const int32_t end = seconds * 96;
    writer.Begin(1, 8);
    writer.Tempo(kTempo, 0);
    for (int channel = 0; channel < 8; ++channel)
        writer.ChannelEvent(0, kMidiProgramChange, channel, channel * 8, 0);
    for (int32_t time = 0; time < end; time += 24) {
        for (int channel = 0; channel < 8; ++channel)
            writer.ChannelEvent(time, kMidiNoteOn, channel, 48 + (time / 24 + channel * 5) % 36, 80);
        for (int channel = 0; channel < 8; ++channel)
            writer.ChannelEvent(time + 20, kMidiNoteOn, channel, 48 + (time / 24 + channel * 5) % 36, 0);
    }
    writer.End(end);
    writer.Finish();
}

struct EndWaiter : PlayerEventSink {
    void PostPlayerMessage(unsigned message, uintptr_t, intptr_t value) override
    {
        std::lock_guard lock(mutex);
        if (message == kPlayPositionMessage)
            reports.push_back({Clock::now(), static_cast<uint32_t>(value)});
        if (message == kMciNotifyMessage)
            ended = true;
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ended; });
    }
    struct Report {
        Clock::time_point when;
        uint32_t tick;
    };
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    std::vector<Report> reports;
};

constexpr int kLongSeconds = 600;

// Renders the long performance into `wav` in virtual time; the wall-clock seconds taken.
double RenderPerformance(const std::string& wav)
{
    platform::BuiltinSynthOptions options;
    options.reverb = false;
    options.chorus = false;
    options.openSink = [&] { return platform::OpenWavFileSink(wav); };
    platform::SystemMidiOutDevices devices(options);
    EndWaiter waiter;
    MusicPlayer::SetOwnerWindow(&waiter);
    CMidiStream stream(&devices);
    WritePerformance(stream, kLongSeconds);
    auto start = Clock::now();
    stream.Play(0, 0, -1);
    waiter.Wait();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stream.Stop();
    MusicPlayer::ClearOwnerWindow();
    return seconds;
}

void BM_VirtualTimeRender(benchmark::State& state)
{
    testing_support::TempEnvironment environment;
    const std::string wav = (environment.Root() / "long.wav").string();
    double audioSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        wallSeconds += RenderPerformance(wav);
        audioSeconds += kLongSeconds;
    }
    state.counters["times_real_time"] = audioSeconds / wallSeconds;
}
BENCHMARK(BM_VirtualTimeRender)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Whole process beside whole process: this program started again to render
// the performance into a WAV file and exit, and the fluidsynth command
// rendering the same performance from a Standard MIDI File.
void BM_OursBesideFluidsynthCommand(benchmark::State& state)
{
    if (!bench_support::ProgramExists("fluidsynth")) {
        state.SkipWithError("the fluidsynth command is not installed");
        return;
    }
    testing_support::TempEnvironment environment;
    const std::string midi = (environment.Root() / "long.mid").string();
    {
        MidiFile file(midi);
        WritePerformance(file, kLongSeconds);
    }
    const std::vector<std::string> ours
        = {"/proc/self/exe", "--render-performance", (environment.Root() / "ours.wav").string()};
    const std::vector<std::string> theirs = {"fluidsynth", "-ni", "-q", "-g", "0.4", "-r", "44100", "-R", "0", "-C",
        "0", "-F", (environment.Root() / "long.wav").string(), platform::kGeneralMidiSoundFont, midi};
    double oursMs = 0, theirsMs = 0;
    for (auto _ : state) {
        double mine = bench_support::TimeProcess(ours);
        double other = bench_support::TimeProcess(theirs);
        if (mine < 0 || other < 0) {
            state.SkipWithError(mine < 0 ? "our render failed" : "fluidsynth failed");
            return;
        }
        oursMs += mine;
        theirsMs += other;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["ours_times_real_time"] = kLongSeconds * 1000.0 * n / oursMs;
    state.counters["fluidsynth_times_real_time"] = kLongSeconds * 1000.0 * n / theirsMs;
    state.counters["ratio"] = oursMs > 0 ? theirsMs / oursMs : 0;
}
BENCHMARK(BM_OursBesideFluidsynthCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PacedPositionReports(benchmark::State& state)
{
    constexpr int kSeconds = 5;
    std::vector<double> errors;
    double firstReport = 0;
    for (auto _ : state) {
        platform::BuiltinSynthOptions options;
        options.openSink = [] { return platform::MakeNullPcmSink(); };
        platform::SystemMidiOutDevices devices(options);
        EndWaiter waiter;
        MusicPlayer::SetOwnerWindow(&waiter);
        CMidiStream stream(&devices);
        WritePerformance(stream, kSeconds);
        stream.SendShortMsg(kMidiControlChange, 0, 7, 100); // the device is open before Play
        auto start = Clock::now();
        stream.Play(0, 0, -1);
        waiter.Wait();
        stream.Stop();
        std::lock_guard lock(waiter.mutex);
        if (waiter.reports.empty())
            continue;
        auto origin = waiter.reports.front().when;
        firstReport += std::chrono::duration<double, std::milli>(origin - start).count();
        // Each report against its tick's time on the map, from the first report on.
        for (const EndWaiter::Report& report : waiter.reports) {
            double expected = report.tick * (kTempo / 48.0) / 1000.0;
            double actual = std::chrono::duration<double, std::milli>(report.when - origin).count();
            errors.push_back(std::abs(actual - expected));
        }
    }
    MusicPlayer::ClearOwnerWindow();
    if (errors.empty())
        return;
    std::sort(errors.begin(), errors.end());
    state.counters["error_p50_ms"] = errors[errors.size() / 2];
    state.counters["error_p99_ms"] = errors[errors.size() * 99 / 100];
    state.counters["error_max_ms"] = errors.back();
    state.counters["play_to_first_report_ms"] = firstReport / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PacedPositionReports)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The whole-process half of the comparison with the fluidsynth command.
    if (argc == 3 && std::string(argv[1]) == "--render-performance") {
        testing_support::TempEnvironment environment;
        RenderPerformance(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
