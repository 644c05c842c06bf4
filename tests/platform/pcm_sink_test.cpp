// The PCM sinks without a sound card: the WAV file's header and data, and the
// null sink's pacing in periods on a virtual clock, and a line's gain in front
// of a sink.
#include "platform/audio/gained_pcm_sink.h"
#include "platform/audio/pcm_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t ReadLittleEndian(const std::vector<unsigned char>& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + static_cast<size_t>(i)];
    return value;
}

TEST(PcmSink, WavFileHoldsEveryFrameUnderAWholeHeader)
{
    auto path = std::filesystem::temp_directory_path() / ("velmora-sink-" + std::to_string(getpid()) + ".wav");
    {
        auto sink = platform::OpenWavFileSink(path);
        ASSERT_TRUE(sink);
        EXPECT_FALSE(sink->IsPaced());
        std::vector<int16_t> samples(2 * 100);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(i * 100 - 5000);
        ASSERT_TRUE(sink->Write(samples.data(), 100));
        ASSERT_TRUE(sink->Write(samples.data(), 28));
        EXPECT_EQ(sink->FramesWritten(), 128);
        EXPECT_EQ(sink->Delay(), 0);
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_EQ(bytes.size(), 44u + 128 * 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(ReadLittleEndian(bytes, 4, 4), 36u + 128 * 4);
    EXPECT_EQ(ReadLittleEndian(bytes, 22, 2), 2u);
    EXPECT_EQ(ReadLittleEndian(bytes, 24, 4), 44100u);
    EXPECT_EQ(ReadLittleEndian(bytes, 34, 2), 16u);
    EXPECT_EQ(ReadLittleEndian(bytes, 40, 4), 128u * 4);
    EXPECT_EQ(static_cast<int16_t>(ReadLittleEndian(bytes, 44 + 4, 2)), 200 - 5000);
}

TEST(PcmSink, WavFileInAMissingFolderIsAnError)
{
    std::string error;
    EXPECT_FALSE(platform::OpenWavFileSink("/nonexistent-folder/x.wav", &error));
    EXPECT_FALSE(error.empty());
}

TEST(PcmSink, NullSinkKeepsRealTimePaceOnItsClock)
{
    int64_t now = 1'000'000'000;
    std::vector<int64_t> sleeps;
    auto sink = platform::MakeNullPcmSink(
        4410, [&] { return now; },
        [&](int64_t deadline) {
            sleeps.push_back(deadline - now);
            now = deadline;
        });
    std::vector<int16_t> block(2 * 4410);
    ASSERT_TRUE(sink->Write(block.data(), 4410));   // fills the buffer: no wait
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(sink->Delay(), 4410);
    ASSERT_TRUE(sink->Write(block.data(), 4410));   // waits for 100 ms to be played
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], 100'000'000);
    EXPECT_EQ(sink->Delay(), 4410);
    now += 50'000'000;
    EXPECT_EQ(sink->Delay(), 2205);
    // A writer that fell far behind starts again from now, without a burst.
    now += 10'000'000'000;
    ASSERT_TRUE(sink->Write(block.data(), 4410));
    EXPECT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sink->Delay(), 4410);
    sink->Drain();
    EXPECT_EQ(sink->Delay(), 0);
}

// A writer of small blocks, as the synthesizer is, takes a period's worth
// of blocks at each wake-up: every frame goes in, the buffer never holds more
// than it can, and the writer sleeps once a period instead of once a block.
TEST(PcmSink, NullSinkWakesItsWriterOncePerPeriod)
{
    struct Case {
        int bufferFrames;
        int blockFrames;
        int64_t framesPerWake; // a period in whole blocks, or one block when that is larger
    };
    const Case cases[] = {
        {2048, 64, 512}, // the synthesizer's blocks into the default buffer
        {4410, 64, 1088}, // 1102 frames a period
        {2048, 1000, 1000}, // blocks larger than a period
        {100, 64, 64}, // a period smaller than a block: one wake a block
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.bufferFrames);
        int64_t now = 0;
        int64_t sleeps = 0;
        auto sink = platform::MakeNullPcmSink(
            test.bufferFrames, [&] { return now; },
            [&](int64_t deadline) {
                ++sleeps;
                now = deadline;
            });
        std::vector<int16_t> block(2 * static_cast<size_t>(test.blockFrames));
        constexpr int64_t kTotal = 441'000; // ten seconds
        int64_t written = 0;
        while (written < kTotal) {
            ASSERT_TRUE(sink->Write(block.data(), test.blockFrames));
            written += test.blockFrames;
            ASSERT_LE(sink->Delay(), test.bufferFrames);
            ASSERT_GE(sink->Delay(), std::min<int64_t>(written, test.blockFrames));
        }
        EXPECT_EQ(sink->FramesWritten(), written);
        EXPECT_LE(sleeps, (written - test.bufferFrames) / test.framesPerWake + 1);
        EXPECT_GE(sleeps, (written - test.bufferFrames) / (test.framesPerWake + test.blockFrames));
    }
}

// Waiting for room wakes early for a frame the writer wants to hear of.
TEST(PcmSink, NullSinkWaitsForRoomOrForAFrameToBeHeard)
{
    constexpr int64_t kNever = INT64_MAX;
    struct Case {
        const char* what;
        int filled; // frames written at time 0 into a 2048-frame buffer
        int64_t wake;
        bool fits;
        int64_t playedAfter; // frames played when the wait returns
    };
    const Case cases[] = {
        {"room already", 1000, kNever, true, 0},
        {"full: a period is played", 2048, kNever, true, 512},
        {"full: a frame heard first", 2048, 40, false, 40},
        {"full: the frame heard after the period", 2048, 900, true, 512},
        {"full: the frame heard already", 2048, 0, false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        int64_t now = 0;
        auto sink = platform::MakeNullPcmSink(
            2048, [&] { return now; }, [&](int64_t deadline) { now = deadline; });
        EXPECT_TRUE(sink->WaitForRoom(64, test.wake)); // nothing written: nothing to wait for
        std::vector<int16_t> samples(2 * static_cast<size_t>(test.filled));
        ASSERT_TRUE(sink->Write(samples.data(), test.filled));
        EXPECT_EQ(sink->WaitForRoom(64, test.wake), test.fits);
        EXPECT_EQ(test.filled - sink->Delay(), test.playedAfter);
        EXPECT_EQ(now * 44100 / 1'000'000'000, test.playedAfter);
    }
}

// Keeps what it is given; answers the questions a player asks.
class KeptSink : public platform::PcmSink {
public:
    bool Write(const int16_t* samples, int frames) override
    {
        kept.insert(kept.end(), samples, samples + frames * 2);
        written_ += frames;
        return !fail;
    }
    int64_t Delay() override { return 77; }
    void Drain() override { ++drains; }
    void Drop() override { ++drops; }
    bool IsPaced() const override { return true; }
    std::vector<int16_t> kept;
    int drains = 0;
    int drops = 0;
    bool fail = false;
};

TEST(GainedPcmSink, ScalesEachWriteByTheGainOfThatMoment)
{
    const std::vector<int16_t> block{32767, -32768, 1000, -1001, 3, 0};
    struct Case {
        float factor;
        std::vector<int16_t> heard;
    };
    const Case cases[] = {
        {1.0f, {32767, -32768, 1000, -1001, 3, 0}},   // full volume passes unchanged
        {1.5f, {32767, -32768, 1000, -1001, 3, 0}},   // never louder than the source
        {0.5f, {16384, -16384, 500, -501, 2, 0}},     // rounded to the nearest
        {0.25f, {8192, -8192, 250, -250, 1, 0}},
        {0.0f, {0, 0, 0, 0, 0, 0}},                   // muted
        {-1.0f, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& test : cases) {
        KeptSink target;
        float factor = test.factor;
        auto sink = platform::MakeGainedPcmSink(&target, [&] { return factor; });
        ASSERT_TRUE(sink->Write(block.data(), 3));
        EXPECT_EQ(target.kept, test.heard) << test.factor;
        EXPECT_EQ(sink->FramesWritten(), 3);
    }
}

TEST(GainedPcmSink, PassesTheSinksAnswersThrough)
{
    KeptSink target;
    float factor = 1.0f;
    auto sink = platform::MakeGainedPcmSink(&target, [&] { return factor; });
    const std::vector<int16_t> block{100, 200};
    ASSERT_TRUE(sink->Write(block.data(), 1));
    factor = 0.5f;   // a slider moved while the line plays
    ASSERT_TRUE(sink->Write(block.data(), 1));
    EXPECT_EQ(target.kept, (std::vector<int16_t>{100, 200, 50, 100}));
    EXPECT_EQ(sink->Delay(), 77);
    EXPECT_TRUE(sink->IsPaced());
    sink->Drain();
    sink->Drop();
    EXPECT_EQ(target.drains, 1);
    EXPECT_EQ(target.drops, 1);
    target.fail = true;
    EXPECT_FALSE(sink->Write(block.data(), 1));
    EXPECT_EQ(sink->FramesWritten(), 2);
    // Without a gain source the line is at full volume.
    KeptSink plain;
    auto unscaled = platform::MakeGainedPcmSink(&plain, {});
    ASSERT_TRUE(unscaled->Write(block.data(), 1));
    EXPECT_EQ(plain.kept, block);
}

} // namespace
