// The volume window's lines acting on the sound: the synthesizer's gain
// follows its line, also for notes already sounding.
#include "playback/software_gains.h"

#include "player_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

using playback::SoftwareGains;
using playback::VolumeLine;

using testing_support::SinkGate;

namespace {

constexpr int kTailFrames = 138 * 64;   // whole blocks of the engine, about 0.2 s

double Energy(const std::vector<int16_t>& samples, size_t fromFrame, size_t toFrame)
{
    double sum = 0;
    for (size_t i = fromFrame * 2; i < std::min(samples.size(), toFrame * 2); ++i)
        sum += std::abs(double(samples[i]));
    return sum;
}

int Loudest(const std::vector<int16_t>& samples, size_t fromFrame)
{
    int loudest = 0;
    for (size_t i = fromFrame * 2; i < samples.size(); ++i)
        loudest = std::max(loudest, std::abs(int(samples[i])));
    return loudest;
}

// The built-in synthesizer playing middle C into a gate, its gain scaled by
// the synthesizer line of `gains`.
struct SynthOnGate {
    explicit SynthOnGate(const SoftwareGains& gains)
    {
        platform::BuiltinSynthOptions options;
        options.reverb = false;
        options.chorus = false;
        options.tailFrames = 2 * kTailFrames;   // the gate holds it before its tail ends
        options.openSink = [this] { return gate.Open(); };
        options.gainFactor = gains.LineFactor(VolumeLine::Synthesizer);
        EXPECT_EQ(platform::OpenBuiltinSynth(options, nullptr, &port), platform::kMidiNoError);
    }
    ~SynthOnGate()
    {
        gate.FreeRun();
        port.reset();
    }
    SinkGate gate;
    std::unique_ptr<platform::MidiOutPort> port;
};

std::vector<int16_t> PlayMiddleC(const SoftwareGains& gains)
{
    SynthOnGate synth(gains);
    synth.gate.Hold(kTailFrames);
    synth.port->ShortMessage(0x643C90);   // note on, middle C, velocity 100
    EXPECT_TRUE(synth.gate.WaitAtGate(kTailFrames));
    std::vector<int16_t> samples = synth.gate.Samples();
    samples.resize(kTailFrames * 2);
    return samples;
}

TEST(SynthesizerLine, ScalesTheSynthesizersOutput)
{
    SoftwareGains full;
    const std::vector<int16_t> loud = PlayMiddleC(full);
    ASSERT_GT(Energy(loud, 0, kTailFrames), 0.0);

    struct Case {
        VolumeLine line;
        uint32_t value;
        double expected;   // share of the full-volume energy
    };
    const Case cases[] = {
        {VolumeLine::Synthesizer, SoftwareGains::kMaximum / 2, 0.5},
        {VolumeLine::Master, SoftwareGains::kMaximum / 4, 0.25},
        {VolumeLine::Wave, 0, 1.0},            // another line leaves it alone
        {VolumeLine::CompactDisc, 0, 1.0},
    };
    for (const Case& test : cases) {
        SoftwareGains gains;
        gains.SetValue(test.line, test.value);
        const std::vector<int16_t> heard = PlayMiddleC(gains);
        EXPECT_NEAR(Energy(heard, 0, kTailFrames) / Energy(loud, 0, kTailFrames), test.expected, 0.01)
            << int(test.line);
    }
}

TEST(SynthesizerLine, MuteSilencesANoteAlreadySounding)
{
    SoftwareGains gains;
    SynthOnGate synth(gains);
    synth.gate.Hold(kTailFrames / 2);
    synth.port->ShortMessage(0x643C90);
    ASSERT_TRUE(synth.gate.WaitAtGate(kTailFrames / 2));
    gains.SetMute(VolumeLine::Synthesizer, true);
    synth.gate.Hold(kTailFrames);
    ASSERT_TRUE(synth.gate.WaitAtGate(kTailFrames));
    std::vector<int16_t> heard = synth.gate.Samples();
    heard.resize(kTailFrames * 2);
    EXPECT_GT(Loudest(std::vector<int16_t>(heard.begin(), heard.begin() + kTailFrames), 0), 1000);
    // The block held at the gate was made before the mute; the ones after are silent.
    EXPECT_LE(Loudest(heard, kTailFrames / 2 + 64), 1);
}

} // namespace
