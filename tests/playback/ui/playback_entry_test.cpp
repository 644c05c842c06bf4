// The main frame's ways into the playback dialogs, on a display: the CD
// track dialog over a disc image, the volume window kept at its offset from
// the frame, and the audio-file Open dialog with its shortcut buttons.
#include "playback/cdaf_player.h"
#include "playback/software_gains.h"
#include "playback/ui/audio_file_dialog.h"
#include "playback/ui/cd_dialogs.h"
#include "playback/ui/playback_dialogs.h"
#include "playback/ui/volume_dialog.h"
#include "platform/cdaudio/cd_drive.h"
#include "support/cd_image.h"
#include "support/gui_test.h"
#include "support/temp_environment.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using playback::AudioFileRequest;
using playback::SoftwareGains;
using playback::kChooserOwnButton;
using playback::kChooserProgramButton;
using playback::kChooserSampleButton;

using namespace playback_ui;

namespace {

// Each test gets a TempEnvironment, and its Root() is the folder under which the tests below
// create their disc image and audio folders.
class PlaybackEntry : public testing_support::GuiTest {
protected:
    testing_support::TempEnvironment world_;
};

// Finds the CD track dialog only while it runs modally, and returns null otherwise. In that case
// the callback below returns early, pressed stays false, and the first assertion fails.
CInsertCDDlg* OpenTrackDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CInsertCDDlg*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

TEST_F(PlaybackEntry, ChoosesATrackOfADiscImage)
{
    // The second number of each pair is a length in CD frames, at 75 per second, so the image
    // holds a 3-second and an 8-second track.
    const auto cue = testing_support::MakeCdImage(world_.Root(), "nocturnes", {{440, 75 * 3}, {660, 75 * 8}},
                                                  "Nocturnes");
    // The third argument 1 overwrites any value already in the environment. The variable is unset
    // again before any assertion runs, so a failed assertion cannot leave it set for later tests.
    setenv(platform::cdaudio::kImagesVariable, cue.c_str(), 1);
    bool pressed = false;
    // CallAfter runs on the next pass of the event loop. That pass is the modal loop started by
    // ChooseCdTrack, so the dialog already exists when the lambda looks for it.
    wxTheApp->CallAfter([&] {
        CInsertCDDlg* dialog = OpenTrackDialog();
        if (!dialog)
            return;
        testing_support::PumpUntil([&] { return dialog->IsShownOnScreen(); });
        testing_support::SaveScreenshot(*dialog, "cd_track_dialog");
        // Sends a button event whose source is the dialog's own OK button. The dialog's OK
        // handling therefore runs as it would for a real click, instead of the test calling
        // EndModal itself.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog->FindWindow(wxID_OK));
        dialog->GetEventHandler()->ProcessEvent(ok);
        pressed = true;
        // If OK handling left the dialog modal, the modal loop is ended with wxID_ABORT.
        // ChooseCdTrack then returns, and the assertions report the failure rather than the test
        // waiting forever.
        if (dialog->IsModal())
            dialog->EndModal(wxID_ABORT);
    });
    CdTrackChoice choice;
    // Blocks in the dialog's modal loop, and the scheduled callback above runs inside that loop.
    const bool chosen = ChooseCdTrack(nullptr, 8 * 25, {"    Op. 9 (Track 2)", "    Op. 27 (Track 2)"}, &choice);
    unsetenv(platform::cdaudio::kImagesVariable);
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(choice.drive, cue.string());
    // Each image is numbered after every physical drive. With no drives the image entry is 0, and
    // with two drives it is 2.
    EXPECT_EQ(choice.driveEntry, int(platform::cdaudio::ListDrives().size()));   // the images come last
    EXPECT_EQ(choice.track, 2);   // the 8-second track, nearest to the recording
    EXPECT_EQ(choice.performance, 1);
}

TEST_F(PlaybackEntry, TheVolumeWindowKeepsItsOffsetFromTheFrame)
{
    // The frame's top-left starts at (100,100), so the offsets checked below are differences from
    // that corner until the frame is moved.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Frame", wxPoint(100, 100), wxSize(500, 400));
    ASSERT_TRUE(testing_support::ShowAndWait(*frame));
    SoftwareGains gains;
    std::vector<platform::gfx::Point> reported;
    {
        // The offset {30,40} is measured from the frame's top-left corner. The callback receives
        // each new offset that the window reports.
        VolumeWindow volume(frame, gains, {30, 40}, [&](platform::gfx::Point at) { reported.push_back(at); });
        EXPECT_FALSE(volume.IsOpen());
        volume.Toggle();
        ASSERT_TRUE(volume.IsOpen());
        ASSERT_TRUE(testing_support::ShowAndWait(*volume.Dialog()));
        // With the frame at (100,100), the dialog should open at (130,140).
        EXPECT_EQ(volume.Dialog()->GetPosition() - frame->GetPosition(), wxPoint(30, 40));
        testing_support::SaveScreenshot(*volume.Dialog(), "volume_window");

        // The user drags the dialog: its new offset is reported.
        volume.Dialog()->Move(frame->GetPosition() + wxPoint(60, 70));
        // Moves are applied asynchronously by the window system. The test pumps events until
        // Offset() reflects the drag to (60,70).
        ASSERT_TRUE(testing_support::PumpUntil([&] { return volume.Offset().x == 60 && volume.Offset().y == 70; }));
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back().x, 60);
        EXPECT_EQ(reported.back().y, 70);

        // The frame moves: the dialog goes with it.
        frame->Move(150, 120);
        // With the frame at (150,120) and the offset at (60,70), the dialog should follow to
        // (210,190).
        ASSERT_TRUE(testing_support::PumpUntil(
            [&] { return volume.Dialog()->GetPosition() == wxPoint(150 + 60, 120 + 70); }));

        // Closed and opened again: at the same offset.
        volume.Toggle();
        ASSERT_TRUE(testing_support::PumpUntil([&] { return !volume.IsOpen(); }));
        volume.Toggle();
        ASSERT_TRUE(volume.IsOpen());
        // On reopening, the window uses the dragged offset (60,70), not the (30,40) given to the
        // constructor.
        EXPECT_EQ(volume.Dialog()->GetPosition(), wxPoint(150 + 60, 120 + 70));
        // Cleared here so that the checks after the block see only what is reported when the
        // still-open VolumeWindow is destroyed, which is exactly one report of (60,70).
        reported.clear();
    }
    // The frame closing with the dialog open keeps the dialog's offset.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].x, 60);
    EXPECT_EQ(reported[0].y, 70);
    // Destroy deletes the frame later, at idle time. Pumping events lets that deletion happen
    // before the test ends.
    frame->Destroy();
    testing_support::PumpEvents();
}

TEST_F(PlaybackEntry, TheAudioFileDialogGoesToItsShortcutFoldersAndReturnsTheFile)
{
    namespace fs = std::filesystem;
    const fs::path program = world_.Root() / "program";
    const fs::path own = world_.Root() / "own";
    fs::create_directories(program);
    fs::create_directories(own);
    // Only the own folder gets a file, so the path that comes back can only come from that folder.
    std::ofstream(own / "take.wav") << "audio";
    AudioFileRequest request;
    request.title = "Select an audio file...";
    request.filter = "All Supported Types (*.wav)|*.wav|Windows Audio File (*.wav)|*.wav||";
    request.initialFolder = program.string();
    request.folders.program = program;
    // No sample folder is set, which is why the sample button is expected to be disabled.
    request.folders.favourites = own;
    AudioFileDialog dialog(nullptr, request);
    bool programEnabled = false, ownEnabled = false, sampleEnabled = true;
    int buttons = 0, checkBoxes = 0;
    wxString title, shownAfterPress;
    // The handler runs once the native file dialog is showing. It records what it sees into
    // locals, and those values are checked after DoModal returns.
    dialog.SetShownHandler([&](wxFileDialog& files, AudioFileDialog& open) {
        testing_support::PumpEvents();
        // The shortcut buttons alone: no default-folder boxes that would do nothing here.
        if (open.Panel()) {
            for (wxWindow* child : open.Panel()->GetChildren()) {
                buttons += dynamic_cast<wxButton*>(child) != nullptr;
                checkBoxes += dynamic_cast<wxCheckBox*>(child) != nullptr;
            }
        }
        testing_support::SaveScreenshot(testing_support::NativeScreenRect(files), "audio_file_dialog");
        title = files.GetMessage();
        programEnabled = open.ButtonEnabled(kChooserProgramButton);
        ownEnabled = open.ButtonEnabled(kChooserOwnButton);
        sampleEnabled = open.ButtonEnabled(kChooserSampleButton);
        // Pressing the own-folder shortcut and then pumping events lets the folder change reach
        // the dialog before GetDirectory reads it.
        open.PressButton(kChooserOwnButton);
        testing_support::PumpEvents();
        shownAfterPress = files.GetDirectory();
        const wxString take = wxString::FromUTF8((own / "take.wav").string());
        files.SetPath(take);
        // The native dialog may apply SetPath later, so the test waits until GetPath reports the
        // new file before ending the dialog with OK.
        testing_support::PumpUntil([&] { return files.GetPath() == take; });
        files.EndModal(wxID_OK);
    });
    std::string path;
    ASSERT_TRUE(dialog.DoModal(path));
    EXPECT_EQ(title, "Select an audio file...");
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(checkBoxes, 0);
    EXPECT_TRUE(programEnabled);
    EXPECT_TRUE(ownEnabled);
    EXPECT_FALSE(sampleEnabled) << "no sample folder";
    EXPECT_EQ(shownAfterPress.utf8_string(), own.string());
    EXPECT_EQ(path, (own / "take.wav").string());

    // Cancelled: nothing chosen.
    AudioFileDialog cancelled(nullptr, request);
    cancelled.SetShownHandler([](wxFileDialog& files, AudioFileDialog&) { files.EndModal(wxID_CANCEL); });
    // The sentinel value shows that a cancelled DoModal leaves its output string as it was.
    std::string untouched = "kept";
    EXPECT_FALSE(cancelled.DoModal(untouched));
    EXPECT_EQ(untouched, "kept");
}

} // namespace
