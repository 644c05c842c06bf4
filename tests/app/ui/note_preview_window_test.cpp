// What a user hears and sees of the score's sounds in the main window: a
// press on a note head sounds that note with its part's instrument on the
// MIDI output until the release, Help > Tune Guitar opens the tuner whose
// strings sound in turn, the sounding notes light in the colours of the
// options, and the support report tells the graphics mode and the MIDI
// device in use.
#include "app/options/app_options.h"
#include "app/commands/frame_ids.h"
#include "app/options/options_model.h"
#include "app/playback_session.h"
#include "app/ui/frame_playback.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "main_frame_test.h"
#include "playback/player_test_support.h"
#include "playback/ui/tuner_dialog.h"
#include "score/model/scorelayout.h"
#include "score/model/scoremodel.h"
#include "score/model/scoreservices.h"
#include "support/gui_test.h"
#include "sysinfo/ui/sysinfo_dialog.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <wx/app.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using score::HitRecord;
using score::HitTestScore;
using score::PageRecord;
using score::Rect16;
using score::ScoreModel;
using score::kActionPlayNote;
using score::kHitClick;

namespace {

using namespace app;

// MIDI channel that every expected message in these tests is built on; it goes into the low four
// bits of the status byte.
constexpr int kChannel = 14;

// Packs a MIDI note-on as the recorded output holds it: status in the low byte, note in the next
// byte, velocity in the third. With channel 14, NoteOn(48, 100) is 0x9E | 48 << 8 | 100 << 16.
// Under MIDI a velocity of 0 ends the note, so NoteOn(n, 0) stands for a release.
uint32_t NoteOn(int note, int velocity)
{
    return static_cast<uint32_t>(0x90 | kChannel) | static_cast<uint32_t>(note) << 8 |
           static_cast<uint32_t>(velocity) << 16;
}

// Program change on the same channel: status 0xC0 plus the channel in the low byte and the program
// in the second byte, with no third byte.
uint32_t ProgramChange(int program)
{
    return static_cast<uint32_t>(0xC0 | kChannel) | static_cast<uint32_t>(program) << 8;
}

// Two parts, the second a guitar: a bass line under a tune.
std::filesystem::path WritePiece(const std::filesystem::path& path)
{
    // Part 0 plays program 0 in treble clef and part 1 plays program 25 in bass clef; the tests
    // expect exactly these programs on the preview channel.
    std::string text = "title Preview Piece\ncomposer A. Composer\nkey 0\ntime 4/4\ntempo 120\nperline 4\n"
                       "part Tune | program 0 | clef treble\npart Strings | program 25 | clef bass\n";
    // Every measure starts with c5 in the tune and c3 in the bass, so the first note of each part
    // on the page has pitch 72 or 48.
    for (int i = 0; i < 8; ++i)
        text += "measure\nTune: c5/4 d5/4 e5/4 f5/4\nStrings: c3/4 e3/4 g3/4 c3/4\n";
    scoregen::ScoreDescription description;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; a failure is reported and the path is still returned, so the open in OpenPiece
    // fails next.
    EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
    EXPECT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(scoregen::MakeScore(description))));
    return path;
}

class NotePreviewWindowTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // When the base fixture skips, for example with no display, nothing else is set up.
        if (IsSkipped())
            return;
        // Registers wx's image format handlers, which loading and saving images in the listed
        // formats need.
        wxInitAllImageHandlers();
        options_.firstLogin = 0;
    }
    void OpenPiece()
    {
        CreateFrame(1000, 700);
        ASSERT_TRUE(OpenAndShow(WritePiece(env_.Root() / "preview.mtd")));
        // Waits for the first painted page, so the page's note rectangles and the view's geometry
        // exist before FindNote uses them.
        ASSERT_TRUE(testing_support::PumpUntil([&] { return View().HasPaintedPage(); }));
    }
    // What reaches the MIDI output from here on is recorded.
    void RecordOutput() { frame_->EnsureSession().SetOutputDevices(&devices_); }
    // Messages are kept in the order they were sent, which lets tests compare positions as well as
    // presence.
    const std::vector<uint32_t>& Sent() const { return devices_.calls.messages; }
    bool WasSent(uint32_t message) const
    {
        // Searches the whole record, so a match sent at any earlier point counts; tests that need
        // an order search from an index instead.
        return std::find(Sent().begin(), Sent().end(), message) != Sent().end();
    }
    // The middle of the head of the first note of `part` on the page, in
    // window pixels, and its pitch.
    bool FindNote(int part, wxPoint* point, int* pitch)
    {
        ScoreModel* model = document_->Model();
        const PageRecord& page = model->pages[0];
        // Walks the notes of page 0 only and hit-tests each head's centre as a click would. A rect
        // from (10,20) to (30,40) is tested at (20,30). Only a centre that resolves to the
        // play-note action for `part` is returned.
        for (uint32_t n = 0; n < page.noteCount; ++n) {
            const Rect16& rect = page.firstNote[n].rect;
            const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
            HitRecord record;
            const HitRecord* hit = HitTestScore(kHitClick, 0, 0, x, y, model, &record);
            // Skips hits that do not play a note, and notes of any other part.
            if (!hit || hit->clickAction != kActionPlayNote || hit->lastNotePart != part)
                continue;
            // Hit-testing works in page units while mouse events carry window pixels, so the point
            // goes through the view's page-to-device mapping.
            const DevicePoint at = View().Geometry().PageToDevice({x, y});
            *point = wxPoint(at.x, at.y);
            *pitch = model->noteValues[static_cast<size_t>(hit->lastNoteValue)].pitch;
            return true;
        }
        return false;
    }
    void Mouse(wxEventType type, const wxPoint& point)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetEventObject(&View());
        // Mirrors the button state, so handlers that read LeftIsDown see it held on a press and
        // free on a release.
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        // Dispatched synchronously to the view's handler. Queued events are then pumped, so
        // messages and timers posted by the handler run before the test checks.
        View().GetEventHandler()->ProcessEvent(event);
        testing_support::PumpEvents();
    }
    playback_ui::CRepNoteDlg* Tuner() const
    {
        // Only a shown tuner counts, so this returns null once the tuner has been closed and
        // hidden, even if the window is not yet destroyed.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* tuner = dynamic_cast<playback_ui::CRepNoteDlg*>(window); tuner && tuner->IsShown())
                return tuner;
        return nullptr;
    }
    // Pixels of the window that show exactly `colour`.
    int CountPixels(const wxImage& image, const wxColour& colour) const
    {
        int count = 0;
        // wxImage data holds three bytes per pixel, red, green and blue, row after row, with no
        // alpha. Only exact matches count, so blended edge pixels are left out.
        const unsigned char* data = image.GetData();
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
            count += data[3 * i] == colour.Red() && data[3 * i + 1] == colour.Green() && data[3 * i + 2] == colour.Blue();
        return count;
    }

    // Receives messages only after RecordOutput installs it; anything sent earlier is not
    // recorded.
    testing_support::RecordingDevices devices_;
};

TEST_F(NotePreviewWindowTest, APressOnANoteHeadSoundsItWithItsPartsInstrumentUntilTheRelease)
{
    OpenPiece();
    RecordOutput();
    wxPoint point;
    int pitch = 0;
    ASSERT_TRUE(FindNote(1, &point, &pitch));
    // Part 1 is the Strings part, so this is its first note, with pitch 48.
    ASSERT_EQ(pitch, 48) << "the bass part's first note, c3";

    // A guitar sounds an octave below its written notes, unless the piece
    // writes them at sounding pitch.
    const int sounding = (document_->Model()->noteFlag & 1) != 0 ? pitch : pitch - 12;

    Mouse(wxEVT_LEFT_DOWN, point);
    // The press sends the part's program before the note, at velocity 100.
    EXPECT_TRUE(WasSent(ProgramChange(25))) << "the preview channel takes the guitar part's program";
    EXPECT_TRUE(WasSent(NoteOn(sounding, 100))) << "the note sounds at once";
    // Held: nothing releases it while the button is down.
    testing_support::PumpEvents(20);
    EXPECT_FALSE(WasSent(NoteOn(sounding, 0)));
    EXPECT_EQ(View().Band().State(), BandState::kPressed) << "a note that sounds keeps the press for a drag";

    Mouse(wxEVT_LEFT_UP, point);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return WasSent(NoteOn(sounding, 0)); }, 400))
        << "the release ends the note once it has sounded its least time";
    EXPECT_EQ(View().Band().State(), BandState::kNone);
}

TEST_F(NotePreviewWindowTest, APressOnTheTuneSoundsItsOwnPitchAndProgram)
{
    OpenPiece();
    RecordOutput();
    wxPoint point;
    int pitch = 0;
    ASSERT_TRUE(FindNote(0, &point, &pitch));
    EXPECT_EQ(pitch, 72);
    Mouse(wxEVT_LEFT_DOWN, point);
    EXPECT_TRUE(WasSent(ProgramChange(0)));
    EXPECT_TRUE(WasSent(NoteOn(72, 100)));
    // Note 48 is the bass's first note, which lies elsewhere on the page.
    EXPECT_FALSE(WasSent(NoteOn(48, 100))) << "only the note under the pointer sounds";
    Mouse(wxEVT_LEFT_UP, point);
}

TEST_F(NotePreviewWindowTest, TuneGuitarOpensTheTunerAndItsStringsSoundInTurn)
{
    OpenPiece();
    RecordOutput();
    // Runs the same command as the menu item.
    Run(kCmdTuneGuitar);
    playback_ui::CRepNoteDlg* tuner = Tuner();
    ASSERT_NE(tuner, nullptr) << "Help > Tune Guitar opens the tuner";
    testing_support::SaveScreenshot(*tuner, "tuner_from_help_menu");
    // The tuner starts on string 6, the low E sounded below.
    EXPECT_EQ(tuner->StringNumberText(), "6");
    EXPECT_TRUE(WasSent(ProgramChange(25))) << "the strings sound with the piece's guitar";
    EXPECT_TRUE(WasSent(NoteOn(40, 100))) << "the low E string first";

    // "Next String" ends the low E and repeats the A string.
    wxCommandEvent next(wxEVT_BUTTON, playback_ui::kIdNextString);
    // Sets the button as the event object, so a handler that looks at the sender sees the Next
    // String button.
    next.SetEventObject(tuner->FindWindow(playback_ui::kIdNextString));
    tuner->GetEventHandler()->ProcessEvent(next);
    EXPECT_EQ(tuner->StringNumberText(), "5");
    // The low E's velocity-0 note-on is sent at once on Next, while the A string's note-on comes
    // later from queued events, so only the latter is waited for.
    EXPECT_TRUE(WasSent(NoteOn(40, 0)));
    EXPECT_TRUE(testing_support::PumpUntil([&] { return WasSent(NoteOn(45, 100)); }, 400));

    // Closing the window ends the tone.
    tuner->Close(true);
    // Marks the end of the record at the close request, so only messages sent after it are checked
    // below.
    const size_t before = Sent().size();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tuner() == nullptr; }));
    EXPECT_TRUE(testing_support::PumpUntil([&] { return WasSent(NoteOn(45, 0)); }, 400));
    testing_support::PumpEvents(20);
    // Counts note-ons on the channel with a nonzero velocity (bits 16 and up); the velocity-0
    // release of string 5 is allowed.
    EXPECT_EQ(std::count_if(Sent().begin() + static_cast<long>(before), Sent().end(),
                            [](uint32_t message) { return (message & 0xFF) == (0x90 | kChannel) && (message >> 16) != 0; }),
              0)
        << "no string sounds again once the tuner is closed";
}

TEST_F(NotePreviewWindowTest, ANoteClickedWhileTheTunerIsOpenEndsOnItsReleaseAndTheTunerPlaysOn)
{
    OpenPiece();
    RecordOutput();
    Run(kCmdTuneGuitar);
    ASSERT_NE(Tuner(), nullptr);
    ASSERT_TRUE(WasSent(NoteOn(40, 100)));
    wxPoint point;
    int pitch = 0;
    ASSERT_TRUE(FindNote(0, &point, &pitch));
    ASSERT_EQ(pitch, 72);

    Mouse(wxEVT_LEFT_DOWN, point);
    EXPECT_TRUE(WasSent(NoteOn(72, 100))) << "the clicked note sounds with the tuner open";
    // Record position after the press, so the search for the release starts from here.
    const size_t pressed = Sent().size();
    Mouse(wxEVT_LEFT_UP, point);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return WasSent(NoteOn(72, 0)); }, 400))
        << "the release ends the clicked note";
    const auto indexOf = [&](uint32_t message, size_t from) {
        // Returns Sent().size() when no match follows `from`, so "< Sent().size()" means the
        // message was found.
        return static_cast<size_t>(std::find(Sent().begin() + long(from), Sent().end(), message) - Sent().begin());
    };
    const size_t released = indexOf(NoteOn(72, 0), pressed);

    // The tuner stays, and its low E comes back with the guitar's program.
    testing_support::PumpEvents(20);
    ASSERT_NE(Tuner(), nullptr) << "the release leaves the tuner open";
    EXPECT_EQ(Tuner()->StringNumberText(), "6");
    ASSERT_TRUE(testing_support::PumpUntil([&] { return indexOf(NoteOn(40, 100), released) < Sent().size(); }, 400))
        << "the tuner's own string sounds again after the note";
    // The clicked tune note switched the channel to program 0, so program 25 has to come back
    // before the low E sounds again.
    EXPECT_LT(indexOf(ProgramChange(25), released), indexOf(NoteOn(40, 100), released)) << "on the guitar's program";

    Tuner()->Close(true);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Tuner() == nullptr; }));
}

TEST_F(NotePreviewWindowTest, TheSoundingNotesLightInTheChosenNoteColour)
{
    // The option holds the inverse of the colour the notes show.
    const wxColour green(0, 160, 0);
    options_.foreColorOption = static_cast<int>(InvertColor(MakeColorRef(green.Red(), green.Green(), green.Blue())));
    // Light background off, so lit notes differ from the rest only in their note colour.
    options_.liteBackOption = 0;
    OpenPiece();
    // No pixel is exactly this green before playing, so any green found later comes from lit
    // notes.
    EXPECT_EQ(CountPixels(testing_support::CaptureWindow(View()), green), 0) << "nothing is lit before Play";
    Run(kCmdPlay);
    // Waits until playback has lit a note, then forces a paint so the capture shows it.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !View().Playback().LitNotes().empty(); }));
    ASSERT_TRUE(testing_support::PaintNow(View()));
    const wxImage image = testing_support::CaptureWindow(View());
    testing_support::SaveScreenshot(*frame_, "lit_notes_note_colour");
    // More than 20 exact pixels, so a few stray pixels cannot pass the test.
    EXPECT_GT(CountPixels(image, green), 20) << "the lit notes show the chosen colour";
    EXPECT_EQ(CountPixels(image, wxColour(230, 0, 0)), 0) << "not the old fixed red";
    Run(kCmdStop);
}

TEST_F(NotePreviewWindowTest, WithLightBackgroundTheSoundingNotesSitOnTheChosenBackColour)
{
    const wxColour back(128, 200, 255);
    // The back colour is stored as is, not inverted like the note colour.
    options_.backColorOption = static_cast<int>(MakeColorRef(back.Red(), back.Green(), back.Blue()));
    options_.liteBackOption = 1;
    OpenPiece();
    Run(kCmdPlay);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !View().Playback().LitNotes().empty(); }));
    ASSERT_TRUE(testing_support::PaintNow(View()));
    const wxImage image = testing_support::CaptureWindow(View());
    testing_support::SaveScreenshot(*frame_, "lit_notes_back_colour");
    EXPECT_GT(CountPixels(image, back), 20) << "the paper of the sounding notes takes the colour";
    Run(kCmdStop);
}

TEST_F(NotePreviewWindowTest, TheSupportReportTellsTheGraphicsModeAndTheDeviceInUse)
{
    // Two passes, enhanced first. The frame is made only on the first pass and the second pass
    // reuses it, so the report has to follow the option as it stands when the command runs.
    for (const int enhanced : {1, 0}) {
        SCOPED_TRACE("enhanced mode " + std::to_string(enhanced));
        options_.enhancedMode = enhanced;
        if (!frame_)
            OpenPiece();
        std::string report;
        // Queued before Run, which blocks while the dialog is modal. The queued call then runs
        // inside the modal loop, copies the report and ends the dialog, so Run can return.
        frame_->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<sysinfo::CSysInfoDlg*>(window); dialog && dialog->IsModal()) {
                    report = dialog->Report();
                    dialog->EndModal(wxID_CANCEL);
                }
        });
        Run(kCmdSystemInfo);
        ASSERT_FALSE(report.empty()) << "Help > System Info shows the report";
        // Report lines end in CR LF, so the search includes them.
        EXPECT_NE(report.find(enhanced ? "GDIplus available, state:On\r\n" : "GDIplus available, state:Off\r\n"),
                  std::string::npos);
        // The built-in synthesizer plays: it is the device marked, where the
        // machine lists MIDI devices at all.
        if (report.find("Device #:\t[MIDI Mapper]") != std::string::npos)
            EXPECT_NE(report.find("Device #:\t[MIDI Mapper] - [selected device]"), std::string::npos);
        else
            EXPECT_NE(report.find("No MIDI devices detected!"), std::string::npos);
    }
}

} // namespace
