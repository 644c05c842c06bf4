// The instruments dialog's model and the tuner's control over the real MIDI
// playback controller, with a recording MIDI device on virtual timers.
#include "playback/controller_dialog_links.h"
#include "playback/midi_settings.h"
#include "playback/midi_stream.h"
#include "player_test_support.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <algorithm>

using playback::CMidiStream;
using playback::ControllerInstruments;
using playback::ControllerTuner;
using playback::InstrumentListModel;
using playback::MidiPlaybackController;
using playback::PreviewNoteList;
using playback::PropPageMIDI;
using playback::kPreviewAtPitch;

namespace {

// Builds a note-on short message: status 0x90 with the channel in the low byte, then note, then
// velocity.
uint32_t NoteOn(int channel, int note, int velocity)
{
    return static_cast<uint32_t>(0x90 | channel) | static_cast<uint32_t>(note) << 8 | static_cast<uint32_t>(velocity) << 16;
}

class ControllerLinksTest : public ::testing::Test {
protected:
    ControllerLinksTest()
    {
        // Two instruments as byte pairs; the second has program 40, which the dialog later reports
        // as original.
        const uint8_t programs[] = {0, 0, 40, 0};
        controller.SetInstruments(2, programs);
    }
    // The mask keeps the status high nibble, note and velocity, so a note-on on any channel
    // matches.
    bool SentNoteOn(int note, int velocity) const
    {
        const auto& sent = devices.calls.messages;
        return std::any_of(sent.begin(), sent.end(), [&](uint32_t message) {
            return (message & 0xFFFFF0) == (NoteOn(0, note, velocity) & 0xFFFFF0) && (message & 0xF0) == 0x90;
        });
    }
    testing_support::TempEnvironment environment;
    testing_support::RecordingDevices devices;
    // Members are built in declaration order, so devices, stream, timers and settings exist before
    // the controller that takes them.
    CMidiStream stream{&devices};
    testing_support::VirtualTimers timers;
    PropPageMIDI settings;
    MidiPlaybackController controller{stream, timers, settings};
};

TEST_F(ControllerLinksTest, InstrumentsDialogEditsTheControllersTableAndSoundsTheRange)
{
    ControllerInstruments instruments(controller);
    InstrumentListModel model(instruments, {"Piano", "Violin"});
    model.Document().lowestNote = 60;
    model.Document().highestNote = 79;
    model.Open();
    EXPECT_EQ(model.Current(1), 40);
    model.SetCurrent(1, 42);
    // With the range 60 to 79 and slider 2, pressing Test sounds 62, two above the lowest.
    model.SetSlider(2);
    model.TestPressed();
    EXPECT_TRUE(SentNoteOn(62, 100));
    model.TestReleased(700);
    // Releasing sounds 81, two above the highest of 79.
    EXPECT_TRUE(SentNoteOn(81, 100));
    model.TestTimerFired();
    model.Accept();
    int current = 0;
    int original = 0;
    // Accept writes the edited program into the controller, while the original stays 40.
    controller.GetInstrument(1, &current, &original);
    EXPECT_EQ(current, 42);
    EXPECT_EQ(original, 40);
    EXPECT_TRUE(model.Changed());
}

TEST_F(ControllerLinksTest, TunerLoudnessReachesTheRepeatingTone)
{
    ControllerTuner tuner(controller);
    // The velocity set through the tuner is the one the repeated string tone uses, 33 below.
    tuner.SetTunerVelocity(33);
    EXPECT_EQ(tuner.TunerVelocity(), 33);
    PreviewNoteList strings;
    for (int note : {40, 45, 50, 55, 59, 64})
        strings.notes.push_back({static_cast<int8_t>(note), 0, 0});
    strings.flags = kPreviewAtPitch;
    ASSERT_TRUE(controller.StartTuner(strings));
    // The first string sounds at pitch with the tuner velocity.
    EXPECT_TRUE(SentNoteOn(40, 33));
    EXPECT_EQ(tuner.NextString(), 5);
    // Closing the dialog closes the controller's tuner.
    tuner.TunerClosed();
    EXPECT_FALSE(controller.IsTunerOpen());
}

} // namespace
