// Play without a window: the session builds the MIDI sequence from the
// document's score, starts the performance on a recording view and the
// stream on a null sink running on a virtual clock; the position reports,
// handed back as the window thread would, light and unlight notes, set the
// measure and end the playback.
#include "app/playback_session.h"

#include "app/pellum_doc.h"
#include "app_test_scores.h"
#include "playback/performance.h"
#include "playback/performance_view.h"
#include "playback/prepared_page.h"
#include "platform/audio/pcm_sink.h"
#include "platform/gfx/dc_objects.h"
#include "playback/player_selector.h"
#include "playback/player_test_support.h"
#include "playback/recordings.h"
#include "platform/cdaudio/cd_drive.h"
#include "score/model/scorecursor.h"
#include "score/model/scoreservices.h"
#include "support/cd_image.h"
#include "support/temp_environment.h"
#include "support/stub_document_host.h"
#include "support/virtual_pcm_sink.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <mutex>

using playback::PerformanceView;
using playback::PlayerEventSink;
using playback::PlayerSelector;
using playback::PreparedPage;
using playback::Recordings;
using playback::ScrollPoint;
using playback::ThePerformance;
using playback::VolumeLine;
using playback::kMciNotifyMessage;
using playback::kPlayNoMidi;
using playback::kPlayPositionMessage;
using score::PageRect;

using score::CurrentMeasureStartTick;
using score::CurrentScoreContext;
using score::FreeScoreContext;
using score::MeasureStart;
using score::OpenSection;
using score::ScoreContext;
using score::ScoreModel;
using score::TimingSource;

namespace {

using namespace app;

// Keeps the player messages until the test hands them on.
class MessageQueue : public PlayerEventSink {
public:
    void PostPlayerMessage(unsigned message, uintptr_t, intptr_t value) override
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({message, value, clock ? clock() : 0});
        if (message == kMciNotifyMessage)
            changed_.notify_all();
    }
    // Waits for an end notice and hands over everything posted so far.
    auto TakeUntilEnd()
    {
        auto taken = WaitForEnd();
        std::lock_guard lock(mutex_);
        messages_.erase(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(taken.size()));
        return taken;
    }
    // Stamps each message with its time when set.
    std::function<int64_t()> clock;
    struct Message {
        unsigned message;
        intptr_t value;
        int64_t at;
    };
    // Waits for the stream's end notice and returns everything posted.
    std::vector<Message> WaitForEnd()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            for (const Message& m : messages_)
                if (m.message == kMciNotifyMessage)
                    return true;
            return false;
        });
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
};

class RecordingView : public PerformanceView {
public:
    bool RenderPageImage(std::unique_ptr<platform::gfx::Surface>*, int, const PageRect&, int) override { return false; }
    std::unique_ptr<platform::gfx::GdiRegion> GetSelectionRegion(int) override { return nullptr; }
    void ShowPreparedPage(PreparedPage&) override { ++pagesShown; }
    void DrawPlayingNotes(const std::vector<PageRect>& rectangles, bool lit) override
    {
        for (const PageRect& rect : rectangles)
            if (rect.left >= 0)
                (lit ? lit_ : unlit) += 1;
    }
    void RestoreFromPageImage(int x, int y, int, int) override { shownFrom = {x, y}; }
    void ClientSizeInScoreUnits(int* width, int* height) override
    {
        *width = 12000;
        *height = 9000;
    }
    void StopPlayback() override { ++stops; }
    void SetPlayingMeasure(int measure) override { measures.push_back(measure); }

    int lit_ = 0;
    int unlit = 0;
    int pagesShown = 0;
    ScrollPoint shownFrom{-1, -1};
    int stops = 0;
    std::vector<int> measures;
};

class PlaybackSessionTest : public ::testing::Test {
protected:
    PlaybackSessionTest()
    {
        // The null sink takes every buffer at once: the virtual clock jumps to each deadline.
        options_.openSink = [this] {
            return platform::MakeNullPcmSink(
                2048, [this] { return now_.load(); }, [this](int64_t deadline) { now_ = deadline; });
        };
        options_.reverb = false;
        options_.chorus = false;
    }

    testing_support::TempEnvironment env_;
    testing_support::StubDocumentHost host_{true, true};
    std::atomic<int64_t> now_{0};
    platform::BuiltinSynthOptions options_;
    MessageQueue queue_;
};

TEST_F(PlaybackSessionTest, PlayLightsEveryNoteSetsTheMeasuresAndEnds)
{
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(app_test::WriteScore(env_.Root() / "piece.mtd", 3)));
    RecordingView view;
    {
        PlaybackSession session(&queue_, options_);
        ASSERT_TRUE(session.Play(&view, PageRect{0, 0, 12240, 15840}, 0));
        EXPECT_EQ(session.State(), kShowPlaying);
        EXPECT_TRUE(ThePerformance().IsPlaying());

        bool ended = false;
        for (const MessageQueue::Message& m : queue_.WaitForEnd())
            ended = session.OnPlayerMessage(m.message, m.value) || ended;
        EXPECT_TRUE(ended);
        EXPECT_EQ(session.State(), kShowStopped);
        EXPECT_FALSE(ThePerformance().IsPlaying());
        // A report arriving after the end changes nothing.
        EXPECT_FALSE(session.OnPlayerMessage(kPlayPositionMessage, 10));
    }
    EXPECT_GT(view.lit_, 0);
    EXPECT_GT(view.unlit, 0);
    ASSERT_FALSE(view.measures.empty());
    EXPECT_EQ(view.measures.front(), 1);
    EXPECT_EQ(view.measures.back(), 3);
}

// The tempo control's speed and the document's transposition reach the
// player: at twice the speed the piece ends in half the (virtual) time.
TEST_F(PlaybackSessionTest, PlayTakesTheTempoRatioAndTheTransposition)
{
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(app_test::WriteScore(env_.Root() / "piece.mtd", 3)));
    RecordingView view;
    PlaybackSession session(&queue_, options_);
    queue_.clock = [this] { return now_.load(); };
    // From the first position report to the end notice, on the sink's clock.
    const auto playToTheEnd = [&] {
        EXPECT_TRUE(session.Play(&view, PageRect{0, 0, 12240, 15840}, 0));
        int64_t first = -1, end = -1;
        // A late notice of the last play is stale: the session waits on.
        while (session.State() != kShowStopped)
            for (const MessageQueue::Message& m : queue_.TakeUntilEnd()) {
                if (m.message == kPlayPositionMessage && first < 0)
                    first = m.at;
                if (session.OnPlayerMessage(m.message, m.value))
                    end = m.at;
            }
        EXPECT_GE(first, 0);
        return end - first;
    };
    const int64_t normal = playToTheEnd();
    ASSERT_GT(normal, 0);
    EXPECT_EQ(session.PlayerTransposition(), 0);

    EXPECT_TRUE(session.SetTempoRatio(2048, 1024)) << "between plays the ratio waits for the next one";
    EXPECT_FALSE(session.SetTempoRatio(0, 1));
    session.SetTransposition(-3);
    const int64_t twice = playToTheEnd();
    EXPECT_NEAR(static_cast<double>(twice), normal / 2.0, normal * 0.1);
    EXPECT_EQ(session.PlayerTransposition(), -3);
}

TEST_F(PlaybackSessionTest, StopAndPauseWhilePlayingAndNothingToPlay)
{
    RecordingView view;
    PlaybackSession session(&queue_, options_);
    {
        // No document: no score context, nothing plays.
        CPellumDoc empty(host_);
        EXPECT_FALSE(session.Play(&view, PageRect{0, 0, 12240, 15840}, 0));
        EXPECT_EQ(session.State(), kShowStopped);
    }
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(app_test::WriteScore(env_.Root() / "long.mtd", 40)));
    ASSERT_TRUE(session.Play(&view, PageRect{0, 0, 12240, 15840}, 0));
    session.Pause();
    EXPECT_EQ(session.State(), kShowPaused);
    session.Resume();
    EXPECT_EQ(session.State(), kShowPlaying);
    session.Stop();
    EXPECT_EQ(session.State(), kShowStopped);
    EXPECT_FALSE(ThePerformance().IsPlaying());
    EXPECT_FALSE(session.OnPlayerMessage(kPlayPositionMessage, 48));
    session.Pause();
    EXPECT_EQ(session.State(), kShowStopped) << "pause does nothing when stopped";
}

// The performance fits a system into the view: with the bound of 1 it never
// asks for a larger page; the view's answer becomes the performance's scale.
TEST_F(PlaybackSessionTest, PlayHandsTheFittedZoomToTheViewAndScalesToItsAnswer)
{
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(app_test::WriteScore(env_.Root() / "piece.mtd", 3)));
    RecordingView view;
    PlaybackSession session(&queue_, options_);
    const auto play = [&](double bound, double answer) {
        double asked = -1;
        PlayFit fit;
        fit.zoomLowerBound = bound;
        fit.applyZoom = [&](double ratio) {
            asked = ratio;
            return answer;
        };
        EXPECT_TRUE(session.Play(&view, PageRect{0, 0, 12240, 15840}, 0, nullptr, fit));
        session.Stop();
        return asked;
    };
    // The recording view is 12000 by 9000 score units, wider than the test score's systems.
    const double unbounded = play(0.0, 1.0);
    EXPECT_GT(unbounded, 0.0);
    EXPECT_LT(unbounded, 1.0) << "the systems fit a larger page";
    EXPECT_EQ(ThePerformance().Zoom(), 1.0);
    EXPECT_EQ(ThePerformance().VisibleSize().width, 12000);

    EXPECT_EQ(play(1.0, 1.0), 1.0) << "the bound keeps the page from growing";

    EXPECT_EQ(play(0.0, 0.5), unbounded);
    EXPECT_EQ(ThePerformance().Zoom(), 0.5) << "the view's answer is the page scale";
    EXPECT_EQ(ThePerformance().VisibleSize().width, 6000);
    EXPECT_EQ(ThePerformance().VisibleSize().height, 4500);
    EXPECT_EQ(view.shownFrom.x, ThePerformance().GetScrollPosition().x) << "the view shows the first system";
    EXPECT_EQ(view.shownFrom.y, ThePerformance().GetScrollPosition().y);
    EXPECT_GT(view.shownFrom.y, 0);
}

// The loudest sample the synthesizer wrote through the null sink.
class LoudestSink : public platform::PcmSink {
public:
    LoudestSink(std::unique_ptr<platform::PcmSink> target, std::atomic<int>& loudest)
        : target_(std::move(target)), loudest_(loudest)
    {
    }
    bool Write(const int16_t* samples, int frames) override
    {
        for (int i = 0; i < frames * 2; ++i)
            loudest_ = std::max(loudest_.load(), std::abs(int(samples[i])));
        written_ += frames;
        return target_->Write(samples, frames);
    }
    int64_t Delay() override { return target_->Delay(); }
    void Drain() override { target_->Drain(); }
    void Drop() override { target_->Drop(); }
    bool IsPaced() const override { return target_->IsPaced(); }

private:
    std::unique_ptr<platform::PcmSink> target_;
    std::atomic<int>& loudest_;
};

TEST_F(PlaybackSessionTest, TheSynthesizerFollowsTheSessionsVolumeLine)
{
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(app_test::WriteScore(env_.Root() / "piece.mtd", 2)));
    for (bool muted : {false, true}) {
        std::atomic<int> loudest{0};
        platform::BuiltinSynthOptions options = options_;
        options.openSink = [this, &loudest] {
            return std::make_unique<LoudestSink>(
                platform::MakeNullPcmSink(
                    2048, [this] { return now_.load(); }, [this](int64_t deadline) { now_ = deadline; }),
                loudest);
        };
        MessageQueue queue;
        RecordingView view;
        {
            PlaybackSession session(&queue, options);
            session.Gains().SetMute(VolumeLine::Synthesizer, muted);
            ASSERT_TRUE(session.Play(&view, PageRect{0, 0, 12240, 15840}, 0));
            for (const MessageQueue::Message& m : queue.WaitForEnd())
                session.OnPlayerMessage(m.message, m.value);
        }
        if (muted)
            EXPECT_LE(loudest.load(), 1);
        else
            EXPECT_GT(loudest.load(), 1000);
    }
}

// Play-along with a recording on a disc image: a passage starting at the
// piece's third measure starts the track at that measure's time in the
// recording's column, and Stop puts the track back there for the next play.
TEST_F(PlaybackSessionTest, ARecordingStartsAtTheMeasuresTimeAndStopGoesBackThere)
{
    const auto other = testing_support::MakeCdImage(env_.Root(), "other", {{440, 150}, {660, 150}});
    const auto image = testing_support::MakeCdImage(env_.Root(), "piece", {{440, 400}, {882, 530}, {660, 300}});
    setenv(platform::cdaudio::kImagesVariable, (other.string() + ":" + image.string()).c_str(), 1);
    std::string sinkError;
    std::unique_ptr<platform::PcmSink> wav = platform::OpenWavFileSink(env_.Root() / "heard.wav", &sinkError);
    ASSERT_NE(wav, nullptr) << sinkError;
    testing_support::VirtualPcmSink sink(*wav);
    testing_support::VirtualTimers timers;
    Recordings::Options recordingOptions;
    recordingOptions.timers = &timers;
    recordingOptions.sink = &sink;
    recordingOptions.codecFolder = env_.Root() / "no-codecs";
    Recordings recordings(recordingOptions);
    RecordingView view;
    {
        PlaybackSession session(&queue_, options_, &recordings, &timers);
        PlayerSelector& selector = session.Selector();
        // The piece's disc is the second image (its identity is 1737).
        const int drive = selector.FindDriveByDiscId(0x1737);
        ASSERT_EQ(drive, 1);
        ASSERT_EQ(selector.SelectCdTrack(drive, 2), 3) << "the image's three tracks";
        char disc[16];
        std::snprintf(disc, sizeof disc, "%X", selector.GetSelectedDiscId());
        std::string text = std::string("time 2/4\ntempo 240\npart A\nsection Opening 1 2\nsection Close 3 4\n")
                           + "recording " + disc + " 2 offset 4\n";
        for (int m = 0; m < 4; ++m)
            text += "measure\nA: c4/2\n";
        scoregen::ScoreDescription description;
        std::string error;
        ASSERT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
        const auto path = env_.Root() / "piece.mtd";
        mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(scoregen::MakeScore(description)));
        CPellumDoc document(host_);
        ASSERT_TRUE(document.OnOpenDocument(path));
        session.SetPlaySource(kPlayNoMidi); // the passage's own recording

        FreeScoreContext(OpenSection(document.Model(), 1));
        ScoreContext* close = CurrentScoreContext();
        ASSERT_EQ(close->startMeasureNumber, 3);
        const ScoreModel& model = *document.Model();
        ASSERT_EQ(model.timingSources.size(), 1u);
        const TimingSource& recording = model.timingSources[0];
        const uint32_t start = static_cast<uint32_t>(recording.offset + MeasureStart(model, recording.column, 2));
        ASSERT_GT(start, recording.offset + MeasureStart(model, recording.column, 0));
        // Two measures of half a second after the recording's offset.
        EXPECT_EQ(start, 4u + 25u);
        EXPECT_EQ(CurrentMeasureStartTick(), start);

        ASSERT_TRUE(session.Play(&view, PageRect{0, 0, 12240, 15840}, 0));
        EXPECT_TRUE(selector.IsCdCurrent());
        const uint32_t playing = selector.GetPosition();
        EXPECT_GE(playing, start) << "the track starts at the measure, not at 0";
        EXPECT_LT(playing, start + 25) << "within a second of it";

        session.Stop();
        EXPECT_EQ(session.State(), kShowStopped);
        EXPECT_EQ(selector.GetPosition(), start) << "Stop puts the track back at the measure";
    }
    unsetenv(platform::cdaudio::kImagesVariable);
}

} // namespace
