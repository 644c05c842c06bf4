// The playback dialogs without windows: transposition labels, the
// instrument list and menu, the range test tones, the nearest CD track and
// drive, the volume sliders and which of them show.
#include "playback/cd_track_chooser.h"
#include "playback/instrument_list_model.h"
#include "playback/software_gains.h"
#include "playback/transposition_labels.h"
#include "playback/tuner_control.h"
#include "playback/volume_model.h"
#include "support/playback_dialog_fakes.h"
#include "support/scripted_prompt.h"

#include <gtest/gtest.h>

using playback::CdTrackChooser;
using playback::CdTrackLength;
using playback::DoorbellHeldTime;
using playback::FindNearestTrack;
using playback::HalfStepAdjustText;
using playback::InstrumentCommandId;
using playback::InstrumentFamilyName;
using playback::InstrumentListModel;
using playback::InstrumentName;
using playback::MuteCheckState;
using playback::NearestTrack;
using playback::ProgramOfCommand;
using playback::SetupSlider;
using playback::SliderPosition;
using playback::SliderSetup;
using playback::SliderValue;
using playback::SoftwareGains;
using playback::SongPlayTimeText;
using playback::TrackUnits;
using playback::TransposedKey;
using playback::TransposedRange;
using playback::TranspositionTooltip;
using playback::TunerSliderPosition;
using playback::VolumeLine;
using playback::VolumeModel;

using testing_support::FakeCdDrives;
using testing_support::FakeMixer;
using testing_support::FakeSystemVolume;
using testing_support::RecordingInstrumentController;
using testing_support::ScriptedPrompt;

// The label carries a sign in every case, +0 included, while the tooltip uses "semitone" for a
// magnitude of one and "semitones" otherwise, and a shift of zero gets its own wording instead of
// a count.
TEST(TranspositionLabels, HalfStepTextAndTooltip)
{
    struct Case {
        int d;
        const char* label;
        const char* tooltip;
    };
    // The shifts lie on both sides of zero and include a full octave down, so both the sign
    // formatting and the singular and plural switch are exercised.
    const Case cases[] = {
        {0, "Half Step Adjust: +0", "Default playback"},
        {1, "Half Step Adjust: +1", "1 semitone higher"},
        {5, "Half Step Adjust: +5", "5 semitones higher"},
        {-1, "Half Step Adjust: -1", "1 semitone lower"},
        {-12, "Half Step Adjust: -12", "12 semitones lower"},
    };
    for (const Case& c : cases) {
        // Both texts are checked for the same shift, so the label and the tooltip cannot drift
        // apart.
        EXPECT_EQ(HalfStepAdjustText(c.d), c.label);
        EXPECT_EQ(TranspositionTooltip(c.d), c.tooltip);
    }
}

// Notes are MIDI numbers named with 60 as C4, so 60 and 79 shifted up 3 become 63 and 82, named
// Eb4 and Bb5. A lowest of 0 or a highest of -1 yields no text. A range shifted below note 0 is
// still named by counting octaves down: 5 - 12 = -7 gives F-2, and 20 - 12 = 8 gives Ab-1.
TEST(TranspositionLabels, RangeMovesWithTheSlider)
{
    struct Case {
        int lowest, highest, d;
        std::optional<std::string> text;
    };
    // Moving 21 to 108 down an octave gives 9 to 96, named A-1 and C7; notes 0 to 11 carry the
    // octave number -1.
    const Case cases[] = {
        {60, 79, 3, "Eb4-Bb5"},
        {60, 79, 0, "C4-G5"},
        {21, 108, -12, "A-1-C7"},
        {0, 79, 0, std::nullopt},     // no range given
        {60, -1, 0, std::nullopt},
        {5, 20, -12, "F-2-Ab-1"},     // below note 0 counts down, never outside the table
    };
    // The lowest note and the shift are streamed because several cases share a highest note, and
    // together they identify the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(TransposedRange(c.lowest, c.highest, c.d), c.text) << c.lowest << " " << c.d;
}

// The tonic is shifted and respelled from a table chosen by the mode: C major up one gives Db
// major, but C minor up one gives C# minor. The spellings "E-" and "B#" are normalized even with
// no shift. A bare tonic with no mode is accepted, while an unknown letter or an empty key gives
// no text.
TEST(TranspositionLabels, KeyTonicMovesWithItsTable)
{
    struct Case {
        const char* key;
        int d;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"Bb major", 2, "C major"},
        {"F# minor", -1, "F minor"},
        {"C major", 1, "Db major"},
        {"C minor", 1, "C# minor"},
        {"E- major", 0, "Eb major"},
        {"B# dorian", 0, "C dorian"},
        {"A", 1, "Bb"},               // no rest: the sharp-or-flat table
        {"Hb major", 1, std::nullopt},
        {"", 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransposedKey(c.key, c.d), c.text) << c.key << " " << c.d;
}

// The held time is now minus the press time, 1700 - 1000 = 700. A press time of 0, or one that is
// not earlier than now, falls back to 1000.
TEST(TranspositionLabels, DoorbellHeldTime)
{
    EXPECT_EQ(DoorbellHeldTime(1000, 1700), 700u);
    EXPECT_EQ(DoorbellHeldTime(0, 1700), 1000u);      // no press recorded
    EXPECT_EQ(DoorbellHeldTime(1700, 1700), 1000u);   // not before now
}

// Programs follow the General MIDI order, 0 to 127, in families of eight, so program 24 falls in
// family 3, Guitar. Numbers outside 0 to 127 give an empty name.
TEST(InstrumentMenu, NamesFamiliesAndCommands)
{
    EXPECT_EQ(InstrumentName(0), "Acoustic Grand Piano");
    EXPECT_EQ(InstrumentName(24), "Acoustic Guitar (nylon)");
    EXPECT_EQ(InstrumentName(127), "Gunshot");
    EXPECT_EQ(InstrumentName(128), "");
    EXPECT_EQ(InstrumentName(-1), "");
    EXPECT_STREQ(InstrumentFamilyName(3), "Guitar");
    EXPECT_STREQ(InstrumentFamilyName(15), "Sound Effects");
    // Every program in range must have a name and a command id that maps back to the same program,
    // so the menu and its handler agree.
    for (int program = 0; program < 128; ++program) {
        EXPECT_FALSE(InstrumentName(program).empty()) << program;
        EXPECT_EQ(ProgramOfCommand(InstrumentCommandId(program)), program);
    }
    EXPECT_EQ(ProgramOfCommand(32999), std::nullopt);
    EXPECT_EQ(ProgramOfCommand(33128), std::nullopt);
}

// The fixture pairs a recording controller with a model of three named parts. Tests read
// controller.calls to see which changes reached the controller.
class InstrumentListModelTest : public ::testing::Test {
protected:
    // Each part is {current, original}. Only the second part differs, 40 against 41, so a freshly
    // opened model can already be reset.
    RecordingInstrumentController controller{{{0, 0}, {40, 41}, {24, 24}}};
    InstrumentListModel model{controller, {"Piano", "Violin", "Guitar"}};

    // The document is written before Open so the opened dialog starts from these values. The key
    // is fixed at Bb major, so a transposition of 2 shows C major.
    void OpenWith(int transposition, int lowest, int highest)
    {
        model.Document().transposition = transposition;
        model.Document().lowestNote = lowest;
        model.Document().highestNote = highest;
        model.Document().keyText = "Bb major";
        model.Open();
    }
};

// On Accept only the rows that were moved, 0 and 2, reach the controller, in row order. Part 1
// stays at 40 and sends nothing, and the refused calls leave no trace.
TEST_F(InstrumentListModelTest, OkGivesTheControllerOnlyChangedPrograms)
{
    OpenWith(0, 60, 79);
    EXPECT_EQ(model.Current(1), 40);
    EXPECT_EQ(model.Original(1), 41);
    EXPECT_TRUE(model.CanReset());   // part 2 already differs from its original
    const int rows[] = {0, 2};
    model.SetCurrent(rows, 73);
    // Row 5 is past the three parts and program 128 is past the last General MIDI program, so both
    // calls are refused with false.
    EXPECT_FALSE(model.SetCurrent(5, 1));
    EXPECT_FALSE(model.SetCurrent(0, 128));
    model.Accept();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"set 0 73", "set 2 73"}));
    // Changed reports true after accepted edits, while the document's transposition, untouched
    // here, stays 0.
    EXPECT_TRUE(model.Changed());
    EXPECT_EQ(model.Document().transposition, 0);
}

// Closing without Accept discards the edit: the controller's part keeps program 0, and only the
// closing "end" call is recorded.
TEST_F(InstrumentListModelTest, CancelLeavesTheControllerAlone)
{
    OpenWith(0, 60, 79);
    model.SetCurrent(0, 10);
    model.Closing();   // no OK
    EXPECT_EQ(controller.parts[0].current, 0);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"end"}));
}

// The slider opens at the document's transposition of 2, and 20 is clamped to 12. At -1 the range
// 60 to 79 reads as 59 to 78, which is B3 to F#5. Accept then writes -1 back to the document and
// counts as a change without any controller call.
TEST_F(InstrumentListModelTest, TranspositionAloneCountsAsChanged)
{
    OpenWith(2, 60, 79);
    EXPECT_EQ(model.Slider(), 2);
    EXPECT_EQ(model.CurrentKey(), "C major");
    model.SetSlider(20);
    EXPECT_EQ(model.Slider(), 12);
    model.SetSlider(-1);
    EXPECT_TRUE(model.TooltipActive());
    EXPECT_EQ(model.Tooltip(), "1 semitone lower");
    EXPECT_EQ(model.HalfStepText(), "Half Step Adjust: -1");
    EXPECT_EQ(model.CurrentRange(), "B3-F#5");
    model.Accept();
    EXPECT_TRUE(controller.calls.empty());
    EXPECT_TRUE(model.Changed());
    EXPECT_EQ(model.Document().transposition, -1);
}

// ResetAllAsking asks only while some part differs from its original. Answering No returns false
// and leaves part 1 at 40, and Yes restores it to 41. No answer is scripted for the third call
// because, with nothing differing, it returns true without asking.
TEST_F(InstrumentListModelTest, ResetAsksOnlyWhenSomethingDiffers)
{
    OpenWith(0, 60, 79);
    {
        ScriptedPrompt prompt;
        prompt.Expect("reset all MIDI instruments", common::kIdNo);
        EXPECT_FALSE(model.ResetAllAsking());
        EXPECT_EQ(model.Current(1), 40);
        prompt.Expect("reset all MIDI instruments", common::kIdYes);
        EXPECT_TRUE(model.ResetAllAsking());
        EXPECT_EQ(model.Current(1), 41);
        EXPECT_FALSE(model.CanReset());
        EXPECT_TRUE(model.ResetAllAsking());   // nothing differs: no question
    }
}

// The tones use the slider's shift less the document's own, 5 - 2 = 3, so 60 and 79 play as 63 and
// 82. A tone is still pending after release, TestTimerFired plays it, and the recorded order puts
// the lowest tone before the highest.
TEST_F(InstrumentListModelTest, RangeTestPlaysLowestThenHighestTakingOffTheTransposition)
{
    OpenWith(2, 60, 79);
    model.SetSlider(5);
    model.TestPressed();
    // TestReleased returns the held time it is given, 700 here.
    EXPECT_EQ(model.TestReleased(DoorbellHeldTime(1000, 1700)), 700u);
    EXPECT_TRUE(model.TestTonePending());
    model.TestTimerFired();
    EXPECT_FALSE(model.TestTonePending());
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"play 63", "end", "play 82", "end"}));
}

// With a lowest of -1 there is no range, so testing is disabled and no range text shows. At slider
// 0 the tooltip is off, and Default stays disabled until the slider moves to 1. A one-note range
// at note 1 can be tested.
TEST_F(InstrumentListModelTest, CommandEnabling)
{
    OpenWith(0, -1, 79);
    EXPECT_FALSE(model.CanTestRange());
    EXPECT_FALSE(model.CanDefault());
    EXPECT_FALSE(model.TooltipActive());
    EXPECT_EQ(model.CurrentRange(), std::nullopt);
    model.SetSlider(1);
    EXPECT_TRUE(model.CanDefault());
    OpenWith(0, 1, 1);
    EXPECT_TRUE(model.CanTestRange());
}

// The model keeps at most 256 of the 300 parts. All of them have equal current and original
// programs, so there is nothing to reset.
TEST(InstrumentListModelParts, AtMost256Parts)
{
    std::vector<RecordingInstrumentController::Part> parts(300, {5, 5});
    RecordingInstrumentController controller{parts};
    InstrumentListModel model(controller, std::vector<std::string>(300, "Part"));
    EXPECT_EQ(model.PartCount(), 256);
    EXPECT_FALSE(model.CanReset());
}

// Times are counted in units of 1/25 s. 3 min 22 s is 202 s, or 5050 units, and the third field of
// 74 adds nothing. 5135 units is 205.4 s, which is shown as ~03:25.
TEST(CdTracks, NearestTrackAndPlayTime)
{
    EXPECT_EQ(TrackUnits({3, 22, 74}), 5050u);
    EXPECT_EQ(SongPlayTimeText(5135), "Current Song Play Time: ~03:25");
    EXPECT_EQ(SongPlayTimeText(1500 * 2 + 25 * 59 + 13), "Current Song Play Time: ~02:00");   // 59.52 s rounds up
    struct Case {
        std::vector<CdTrackLength> lengths;
        uint32_t wanted;
        int index;
        uint32_t difference;
    };
    // Wanting 5135, the 3:33 track (5325) is 190 off and the 3:22 track (5050) is 85 off, so the
    // second wins. A lone track is returned however far off it is. Against 6000, the 3 and 5
    // minute tracks (4500 and 7500) are both 1500 off, and the earlier index is kept. An empty
    // list gives index -1.
    const Case cases[] = {
        {{{3, 33, 0}, {3, 22, 0}}, 5135, 1, 85},
        {{{3, 33, 0}}, 5135, 0, 190},
        {{{1, 0, 0}, {3, 0, 0}, {5, 0, 0}}, 6000, 1, 1500},   // first of equal ones
        {{}, 100, -1, 0},
    };
    for (const Case& c : cases) {
        NearestTrack nearest = FindNearestTrack(c.lengths, c.wanted);
        EXPECT_EQ(nearest.index, c.index);
        EXPECT_EQ(nearest.difference, c.difference);
    }
}

// The first drive has a disc identity of 0 and no titles. The second drive's identity keys a
// three-title table in drives.titles.
class CdTrackChooserTest : public ::testing::Test {
protected:
    FakeCdDrives drives;
    void SetUp() override
    {
        drives.drives["/dev/sr0"] = {"MUSIC", std::vector<CdTrackLength>{{3, 33, 0}, {1, 10, 0}}, 0};
        drives.drives["/dev/sr1"] = {"SONGS", std::vector<CdTrackLength>{{2, 0, 0}, {3, 22, 10}, {4, 0, 0}}, 0x2A0B1C03};
        drives.titles[0x2A0B1C03] = {"One", "Two", "Three"};
    }
};

// The chooser opens on the drive whose track lies nearest 5135 units: track 2 of /dev/sr1, at
// 3:22:10 and 85 off, beats 3:33 on /dev/sr0. Track numbers show as two digits counted from one,
// and lengths as mm:ss. A single performance hides the performance list. The results give
// one-based track and performance numbers beside the zero-based drive entry.
TEST_F(CdTrackChooserTest, OpensOnTheDriveWithTheNearestTrack)
{
    CdTrackChooser chooser(drives, 5135, {"    Solo (Track 1)"});
    chooser.Open();
    ASSERT_EQ(chooser.Drives().size(), 2u);
    EXPECT_EQ(chooser.Drives()[0].text, "Drive /dev/sr0 MUSIC");
    EXPECT_EQ(chooser.SelectedDrive(), 1);
    EXPECT_EQ(chooser.SelectedTrack(), 1);
    EXPECT_TRUE(chooser.HasTitles());
    EXPECT_EQ(chooser.Tracks()[1].number, "02");
    EXPECT_EQ(chooser.Tracks()[1].length, "03:22");
    EXPECT_EQ(chooser.Tracks()[1].title, "Two");
    EXPECT_FALSE(chooser.ShowsPerformances());
    EXPECT_EQ(chooser.PlayTimeText(), "Current Song Play Time: ~03:25");
    EXPECT_EQ(chooser.Ok(), CdTrackChooser::OkOutcome::Accepted);
    EXPECT_EQ(chooser.ResultDriveEntry(), 1);
    EXPECT_EQ(chooser.ResultDrive(), "/dev/sr1");
    EXPECT_EQ(chooser.ResultTrack(), 2);
    EXPECT_EQ(chooser.ResultPerformance(), 1);

    // Selecting the first drive clears the track selection because neither of its tracks is close
    // enough. It also drops the titles because none are keyed by that disc's identity of 0.
    chooser.SelectDrive(0);
    EXPECT_EQ(chooser.SelectedTrack(), -1);   // 03:33 is 190 units off
    EXPECT_FALSE(chooser.HasTitles());
}

// An empty label shows "(NO CD)", while a missing label together with missing tracks shows the
// drive name and a trailing space. A wanted time of 0 shows no play time. A drive with no tracks
// lists one placeholder row.
TEST_F(CdTrackChooserTest, DrivesWithoutDiscOrLabel)
{
    drives.drives["/dev/sr0"].label = "";
    drives.drives["/dev/sr1"].label = std::nullopt;
    drives.drives["/dev/sr1"].tracks = std::nullopt;
    CdTrackChooser chooser(drives, 0, {});
    chooser.Open();
    EXPECT_EQ(chooser.Drives()[0].text, "Drive /dev/sr0 (NO CD)");
    EXPECT_EQ(chooser.Drives()[1].text, "Drive /dev/sr1 ");
    EXPECT_EQ(chooser.PlayTimeText(), "");
    chooser.SelectDrive(1);
    ASSERT_EQ(chooser.Tracks().size(), 1u);
    EXPECT_EQ(chooser.Tracks()[0].number, "--");
    EXPECT_EQ(chooser.Tracks()[0].length, "(No Tracks)");
    ScriptedPrompt prompt;
    prompt.Expect("Please select a CD track", common::kIdOk);
    // With no performance list, confirming the prompt cancels the dialog instead of keeping it
    // open.
    EXPECT_EQ(chooser.Ok(), CdTrackChooser::OkOutcome::Cancelled);
    EXPECT_EQ(chooser.ResultTrack(), -1);
}

// With two performances, OK without a track prompts and keeps the dialog open. After choosing
// track 0 and the second entry of the list, the result reports performance 2.
TEST_F(CdTrackChooserTest, OkWithoutATrackAmongSeveralStaysOpen)
{
    CdTrackChooser chooser(drives, 0, {"a", "b"});
    chooser.Open();
    chooser.SelectTrack(-1);
    ScriptedPrompt prompt;
    prompt.Expect("Please select a CD track", common::kIdOk);
    EXPECT_EQ(chooser.Ok(), CdTrackChooser::OkOutcome::StayOpen);
    chooser.SelectTrack(0);
    chooser.SelectPerformance(1);
    EXPECT_EQ(chooser.Ok(), CdTrackChooser::OkOutcome::Accepted);
    EXPECT_EQ(chooser.ResultPerformance(), 2);
}

// Removing the selected disc clears its tracks and relabels its drive but keeps that drive
// selected. Names that match no drive exactly, a prefix included, change nothing. When the disc
// arrives again, the drive is relabelled and the nearest track is picked again.
TEST_F(CdTrackChooserTest, DiscRemovedAndArrived)
{
    CdTrackChooser chooser(drives, 5135, {});
    chooser.Open();
    ASSERT_EQ(chooser.SelectedDrive(), 1);
    chooser.OnMediaRemoved("/dev/sr1");
    EXPECT_TRUE(chooser.Tracks().empty());
    EXPECT_EQ(chooser.Drives()[1].text, "Drive /dev/sr1 (NO CD)");
    EXPECT_EQ(chooser.SelectedDrive(), 1);
    for (const char* other : {"", "/dev/sr", "/dev/sr9", "E"}) {   // no such drive
        chooser.OnMediaRemoved(other);
        chooser.OnMediaArrived(other);
    }
    EXPECT_EQ(chooser.Drives()[0].text, "Drive /dev/sr0 MUSIC");

    chooser.OnMediaArrived("/dev/sr1");
    EXPECT_EQ(chooser.Drives()[1].text, "Drive /dev/sr1 SONGS");
    EXPECT_EQ(chooser.SelectedDrive(), 1);
    EXPECT_EQ(chooser.SelectedTrack(), 1);
}

// Positions are clamped to 1 through 127, so 0 becomes 1 and 200 becomes 127.
TEST(Tuner, VelocitySliderNeverReachesSilence)
{
    EXPECT_EQ(TunerSliderPosition(0), 1);
    EXPECT_EQ(TunerSliderPosition(64), 64);
    EXPECT_EQ(TunerSliderPosition(200), 127);
}

// The range is the maximum divided by the chosen step, truncated: 65535 / 256 = 255 and 40000 /
// 128 = 312. With a step of 1, the range equals the maximum.
TEST(VolumeSliders, SetupAndPositions)
{
    struct Case {
        uint32_t minimum, maximum, step;
        int range;
        uint32_t setupStep;
        int tick;
    };
    const Case cases[] = {
        {0, 65535, 4095, 255, 256, 15},
        {0, 40000, 2500, 312, 128, 19},
        {0, 100, 1, 100, 1, 6},
        {0, 10, 1, 10, 1, 10},
    };
    for (const Case& c : cases) {
        SliderSetup setup = SetupSlider(c.minimum, c.maximum, c.step);
        EXPECT_EQ(setup.range, c.range);
        EXPECT_EQ(setup.step, c.setupStep);
        EXPECT_EQ(setup.tickFrequency, c.tick);
    }
    // Positions run from the top down: the full value 65535 sits at position 0 and the value 0 at
    // the bottom, 255. A value is the maximum less position times step, so 100 - 30 = 70. A
    // product past the maximum, such as 300 * 256 = 76800, gives 0.
    EXPECT_EQ(SliderPosition(65535, 256, 65535), 0);
    EXPECT_EQ(SliderPosition(65535, 256, 0), 255);
    EXPECT_EQ(SliderValue(100, 1, 30), 70u);
    EXPECT_EQ(SliderValue(65535, 256, 300), 0u);   // never wraps below zero
}

// The state is 0 with no flag set, 1 with the first flag alone, and 2 with the first two flags or
// with the fourth alone.
TEST(VolumeSliders, MuteCheckState)
{
    EXPECT_EQ(MuteCheckState(false, false, false, false), 0);
    EXPECT_EQ(MuteCheckState(true, false, false, false), 1);
    EXPECT_EQ(MuteCheckState(true, true, false, false), 2);
    EXPECT_EQ(MuteCheckState(false, false, false, true), 2);
}

// The system slider shows only when the dialog is expanded and is enabled when system volume is
// available. The player slider is enabled when the mixer has a master. At 60 percent the dialog
// opens folded and at 20 percent expanded. Without a sound card there is no toggle and the first
// label is "&Master".
TEST(VolumeModelLayout, WhichLinesShow)
{
    struct Case {
        bool systemAvailable;
        int percent;
        bool masterFound;
        bool expanded;
        bool toggle;
        const char* firstLabel;
    };
    const Case cases[] = {
        {true, 60, true, false, true, "Player"},
        {true, 20, true, true, true, "Player"},
        {true, 60, false, true, true, "Player"},   // no player gain: the system line shows
        {false, 0, true, false, false, "&Master"},   // no sound card
    };
    for (const Case& c : cases) {
        FakeMixer mixer;
        // This gives a mixer without a master line.
        if (!c.masterFound)
            mixer.master = std::nullopt;
        FakeSystemVolume system;
        system.available = c.systemAvailable;
        system.percent = c.percent;
        VolumeModel model(mixer, system);
        model.Open();
        EXPECT_EQ(model.Expanded(), c.expanded) << c.percent;
        EXPECT_EQ(model.SliderAt(VolumeModel::kSystemSlider).visible, c.expanded);
        EXPECT_EQ(model.SliderAt(VolumeModel::kSystemSlider).enabled, c.systemAvailable);
        EXPECT_EQ(model.SliderAt(VolumeModel::kPlayerSlider).enabled, c.masterFound);
        EXPECT_EQ(model.ToggleVisible(), c.toggle);
        EXPECT_EQ(model.FirstLabel(), c.firstLabel);
    }
}

// Sliders write inverted values: system position 30 sets 70 percent, and player position 255
// writes 65535 - 255 * 256 = 255. Outside changes move the sliders: 40 percent puts the system
// slider at 60, and a mixer value of 0 puts the player slider at the bottom, 255.
TEST(VolumeModelLayout, SlidersWriteTheirLinesAndFollowOutsideChanges)
{
    FakeMixer mixer;
    FakeSystemVolume system;
    VolumeModel model(mixer, system);
    model.Open();
    EXPECT_EQ(model.SliderAt(VolumeModel::kPlayerSlider).position, 0);
    EXPECT_EQ(model.SliderAt(VolumeModel::kSystemSlider).position, 40);
    model.SliderMoved(VolumeModel::kSystemSlider, 30);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"percent 70"}));
    model.SystemVolumeChanged(70, false);   // our own change coming back
    EXPECT_EQ(model.SliderAt(VolumeModel::kSystemSlider).position, 30);
    model.SystemVolumeChanged(40, false);   // changed elsewhere
    EXPECT_EQ(model.SliderAt(VolumeModel::kSystemSlider).position, 60);
    model.SliderMoved(VolumeModel::kPlayerSlider, 255);
    EXPECT_EQ(mixer.calls, (std::vector<std::string>{"value 255"}));
    mixer.value = 0;
    model.MixerChanged();
    EXPECT_EQ(model.SliderAt(VolumeModel::kPlayerSlider).position, 255);
    model.SetExpanded(true);
    EXPECT_EQ(model.ToggleText(), "<<");
}

// The first click on the check box mutes the master and the second mutes the system line. Clearing
// the box unmutes both, so each side records one mute and one unmute. With no mixer mute and no
// sound card, the box is disabled.
TEST(VolumeModelLayout, MuteFoldsMasterAndSystem)
{
    FakeMixer mixer;
    FakeSystemVolume system;
    VolumeModel model(mixer, system);
    model.Open();
    EXPECT_TRUE(model.MuteEnabled());
    model.MuteClicked(true);
    EXPECT_EQ(model.MuteState(), 1);
    model.MuteClicked(true);   // master already muted: the system line goes
    EXPECT_EQ(model.MuteState(), 2);
    model.MuteClicked(false);
    EXPECT_EQ(model.MuteState(), 0);
    EXPECT_EQ(mixer.calls, (std::vector<std::string>{"mute", "unmute"}));
    EXPECT_EQ(system.calls, (std::vector<std::string>{"mute", "unmute"}));

    FakeMixer silentMixer;
    silentMixer.hasMute = false;
    FakeSystemVolume noCard;
    noCard.available = false;
    VolumeModel bare(silentMixer, noCard);
    bare.Open();
    EXPECT_FALSE(bare.MuteEnabled());
}

// Over the program's own lines the model binds the synthesizer, CD and
// wave sliders, expands to them, opens expanded when the synthesizer is
// quiet, and folds their mutes into the one check box.
TEST(VolumeModelLayout, ProgramLinesExpandMoveAndMute)
{
    struct Case {
        uint32_t synthesizer;
        bool expanded;
    };
    // The two cases differ only in synthesizer gain: kMaximum opens the dialog folded, and a fifth
    // of it opens the dialog expanded.
    for (const Case c : {Case{SoftwareGains::kMaximum, false}, Case{SoftwareGains::kMaximum / 5, true}}) {
        SoftwareGains gains;
        gains.SetValue(VolumeLine::Synthesizer, c.synthesizer);
        FakeSystemVolume noCard;
        noCard.available = false;
        VolumeModel model(gains, noCard);
        model.Open();
        EXPECT_TRUE(model.ToggleVisible());
        EXPECT_EQ(model.Expanded(), c.expanded);
        // All three program sliders are enabled in both cases and are shown only when the dialog
        // is expanded.
        for (int slider : {VolumeModel::kSynthesizerSlider, VolumeModel::kCdSlider, VolumeModel::kWaveSlider}) {
            EXPECT_TRUE(model.SliderAt(slider).enabled);
            EXPECT_EQ(model.SliderAt(slider).visible, c.expanded);
        }
        EXPECT_FALSE(model.SliderAt(VolumeModel::kSystemSlider).visible);
    }

    SoftwareGains gains;
    FakeSystemVolume noCard;
    noCard.available = false;
    VolumeModel model(gains, noCard);
    model.Open();
    model.SetExpanded(true);
    EXPECT_TRUE(model.SliderAt(VolumeModel::kWaveSlider).visible);
    model.SliderMoved(VolumeModel::kWaveSlider, 255);
    EXPECT_EQ(gains.GetValue(VolumeLine::Wave), 255u);   // the bottom: 65535 - 255 steps of 256
    // Moving the wave slider leaves the CD line at full gain, with factor 1.
    EXPECT_FLOAT_EQ(gains.Factor(VolumeLine::CompactDisc), 1.0f);

    model.MuteClicked(true);   // the master first
    EXPECT_EQ(model.MuteState(), 1);
    model.MuteClicked(true);   // then the source lines
    EXPECT_EQ(model.MuteState(), 2);
    // After the second click the CD line reports muted. Unchecking then clears the mute on all
    // four lines.
    EXPECT_EQ(gains.GetMute(VolumeLine::CompactDisc), std::optional<bool>(true));
    model.MuteClicked(false);
    EXPECT_EQ(model.MuteState(), 0);
    for (VolumeLine line : {VolumeLine::Master, VolumeLine::Synthesizer, VolumeLine::CompactDisc, VolumeLine::Wave})
        EXPECT_EQ(gains.GetMute(line), std::optional<bool>(false));
}

// A factor is the line's value over kMaximum. Here the player slider drives the synthesizer line,
// and position 128 gives 65535 - 128 * 256 = 32767, about 0.5.
TEST(SoftwareGains, SinkFactorsFollowTheDialog)
{
    SoftwareGains gains;
    EXPECT_FLOAT_EQ(gains.Factor(VolumeLine::Synthesizer), 1.0f);
    FakeSystemVolume noCard;
    noCard.available = false;
    VolumeModel model(gains, noCard);
    model.Open();
    EXPECT_EQ(model.SliderAt(VolumeModel::kPlayerSlider).setup.range, 255);
    model.SliderMoved(VolumeModel::kPlayerSlider, 128);   // about half way down
    EXPECT_NEAR(gains.Factor(VolumeLine::Synthesizer), (65535 - 128 * 256) / 65535.0, 1e-6);
    // Neither the master nor the wave line is moved here, so their factors stay equal.
    EXPECT_NEAR(gains.Factor(VolumeLine::Master), gains.Factor(VolumeLine::Wave), 1e-6);
    model.MuteClicked(true);
    EXPECT_EQ(model.MuteState(), 1);
    // Muting the master alone already drops the CD line's factor to zero.
    EXPECT_FLOAT_EQ(gains.Factor(VolumeLine::CompactDisc), 0.0f);
    gains.SetValue(VolumeLine::Wave, 1u << 20);   // clamped
    // A value above kMaximum is stored as kMaximum.
    EXPECT_EQ(gains.GetValue(VolumeLine::Wave), SoftwareGains::kMaximum);
}
