// The built-in synthesizer's sound engine lives in our module vlmidisynth.so,
// loaded at the first opening: a process starts without it, the first opening
// finds it beside the program, and a module that cannot be loaded gives an
// error in our words, which playing reports instead of crashing.
#include "playback/midi_stream.h"
#include "player_test_support.h"
#include "support/mapped_library.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using playback::CMidiStream;

namespace fs = std::filesystem;

namespace {

using testing_support::Mapped;
using testing_support::SinkGate;
using testing_support::TempEnvironment;

fs::path BuildDir()
{
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    return binary ? fs::path(binary) : fs::path(".");
}

// Run in a process of its own, so that no earlier test has loaded the module.
void PlayFromAFreshProcess()
{
    if (Mapped("vlmidisynth.so") || Mapped("libfluidsynth"))
        std::_Exit(2);
    SinkGate gate;
    platform::BuiltinSynthOptions options;   // the module beside the program
    options.reverb = false;
    options.chorus = false;
    options.openSink = [&gate] { return gate.Open(); };
    std::unique_ptr<platform::MidiOutPort> port;
    if (platform::OpenBuiltinSynth(options, nullptr, &port) != platform::kMidiNoError)
        std::_Exit(3);
    if (!Mapped("vlmidisynth.so") || !Mapped("libfluidsynth"))
        std::_Exit(4);
    constexpr int kFrames = 64 * 100;
    gate.Hold(kFrames);
    port->ShortMessage(0x643C90);   // note on, middle C, velocity 100
    if (!gate.WaitAtGate(kFrames))
        std::_Exit(5);
    bool sounding = false;
    for (int16_t sample : gate.Samples())
        sounding = sounding || sample != 0;
    gate.FreeRun();
    port.reset();
    std::_Exit(sounding ? 0 : 6);
}

TEST(SynthModule, LoadsOnlyAtTheFirstOpeningAndPlays)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(PlayFromAFreshProcess(), ::testing::ExitedWithCode(0), "");
}

TEST(SynthModule, AModuleThatCannotBeLoadedGivesOurErrorAndPlayingReportsIt)
{
    TempEnvironment env;
    struct Case {
        const char* name;
        const char* content;      // written as vlmidisynth.so; null: no file
        fs::path copiedLibrary;   // a real library of another kind, as vlmidisynth.so
        const char* reason;       // in the error text
    };
    const Case cases[] = {
        {"missing", nullptr, {}, "vlmidisynth.so"},
        {"damaged", "not a library", {}, "vlmidisynth.so"},
        {"another kind", nullptr, BuildDir() / "vlcmp_sndfile.so", "not a synthesizer module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = env.Root() / c.name;
        fs::create_directories(folder);
        if (c.content)
            std::ofstream(folder / platform::kSynthModuleFile) << c.content;
        if (!c.copiedLibrary.empty()) {
            ASSERT_TRUE(fs::exists(c.copiedLibrary)) << c.copiedLibrary;
            fs::copy_file(c.copiedLibrary, folder / platform::kSynthModuleFile);
        }
        platform::BuiltinSynthOptions options;
        options.moduleFolder = folder.string();
        options.openSink = [] { return platform::MakeNullPcmSink(); };
        std::unique_ptr<platform::MidiOutPort> port;
        EXPECT_EQ(platform::OpenBuiltinSynth(options, nullptr, &port), platform::kMidiNoDriver);
        EXPECT_EQ(port, nullptr);
        const std::string text = platform::MidiErrorText(platform::kMidiNoDriver);
        EXPECT_EQ(text.rfind("The built-in synthesizer could not be loaded (", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;

        // Playing a note through the stream player answers with the same error.
        platform::SystemMidiOutDevices devices(options);
        CMidiStream stream(&devices);
        EXPECT_EQ(stream.SendShortMsg(0x90, 0, 60, 100), platform::kMidiNoDriver);
    }
}

} // namespace
