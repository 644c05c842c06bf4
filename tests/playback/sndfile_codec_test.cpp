// Our codec plug-in vlcmp_sndfile.so, loaded by the codec host, on WAV and
// Ogg Vorbis files made by sox, playing into a sink that records every frame.
#include "playback/cdaf_player.h"

#include "support/cd_image.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

using playback::CDAFPlayer;

namespace fs = std::filesystem;

namespace {

// Takes frames as fast as they come (virtual time): nothing is ever pending.
class RecordingSink {
public:
    // The port reaches this object through its context pointer; the callbacks are captureless
    // lambdas, so they convert to plain function pointers.
    RecordingSink()
    {
        port.context = this;
        port.write = [](void* self, const int16_t* samples, int32_t frames) -> int32_t {
            auto* sink = static_cast<RecordingSink*>(self);
            // The plug-in writes from its own thread while the test reads Left and Frames, so
            // these accesses take the mutex.
            std::lock_guard lock(sink->mutex);
            // A frame is a stereo pair: 100 frames append 200 samples.
            sink->samples.insert(sink->samples.end(), samples, samples + std::size_t(frames) * 2);
            return 1;
        };
        // A delay of 0, together with a write that takes everything, lets frames arrive as fast as
        // the plug-in makes them.
        port.delay = [](void*) -> int64_t { return 0; };
        port.drop = [](void*) {};
    }
    std::vector<int16_t> Left()
    {
        std::lock_guard lock(mutex);
        std::vector<int16_t> left;
        for (std::size_t i = 0; i < samples.size(); i += 2)
            left.push_back(samples[i]);
        return left;
    }
    std::size_t Frames()
    {
        std::lock_guard lock(mutex);
        return samples.size() / 2;
    }
    CodecPcmSink port{};
    std::mutex mutex;
    std::vector<int16_t> samples;
};

// Returns libsndfile's decoding of channel 0 from frame from onwards; a file that cannot be opened
// gives an empty vector.
std::vector<int16_t> ReadLeft(const fs::path& file, sf_count_t from = 0)
{
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound)
        return {};
    sf_seek(sound, from, SEEK_SET);
    // The buffer holds the remaining frames times the channel count; for a 2 s, 44.1 kHz mono file
    // read from frame 66150, that is 22050 samples.
    std::vector<int16_t> all(std::size_t(info.frames - from) * std::size_t(info.channels));
    const sf_count_t got = sf_readf_short(sound, all.data(), info.frames - from);
    sf_close(sound);
    std::vector<int16_t> left;
    for (sf_count_t i = 0; i < got; ++i)
        left.push_back(all[std::size_t(i) * std::size_t(info.channels)]);
    return left;
}

class SndfileCodecTest : public ::testing::Test {
protected:
    SndfileCodecTest()
    {
        const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
        fs::create_directories(program);
        // The plug-in is copied into a fresh folder, and the sink is attached before Init, so Init
        // finds the copy there.
        fs::copy_file(fs::path(binary ? binary : ".") / "tools" / "vlcmp_sndfile.so", program / "vlcmp_sndfile.so");
        host.SetPcmSink(&sink.port);
        host.Init(nullptr, program);
    }
    fs::path Sox(const std::string& name, const std::string& options)
    {
        const fs::path file = env.Root() / name;
        // Every generated file is a 2 s, 440 Hz sine at half volume; options supplies the rate,
        // channels and bit depth.
        const std::string command = "sox -q -n " + options + " '" + file.string() + "' synth 2 sine 440 vol 0.5";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
    // Waits for the plug-in's thread to reach the end of the file.
    void PlayToEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls every 2 ms until the position reaches the duration or 20 s pass; on a timeout the
        // assertion below fails.
        while (host.GetCurrentPos() < host.GetFileDuration() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(host.GetCurrentPos(), host.GetFileDuration());
    }

    testing_support::TempEnvironment env;
    fs::path program = env.Root() / "program";
    RecordingSink sink;
    CDAFPlayer host;
};

TEST_F(SndfileCodecTest, ListsWavOggAndMp3WithItsNotice)
{
    ASSERT_EQ(host.GetState(), CDAFPlayer::kIdle);
    const CodecEntry& entry = host.GetCodecEntry(0);
    ASSERT_EQ(entry.typeCount, 3);
    EXPECT_EQ(entry.typeIds[0], 5);
    EXPECT_EQ(entry.typeIds[1], 4);
    EXPECT_EQ(entry.typeIds[2], 2);
    std::string notices;
    host.GetNotices(notices);
    EXPECT_NE(notices.find("libsndfile"), std::string::npos);
}

TEST_F(SndfileCodecTest, PlaysWavAndOggBitExactAtNormalRate)
{
    for (const char* name : {"tone.wav", "tone.ogg"}) {
        // The sink is reused across both files, so each one starts from an empty record.
        sink.samples.clear();
        const std::string format = name;
        const auto file = Sox(name, format.ends_with(".wav") ? "-r 44100 -c 2 -b 16" : "-r 44100 -c 2");
        ASSERT_EQ(host.OpenFile(file.string()), 0) << host.GetErrorText();
        // The duration is in milliseconds: 2 s gives 2000.
        EXPECT_EQ(host.GetFileDuration(), 2000u);
        ASSERT_TRUE(host.PlayFrom(0, 1.0));
        PlayToEnd();
        // At rate 1.0 the sink's left channel must equal libsndfile's decoding of the whole file,
        // sample for sample.
        EXPECT_EQ(sink.Left(), ReadLeft(file)) << name;
    }
}

TEST_F(SndfileCodecTest, QueuesAtAPosition)
{
    const auto file = Sox("tone.wav", "-r 44100 -c 1 -b 16");
    ASSERT_EQ(host.OpenFile(file.string()), 0);
    ASSERT_TRUE(host.PlayFrom(1500, 1.0));
    PlayToEnd();
    // Starting at 1500 ms in a 44100 Hz file skips 44100 * 3 / 2 = 66150 frames.
    EXPECT_EQ(sink.Left(), ReadLeft(file, 44100 * 3 / 2));
}

TEST_F(SndfileCodecTest, FasterRateKeepsThePitch)
{
    const auto file = Sox("tone.ogg", "-r 44100 -c 2");
    ASSERT_EQ(host.OpenFile(file.string()), 0);
    ASSERT_TRUE(host.PlayFrom(0, 1.5));
    PlayToEnd();
    const double frames = double(sink.Frames());
    // At 1.5 times the speed, 88200 source frames become about 58800 at the sink, a ratio near 2/3
    // within 0.02.
    EXPECT_NEAR(frames / (2 * 44100), 2.0 / 3.0, 0.02);
    auto left = sink.Left();
    // The frequency is measured on a middle stretch; 440 Hz there shows the speed-up kept the
    // pitch.
    std::vector<int16_t> middle(left.begin() + 10000, left.begin() + 50000);
    EXPECT_NEAR(testing_support::ZeroCrossingFrequency(middle), 440, 5);
}

TEST_F(SndfileCodecTest, OtherSampleRatesReachTheSinkAtItsRate)
{
    const auto file = Sox("tone48k.wav", "-r 48000 -c 2 -b 16");
    ASSERT_EQ(host.OpenFile(file.string()), 0);
    ASSERT_TRUE(host.PlayFrom(0, 1.0));
    PlayToEnd();
    // 96000 frames at 48 kHz reach the sink at 44.1 kHz as about 88200 frames, within 441 frames,
    // or 10 ms.
    EXPECT_NEAR(double(sink.Frames()), 2 * 44100, 441);
    auto left = sink.Left();
    std::vector<int16_t> middle(left.begin() + 10000, left.begin() + 60000);
    EXPECT_NEAR(testing_support::ZeroCrossingFrequency(middle), 440, 5);
}

TEST_F(SndfileCodecTest, RefusesWhatIsNoAudio)
{
    std::ofstream(env.Root() / "fake.wav") << "RIFF but not really";
    // A file that is not audio makes OpenFile return -2 and sets error 7 with its text; a rate
    // change is refused afterwards.
    EXPECT_EQ(host.OpenFile((env.Root() / "fake.wav").string()), -2);
    EXPECT_EQ(host.GetError(), 7);
    EXPECT_NE(host.GetErrorText().find("The file cannot be read"), std::string::npos);
    EXPECT_FALSE(host.ChangePlayRate(1.5));
}

} // namespace

// The program finds the plug-in in its own folder: the build places it beside
// Brevilon as well as beside mtdtool.
TEST(SndfileCodecPlacement, LiesBesideEachProgramOfTheBuild)
{
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    // Both the binary folder and its tools folder must each yield exactly one codec with three
    // types.
    for (const fs::path& folder : {fs::path(binary), fs::path(binary) / "tools"}) {
        CDAFPlayer host;
        host.Init(nullptr, folder);
        EXPECT_EQ(host.GetState(), CDAFPlayer::kIdle) << folder;
        ASSERT_EQ(host.GetCodecCount(), 1) << folder;
        EXPECT_EQ(host.GetCodecEntry(0).typeCount, 3) << folder;
    }
}
