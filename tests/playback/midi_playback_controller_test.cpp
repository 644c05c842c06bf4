// Note previews and the tuner through a recording MIDI device on virtual
// timers, and when the controller rebuilds the performance.
#include "playback/midi_playback_controller.h"
#include "playback/midi_settings.h"
#include "playback/midi_stream.h"
#include "player_test_support.h"
#include "score/document/mtdfile.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

using playback::CMidiStream;
using playback::InstrumentDataFor;
using playback::MidiPlaybackController;
using playback::PreviewNoteList;
using playback::PropPageMIDI;
using playback::TunerWindow;
using playback::kCdWakeTimerId;
using playback::kDefaultPreviewVelocity;
using playback::kDrumKitProgram;
using playback::kPlayAllInstruments;
using playback::kPlayChosenInstrument;
using playback::kPlayNoMidi;
using playback::kPreviewAtPitch;
using playback::kPreviewClosingMs;
using playback::kPreviewHold;
using playback::kPreviewOnce;
using playback::kPreviewTimerId;

using score::CurrentScoreContext;
using score::FreeScoreContext;
using score::FreeScoreModel;
using score::MtdFile;
using score::OpenWholeScore;
using score::ScoreContext;
using score::ScoreModel;
using score::SetCurrentContext;

namespace {

using testing_support::RecordingDevices;
using testing_support::VirtualTimers;

// Packs a note-on the way the recording device stores short messages: the status (0x90 plus the
// channel) in the low byte, the note in the next byte and the velocity in the third. For example,
// NoteOn(9, 38, 100) is 0x99 | 38 << 8 | 100 << 16. With velocity 0 it is the release message the
// controller sends.
uint32_t NoteOn(int channel, int note, int velocity)
{
    return static_cast<uint32_t>(0x90 | channel) | static_cast<uint32_t>(note) << 8 | static_cast<uint32_t>(velocity) << 16;
}

// A program change carries one data byte, so the velocity byte stays zero. For example,
// ProgramChange(14, 19) is 0xCE | 19 << 8.
uint32_t ProgramChange(int channel, int program)
{
    return static_cast<uint32_t>(0xC0 | channel) | static_cast<uint32_t>(program) << 8;
}

// Every note gets the same delay. The delay tests show the next note following one delay later
// (250 ms apart), and with a delay of 0 all the notes sound together as a chord. `instrument` is
// an index into the fixture's part table, not a program number.
PreviewNoteList Notes(std::initializer_list<int> notes, int instrument = 0, uint16_t delay = 0)
{
    PreviewNoteList list;
    list.instrument = instrument;
    list.flags = kPreviewAtPitch;
    for (int note : notes)
        list.notes.push_back({static_cast<int8_t>(note), 0, delay});
    return list;
}

// Members are built in declaration order, so the stream is built after the devices it records
// into. The controller comes last because it is given the stream, the timers and the settings
// declared before it. Each test gets fresh devices, virtual timers and default settings.
class PreviewTest : public ::testing::Test {
protected:
    PreviewTest()
    {
        // Each part has two bytes. The tests show part 0 sending program 0 and part 2 sending
        // program 19, both on channel 14. Part 1, whose pair holds 128, plays on channel 9 with no
        // program change.
        const uint8_t programs[] = {0, 0, 128, 0, 19, 0};   // piano, drums, organ
        controller.SetInstruments(3, programs);
    }
    // Returns a reference, so a vector copied from it earlier stays a snapshot while this one
    // keeps growing.
    std::vector<uint32_t>& Sent() { return devices.calls.messages; }

    // Declared first, so it is built before the settings and the controller and is destroyed after
    // them.
    testing_support::TempEnvironment environment;
    RecordingDevices devices;
    CMidiStream stream{&devices};
    VirtualTimers timers;
    PropPageMIDI settings;
    MidiPlaybackController controller{stream, timers, settings};
};

TEST_F(PreviewTest, DrumPartPlaysOnThePercussionChannelWithoutProgramAndHolds)
{
    // A drum part sends only its note-on: it goes to the percussion channel 9, with no program
    // change before it.
    ASSERT_TRUE(controller.PlayNotes(Notes({38}, 1), false, kPreviewHold, 0, false));
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{NoteOn(9, 38, 100)}));
    ASSERT_TRUE(timers.IsSet(kPreviewTimerId));
    // The hold time is the instrument's minimum time plus 200 ms, and it is also the preview
    // timer's interval.
    uint32_t hold = InstrumentDataFor(kDrumKitProgram).minimumMs + 200;
    EXPECT_EQ(timers.IntervalOf(kPreviewTimerId), hold);
    // One millisecond short of the hold nothing more is sent; the last millisecond sends the
    // velocity-0 release.
    timers.Advance(hold - 1);
    EXPECT_EQ(Sent().size(), 1u);
    timers.Advance(1);
    EXPECT_EQ(Sent().back(), NoteOn(9, 38, 0));
    // The output stays open 4 seconds after the last preview, then closes.
    EXPECT_TRUE(controller.IsClosing());
    EXPECT_EQ(devices.calls.closes, 0);
    // Only after the full closing delay is the device closed once, and the preview timer is no
    // longer set.
    timers.Advance(kPreviewClosingMs);
    EXPECT_EQ(devices.calls.closes, 1);
    EXPECT_FALSE(controller.IsClosing());
    EXPECT_FALSE(timers.IsSet(kPreviewTimerId));
}

TEST_F(PreviewTest, ChordSoundsAtOnceAndIsReleasedAfterTheHoldTime)
{
    // With every delay at 0, the program change and all five note-ons go out at once on channel
    // 14. After the hold, all five releases follow in the same order.
    ASSERT_TRUE(controller.PlayNotes(Notes({60, 64, 67, 72, 76}, 2), false, kPreviewHold, 0, false));
    std::vector<uint32_t> expected = {ProgramChange(14, 19)};
    for (int note : {60, 64, 67, 72, 76})
        expected.push_back(NoteOn(14, note, 100));
    EXPECT_EQ(Sent(), expected);
    timers.Advance(InstrumentDataFor(19).minimumMs + 200);
    for (int note : {60, 64, 67, 72, 76})
        expected.push_back(NoteOn(14, note, 0));
    EXPECT_EQ(Sent(), expected);
}

TEST_F(PreviewTest, NotesWithDelaysFollowEachOtherAndOnceModeKeepsTheLastSounding)
{
    ASSERT_TRUE(controller.PlayNotes(Notes({60, 62, 64}, 0, 250), true, kPreviewOnce, -1, true));
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{ProgramChange(14, 0), NoteOn(14, 60, 100)}));
    timers.Advance(250);
    EXPECT_EQ(Sent().back(), NoteOn(14, 62, 100));   // sustained: 60 still sounds
    timers.Advance(250);
    EXPECT_EQ(Sent().back(), NoteOn(14, 64, 100));
    EXPECT_EQ(Sent().size(), 4u);
    // Play once: no hold after the last note; the notes sound until the
    // output closes 4 seconds later.
    EXPECT_TRUE(controller.IsClosing());
    // In once mode nothing more is sent until the closing delay ends. Then the three sounding
    // notes are released (4 + 3 = 7 messages, the last for 64) and the device closes.
    timers.Advance(kPreviewClosingMs - 1);
    EXPECT_EQ(Sent().size(), 4u);
    timers.Advance(1);
    EXPECT_EQ(Sent().size(), 7u);
    EXPECT_EQ(Sent().back(), NoteOn(14, 64, 0));
    EXPECT_EQ(devices.calls.closes, 1);
}

TEST_F(PreviewTest, EndingBeforeTheHoldTimeWaitsForTheRest)
{
    ASSERT_TRUE(controller.PlayNotes(Notes({60}), true, kPreviewOnce, 0, true));
    timers.Advance(100);
    // The preview is ended 100 ms in, before its hold time is over, so the timer is re-armed for
    // only the rest: hold - 100.
    controller.EndPreview(false);
    uint32_t hold = InstrumentDataFor(0).minimumMs + 200;
    ASSERT_TRUE(timers.IsSet(kPreviewTimerId));
    // Had the end released the note at once, this timer would not be set and the release would
    // already have been sent.
    EXPECT_EQ(timers.IntervalOf(kPreviewTimerId), hold - 100);
    timers.Advance(hold - 100);
    EXPECT_EQ(Sent().back(), NoteOn(14, 60, 0));
}

TEST_F(PreviewTest, ANewPreviewReleasesTheRunningOne)
{
    ASSERT_TRUE(controller.PlayNotes(Notes({60, 64}), true, kPreviewOnce, 0, true));
    // Starting a second preview first releases both notes of the first. The seven messages are
    // program, 60 on, 64 on, 60 off, 64 off, one more at index 5 (not checked), then 70 on.
    ASSERT_TRUE(controller.PlayNotes(Notes({70}), true, kPreviewOnce, 0, true));
    std::vector<uint32_t> sent = Sent();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[3], NoteOn(14, 60, 0));
    EXPECT_EQ(sent[4], NoteOn(14, 64, 0));
    EXPECT_EQ(sent[6], NoteOn(14, 70, 100));
}

TEST_F(PreviewTest, TunerRepeatsEachSecondAndStepsThroughItsStrings)
{
    PreviewNoteList strings = Notes({40, 45, 50, 55, 59, 64});
    // The tuner sounds its first string right away.
    ASSERT_TRUE(controller.StartTuner(strings));
    EXPECT_EQ(Sent().back(), NoteOn(14, 40, 100));
    // Each second the tuner releases its tone and strikes it again, which gives the last two
    // messages.
    timers.Advance(1000);
    std::vector<uint32_t> sent = Sent();
    EXPECT_EQ(sent[sent.size() - 2], NoteOn(14, 40, 0));
    EXPECT_EQ(sent.back(), NoteOn(14, 40, 100));
    std::vector<int> left;
    // Six calls on six strings return 5, 4, 3, 2, 1 and then 6, which puts the tuner back on the
    // first string. The seventh call returns 5 and moves to the second string (45).
    for (int i = 0; i < 6; ++i)
        left.push_back(controller.NextString());
    EXPECT_EQ(left, (std::vector<int>{5, 4, 3, 2, 1, 6}));
    // Back on the first string; the sounding tone was released on the way.
    EXPECT_EQ(Sent()[sent.size()], NoteOn(14, 40, 0));
    EXPECT_EQ(controller.NextString(), 5);
    timers.Advance(1000);
    EXPECT_EQ(Sent().back(), NoteOn(14, 45, 100));
    // Only a forced end stops the tuner.
    controller.EndPreview(false);
    timers.Advance(1000);
    EXPECT_EQ(Sent().back(), NoteOn(14, 45, 100));
    controller.EndPreview(true);
    timers.Advance(10000);
    int sounding = 0;
    // The mask 0xF0 keeps the status kind whatever the channel, and the bits from 16 up hold the
    // velocity. Each struck note adds 1 and each velocity-0 release subtracts 1, so 0 means every
    // tone was released.
    for (uint32_t message : Sent())
        sounding += (message & 0xF0) == 0x90 ? ((message >> 16) != 0 ? 1 : -1) : 0;
    EXPECT_EQ(sounding, 0);
}

TEST_F(PreviewTest, ANoteClickedWhileTheTunerIsOpenPausesTheTunersToneUntilItsRelease)
{
    // Counts Destroy calls through a pointer to the test's local, so the test can see when the
    // controller tears the window down.
    struct FakeTuner : TunerWindow {
        explicit FakeTuner(int* destroyed) : destroyed_(destroyed) {}
        void ShowStrings(int) override {}
        void Destroy() override { ++*destroyed_; }
        int* destroyed_;
    };
    int destroyed = 0;
    controller.SetTunerWindowFactory([&] { return std::make_unique<FakeTuner>(&destroyed); });
    // Copies the messages from index `from` on, which isolates what a single step sent.
    const auto sentSince = [&](size_t from) { return std::vector<uint32_t>(Sent().begin() + long(from), Sent().end()); };

    // Part 2 makes the tuner send program 19 before its first tone.
    ASSERT_TRUE(controller.StartTuner(Notes({40, 45}, 2)));   // the organ's program
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{ProgramChange(14, 19), NoteOn(14, 40, 100)}));

    // Held: the note sounds in the tuner's place, and the tuner stays quiet.
    size_t from = Sent().size();
    ASSERT_TRUE(controller.PlayNotes(Notes({60}), true, kPreviewOnce, 0, false));
    timers.Advance(3000);
    // Over 3 s the tuner's tone is released once, the clicked note's program and note are sent,
    // and nothing else follows: the tuner does not repeat while the note is held.
    EXPECT_EQ(sentSince(from), (std::vector<uint32_t>{NoteOn(14, 40, 0), ProgramChange(14, 0), NoteOn(14, 60, 100)}));

    // Released: the note ends, the tuner takes its program and string back.
    from = Sent().size();
    controller.EndPreview(false);
    // After the release the tuner sends its own program again before its string, because the
    // preview changed the program on the shared channel 14.
    EXPECT_EQ(sentSince(from), (std::vector<uint32_t>{NoteOn(14, 60, 0), ProgramChange(14, 19), NoteOn(14, 40, 100)}));
    EXPECT_TRUE(controller.IsTunerOpen());
    EXPECT_EQ(destroyed, 0);
    timers.Advance(1000);
    EXPECT_EQ(sentSince(from).back(), NoteOn(14, 40, 100)) << "the tuner repeats as before";

    // A string chosen while a note is held, and a release before the note's
    // least time: the tuner resumes on that string once the note has ended.
    ASSERT_TRUE(controller.PlayNotes(Notes({62}), true, kPreviewOnce, 0, false));
    from = Sent().size();
    // With two strings, moving from the first returns 1 and sends nothing while the note is held.
    EXPECT_EQ(controller.NextString(), 1);
    EXPECT_TRUE(sentSince(from).empty()) << "the held note is left alone";
    controller.EndPreview(false);
    EXPECT_TRUE(sentSince(from).empty());
    // The release came before the note's minimum time, so the note ends only when the hold time
    // runs out. Only then does the tuner resume, on the second string (45).
    timers.Advance(InstrumentDataFor(0).minimumMs + 200);
    EXPECT_EQ(sentSince(from), (std::vector<uint32_t>{NoteOn(14, 62, 0), ProgramChange(14, 19), NoteOn(14, 45, 100)}));
    // The tuner is still open, so the output does not start closing.
    EXPECT_FALSE(controller.IsClosing());

    // Closing the tuner still ends everything.
    controller.EndPreview(true);
    // A forced end destroys the tuner window exactly once.
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(controller.IsTunerOpen());
    timers.Advance(10000);
    int sounding = 0;
    for (uint32_t message : Sent())
        sounding += (message & 0xF0) == 0x90 ? ((message >> 16) != 0 ? 1 : -1) : 0;
    EXPECT_EQ(sounding, 0);
    EXPECT_EQ(devices.calls.closes, 1) << "the output closes after the last tone";
}

TEST_F(PreviewTest, TheRepeatingTunerToneTakesANewLoudnessAtOnce)
{
    EXPECT_EQ(controller.TunerVelocity(), kDefaultPreviewVelocity);
    ASSERT_TRUE(controller.StartTuner(Notes({40, 45})));
    // The new velocity applies to the very next repeat, without a restart.
    controller.SetTunerVelocity(60);
    timers.Advance(1000);
    EXPECT_EQ(Sent().back(), NoteOn(14, 40, 60));
}

TEST_F(PreviewTest, APreviewLeavesTheCdWakeUpTimerAlone)
{
    bool woke = false;
    // This timer belongs to the test and must still fire at 500 ms while the preview uses its own
    // timer id.
    timers.SetTimer(kCdWakeTimerId, 500, [&] { woke = true; });
    ASSERT_TRUE(controller.PlayNotes(Notes({60}), false, kPreviewHold, 0, true));
    timers.Advance(500);
    EXPECT_TRUE(woke);
}

TEST_F(PreviewTest, NoTimerStopsThePreviewWithAMessage)
{
    testing_support::ScriptedPrompt prompt;
    prompt.Expect("no timer available", common::kIdOk);
    // With the virtual timers refusing, the first note still sounds. Then the scripted prompt
    // answers the "no timer available" message with OK, the note is released and PlayNotes still
    // returns true.
    timers.refuse = true;
    EXPECT_TRUE(controller.PlayNotes(Notes({60, 62}, 0, 100), false, kPreviewHold, -1, true));
    EXPECT_EQ(Sent().back(), NoteOn(14, 60, 0));
}

TEST_F(PreviewTest, AFailedSendIsShownAndEndsTheNotes)
{
    testing_support::ScriptedPrompt prompt;
    prompt.Expect("", common::kIdOk);
    // Set up so that the recording device's sends fail. PlayNotes then returns false and shows
    // exactly one message box with the player's problem caption.
    devices.failing = -1;
    devices.count = 0;
    EXPECT_FALSE(controller.PlayNotes(Notes({60}), false, kPreviewHold, 0, false));
    ASSERT_EQ(prompt.ShownBoxes().size(), 1u);
    EXPECT_EQ(prompt.ShownBoxes()[0].caption, "Problem with MIDI player");
}

// Rebuilding the performance.

struct LoadedSample {
    // Owns the model read by LoadSample and frees it in the destructor, so the model is also
    // released when the test ends early with GTEST_SKIP.
    ScoreModel* model = nullptr;
    ~LoadedSample() { FreeScoreModel(model); }
};

// Returns false, so that the caller skips, when the binary-directory variable is unset, the sample
// file cannot be opened, the read fails or no model comes back.
bool LoadSample(const char* name, LoadedSample* loaded)
{
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    if (!binary)
        return false;
    auto path = std::filesystem::path(binary) / "samples" / name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    MtdFile reader;
    int result = reader.Read(
        [](void* buffer, int32_t count, void* context) -> int32_t {
            return count <= 0 ? 0
                              : static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count),
                                                                static_cast<std::FILE*>(context)));
        },
        file, &loaded->model);
    // The file is closed whether or not the read succeeded.
    std::fclose(file);
    return result >= 0 && loaded->model;
}

TEST_F(PreviewTest, PerformanceIsBuiltOnceAndRebuiltForAnotherMode)
{
    LoadedSample sample;
    if (!LoadSample("trio.mtd", &sample))
        GTEST_SKIP() << "the build's sample scores are not here";
    // OpenWholeScore hands back the context that was current before, which is kept here so it can
    // be freed at the end.
    ScoreContext* previous = OpenWholeScore(sample.model);
    ScoreContext* score = CurrentScoreContext();
    ASSERT_TRUE(score);
    // The no-MIDI mode builds nothing and returns false.
    EXPECT_FALSE(controller.PreparePerformance(kPlayNoMidi, score));
    EXPECT_FALSE(stream.HoldsSequence());
    ASSERT_TRUE(controller.PreparePerformance(kPlayAllInstruments, score));
    EXPECT_TRUE(stream.HoldsSequence());
    std::vector<platform::MidiStreamEvent> built = stream.Events();
    EXPECT_GT(built.size(), 20u);
    // Unchanged: the same sequence, not built again (its play position survives).
    stream.Seek(7, false);
    ASSERT_TRUE(controller.PreparePerformance(kPlayAllInstruments, score));
    EXPECT_EQ(stream.GetPosition(), 7u);
    // A voice mask in another mode builds anew.
    score->voiceMask = 1;
    ASSERT_TRUE(controller.PreparePerformance(kPlayChosenInstrument, score));
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_LT(stream.Events().size(), built.size());
    // The document's mode 3 without a context drops it.
    EXPECT_FALSE(controller.PreparePerformance(kPlayNoMidi, nullptr));
    EXPECT_FALSE(stream.HoldsSequence());
    // Clearing the current context returns the one the test opened. That one is freed unless it is
    // the same object as `previous`, so the same context is never freed twice.
    ScoreContext* ours = SetCurrentContext(nullptr, 0);
    if (ours != previous)
        FreeScoreContext(ours);
    FreeScoreContext(previous);
}

} // namespace
