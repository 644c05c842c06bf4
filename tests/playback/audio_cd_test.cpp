// The audio-CD player on disc images: disc recognition, the track list with
// titles, positions in units of 40 ms, playing into a sink on a virtual
// clock (sample counts and pitch of what was heard), pause, seek, stop, the
// end notification, the one-shot timer and the identity file.
#include "playback/audio_cd.h"

#include "common/data_folders.h"
#include "common/file_names.h"
#include "platform/profile.h"
#include "player_test_support.h"
#include "support/cd_image.h"
#include "support/temp_environment.h"
#include "support/virtual_pcm_sink.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <fstream>

using playback::AudioCD;
using playback::kCdWakeTimerId;
using playback::kMciNotifyMessage;
using playback::kMciNotifySuccessful;
using playback::kPlayPaused;
using playback::kPlayPlaying;
using playback::kPlayReady;
using playback::kPlayStopped;
using playback::kPlayUnavailable;
using playback::kPreviewTimerId;

namespace fs = std::filesystem;
using testing_support::ImageTrack;

namespace {

// Audio frames per 40 ms unit. A sector holds 588 stereo frames and 75 sectors make one second at
// 44100 Hz, so 3 sectors are 40 ms: 3 * 588 = 1764 frames, and 1764 / 44100 = 0.04 s.
constexpr int64_t kFramesPerUnit = 3 * 588;

// The file is read with libsndfile and only the first channel is kept, stepping over the
// interleaved frames by the channel count. A file that cannot be opened gives an empty vector.
std::vector<int16_t> ReadWavLeft(const fs::path& file)
{
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound)
        return {};
    std::vector<int16_t> all(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_short(sound, all.data(), info.frames);
    sf_close(sound);
    std::vector<int16_t> left;
    for (std::size_t i = 0; i < all.size(); i += std::size_t(info.channels))
        left.push_back(all[i]);
    return left;
}

class AudioCdTest : public ::testing::Test {
protected:
    AudioCdTest()
    {
        fs::create_directories(discFolder);
        // The image holds three audio tracks: 440 Hz for 400 sectors, 882 Hz for 530 and 660 Hz
        // for 300, under the label Nocturnes.
        cue = testing_support::MakeCdImage(discFolder, "disc", {{440, 400}, {882, 530}, {660, 300}}, "Nocturnes");
        std::string error;
        wav = platform::OpenWavFileSink(wavPath, &error);
        // The virtual sink passes audio to the WAV file only as far as the test advances it, so
        // the test drives playback time.
        sink = std::make_unique<testing_support::VirtualPcmSink>(*wav);
        player = std::make_unique<AudioCD>(cue.string(), sink.get());
        // The player's timer runs on the virtual timers, and each time it fires, ticks is counted.
        player->Timer().SetServices(&timers, [this] { ++ticks; });
        AudioCD::SetWatchCds(false);
    }
    // Closes the WAV file and reads back what was heard.
    std::vector<int16_t> Heard()
    {
        // The player holds a pointer to the sink and the sink wraps the WAV sink, so they are
        // destroyed in that order. Releasing the WAV sink closes the file before it is read back.
        player.reset();
        sink.reset();
        wav.reset();
        return ReadWavLeft(wavPath);
    }

    testing_support::TempEnvironment env;
    testing_support::RecordingOwner owner;
    testing_support::VirtualTimers timers;
    fs::path discFolder = env.Root() / "disc";
    fs::path cue;
    fs::path wavPath = env.Root() / "heard.wav";
    std::unique_ptr<platform::PcmSink> wav;
    std::unique_ptr<testing_support::VirtualPcmSink> sink;
    std::unique_ptr<AudioCD> player;
    int ticks = 0;
};

TEST_F(AudioCdTest, RecognisesTheDiscAndReadsItsTracksWithTitles)
{
    fs::path data;
    ASSERT_TRUE(common::GetCommonDataFolder(data, true));
    // 0x1737: the identity of this disc's table, as the section's name.
    platform::WritePrivateProfileString("1737", "0", "Prelude", data / common::file_names::kCdPlayerIni);
    platform::WritePrivateProfileString("1737", "2", "Coda", data / common::file_names::kCdPlayerIni);

    EXPECT_EQ(player->GetName(), cue.string());
    EXPECT_EQ(player->Open(false), kPlayReady);
    EXPECT_EQ(player->GetDiscIdentity(), 0x1737u);
    EXPECT_EQ(player->GetLabel(), "Nocturnes");
    EXPECT_EQ(player->ReadTracks(), 3);
    EXPECT_EQ(player->GetState(), kPlayStopped);
    const auto& tracks = player->Tracks();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].title, "Prelude");
    EXPECT_EQ(tracks[1].title, "");
    EXPECT_EQ(tracks[2].title, "Coda");
    // 400 sectors = 00:05:25 = 125 + 8; 530 = 00:07:05 = 175 + 1; 300 = 100 units
    EXPECT_EQ(tracks[0].length, 133);
    EXPECT_EQ(tracks[1].length, 176);
    EXPECT_EQ(tracks[2].length, 100);
    // The same disc again changes nothing.
    EXPECT_EQ(player->Open(false), kPlayStopped);
    EXPECT_EQ(player->Tracks().size(), 3u);
    EXPECT_EQ(player->GetLength(), 0u);
    ASSERT_TRUE(player->SelectTrack(1));
    EXPECT_EQ(player->GetLength(), 176u);
    EXPECT_FALSE(player->SelectTrack(3));
}

TEST_F(AudioCdTest, ADataDiscOrNoDiscIsUnavailable)
{
    const auto data = testing_support::MakeCdImage(env.Root(), "data", {{0, 300, false}, {440, 300}});
    AudioCD dataDisc(data.string(), sink.get());
    EXPECT_EQ(dataDisc.Open(false), 0);
    EXPECT_EQ(dataDisc.GetDiscIdentity(), 0u);
    EXPECT_EQ(dataDisc.ReadTracks(), 0);

    AudioCD missing((env.Root() / "none.cue").string(), sink.get());
    EXPECT_EQ(missing.Open(false), 0);
    EXPECT_EQ(missing.GetState(), kPlayUnavailable);
    EXPECT_EQ(missing.Play(0, 0, 0), 1);
}

TEST_F(AudioCdTest, PlacesPackAsTrackMinutesSecondsFrames)
{
    ASSERT_EQ(player->Open(false), kPlayReady);
    ASSERT_TRUE(player->SelectTrack(2));
    // The packing puts the track in the low byte, then minutes, seconds and frames. With index 2
    // selected the track byte is 3. 1525 units × 40 ms = 61 s, which gives 1:01 and 0 frames. 26
    // units = 1.04 s, which gives 0:01 and 3 frames.
    EXPECT_EQ(AudioCD::PackTmsf(player->ToTmsf(1525)), 3u | 1u << 8 | 1u << 16 | 0u << 24);
    EXPECT_EQ(AudioCD::PackTmsf(player->ToTmsf(26)), 3u | 0u << 8 | 1u << 16 | 3u << 24);
    // 1000 ms / 40 gives 25 units, and 19 ms truncates to 0.
    EXPECT_EQ(player->MsToTicks(1000), 25u);
    EXPECT_EQ(player->MsToTicks(19), 0u);
}

TEST_F(AudioCdTest, PlaysTrackTwoFromUnit25ToItsEnd)
{
    ASSERT_EQ(player->Open(false), kPlayReady);
    // Play starts at unit 25 of track index 1; with 0 as the end, playback runs to the track's
    // end.
    ASSERT_EQ(player->Play(25, 0, 1), 0);
    EXPECT_EQ(player->GetState(), kPlayPlaying);
    EXPECT_EQ(player->GetPosition(), 25u);
    ASSERT_TRUE(sink->Advance(10 * kFramesPerUnit));
    EXPECT_EQ(player->GetPosition(), 35u);
    // Up to unit 176 (sector 528 of the track): the rest of the track is 151 units.
    ASSERT_TRUE(sink->Advance(141 * kFramesPerUnit));
    ASSERT_TRUE(owner.WaitForEnds(1));
    const auto messages = owner.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, kMciNotifyMessage);
    EXPECT_EQ(messages[0].status, kMciNotifySuccessful);
    EXPECT_EQ(player->GetPosition(), 176u);

    const auto heard = Heard();
    // Exactly 151 units are written, so nothing from before unit 25 or past the end of the track
    // reaches the sink.
    ASSERT_EQ(int64_t(heard.size()), 151 * kFramesPerUnit);
    // Unit 25 of track 2 is one second into its 882 Hz tone.
    std::vector<int16_t> start(heard.begin(), heard.begin() + 44100);
    EXPECT_NEAR(testing_support::ZeroCrossingFrequency(start), 882, 3);
    // Unit 25 is sector 75, which is 75 * 588 = 44100 frames into the track. The first sample
    // heard is the image's sine at that frame.
    const int64_t first = int64_t(std::lround(testing_support::kImageAmplitude *
                                             std::sin(2 * M_PI * 882 * (75 * 588) / 44100.0)));
    EXPECT_EQ(heard[0], first);
}

TEST_F(AudioCdTest, PausesResumesSeeksAndStops)
{
    ASSERT_EQ(player->Open(false), kPlayReady);
    // This time playback ends at unit 125. After 30 units the position is 25 + 30 = 55, which
    // Pause returns. Another 70 units reach 125 and the end notice.
    ASSERT_EQ(player->Play(25, 125, 1), 0);
    ASSERT_TRUE(sink->Advance(30 * kFramesPerUnit));
    EXPECT_EQ(player->Pause(), 55u);
    EXPECT_EQ(player->GetState(), kPlayPaused);
    EXPECT_EQ(player->GetPosition(), 55u);
    EXPECT_EQ(player->Resume(), 0);
    EXPECT_EQ(player->GetState(), kPlayPlaying);
    ASSERT_TRUE(sink->Advance(70 * kFramesPerUnit));
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_EQ(player->GetPosition(), 125u);

    // A seek positions without playing; a stop sends no end notice.
    EXPECT_EQ(player->Seek(100, true), 0);
    EXPECT_EQ(player->GetPosition(), 100u);
    ASSERT_EQ(player->Play(100, 0, -1), 0);
    ASSERT_TRUE(sink->Advance(5 * kFramesPerUnit));
    EXPECT_EQ(player->Stop(), 0);
    EXPECT_EQ(player->GetState(), kPlayStopped);
    // 100 + 5 units gives 105. The audio heard in total is 30 + 70 + 5 = 105 units.
    EXPECT_EQ(player->GetPosition(), 105u);
    // Ends still counts only the first notice, which shows that Stop sent none.
    EXPECT_EQ(owner.Ends(), 1u);
    EXPECT_EQ(int64_t(Heard().size()), 105 * kFramesPerUnit);
}

TEST_F(AudioCdTest, EndsAtTheTrackLengthAndRefusesSeeksPastIt)
{
    ASSERT_EQ(player->Open(false), kPlayReady);
    ASSERT_TRUE(player->SelectTrack(1));
    // Track index 1 is 176 units long, so 6 units from 170 reach its end and the end notice.
    ASSERT_EQ(player->Play(170, 0, -1), 0);
    ASSERT_TRUE(sink->Advance(6 * kFramesPerUnit));
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_EQ(player->GetPosition(), 176u);
    EXPECT_EQ(player->Seek(177, true), 283);   // past the track's last sector
}

TEST_F(AudioCdTest, StartTimerSpansAndTheirOwnId)
{
    struct Case {
        uint32_t from, to, interval;
    };
    // As the cases show, a span of one unit, zero units or a backward span sets an interval of 1,
    // while a two-unit span sets 80, which is 2 × 40 ms. Every call returns the CD's own timer id.
    for (const Case& c : {Case{10, 11, 1}, Case{10, 10, 1}, Case{10, 9, 1}, Case{10, 12, 80}}) {
        EXPECT_EQ(player->StartTimer(c.from, c.to), kCdWakeTimerId);
        EXPECT_EQ(timers.IntervalOf(kCdWakeTimerId), c.interval) << c.from << ".." << c.to;
    }
    // A note preview's timer does not replace the CD's wake-up.
    timers.SetTimer(kPreviewTimerId, 5, [] {});
    // The 80 ms wake timer fires once within 100 ms, giving one tick, and is not set afterwards.
    timers.Advance(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timers.IsSet(kCdWakeTimerId));
    // Stop cancels a wake timer that is still pending.
    player->StartTimer(0, 10);
    player->Stop();
    EXPECT_FALSE(timers.IsSet(kCdWakeTimerId));
}

TEST_F(AudioCdTest, ReadsTheIdentityFileBesideTheImage)
{
    struct Case {
        const char* name;
        const char* text;
        uint32_t number;
    };
    // The number is the third field, either bare or after "id=". A file without a third field, or
    // with one too large for 32 bits, gives 0.
    const Case cases[] = {
        {"a.id", "12 7 id=3456", 3456},
        {"b.id", "12 7 3456", 3456},
        {"c.id", "12 7", 0},
        {"d.id", "12 7 99999999999", 0},
        {"../e.id", "12 7 5", 0},      // names never leave the disc's root
        {"f/g.id", "12 7 5", 0},
    };
    for (const Case& c : cases) {
        fs::create_directories((discFolder / c.name).parent_path());
        std::ofstream(discFolder / c.name) << c.text;
        // Each case uses a new player, opened on the disc before its identity file is read.
        AudioCD fresh(cue.string(), sink.get());
        fresh.Open(false);
        EXPECT_EQ(fresh.ReadIdentityFile(c.name), c.number) << c.name;
    }
    // This player is never opened. A name without a file and an empty name both give 0.
    AudioCD missing(cue.string(), sink.get());
    EXPECT_EQ(missing.ReadIdentityFile("none.id"), 0u);
    EXPECT_EQ(missing.ReadIdentityFile(""), 0u);
}

} // namespace
