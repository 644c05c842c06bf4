// The playback dialogs on a display, each with a recording fake behind it:
// they open, answer their controls and close with their results.
#include "common/file_names.h"
#include "playback/alsa_system_volume.h"
#include "platform/cdaudio/cd_drive.h"
#include "platform/resources.h"
#include "playback/cdaudio_drive_source.h"
#include "playback/sync_source_messages.h"
#include "playback/software_gains.h"
#include "playback/ui/cd_dialogs.h"
#include "playback/ui/instruments_dialog.h"
#include "playback/ui/tuner_dialog.h"
#include "playback/ui/tuner_window.h"
#include "playback/ui/volume_dialog.h"
#include "support/cd_image.h"
#include "support/gui_test.h"
#include "support/playback_dialog_fakes.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/slider.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using playback::AlsaSystemVolume;
using playback::CdAudioDriveSource;
using playback::CdTrackLength;
using playback::InstrumentName;
using playback::SoftwareGains;
using playback::VolumeLine;
using playback::kInstrumentFamilies;
using playback::kMsgChooseCdTrack;
using playback::kMsgDiscInserted;
using playback::kMsgPlayAudioFile;
using playback::kMsgPlayWithMidi;
using playback::kProgramsPerFamily;

using namespace playback_ui;
using testing_support::FakeCdDrives;
using testing_support::FakeMixer;
using testing_support::FakeSystemVolume;
using testing_support::GuiTest;
using testing_support::RecordingInstrumentController;
using testing_support::RecordingTuner;
using testing_support::ScriptedPrompt;

namespace {

// Sends a button event for the given id through the dialog's own handler, with the child of that
// id as its source. The handler runs at once, without the display having to deliver a click.
void Click(wxWindow& dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(event);
}

// Gives each test a temporary environment that lives as long as the fixture; the disc-image tests
// keep their files there.
class PlaybackDialogs : public GuiTest {
protected:
    testing_support::TempEnvironment world_;
};

// Stands in for the owner of the CD prompt. It records each message the prompt sends, and its
// answer to the digital-audio question comes from digitalAudio.
struct RecordingOwner : SyncSourceOwner {
    std::vector<int> messages;
    bool digitalAudio = false;
    void SyncSourceChosen(int message) override { messages.push_back(message); }
    bool IsDigitalAudioAvailable() override { return digitalAudio; }
};

} // namespace

TEST_F(PlaybackDialogs, TunerStepsStringsSetsLoudnessAndTellsTheControllerItClosed)
{
    RecordingTuner tuner(6);
    tuner.velocity = 0;
    // The tuner starts at velocity 0, yet the volume slider's minimum is 1, so the dialog shows 1
    // rather than silence.
    auto* dialog = new CRepNoteDlg(tuner);
    ASSERT_TRUE(testing_support::ShowAndWait(*dialog));
    testing_support::SaveScreenshot(*dialog, "tuner_dialog");
    EXPECT_TRUE(dialog->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(dialog->VolumeSlider()->GetValue(), 1);   // never silent
    EXPECT_EQ(dialog->VolumeSlider()->GetMin(), 1);
    std::vector<wxString> shown;
    // Seven clicks on a six-string tuner step down from 6 to 1 and then wrap back to 6.
    for (int i = 0; i < 7; ++i) {
        Click(*dialog, kIdNextString);
        shown.push_back(dialog->StringNumberText());
    }
    EXPECT_EQ(shown, (std::vector<wxString>{"6", "5", "4", "3", "2", "1", "6"}));

    dialog->VolumeSlider()->SetValue(90);
    // Setting the slider's value fires no event. The slider event is therefore sent by hand, so
    // the dialog passes 90 on to the tuner.
    wxCommandEvent moved(wxEVT_SLIDER, kIdTunerVolume);
    moved.SetEventObject(dialog->VolumeSlider());
    dialog->VolumeSlider()->GetEventHandler()->ProcessEvent(moved);
    EXPECT_EQ(tuner.velocity, 90);

    Click(*dialog, wxID_OK);
    // The close notice reaches the tuner only after events are pumped, and it arrives exactly
    // once.
    testing_support::PumpEvents();
    EXPECT_EQ(tuner.closed, 1);
}

TEST_F(PlaybackDialogs, SeekCdPromptTellsItsOwnerAndClearsItsReference)
{
    struct Case {
        int button;
        int message;
    };
    // Each button of the prompt maps to one message for its owner: OK reports a disc inserted, the
    // manual button a track choice, the audio-file button an audio file, and Cancel playing with
    // MIDI.
    const Case cases[] = {
        {wxID_OK, kMsgDiscInserted},
        {kIdManualCd, kMsgChooseCdTrack},
        {kIdAudioFile, kMsgPlayAudioFile},
        {wxID_CANCEL, kMsgPlayWithMidi},
    };
    for (const Case& c : cases) {
        RecordingOwner owner;
        // Only the audio-file case reports digital audio, and the check below expects the button's
        // enabled state to follow it.
        owner.digitalAudio = c.button == kIdAudioFile;
        CSeekCDDialog* reference = nullptr;
        // The dialog gets the address of its own reference, and the test expects that reference to
        // become nullptr when the dialog closes. The wait below therefore lasts until both that
        // and the owner's message have happened.
        reference =
            new CSeekCDDialog("Sonata in C\nPerformed live", platform::kIdsSelectCdTrack, nullptr, owner, &reference);
        ASSERT_TRUE(testing_support::ShowAndWait(*reference));
        EXPECT_EQ(reference->FindWindow(kIdAudioFile)->IsEnabled(), owner.digitalAudio);
        EXPECT_EQ(reference->DiscTitle(), "Sonata in C\nPerformed live");
        EXPECT_EQ(reference->PromptText(), "Please select a CD track or click Cancel to exit.");
        Click(*reference, c.button);
        testing_support::PumpUntil([&] { return reference == nullptr && !owner.messages.empty(); });
        EXPECT_EQ(reference, nullptr);
        EXPECT_EQ(owner.messages, std::vector<int>{c.message});
    }
}

class CdTrackDialog : public PlaybackDialogs {
protected:
    FakeCdDrives drives_;
    void SetUp() override
    {
        PlaybackDialogs::SetUp();
        // Two fake drives: /dev/sr0 with two tracks, and /dev/sr1 with three tracks and id 77. The
        // titles under 77 fill the track list's third column.
        drives_.drives["/dev/sr0"] = {"MUSIC", std::vector<CdTrackLength>{{3, 33, 0}, {1, 10, 0}}, 0};
        drives_.drives["/dev/sr1"] = {"SONGS", std::vector<CdTrackLength>{{2, 0, 0}, {3, 22, 10}, {4, 0, 0}}, 77};
        drives_.titles[77] = {"One", "Two", "Three"};
    }

    // Runs the dialog modally and presses OK once it runs; a dialog that
    // stays open is cancelled so that nothing waits.
    int RunAndPressOk(CInsertCDDlg& dialog)
    {
        // CallAfter queues the click to run once ShowModal's loop is going. If OK leaves the
        // dialog open, EndModal with wxID_ABORT ends it, so ShowModal returns and the test cannot
        // hang.
        wxTheApp->CallAfter([&dialog] {
            Click(dialog, wxID_OK);
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        return dialog.ShowModal();
    }
};

TEST_F(CdTrackDialog, ProposesTheNearestTrackAndReturnsIt)
{
    // The play time counts 25ths of a second: 5135 / 25 is about 205 s, shown as ~03:25. The
    // closest track is the 3:22 one on the titled disc, so drive 1 and track row 1 come
    // preselected.
    CInsertCDDlg dialog(nullptr, drives_, 5135, {"    Solo (Track 1)", "    Duet (Track 2)"});
    EXPECT_EQ(dialog.DriveBox()->GetCount(), 2u);
    EXPECT_EQ(dialog.DriveBox()->GetSelection(), 1);
    EXPECT_EQ(dialog.TrackList()->GetItemCount(), 3);
    EXPECT_EQ(dialog.TrackList()->GetColumnCount(), 3);
    EXPECT_EQ(dialog.TrackList()->GetItemText(1, 2), "Two");
    EXPECT_EQ(dialog.TrackList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    EXPECT_EQ(dialog.FindWindow(kIdPlayTime)->GetLabel(), "Current Song Play Time: ~03:25");
    EXPECT_TRUE(dialog.PerformanceBox()->IsShown());
    // Picks the second performance. The test expects Track and Performance to be one-based, while
    // DriveEntry is the drive box index.
    dialog.PerformanceBox()->SetSelection(1);
    EXPECT_EQ(RunAndPressOk(dialog), wxID_OK);
    EXPECT_EQ(dialog.DriveEntry(), 1);
    EXPECT_EQ(dialog.Track(), 2);
    EXPECT_EQ(dialog.Performance(), 2);
}

TEST_F(CdTrackDialog, RemovedDiscEmptiesTheListAndOkThenCancels)
{
    CInsertCDDlg dialog(nullptr, drives_, 5135, {"    Solo (Track 1)"});
    // With a single performance the performance choice is hidden.
    EXPECT_FALSE(dialog.PerformanceBox()->IsShown());
    // Taking the disc out of /dev/sr1 clears its tracks and marks its drive entry as having no CD.
    dialog.OnMediaRemoved("/dev/sr1");
    EXPECT_EQ(dialog.TrackList()->GetItemCount(), 0);
    EXPECT_EQ(dialog.DriveBox()->GetString(1), "Drive /dev/sr1 (NO CD)");
    ScriptedPrompt prompt;
    // OK with no track selected shows this prompt. Once it is answered, the dialog ends as
    // cancelled with no track chosen.
    prompt.Expect("Please select a CD track or click Cancel to exit.", common::kIdOk);
    EXPECT_EQ(RunAndPressOk(dialog), wxID_CANCEL);
    EXPECT_EQ(dialog.Track(), -1);

    // Putting the disc back refills the three tracks.
    dialog.OnMediaArrived("/dev/sr1");
    EXPECT_EQ(dialog.TrackList()->GetItemCount(), 3);
}

TEST_F(CdTrackDialog, ChangingTheDriveRefillsTheTracks)
{
    CInsertCDDlg dialog(nullptr, drives_, 0, {});
    dialog.DriveBox()->SetSelection(0);
    // SetSelection sends no event, so the choice event is built by hand, carrying the new index,
    // for the drive box's handler.
    wxCommandEvent chosen(wxEVT_CHOICE, kIdDriveBox);
    chosen.SetEventObject(dialog.DriveBox());
    chosen.SetInt(0);
    dialog.DriveBox()->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(dialog.TrackList()->GetItemCount(), 2);
    // Drive 0's first track is 3 min 33 s, shown in column 1.
    EXPECT_EQ(dialog.TrackList()->GetItemText(0, 1), "03:33");
}

TEST_F(PlaybackDialogs, InstrumentsDialogEditsProgramsAndTransposition)
{
    // Each part is given as a pair of programs. The test expects the second member in column 1,
    // and the first member in column 2 and in parts[].current.
    RecordingInstrumentController controller{{{0, 0}, {40, 41}}};
    auto* dialog = new CInstrListDlg(nullptr, controller, {"Piano", "Violin"});
    // The document is filled in before Prepare, which derives the current key and range from it. A
    // transposition of 2 moves Bb major to C major, and C4-G5 to D4-A5.
    dialog->Document().transposition = 2;
    dialog->Document().lowestNote = 60;
    dialog->Document().highestNote = 79;
    dialog->Document().keyText = "Bb major";
    dialog->Document().rangeText = "C4-G5";
    dialog->Document().showSaveOption = false;
    dialog->Prepare();
    ASSERT_TRUE(testing_support::ShowAndWait(*dialog));
    testing_support::SaveScreenshot(*dialog, "instruments_dialog");

    EXPECT_EQ(dialog->PartList()->GetItemText(1, 1), "Viola");
    EXPECT_EQ(dialog->PartList()->GetItemText(1, 2), "Violin");
    EXPECT_EQ(dialog->LabelText(kIdCurrentKey), "C major");
    EXPECT_EQ(dialog->LabelText(kIdOriginalKey), "Bb major");
    EXPECT_EQ(dialog->LabelText(kIdCurrentRange), "D4-A5");
    EXPECT_FALSE(dialog->FindWindow(kIdSaveChanges)->IsShown());

    // Moving to -1 recomputes the labels from the original range: C4-G5 down one half step is
    // B3-F#5.
    dialog->SetTransposition(-1);
    EXPECT_EQ(dialog->LabelText(kIdHalfStepLabel), "Half Step Adjust: -1");
    ASSERT_NE(dialog->FindWindow(kIdTransposeSlider)->GetToolTip(), nullptr);
    EXPECT_EQ(dialog->FindWindow(kIdTransposeSlider)->GetToolTipText(), "1 semitone lower");
    EXPECT_EQ(dialog->LabelText(kIdCurrentRange), "B3-F#5");

    // Choosing program 24 for part 0 changes only the list until the dialog is accepted.
    dialog->ChooseInstrument({0}, 24);
    EXPECT_EQ(dialog->PartList()->GetItemText(0, 2), "Acoustic Guitar (nylon)");

    {
        ScriptedPrompt prompt;
        // Answering No to the reset question leaves the chosen instrument in place.
        prompt.Expect("reset all MIDI instruments", common::kIdNo);
        Click(*dialog, kIdResetInstruments);
    }
    EXPECT_EQ(dialog->PartList()->GetItemText(0, 2), "Acoustic Guitar (nylon)");

    // Accept writes the edits back: the document's transposition and part 0's program change,
    // while part 1 keeps 40.
    EXPECT_TRUE(dialog->Accept());
    EXPECT_TRUE(dialog->Changed());
    EXPECT_EQ(dialog->Document().transposition, -1);
    EXPECT_EQ(controller.parts[0].current, 24);
    EXPECT_EQ(controller.parts[1].current, 40);
    dialog->Destroy();
    // Events are pumped after Destroy so the dialog is gone before the controller on the stack is.
    testing_support::PumpEvents();   // gone before the controller
}

TEST_F(PlaybackDialogs, InstrumentsDialogShowsTheLongestNameWholeAtItsDefaultSize)
{
    // The widest of the 128 names, measured in the list's own font.
    wxFrame measure(nullptr, wxID_ANY, "");
    wxListCtrl probe(&measure, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    int longest = 0;
    int widest = 0;
    // Measures every instrument name in the same kind of report list, to find the widest name and
    // its program.
    for (int program = 0; program < kInstrumentFamilies * kProgramsPerFamily; ++program) {
        const int width = probe.GetTextExtent(wxString::FromUTF8(InstrumentName(program))).x;
        if (width > widest) {
            widest = width;
            longest = program;
        }
    }
    // Puts the widest name into both program columns.
    RecordingInstrumentController controller{{{longest, longest}, {0, longest}}};
    auto* dialog = new CInstrListDlg(nullptr, controller, {"Piano", "Left Hand"});
    dialog->Prepare();
    ASSERT_TRUE(testing_support::ShowAndWait(*dialog));
    testing_support::SaveScreenshot(*dialog, "instruments_dialog_longest_name");

    wxListCtrl* list = dialog->PartList();
    EXPECT_EQ(list->GetItemText(0, 1), wxString::FromUTF8(InstrumentName(longest)));
    for (int column : {1, 2})
        EXPECT_GE(list->GetColumnWidth(column), widest + 8) << InstrumentName(longest);
    EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent("Left Hand").x + 8);
    // Every column lies inside the list: nothing scrolls sideways.
    EXPECT_LE(list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2), list->GetClientSize().x);
    dialog->Destroy();
    testing_support::PumpEvents();
}

TEST_F(PlaybackDialogs, TestRangeSoundsLowestWhileHeldThenHighestForTheSameTime)
{
    RecordingInstrumentController controller{{{0, 0}}};
    auto* dialog = new CInstrListDlg(nullptr, controller, {"Piano"});
    dialog->Document().lowestNote = 60;
    dialog->Document().highestNote = 79;
    dialog->Prepare();
    // The button reads time from a clock the test controls. It is held from 1000 to 1700, so the
    // highest note must sound for the same 700.
    uint32_t now = 1000;
    dialog->TestButton()->SetClock([&now] { return now; });
    dialog->TestButton()->Press();
    now = 1700;
    dialog->TestButton()->Release();
    // Release ends the lowest note, 60, and starts the highest, 79. It also starts the timer with
    // the held time as its interval.
    EXPECT_TRUE(dialog->TestTimer().IsRunning());
    EXPECT_EQ(dialog->TestTimer().GetInterval(), 700);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"play 60", "end", "play 79"}));
    wxTimerEvent fired(dialog->TestTimer());
    // Firing the timer by hand ends the highest note and stops the timer.
    dialog->GetEventHandler()->ProcessEvent(fired);
    EXPECT_FALSE(dialog->TestTimer().IsRunning());
    EXPECT_EQ(controller.calls.back(), "end");
    delete dialog;
}

TEST_F(PlaybackDialogs, CancelledInstrumentsDialogChangesNothing)
{
    RecordingInstrumentController controller{{{0, 0}}};
    {
        // The dialog is destroyed without Accept, so the choice of program 56 must never reach the
        // controller.
        CInstrListDlg dialog(nullptr, controller, {"Piano"});
        dialog.Prepare();
        dialog.ChooseInstrument({0}, 56);
    }
    EXPECT_EQ(controller.parts[0].current, 0);
    EXPECT_FALSE(std::count(controller.calls.begin(), controller.calls.end(), "set 0 56"));
}

TEST_F(PlaybackDialogs, VolumeDialogShowsPlayerAndSystemAndFollowsChanges)
{
    FakeMixer mixer;
    FakeSystemVolume system;
    system.percent = 20;
    CAdjAudioDlg* reference = nullptr;
    std::vector<wxPoint> moves;
    // The dialog clears reference when it goes and reports its moves through the callback.
    reference = new CAdjAudioDlg(nullptr, mixer, system, [&](wxPoint at) { moves.push_back(at); }, &reference, {});
    ASSERT_TRUE(testing_support::ShowAndWait(*reference));
    testing_support::SaveScreenshot(*reference, "volume_dialog");
    auto* player = dynamic_cast<wxSlider*>(reference->FindWindow(kIdPlayerSlider));
    auto* systemSlider = dynamic_cast<wxSlider*>(reference->FindWindow(kIdSystemSlider));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(systemSlider, nullptr);
    EXPECT_EQ(reference->FindWindow(kIdFirstLabel)->GetLabel(), "Player");
    EXPECT_TRUE(reference->Model().Expanded());   // 20 percent opens expanded
    EXPECT_TRUE(systemSlider->IsShown());
    // The system slider runs opposite to the percentage: 20 percent shows as 100 - 20 = 80.
    EXPECT_EQ(systemSlider->GetValue(), 80);
    EXPECT_EQ(player->GetMax(), 255);
    // Without a mixer program the button says so instead of starting one.
    ASSERT_TRUE(reference->FindWindow(kIdAudioProperties)->IsEnabled());
    {
        ScriptedPrompt prompt;
        // The empty program list passed in means there is no mixer program, so the button shows
        // this notice.
        prompt.Expect("No sound settings program", common::kIdOk);
        Click(*reference, kIdAudioProperties);
    }

    // Scrolling the system slider to 30 sets the system volume to 100 - 30 = 70 percent.
    wxScrollEvent scrolled(wxEVT_SCROLL_CHANGED, kIdSystemSlider, 30, wxVERTICAL);
    scrolled.SetEventObject(systemSlider);
    reference->GetEventHandler()->ProcessEvent(scrolled);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"percent 70"}));

    // An outside change to 40 percent arrives as a posted event, so the slider reads 60 only after
    // events are pumped.
    reference->PostSystemVolumeChange(40, false);
    testing_support::PumpUntil([&] { return systemSlider->GetValue() == 60; });
    EXPECT_EQ(systemSlider->GetValue(), 60);

    // Toggle collapses the dialog and hides the system slider. Cancel then closes it and clears
    // reference.
    reference->Toggle();
    EXPECT_FALSE(systemSlider->IsShown());
    Click(*reference, wxID_CANCEL);
    testing_support::PumpUntil([&] { return reference == nullptr; });
    EXPECT_EQ(reference, nullptr);
}

TEST_F(PlaybackDialogs, VolumeDialogWithoutSoundCardShowsOnlyThePlayer)
{
    FakeMixer mixer;
    FakeSystemVolume system;
    system.available = false;
    // Without a system volume there is nothing to expand to, so only the player slider shows,
    // under the label &Master.
    auto* dialog = new CAdjAudioDlg(nullptr, mixer, system, {}, nullptr, {});
    EXPECT_FALSE(dialog->FindWindow(kIdExpandToggle)->IsShown());
    EXPECT_FALSE(dialog->FindWindow(kIdSystemSlider)->IsShown());
    EXPECT_EQ(dialog->FindWindow(kIdFirstLabel)->GetLabel(), "&Master");
    dialog->Destroy();
    testing_support::PumpEvents();
}

TEST(MixerProgram, FoundOnThePathOnlyWhereInstalled)
{
    testing_support::TempEnvironment world;
    auto folder = world.Root() / "bin";
    std::filesystem::create_directories(folder);
    // A folder with no mixer program yields an empty list.
    EXPECT_TRUE(FindMixerProgram(folder.string()).empty());
    auto program = folder / "pavucontrol";
    // A script made executable with mode 0755 in the folder is found. A search path whose first
    // folder does not exist still reaches the second.
    std::ofstream(program) << "#!/bin/sh\n";
    chmod(program.c_str(), 0755);
    EXPECT_EQ(FindMixerProgram("/nonexistent:" + folder.string()), std::vector<std::string>{program.string()});
}

TEST_F(PlaybackDialogs, VolumeDialogOverTheProgramsGainsAndTheMachinesVolume)
{
    SoftwareGains gains;
    platform::MasterVolume master;   // CI has no card: the system line is unavailable
    AlsaSystemVolume system(master);
    // The mixer programs come from the real PATH, or from an empty search when PATH is unset.
    auto* dialog = new CAdjAudioDlg(nullptr, gains, system, {}, nullptr, FindMixerProgram(getenv("PATH") ? getenv("PATH") : ""), &master);
    ASSERT_TRUE(testing_support::ShowAndWait(*dialog));
    // The program's own lines are always there to expand to.
    EXPECT_TRUE(dialog->FindWindow(kIdExpandToggle)->IsShown());
    auto* player = dynamic_cast<wxSlider*>(dialog->FindWindow(kIdPlayerSlider));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetValue(), 0);
    // Moving the player slider to 255 changes the synthesizer line's gain, which the test expects
    // to be 255/65535.
    wxScrollEvent scrolled(wxEVT_SCROLL_CHANGED, kIdPlayerSlider, 255, wxVERTICAL);
    scrolled.SetEventObject(player);
    dialog->GetEventHandler()->ProcessEvent(scrolled);
    EXPECT_FLOAT_EQ(gains.Factor(VolumeLine::Synthesizer), 255.0f / 65535.0f);
    dialog->Destroy();
    testing_support::PumpEvents();
}

// The volume window over the program's lines: it opens on its first
// column, wide enough for its title; the toggle shows the synthesizer, CD
// and wave lines, and each slider sets its own line's gain.
TEST_F(PlaybackDialogs, VolumeToggleShowsTheSynthesizerCdAndWaveLines)
{
    SoftwareGains gains;
    FakeSystemVolume system;
    system.available = false;
    auto* dialog = new CAdjAudioDlg(nullptr, gains, system, {}, nullptr, {});
    ASSERT_TRUE(testing_support::ShowAndWait(*dialog));
    // The collapsed width must hold the title plus 120 display-independent pixels.
    EXPECT_GE(dialog->GetSize().x, dialog->GetTextExtent(dialog->GetTitle()).x + dialog->FromDIP(120));
    wxWindow* toggle = dialog->FindWindow(kIdExpandToggle);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->IsShown());
    EXPECT_EQ(toggle->GetLabel(), ">>");
    // The three program lines and the sound-settings button stay hidden until the toggle is
    // clicked.
    const int lines[] = {kIdSynthesizerSlider, kIdCdSlider, kIdWaveSlider};
    for (int id : lines)
        EXPECT_FALSE(dialog->FindWindow(id)->IsShown()) << id;
    EXPECT_FALSE(dialog->FindWindow(kIdAudioProperties)->IsShown());
    const int collapsedWidth = dialog->GetSize().x;

    // Expanding shows the three lines and the button and widens the dialog. With no machine volume
    // the second label stays hidden.
    Click(*dialog, kIdExpandToggle);
    EXPECT_EQ(toggle->GetLabel(), "<<");
    for (int id : lines)
        EXPECT_TRUE(dialog->FindWindow(id)->IsShown()) << id;
    EXPECT_TRUE(dialog->FindWindow(kIdAudioProperties)->IsShown());
    EXPECT_GT(dialog->GetSize().x, collapsedWidth);
    EXPECT_FALSE(dialog->FindWindow(kIdSecondLabel)->IsShown()) << "no machine volume, no column for it";
    EXPECT_EQ(dialog->FindWindow(kIdSynthesizerLabel)->GetLabel(), "&Synth");
    EXPECT_EQ(dialog->FindWindow(kIdCdLabel)->GetLabel(), "&CD");
    EXPECT_EQ(dialog->FindWindow(kIdWaveLabel)->GetLabel(), "&Wave");
    testing_support::SaveScreenshot(*dialog, "volume_dialog_expanded");

    // The CD slider halfway down halves the CD line alone.
    auto* cd = dynamic_cast<wxSlider*>(dialog->FindWindow(kIdCdSlider));
    ASSERT_NE(cd, nullptr);
    // The line sliders run from the top down, so position 128 takes 128 * 256 = 32768 off 65535.
    // That gives the CD line alone a factor of (65535 - 32768) / 65535, about 0.5.
    wxScrollEvent scrolled(wxEVT_SCROLL_CHANGED, kIdCdSlider, 128, wxVERTICAL);
    scrolled.SetEventObject(cd);
    dialog->GetEventHandler()->ProcessEvent(scrolled);
    EXPECT_NEAR(gains.Factor(VolumeLine::CompactDisc), (65535 - 128 * 256) / 65535.0, 1e-6);
    EXPECT_FLOAT_EQ(gains.Factor(VolumeLine::Synthesizer), 1.0f);
    EXPECT_FLOAT_EQ(gains.Factor(VolumeLine::Wave), 1.0f);

    // A line changed elsewhere moves its slider.
    gains.SetValue(VolumeLine::Wave, 0);
    // Setting the wave line to 0 outside the dialog and calling MixerChanged moves the wave slider
    // to the bottom, 255.
    dialog->MixerChanged();
    EXPECT_EQ(dynamic_cast<wxSlider*>(dialog->FindWindow(kIdWaveSlider))->GetValue(), 255);

    // Collapsing again hides all three lines.
    Click(*dialog, kIdExpandToggle);
    for (int id : lines)
        EXPECT_FALSE(dialog->FindWindow(id)->IsShown()) << id;
    dialog->Destroy();
    testing_support::PumpEvents();
}

TEST_F(PlaybackDialogs, CdTrackDialogOverADiscImage)
{
    // Makes a disc image titled Etudes with two tracks of 75 * 3 and 75 * 6 sectors, that is 3 s
    // and 6 s at 75 sectors a second. The variable points the drive source at it only while the
    // source and dialog are built.
    const auto cue = testing_support::MakeCdImage(world_.Root(), "etudes", {{440, 75 * 3}, {660, 75 * 6}}, "Etudes");
    setenv(platform::cdaudio::kImagesVariable, cue.c_str(), 1);
    CdAudioDriveSource drives(world_.Root() / common::file_names::kCdPlayerIni);
    // A play time of 6 * 25 shows as ~00:06 and selects the 6-second track, row 1.
    CInsertCDDlg dialog(nullptr, drives, 6 * 25, {});
    unsetenv(platform::cdaudio::kImagesVariable);
    int entry = dialog.DriveBox()->FindString("Drive " + cue.string() + " Etudes");
    ASSERT_NE(entry, wxNOT_FOUND);
    EXPECT_EQ(dialog.DriveBox()->GetSelection(), entry);
    EXPECT_EQ(dialog.TrackList()->GetItemCount(), 2);
    EXPECT_EQ(dialog.TrackList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    EXPECT_EQ(dialog.FindWindow(kIdPlayTime)->GetLabel(), "Current Song Play Time: ~00:06");

    // The disc taken out and put back while the dialog is open, as its
    // watcher finds them: the notices arrive through the window's loop.
    dialog.WatchDiscs(std::chrono::milliseconds(5));
    const auto held = world_.Root() / "etudes.held";
    std::filesystem::rename(cue, held);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return dialog.TrackList()->GetItemCount() == 0; }, 600));
    EXPECT_EQ(dialog.DriveBox()->GetString(unsigned(entry)), "Drive " + cue.string() + " (NO CD)");
    std::filesystem::rename(held, cue);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return dialog.TrackList()->GetItemCount() == 2; }, 600));
    EXPECT_EQ(dialog.DriveBox()->GetString(unsigned(entry)), "Drive " + cue.string() + " Etudes");
    // After the disc comes back, the same track row is selected again.
    EXPECT_EQ(dialog.TrackList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
}

TEST_F(PlaybackDialogs, CdTrackDialogShowsADiscWithoutATitleAsAnAudioDisc)
{
    // With no title given, the drive entry names the disc Audio CD.
    const auto cue = testing_support::MakeCdImage(world_.Root(), "untitled", {{440, 75 * 5}});
    setenv(platform::cdaudio::kImagesVariable, cue.c_str(), 1);
    CdAudioDriveSource drives(world_.Root() / common::file_names::kCdPlayerIni);
    CInsertCDDlg dialog(nullptr, drives, 5 * 25, {});
    unsetenv(platform::cdaudio::kImagesVariable);
    ASSERT_TRUE(testing_support::ShowAndWait(dialog));
    testing_support::SaveScreenshot(dialog, "cd_track_dialog_untitled_disc");
    const int entry = dialog.DriveBox()->GetSelection();
    ASSERT_NE(entry, wxNOT_FOUND);
    EXPECT_EQ(dialog.DriveBox()->GetString(unsigned(entry)), "Drive " + cue.string() + " Audio CD");
    ASSERT_EQ(dialog.TrackList()->GetItemCount(), 1);
    EXPECT_EQ(dialog.TrackList()->GetItemText(0, 0), "01");
    EXPECT_EQ(dialog.TrackList()->GetItemText(0, 1), "00:05");
    EXPECT_EQ(dialog.TrackList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    // The dialog lives on the stack and was shown, so it is hidden before the test ends.
    dialog.Hide();
}

TEST_F(PlaybackDialogs, TunerWindowIsMadeOnceAndClosedByTheControllerQuietly)
{
    RecordingTuner tuner(6);
    // ShowStrings makes the dialog on its first call and reuses it on later ones, only updating
    // the string number.
    WxTunerWindow window(tuner, nullptr);
    window.ShowStrings(6);
    CRepNoteDlg* first = window.Dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->StringNumberText(), "6");
    window.ShowStrings(4);
    EXPECT_EQ(window.Dialog(), first);
    EXPECT_EQ(first->StringNumberText(), "4");
    // Closing through the window clears its dialog without reporting a close to the tuner, so
    // closed stays 0.
    window.Destroy();
    testing_support::PumpEvents();
    EXPECT_EQ(window.Dialog(), nullptr);
    EXPECT_EQ(tuner.closed, 0);
}
