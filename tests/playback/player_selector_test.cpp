// The player selector over a MIDI stream on a recording device and fake CD
// and audio-file players: which player is current, what is forwarded, and
// how the piece's disc is found.
#include "playback/midi_playback_controller.h"
#include "playback/midi_settings.h"
#include "playback/midi_stream.h"
#include "playback/player_selector.h"
#include "playback/selector_performance_player.h"
#include "player_test_support.h"
#include "score/model/scoremodel.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::AudioCdPlayer;
using playback::AudioFilePlayer;
using playback::CMidiStream;
using playback::MidiPlaybackController;
using playback::MusicPlayer;
using playback::PlayerSelector;
using playback::PropPageMIDI;
using playback::RecordingPlayers;
using playback::SelectorPerformancePlayer;
using playback::kCdWakeTimerId;
using playback::kPlayChosenInstrument;
using playback::kPlayNoMidi;
using playback::kPlayPaused;
using playback::kPlayPlaying;
using playback::kPlayReady;
using playback::kPlayStopped;

using score::ScoreModel;
using score::TimingSource;

namespace {

using testing_support::RecordingDevices;
using testing_support::VirtualTimers;

// A disc identity of 0 models an empty drive, for which CheckDisc, ReadTracks and Open return 0.
// Otherwise the disc has nine tracks, and SelectTrack accepts only 0 to 8. Play, Pause and Stop
// set the state the selector reads, Pause returns 25, and stops and closes count calls for the
// tests.
class FakeCd : public AudioCdPlayer {
public:
    explicit FakeCd(uint32_t identity) : identity_(identity) {}
    uint32_t GetPosition() override { return 0; }
    int Play(uint32_t, uint32_t, int) override
    {
        SetState(kPlayPlaying);
        return 0;
    }
    int StartTimer(uint32_t, uint32_t) override { return kCdWakeTimerId; }
    int Stop() override
    {
        ++stops;
        SetState(kPlayStopped);
        return 0;
    }
    uint32_t Pause() override
    {
        SetState(kPlayPaused);
        return 25;
    }
    int Resume() override { return 0; }
    int Seek(uint32_t, bool) override { return 0; }
    void Close() override { ++closes; }
    // Dividing by 40 turns 400 ms into 10 ticks, which the tests read back through the selector.
    uint32_t MsToTicks(uint32_t milliseconds) override { return milliseconds / 40; }
    uint32_t GetLength() override { return 1000; }
    int CheckDisc() override { return identity_ ? 1 : 0; }
    int ReadTracks() override { return identity_ ? 9 : 0; }
    bool SelectTrack(int track) override { return track < 9; }
    int Open(bool) override { return identity_ ? 1 : 0; }
    uint32_t GetDiscIdentity() override { return identity_; }
    uint32_t ReadIdentityFile(const std::string&) override { return 0; }
    int stops = 0;
    int closes = 0;

private:
    uint32_t identity_;
};

// Opening succeeds, returning 0, only when a path is given. The rate passed to ChangePlayRate is
// kept, so a tempo ratio of 3/2 can be read back as 1.5.
class FakeAudioFile : public AudioFilePlayer {
public:
    uint32_t GetPosition() override { return 0; }
    int Play(uint32_t, uint32_t, int) override { return 0; }
    int StartTimer(uint32_t, uint32_t) override { return 0; }
    int Stop() override { return 0; }
    uint32_t Pause() override { return 0; }
    int Resume() override { return 0; }
    int Seek(uint32_t, bool) override { return 0; }
    void Close() override {}
    uint32_t MsToTicks(uint32_t milliseconds) override { return milliseconds / 40; }
    uint32_t GetLength() override { return 0; }
    int CodecHostState() override { return 2; }
    std::string CurrentFile() override { return "take.ogg"; }
    bool GetCodecCopyrights(std::string* text) override
    {
        *text = "codec";
        return true;
    }
    std::string ErrorText() override { return {}; }
    int ChooseAndOpen(int, const std::string* path) override { return path ? 0 : 1; }
    bool ChangePlayRate(double newRate) override
    {
        rate = newRate;
        return true;
    }
    double rate = 1.0;
};

// Lists one drive per given disc identity, named /dev/sr0 upward. Each created player is handed to
// the caller through unique_ptr, while a raw pointer is kept so tests can inspect the fake.
class FakeRecordings : public RecordingPlayers {
public:
    explicit FakeRecordings(std::vector<uint32_t> discs) : discs_(std::move(discs)) {}
    std::vector<std::string> ListCdDrives() override
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < discs_.size(); ++i)
            names.push_back("/dev/sr" + std::to_string(i));
        return names;
    }
    std::unique_ptr<AudioCdPlayer> CreateCdPlayer(const std::string&, bool) override
    {
        // The n-th player created takes the n-th identity, so the identities line up with the
        // drives as long as players are made in list order.
        auto cd = std::make_unique<FakeCd>(discs_[cds.size()]);
        cds.push_back(cd.get());
        return cd;
    }
    std::unique_ptr<AudioFilePlayer> CreateAudioFilePlayer() override
    {
        auto player = std::make_unique<FakeAudioFile>();
        audioFile = player.get();
        return player;
    }
    std::vector<FakeCd*> cds;
    FakeAudioFile* audioFile = nullptr;

private:
    std::vector<uint32_t> discs_;
};

// Members are built in declaration order: the devices exist before the stream, and the stream,
// timers and settings before the controller. The controller is built before the selector, and the
// stream before the owner that reads its report frame.
class SelectorTest : public ::testing::Test {
protected:
    testing_support::TempEnvironment environment;
    RecordingDevices devices;
    CMidiStream stream{&devices};
    VirtualTimers timers;
    PropPageMIDI settings;
    MidiPlaybackController controller{stream, timers, settings};
    PlayerSelector selector{stream, controller};
    testing_support::RecordingOwner owner{&stream};
};

// With no recording players, Init finds 0 drives but still registers the owner window. Every query
// then gets a neutral answer, and there is no current player.
TEST_F(SelectorTest, WithoutDrivesOrPlayerEverythingAnswersNothing)
{
    EXPECT_EQ(selector.Init(&owner, false), 0);
    EXPECT_EQ(MusicPlayer::GetOwnerWindow(), &owner);
    EXPECT_EQ(selector.GetPlayState(), 0);
    EXPECT_EQ(selector.GetPosition(), 0u);
    EXPECT_EQ(selector.Pause(), 0u);
    EXPECT_EQ(selector.StartTimer(0, 10), 0);
    EXPECT_FALSE(selector.Play(0, 0, -1));
    EXPECT_FALSE(selector.Resume());
    EXPECT_EQ(selector.FindPieceDisc(nullptr, nullptr, nullptr, nullptr, false), -1);
    EXPECT_EQ(selector.FindDriveByDiscId(5), -1);
    EXPECT_EQ(selector.SelectCdTrack(0, 0), 0);
    EXPECT_FALSE(selector.HasAudioCodecs());
    EXPECT_EQ(selector.OpenAudioFile(0, nullptr), 0);
    selector.UseMidi();
    EXPECT_EQ(selector.CurrentPlayer(), nullptr);
    EXPECT_FALSE(selector.SetTempoRatio(3, 2));
}

// kPlayNoMidi leaves no current player, while another mode makes the stream current even though
// PrepareMidi returns false. While MIDI is current, the tempo ratio and the transposition go to
// the stream, and ResetPlayback puts the ratio's numerator back to 1.
TEST_F(SelectorTest, PrepareMidiMakesTheStreamCurrentUnlessThereIsNoMidi)
{
    selector.Init(&owner, false);
    EXPECT_FALSE(selector.PrepareMidi(kPlayNoMidi, nullptr));
    EXPECT_EQ(selector.CurrentPlayer(), nullptr);
    EXPECT_FALSE(selector.PrepareMidi(kPlayChosenInstrument, nullptr));
    EXPECT_TRUE(selector.IsMidiCurrent());
    EXPECT_TRUE(selector.IsMidiOrAudioFileCurrent());
    EXPECT_FALSE(selector.IsCdCurrent());
    EXPECT_EQ(selector.GetPlayState(), kPlayReady);   // nothing built, nothing played
    EXPECT_TRUE(selector.SetTempoRatio(3, 2));
    EXPECT_EQ(stream.TempoRatioNumerator(), 3u);
    selector.ResetPlayback();
    EXPECT_EQ(stream.TempoRatioNumerator(), 1u);
    selector.SetTransposition(-2);
    EXPECT_EQ(stream.GetTransposition(), -2);
}

TEST_F(SelectorTest, PausedCdStaysPausedWhenMidiTakesOver)
{
    FakeRecordings recordings({0x1111, 0x2222});
    ASSERT_EQ(selector.Init(&owner, true, &recordings), 2);
    EXPECT_EQ(recordings.cds[1]->GetName(), "/dev/sr1");
    // Selecting track 3 on drive 1 makes that CD current, returns its nine tracks and makes its
    // identity the selected disc.
    EXPECT_EQ(selector.SelectCdTrack(1, 3), 9);
    EXPECT_TRUE(selector.IsCdCurrent());
    EXPECT_EQ(selector.GetSelectedDiscId(), 0x2222u);
    EXPECT_TRUE(selector.Play(0, 0, 3));
    EXPECT_EQ(selector.Pause(), 25u);
    EXPECT_EQ(selector.MsToTicks(400), 10u);
    // The performance follows the current player through the selector.
    SelectorPerformancePlayer performancePlayer(selector);
    EXPECT_EQ(performancePlayer.MsToTicks(400), 10);
    // StartTimer passes through to the current CD, which answers with its wake timer id whatever
    // the first argument is.
    EXPECT_EQ(performancePlayer.StartTimer(-5, 20), static_cast<uint32_t>(kCdWakeTimerId));
    // A tempo ratio is refused while a CD is current.
    EXPECT_FALSE(selector.SetTempoRatio(3, 2));
    selector.StopCurrent();
    // StopCurrent leaves the paused CD unstopped. UseMidi then keeps it paused while clearing the
    // selected disc, so UseSelectedCd fails.
    EXPECT_EQ(recordings.cds[1]->stops, 0);
    selector.UseMidi();
    EXPECT_TRUE(selector.IsMidiCurrent());
    EXPECT_EQ(recordings.cds[1]->GetState(), kPlayPaused);
    EXPECT_EQ(selector.GetSelectedDiscId(), 0u);
    EXPECT_FALSE(selector.UseSelectedCd());
    // A name that is no drive's changes nothing, a part of one's name neither.
    for (const char* name : {"/dev/sr9", "/dev/sr", "/dev", "sr0", "D"})
        selector.CloseDrive(name);
    EXPECT_EQ(recordings.cds[0]->closes + recordings.cds[1]->closes, 0);
    // Drive 2 does not exist and track 12 is past the nine tracks, so both calls give 0.
    EXPECT_EQ(selector.SelectCdTrack(2, 0), 0);
    EXPECT_EQ(selector.SelectCdTrack(0, 12), 0);
}

// Closing the drive that is current closes its player once and makes MIDI current again.
TEST_F(SelectorTest, ClosingTheCurrentDriveFallsBackToMidi)
{
    FakeRecordings recordings({0x1111});
    selector.Init(&owner, false, &recordings);
    ASSERT_EQ(selector.SelectCdTrack(0, 0), 9);
    selector.CloseDrive("/dev/sr0");
    EXPECT_TRUE(selector.IsMidiCurrent());
    EXPECT_EQ(recordings.cds[0]->closes, 1);
}

// With no drives, the audio-file player is still made. Opening without a path gives -1, and
// opening with one gives 1 and makes the file current. The ratio 3/2 then reaches the file as a
// play rate of 1.5.
TEST_F(SelectorTest, TheAudioFileTakesRateChanges)
{
    FakeRecordings recordings({});
    selector.Init(&owner, false, &recordings);
    EXPECT_TRUE(selector.HasAudioCodecs());
    EXPECT_EQ(selector.OpenAudioFile(0, nullptr), -1);
    std::string path = "take.ogg";
    EXPECT_EQ(selector.OpenAudioFile(0, &path), 1);
    EXPECT_TRUE(selector.IsAudioFileCurrent());
    EXPECT_TRUE(selector.UseSelectedCd());
    std::string current;
    EXPECT_TRUE(selector.GetCurrentAudioFile(&current));
    EXPECT_EQ(current, "take.ogg");
    EXPECT_TRUE(selector.SetTempoRatio(3, 2));
    EXPECT_DOUBLE_EQ(recordings.audioFile->rate, 1.5);
}

// A timing source of kind 1 whose identity sits in drive 1 returns that drive, the disc identity,
// source 1 and the source's value 7. With an identity that no drive holds, the first drive and its
// disc come back with source -1.
TEST_F(SelectorTest, ThePieceDiscIsFoundInAnyDriveElseTheFirstAudioDisc)
{
    FakeRecordings recordings({0x1111, 0x2222});
    selector.Init(&owner, false, &recordings);
    ScoreModel model;
    TimingSource cd;
    cd.kind = 1;
    cd.recordingIdentity = 0x2222;
    cd.sourceValue = 7;
    model.timingSources.push_back(cd);
    uint32_t disc = 0;
    int source = 0;
    int value = 0;
    EXPECT_EQ(selector.FindPieceDisc(&model, &disc, &source, &value, false), 1);
    EXPECT_EQ(disc, 0x2222u);
    EXPECT_EQ(source, 1);
    EXPECT_EQ(value, 7);
    model.timingSources[0].recordingIdentity = 0x3333;
    // The value pointer may be null here.
    EXPECT_EQ(selector.FindPieceDisc(&model, &disc, &source, nullptr, false), 0);
    EXPECT_EQ(disc, 0x1111u);
    EXPECT_EQ(source, -1);
    EXPECT_EQ(selector.FindDriveByDiscId(0x2222), 1);
    // The remembered disc is the fallback when the piece's own is nowhere.
    uint32_t remembered = 0x2222;
    // A remembered identity found in drive 1 returns that drive with source 0. A remembered
    // identity that no drive holds returns -1.
    EXPECT_EQ(selector.FindPieceDiscOrLast(&model, &remembered, &source, &value, "id.txt", nullptr), 1);
    EXPECT_EQ(source, 0);
    remembered = 0x9999;
    EXPECT_EQ(selector.FindPieceDiscOrLast(&model, &remembered, &source, &value, "id.txt", nullptr), -1);
}

} // namespace
