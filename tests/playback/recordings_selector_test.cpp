// A CD image and an audio file, each played through the player selector into
// a sink on a virtual clock: the recordings' players as the program makes them.
#include "playback/audio_file.h"
#include "playback/midi_playback_controller.h"
#include "playback/midi_settings.h"
#include "playback/player_selector.h"
#include "playback/recordings.h"
#include "playback/software_gains.h"

#include "platform/cdaudio/cd_drive.h"
#include "player_test_support.h"
#include "support/cd_image.h"
#include "support/temp_environment.h"
#include "support/virtual_pcm_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

using playback::CMidiStream;
using playback::MidiPlaybackController;
using playback::PlayerSelector;
using playback::PropPageMIDI;
using playback::Recordings;
using playback::SoftwareGains;
using playback::VolumeLine;
using playback::kAudioFileWakeTimerId;

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

constexpr int64_t kFramesPerUnit = 3 * 588;

// The left channel of a WAV file's 16-bit stereo data.
std::vector<int16_t> WavLeft(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    for (std::size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8));
    return left;
}

// What a line at `factor` makes of `value`.
int16_t Scaled(double value, float factor)
{
    return int16_t(std::lround(float(std::lround(value)) * factor));
}

class RecordingsSelectorTest : public ::testing::Test {
protected:
    RecordingsSelectorTest()
    {
        other = MakeCdImage(environment.Root(), "other", {{440, 150}, {660, 150}, {880, 150}, {990, 150}});
        piece = MakeCdImage(environment.Root(), "piece", {{440, 400}, {882, 530}, {660, 300}});
        setenv(platform::cdaudio::kImagesVariable, (other.string() + ":" + piece.string()).c_str(), 1);
        const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
        fs::create_directories(program);
        fs::copy_file(fs::path(binary ? binary : ".") / "tools" / "vlcmp_sndfile.so", program / "vlcmp_sndfile.so");
        std::string error;
        wav = platform::OpenWavFileSink(environment.Root() / "heard.wav", &error);
        sink = std::make_unique<VirtualPcmSink>(*wav);
        Recordings::Options options;
        options.timers = &timers;
        options.playerTick = [this] { ++ticks; };
        options.sink = sink.get();
        options.codecFolder = program;
        recordings = std::make_unique<Recordings>(options);
        // As in the program, the gains come after the players' factory: the
        // codec port made at construction must follow them too.
        recordings->SetGains(&gains);
        drives = selector.Init(&owner, false, recordings.get());
    }
    ~RecordingsSelectorTest() override { unsetenv(platform::cdaudio::kImagesVariable); }

    TempEnvironment environment;
    fs::path other, piece;
    fs::path program = environment.Root() / "program";
    std::unique_ptr<platform::PcmSink> wav;
    std::unique_ptr<VirtualPcmSink> sink;
    RecordingDevices devices;
    CMidiStream stream{&devices};
    VirtualTimers timers;
    PropPageMIDI settings;
    MidiPlaybackController controller{stream, timers, settings};
    SoftwareGains gains;
    std::unique_ptr<Recordings> recordings;
    PlayerSelector selector{stream, controller};
    RecordingOwner owner{&stream};
    int drives = 0;
    int ticks = 0;
};

TEST_F(RecordingsSelectorTest, FindsAndPlaysTheDiscImage)
{
    // The images follow whatever drives the machine has.
    ASSERT_GE(drives, 2);
    const int pieceDrive = drives - 1;
    EXPECT_EQ(selector.FindDriveByDiscId(0x1737), pieceDrive);
    EXPECT_EQ(selector.FindDriveByDiscId(0x1234), -1);

    EXPECT_EQ(selector.SelectCdTrack(pieceDrive, 1), 3);
    EXPECT_TRUE(selector.IsCdCurrent());
    EXPECT_EQ(selector.GetSelectedDiscId(), 0x1737u);
    EXPECT_EQ(selector.GetLength(), 176u);
    ASSERT_TRUE(selector.Play(25, 0, -1));
    ASSERT_TRUE(sink->Advance(100 * kFramesPerUnit));
    EXPECT_EQ(selector.GetPosition(), 125u);
    EXPECT_EQ(selector.Pause(), 125u);
    EXPECT_TRUE(selector.Resume());
    ASSERT_TRUE(sink->Advance(51 * kFramesPerUnit));
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_EQ(selector.GetPosition(), 176u);
    EXPECT_FALSE(selector.SetTempoRatio(3, 2));   // a CD plays at its own speed

    // A drive is closed by its path, also through a link to it.
    const fs::path link = environment.Root() / "disc-link.cue";
    fs::create_symlink(piece, link);
    selector.CloseDrive(link.string());
    EXPECT_TRUE(selector.IsMidiCurrent());
    EXPECT_EQ(selector.GetSelectedDiscId(), 0u);
}

TEST_F(RecordingsSelectorTest, OpensAndPlaysAnAudioFileAtTheTempoRatio)
{
    ASSERT_TRUE(selector.HasAudioCodecs());
    const fs::path file = environment.Root() / "take.wav";
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + file.string() + "' synth 2 sine 440 vol 0.5";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string path = file.string();
    ASSERT_EQ(selector.OpenAudioFile(2, &path), 1);
    EXPECT_TRUE(selector.IsAudioFileCurrent());
    std::string current;
    EXPECT_TRUE(selector.GetCurrentAudioFile(&current));
    EXPECT_EQ(current, path);
    EXPECT_EQ(selector.GetLength(), 50u);
    ASSERT_TRUE(selector.Play(0, 0, -1));
    ASSERT_TRUE(sink->Advance(25 * kFramesPerUnit));
    EXPECT_EQ(selector.GetPosition(), 25u);

    // At 1.5 times the speed, 30 units of the recording pass in 800 ms.
    ASSERT_TRUE(selector.SetTempoRatio(3, 2));
    EXPECT_EQ(selector.StartTimer(10, 40), kAudioFileWakeTimerId);
    EXPECT_EQ(timers.IntervalOf(kAudioFileWakeTimerId), 800u);
    timers.Advance(800);
    EXPECT_EQ(ticks, 1);

    // The rest of the file, a third shorter: then the position is past the end.
    const int64_t rest = (2 * 44100 - 25 * kFramesPerUnit) * 2 / 3;
    ASSERT_TRUE(sink->Advance(rest - 44100 / 10));
    EXPECT_LT(selector.GetPosition(), 50u);
    // Whatever the stretcher's tail holds, once the plug-in has written it all.
    for (int i = 0; i < 5000 && selector.GetPosition() != 2147483647u; ++i) {
        sink->Advance(sink->Delay());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(selector.GetPosition(), 2147483647u);

    const std::string missing = (environment.Root() / "gone.wav").string();
    EXPECT_EQ(selector.OpenAudioFile(2, &missing), 0);
    std::string error;
    EXPECT_TRUE(selector.GetAudioFileError(&error));
    EXPECT_TRUE(error.starts_with("Error encountered opening audio file."));
}

TEST_F(RecordingsSelectorTest, TheVolumeLinesScaleWhatTheCdAndTheAudioFilePlay)
{
    ASSERT_GE(drives, 2);
    gains.SetValue(VolumeLine::Master, SoftwareGains::kMaximum / 2);
    gains.SetValue(VolumeLine::CompactDisc, SoftwareGains::kMaximum / 2);
    gains.SetMute(VolumeLine::Wave, true);
    const float cdFactor = gains.Factor(VolumeLine::CompactDisc);
    ASSERT_NEAR(cdFactor, 0.25, 0.001);

    // Track 2 of the piece's disc, an 882 Hz tone, from its start.
    ASSERT_EQ(selector.FindDriveByDiscId(0x1737), drives - 1);
    ASSERT_EQ(selector.SelectCdTrack(drives - 1, 1), 3);
    ASSERT_TRUE(selector.Play(0, 0, -1));
    ASSERT_TRUE(sink->Advance(10 * kFramesPerUnit));
    selector.StopCurrent();

    // The audio file's line is muted: its frames reach the sink as silence.
    const fs::path file = environment.Root() / "take.wav";
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + file.string() + "' synth 1 sine 440 vol 0.5";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string path = file.string();
    ASSERT_EQ(selector.OpenAudioFile(2, &path), 1);
    ASSERT_TRUE(selector.Play(0, 0, -1));
    ASSERT_TRUE(sink->Advance(10 * kFramesPerUnit));
    selector.StopCurrent();
    wav->Drain();

    const std::vector<int16_t> heard = WavLeft(environment.Root() / "heard.wav");
    ASSERT_EQ(heard.size(), size_t(20 * kFramesPerUnit));
    for (size_t i = 0; i < size_t(10 * kFramesPerUnit); ++i) {
        const int16_t expected = Scaled(kImageAmplitude * std::sin(2 * M_PI * 882 * double(i) / 44100.0), cdFactor);
        ASSERT_EQ(heard[i], expected) << "frame " << i;
    }
    EXPECT_TRUE(std::all_of(heard.begin() + 10 * kFramesPerUnit, heard.end(), [](int16_t v) { return v == 0; }));
}

} // namespace
