// Recordings: the codec plug-in scan at start-up with ten plug-ins present
// (our real plug-in, which pulls in libsndfile and Rubber Band), and reading
// a disc image's CD-DA as a multiple of real time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <future>
#include <vector>

#include "platform/audio/pcm_sink.h"
#include "platform/cdaudio/cd_audio_device.h"
#include "platform/cdaudio/cd_drive.h"
#include "playback/cdaf_player.h"
#include "support/cd_image.h"
#include "support/temp_environment.h"

using playback::CDAFPlayer;

namespace fs = std::filesystem;

namespace {

void BM_PluginScan(benchmark::State& state)
{
    testing_support::TempEnvironment env;
    const fs::path folder = env.Root() / "program";
    fs::create_directories(folder);
    for (int i = 0; i < 10; ++i)
        fs::copy_file(VELMORA_SNDFILE_PLUGIN, folder / ("vlcmp_copy" + std::to_string(i) + ".so"));
    for (auto _ : state) {
        CDAFPlayer host;
        host.Init(nullptr, folder);
        benchmark::DoNotOptimize(host.GetCodecCount());
        if (host.GetState() != CDAFPlayer::kIdle)
            state.SkipWithError("the plug-ins did not answer");
    }
}
BENCHMARK(BM_PluginScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 3-track image of 3 minutes read sector run by sector run, as the play thread reads it.
void BM_CdImageRead(benchmark::State& state)
{
    testing_support::TempEnvironment env;
    const auto cue = testing_support::MakeCdImage(env.Root(), "disc", {{440, 4500}, {660, 4500}, {880, 4500}});
    std::string error;
    auto drive = platform::cdaudio::CdDrive::Open(cue.string(), error);
    if (!drive) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<int16_t> samples(6 * platform::cdaudio::kSamplesPerSector * 2);
    int64_t sectors = 0;
    for (auto _ : state) {
        for (int32_t sector = 0; sector < 13500; sector += 6) {
            drive->ReadAudio(sector, 6, samples.data());
            benchmark::DoNotOptimize(samples.data());
        }
        sectors += 13500;
    }
    state.counters["xRealTime"] = benchmark::Counter(double(sectors) / 75, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CdImageRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Playing a whole 3-minute track into a WAV file, which takes frames as fast
// as they come: how many times faster than real time the play runs.
void BM_CdImagePlay(benchmark::State& state)
{
    testing_support::TempEnvironment env;
    const auto cue = testing_support::MakeCdImage(env.Root(), "disc", {{440, 13500}});
    namespace cd = platform::cdaudio;
    int64_t sectors = 0;
    for (auto _ : state) {
        std::string error;
        auto wav = platform::OpenWavFileSink(env.Root() / "play.wav", &error);
        cd::CdAudioDevice device(wav.get());
        if (!wav || device.Open(cue.string()) != 0) {
            state.SkipWithError("the image does not play");
            return;
        }
        std::promise<void> ended;
        device.Play({1, {}}, std::nullopt, [&] { ended.set_value(); });
        ended.get_future().wait();
        sectors += 13500;
    }
    state.counters["xRealTime"] = benchmark::Counter(double(sectors) / 75, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CdImagePlay)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
