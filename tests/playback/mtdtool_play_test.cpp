// `mtdtool play`: every sample score plays into a WAV file that sounds, with a
// position log in order, and its notes start where those of the fluidsynth
// command's rendering of the same score's exported MIDI file start.
#include "support/bounded_child.h"
#include "support/temp_environment.h"
#include "support/run_mtdtool.h"
#include "tools/mtdtool/commands.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 64;

// The left channel of a 16-bit stereo WAV file written by us or by fluidsynth.
std::vector<int16_t> ReadLeftChannel(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    if (bytes.size() < 44)
        return left;
    for (size_t i = 44; i + 3 < bytes.size(); i += 4)
        left.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return left;
}

double Rms(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t sample : samples)
        sum += static_cast<double>(sample) * sample;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The lag (frames) at which `theirs` best matches the window of `ours` that
// starts at `frame`, searched within `range`; nothing when no lag matches
// well. Both renderings come from the same synthesizer and soundfont, so
// the same notes give the same waveform, only shifted.
std::optional<int64_t> LagAt(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs, int64_t frame,
                             int64_t range)
{
    constexpr int64_t kWindow = 1024;
    if (frame - range < 0 || frame + kWindow + range > static_cast<int64_t>(std::min(ours.size(), theirs.size())))
        return std::nullopt;
    double ourEnergy = 0;
    for (int64_t i = 0; i < kWindow; ++i)
        ourEnergy += static_cast<double>(ours[frame + i]) * ours[frame + i];
    if (ourEnergy < kWindow * 100.0 * 100.0)
        return std::nullopt;
    double best = -1;
    int64_t bestLag = 0;
    for (int64_t lag = -range; lag <= range; ++lag) {
        double product = 0;
        double theirEnergy = 0;
        for (int64_t i = 0; i < kWindow; ++i) {
            double their = theirs[frame + lag + i];
            product += ours[frame + i] * their;
            theirEnergy += their * their;
        }
        double correlation = theirEnergy > 0 ? product / std::sqrt(ourEnergy * theirEnergy) : 0;
        if (correlation > best) {
            best = correlation;
            bestLag = lag;
        }
    }
    if (best < 0.9)
        return std::nullopt;
    return bestLag;
}

class MtdtoolPlayTest : public ::testing::Test {
protected:
    std::string Out(const std::string& name) const { return (environment.Root() / name).string(); }
    testing_support::TempEnvironment environment;
};

TEST_F(MtdtoolPlayTest, WrongCommandLinesAndFilesAreRefused)
{
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    std::string score = binary ? (std::filesystem::path(binary) / "samples" / "trio.mtd").string() : "trio.mtd";
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string message;
    } cases[] = {
        {{"play", score}, 2, "--wav OUT.wav is needed"},
        {{"play", "--wav", Out("a.wav")}, 2, "a score file is needed"},
        {{"play", score, "--wav", Out("a.wav"), "--tempo", "0"}, 2, "--tempo takes a percentage"},
        {{"play", score, "--wav", Out("a.wav"), "--tempo", "50x"}, 2, "--tempo takes a percentage"},
        {{"play", score, "--wav", Out("a.wav"), "--transpose"}, 2, "--transpose needs a value"},
        {{"play", score, "--wav", Out("a.wav"), "--device", "-5"}, 2, "--device takes"},
        {{"play", score, "--wav", Out("a.wav"), "--loud", "1"}, 2, "unknown option --loud"},
        {{"play", Out("missing.mtd"), "--wav", Out("a.wav")}, 2, "cannot open"},
        {{"play", score, "--wav", Out("no/such/folder/a.wav")}, 2, "cannot create"},
    };
    for (const Case& c : cases) {
        MtdtoolOutcome o = RunMtdtool(c.words);
        EXPECT_EQ(o.status, c.status) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
}

// A WAV file that refuses the audio part-way (a full disc, the file size
// limit) ends the play at once with the reason and a failure, rather than
// the rest going on in real time into nothing and the cut-off file passing
// for a whole one.
TEST_F(MtdtoolPlayTest, AWavFileThatFailsPartWayEndsThePlayWithTheReason)
{
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    const std::string score = (std::filesystem::path(binary ? binary : ".") / "samples" / "trio.mtd").string();
    struct Case {
        std::string wav;
        rlim_t fileSizeLimit;   // RLIM_INFINITY: none
        std::string reason;
    } cases[] = {
        {"/dev/full", RLIM_INFINITY, "No space left on device"},
        {Out("cut.wav"), 64 * 1024, "File too large"},
    };
    for (const Case& c : cases) {
        const testing_support::BoundedOutcome run = testing_support::RunBounded([&] {
            // As the tool's own main does: the limit fails the write instead of killing the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            const MtdtoolOutcome outcome = RunMtdtool({"play", score, "--wav", c.wav});
            return testing_support::ChildResult{outcome.status, outcome.out, outcome.err};
        });
        ASSERT_TRUE(run.ended) << "mtdtool play did not end writing " << c.wav;
        EXPECT_EQ(run.result.status, mtdtool::kExitFailed) << c.wav;
        EXPECT_NE(run.result.err.find("cannot write '" + c.wav + "': " + c.reason), std::string::npos)
            << c.wav << ": " << run.result.err;
        EXPECT_EQ(run.result.out, "") << c.wav;
    }
}

TEST_F(MtdtoolPlayTest, EverySampleScoreSoundsWhereTheFluidsynthCommandPlaysIt)
{
    const char* source = std::getenv("VELMORA_TEST_SOURCE_DIR");
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    if (!source || !binary || !std::filesystem::is_directory(std::filesystem::path(source) / "samples"))
        GTEST_SKIP() << "the build's sample scores are not here";
    const bool fluidsynth = std::system("command -v fluidsynth >/dev/null 2>&1") == 0;
    int scores = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "samples")) {
        if (entry.path().extension() != ".txt")
            continue;
        ++scores;
        const std::string name = entry.path().stem().string();
        const std::string score = (std::filesystem::path(binary) / "samples" / (name + ".mtd")).string();
        const std::string wav = Out(name + ".wav");
        const std::string log = Out(name + ".tsv");
        MtdtoolOutcome o = RunMtdtool({"play", score, "--wav", wav, "--positions", log});
        ASSERT_EQ(o.status, 0) << name << ": " << o.err;
        std::vector<int16_t> ours = ReadLeftChannel(wav);
        EXPECT_GT(Rms(ours), 100.0) << name;

        // One line per report, in order, each at an audio time within the file.
        std::ifstream lines(log);
        int64_t microseconds = 0;
        uint32_t tick = 0;
        int64_t lastMicroseconds = -1;
        int64_t lastTick = -1;
        int reports = 0;
        std::vector<int64_t> reportFrames;
        while (lines >> microseconds >> tick) {
            EXPECT_GT(static_cast<int64_t>(tick), lastTick) << name;
            EXPECT_GE(microseconds, lastMicroseconds) << name;
            EXPECT_LT(microseconds, static_cast<int64_t>(ours.size()) * 1'000'000 / kRate) << name;
            EXPECT_EQ(microseconds * kRate / 1'000'000 % kBlock == 0 || (microseconds + 1) * kRate / 1'000'000 % kBlock == 0,
                      true)
                << name << ": reports sound at the start of a block";
            lastMicroseconds = microseconds;
            reportFrames.push_back((microseconds * kRate + 999'999) / 1'000'000);
            lastTick = tick;
            ++reports;
        }
        EXPECT_GT(reports, 8) << name;
        if (!fluidsynth)
            continue;

        const std::string midi = Out(name + ".mid");
        ASSERT_EQ(RunMtdtool({"midi", score, midi}).status, 0) << name;
        const std::string reference = Out(name + "-fluidsynth.wav");
        const std::string command = "fluidsynth -ni -q -g 0.4 -r 44100 -R 0 -C 0 -F '" + reference +
                                    "' /usr/share/sounds/sf2/TimGM6mb.sf2 '" + midi + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        std::vector<int16_t> theirs = ReadLeftChannel(reference);
        // fluidsynth's player sends an event once the time has run to within
        // half a tick of it (it rounds to whole ticks), and carries that
        // rounding over each tempo change; ours plays it in the first block
        // that starts at its exact time. So its rendering runs ahead of ours
        // by a constant fraction of a tick between tempo changes: the lag
        // between the two stays within a few milliseconds from note to note,
        // and within a tick (15 ms at the slowest tempo of the samples) overall.
        const int64_t oneTick = kRate * 15 / 1000;
        const int64_t steady = 2 * kBlock;
        std::vector<int64_t> lags;
        for (int64_t frame : reportFrames) {
            std::optional<int64_t> lag = LagAt(ours, theirs, frame + kBlock, 2 * oneTick);
            if (!lag)
                continue;
            EXPECT_LE(std::llabs(*lag), oneTick) << name << " at frame " << frame;
            lags.push_back(*lag);
        }
        EXPECT_GT(static_cast<int>(lags.size()), reports / 3) << name;
        // A note is in step when its lag is that of a neighbour's, within a few ms.
        size_t inStep = 0;
        for (size_t i = 0; i < lags.size(); ++i) {
            bool previous = i > 0 && std::llabs(lags[i] - lags[i - 1]) <= steady;
            bool next = i + 1 < lags.size() && std::llabs(lags[i] - lags[i + 1]) <= steady;
            inStep += previous || next;
        }
        EXPECT_GE(inStep * 10, lags.size() * 8) << name << ": " << inStep << " of " << lags.size();
    }
    EXPECT_GE(scores, 1);
}

} // namespace
