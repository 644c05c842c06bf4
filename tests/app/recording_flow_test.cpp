// Play-along with a piece's recordings on disc images: the program's player
// selector over two BIN/CUE images finds the piece's disc, loads the track of
// the recording chosen under Play using, and asks for a disc that is in no
// drive with the texts that name it.
#include "app/recording_source.h"
#include "app/recording_texts.h"
#include "playback/midi_playback_controller.h"
#include "playback/midi_settings.h"
#include "playback/player_selector.h"
#include "playback/recordings.h"
#include "platform/cdaudio/cd_drive.h"
#include "resources/string_ids.h"
#include "score/model/scoremodel.h"

#include "playback/player_test_support.h"
#include "support/cd_image.h"
#include "support/temp_environment.h"
#include "support/virtual_pcm_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using playback::CMidiStream;
using playback::MidiPlaybackController;
using playback::PlayerSelector;
using playback::PropPageMIDI;
using playback::Recordings;

using score::ScoreModel;

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

constexpr uint32_t kPieceDisc = 0x1737;    // the identity of the "piece" image below
constexpr uint32_t kMissingDisc = 0x5151;  // no image has it

class PromptHost : public app::RecordingSourceHost {
public:
    struct Prompt {
        std::string text;
        unsigned id;
    };
    std::vector<Prompt> prompts;
    uint32_t recordedDisc = 0;
    int recordedTrack = 0;
    int playSource = -1;
    int cdTrack = -1;

    bool IsHidden() const override { return false; }
    void CloseCdDialogs() override {}
    void ShowSyncSourceDialog(const std::string& text, unsigned id) override { prompts.push_back({text, id}); }
    void RecordCd(uint32_t discId, int track) override
    {
        recordedDisc = discId;
        recordedTrack = track;
    }
    void SetPlaySource(int choice, int track) override
    {
        playSource = choice;
        cdTrack = track;
    }
    std::string LinkedRecording() const override { return {}; }
    void SetLinkedRecording(const std::string&) override {}
    void StopViewPlayback() override {}
    void SelectDrive(int) override {}
};

class RecordingFlowTest : public ::testing::Test {
protected:
    RecordingFlowTest()
    {
        other = MakeCdImage(environment.Root(), "other", {{440, 150}, {660, 150}});
        piece = MakeCdImage(environment.Root(), "piece", {{440, 400}, {882, 530}, {660, 300}});
        setenv(platform::cdaudio::kImagesVariable, (other.string() + ":" + piece.string()).c_str(), 1);
        std::string error;
        wav = platform::OpenWavFileSink(environment.Root() / "heard.wav", &error);
        sink = std::make_unique<VirtualPcmSink>(*wav);
        Recordings::Options options;
        options.timers = &timers;
        options.sink = sink.get();
        options.codecFolder = environment.Root() / "no-codecs";
        recordings = std::make_unique<Recordings>(options);
        drives = selector.Init(&owner, false, recordings.get());

        // Two recordings: the first on the piece's disc (track 2), the second on a disc no drive holds.
        model.timingSources.resize(2);
        model.timingSources[0].kind = 1;
        model.timingSources[0].recordingIdentity = kPieceDisc;
        model.timingSources[0].sourceValue = 2;
        model.timingSources[1].kind = 1;
        model.timingSources[1].recordingIdentity = kMissingDisc;
        model.timingSources[1].sourceValue = 4;
        info = [this](const char* tag) -> std::optional<std::string> {
            const auto found = texts.find(tag);
            return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    }
    ~RecordingFlowTest() override { unsetenv(platform::cdaudio::kImagesVariable); }

    TempEnvironment environment;
    fs::path other, piece;
    std::unique_ptr<platform::PcmSink> wav;
    std::unique_ptr<VirtualPcmSink> sink;
    RecordingDevices devices;
    CMidiStream stream{&devices};
    VirtualTimers timers;
    PropPageMIDI settings;
    MidiPlaybackController controller{stream, timers, settings};
    std::unique_ptr<Recordings> recordings;
    PlayerSelector selector{stream, controller};
    RecordingOwner owner{&stream};
    app::PlayerSelectorRecordings recordingSelector{selector};
    PromptHost host;
    app::RecordingSource source{recordingSelector, host};
    ScoreModel model;
    std::map<std::string, std::string> texts{{"Ial0", "Studio Album"}, {"Iaup", "0042"},
                                             {"Ial1", "Live Album"},  {"Icu1", "4"},
                                             {"Idi1", "2"},           {"Iuid", "5943"}};
    app::PieceInfoLookup info;
    int drives = 0;
};

TEST_F(RecordingFlowTest, FindsTheDiscOfAPieceWithTwoRecordings)
{
    ASSERT_GE(drives, 2);
    EXPECT_EQ(source.FindRecordingDisc(&model, 0, std::string()), 1);

    model.timingSources[0].recordingIdentity = kMissingDisc;
    EXPECT_EQ(source.FindRecordingDisc(&model, 0, std::string()), 0);

    ScoreModel noRecording;
    noRecording.timingSources.resize(1);
    EXPECT_EQ(source.FindRecordingDisc(&noRecording, 0, std::string()), -1);
    EXPECT_EQ(source.FindRecordingDisc(nullptr, 0, std::string()), -1);
}

TEST_F(RecordingFlowTest, ChosenRecordingLoadsItsTrackOrAsksForItsDisc)
{
    ASSERT_GE(drives, 2);
    // Play using's first recording (play source 4): its disc is in the last drive.
    EXPECT_TRUE(source.PlayRecordingSource(4, &model, 0, info));
    EXPECT_TRUE(host.prompts.empty());
    EXPECT_EQ(host.playSource, 4);
    EXPECT_EQ(host.cdTrack, 2);
    EXPECT_EQ(host.recordedDisc, kPieceDisc);
    EXPECT_TRUE(selector.IsCdCurrent());
    EXPECT_EQ(selector.GetSelectedDiscId(), kPieceDisc);
    // Track 2 is the selected one: 530 sectors, 40 ms units of three sectors.
    EXPECT_EQ(selector.GetLength(), 176u);

    // The second recording's disc is in no drive: the prompt names it alone.
    EXPECT_FALSE(source.PlayRecordingSource(5, &model, 0, info));
    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(host.prompts[0].text, "\nLive Album\nDisc 2, Track 4");
    EXPECT_EQ(host.prompts[0].id, platform::kIdsNeedThisCd);
    EXPECT_EQ(source.SourceIndex(), 2);
    EXPECT_TRUE(selector.IsMidiCurrent()) << "waiting for the disc, MIDI plays";

    // The current context's recording (source 3) when that is the missing
    // one: the whole list, under the several-discs prompt.
    EXPECT_FALSE(source.PlayRecordingSource(3, &model, 1, info));
    ASSERT_EQ(host.prompts.size(), 2u);
    EXPECT_EQ(host.prompts[1].text, "Studio Album\nUPC# 0042\nTrack 2\n\nLive Album\nDisc 2, Track 4");
    EXPECT_EQ(host.prompts[1].id, platform::kIdsMatchesAudioCds);

    // MIDI choices always can; no model, a source out of range or one not on a CD cannot.
    EXPECT_TRUE(source.PlayRecordingSource(0, &model, 0, info));
    EXPECT_TRUE(source.PlayRecordingSource(2, &model, 0, info));
    EXPECT_FALSE(source.PlayRecordingSource(4, nullptr, 0, info));
    EXPECT_FALSE(source.PlayRecordingSource(9, &model, 0, info));
    model.timingSources[0].kind = 0;
    EXPECT_FALSE(source.PlayRecordingSource(4, &model, 0, info));
    EXPECT_EQ(host.prompts.size(), 2u);
}

} // namespace
