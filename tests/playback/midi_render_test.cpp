// An independent player renders a built MIDI file to sound that is not silent.
#include "playback/midi_file_writer.h"
#include "playback/midi_sequence_builder.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

using playback::MidiFile;
using playback::MidiSequenceBuilder;
using playback::OptionsProfile;
using playback::PartInstrumentTable;
using playback::PropPageMIDI;
using playback::VoiceInstrument;

namespace {

// The General MIDI soundfont that fluidsynth is given. If it is absent, the test skips rather than
// fails.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(MidiRenderTest, BuiltFileSoundsThroughASynthesizer)
{
    // `command -v` through the shell returns nonzero when fluidsynth is not on the PATH.
    if (std::system("command -v fluidsynth >/dev/null 2>&1") != 0 || !std::filesystem::exists(kSoundFont))
        GTEST_SKIP() << "fluidsynth or its soundfont is not installed";
    testing_support::TempEnvironment env;
    OptionsProfile profile{platform::AppProfile("Velmora", "Velmora Player")};
    PropPageMIDI settings(profile);
    PartInstrumentTable instruments;
    // Two parts of two bytes each. The 128 in the second pair is the same drum marking the
    // controller tests play on channel 9.
    const uint8_t programs[] = {0, 0, 128, 0};
    instruments.SetInstruments(2, programs);
    MidiSequenceBuilder builder(settings, instruments);
    // Voice 0 plays part 0 and voice 1 plays part 1.
    const VoiceInstrument voices[] = {{0}, {1}};
    builder.SetUpParts(voices, 120);

    auto midi = env.Root() / "melody.mid";
    {
        // The file lives in this block, so it is closed and complete before fluidsynth reads it.
        MidiFile file(midi);
        ASSERT_TRUE(builder.Begin(file, 1, 2));
        // 120 beats a minute at 48 ticks to the beat.
        ASSERT_TRUE(builder.SetTempo(120, 48, 0));
        ASSERT_TRUE(builder.WriteStartEvents());
        int32_t t = 0;
        // Every 48 ticks a melody note lasting 45 ticks and a drum hit lasting 20 ticks start
        // together. That makes eight beats in all, with t ending at 384.
        for (int pitch : {60, 62, 64, 65, 67, 65, 64, 62}) {
            ASSERT_TRUE(builder.PlayNote(0, t, pitch, 100, t + 45));
            ASSERT_TRUE(builder.PlayNote(1, t, 36, 100, t + 20));
            t += 48;
        }
        ASSERT_GT(builder.Close(t + 12), 0);
    }

    auto wav = env.Root() / "melody.wav";
    std::string command = "fluidsynth -ni -q -g 1.0 -r 22050 -F '" + wav.string() + "' '" + kSoundFont + "' '" +
        midi.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A 44-byte WAV header, then 16-bit stereo at 22050 Hz, which is 88200 bytes a second; 22050
    // bytes is a quarter of a second.
    ASSERT_GT(bytes.size(), 44u + 22050u);   // the header, then at least a quarter second of stereo
    double energy = 0;
    size_t samples = 0;
    // Each sample is read as a little-endian 16-bit value. An RMS above 100 means the rendering is
    // not silent.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2, ++samples) {
        auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        energy += static_cast<double>(sample) * sample;
    }
    double rms = std::sqrt(energy / static_cast<double>(samples));
    EXPECT_GT(rms, 100.0);
}

} // namespace
