// The parts' instruments, the transposition and the chosen part as a user
// meets them in the main window: what is chosen in Change MIDI Instruments is
// what reaches the MIDI output at the next Play and what Save as MIDI writes;
// a file's saved choices are heard when it opens; a part chosen in the
// toolbar's box is tinted around, ticked and, in "Chosen Instrument" mode,
// plays alone; a selection command stops the performance before it changes
// what plays.
#include "app/commands/frame_ids.h"
#include "app/midi_export.h"
#include "app/pellum_doc.h"
#include "app/playback_session.h"
#include "app/ui/main_frame.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/pellum_view.h"
#include "app/ui/tool_bar_combo.h"
#include "main_frame_test.h"
#include "platform/midi/midi_output.h"
#include "playback/performance.h"
#include "playback/ui/instruments_dialog.h"
#include "support/gui_test.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using playback::ThePerformance;

namespace {

using namespace app;

// What a play sent to the output: every short message queued in the
// stream's buffers and every single message.
struct Heard {
    // Each entry is one packed short message as the masks below read it: the status byte in the
    // low eight bits, the first data byte in bits 8 to 15 and the second data byte in bits 16 to
    // 23.
    std::vector<uint32_t> messages;

    // Takes the program number from each program-change message (status 0xC0 to 0xCF, on any
    // channel). For example, 0x28C1 gives status C1 and program 0x28 = 40. It is a set, so a
    // program sent twice or on two channels counts once.
    std::set<int> Programs() const
    {
        std::set<int> programs;
        for (uint32_t m : messages)
            if ((m & 0xF0) == 0xC0)
                programs.insert(static_cast<int>((m >> 8) & 0x7F));
        return programs;
    }
    // Counts note-ons with a nonzero velocity, because a velocity of zero ends a note under MIDI.
    // Channel 9, the General MIDI drum channel, is always skipped. A negative channel means any
    // channel. It is a multiset, so a pitch that sounds again counts again, and the tests can
    // compare note counts as well as pitches.
    std::multiset<int> Notes(int channel = -1) const
    {
        std::multiset<int> notes;
        for (uint32_t m : messages)
            if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0 && (m & 0x0F) != 9 &&
                (channel < 0 || static_cast<int>(m & 0x0F) == channel))
                notes.insert(static_cast<int>((m >> 8) & 0x7F));
        return notes;
    }
    // Unlike Notes, this keeps channel 9. Each sounding channel counts once, which lets a test
    // count how many parts played.
    std::set<int> NoteChannels() const
    {
        std::set<int> channels;
        for (uint32_t m : messages)
            if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0)
                channels.insert(static_cast<int>(m & 0x0F));
        return channels;
    }
};

// An output port that records what it is sent instead of sounding it; every control call does
// nothing and reports success.
class HearingPort : public platform::MidiOutPort {
public:
    explicit HearingPort(Heard& heard) : heard_(heard) {}
    // A single message from the session is recorded whole.
    int ShortMessage(uint32_t message) override
    {
        heard_.messages.push_back(message);
        return platform::kMidiNoError;
    }
    int Reset() override { return 0; }
    int SetTimeDivision(int) override { return 0; }
    int SetTempo(uint32_t) override { return 0; }
    int Queue(platform::MidiStreamBuffer& buffer) override
    {
        // bytesRecorded is a byte count, so dividing by the event size gives the number of whole
        // events in the buffer.
        const size_t count = buffer.bytesRecorded / sizeof(platform::MidiStreamEvent);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t event = buffer.events[i].event;
            // Only short-message events are kept, with the type bits masked off; other kinds of
            // stream event are ignored.
            if ((event & platform::kMidiEventTypeMask) == platform::kMidiEventShortMessage)
                heard_.messages.push_back(event & platform::kMidiEventParameterMask);
        }
        return 0;
    }
    int Restart() override { return 0; }
    int Pause() override { return 0; }
    int Stop() override { return 0; }

private:
    Heard& heard_;
};

// Reports no devices, yet Open still succeeds. Every port it opens writes into the one shared
// `heard`.
class HearingDevices : public platform::MidiOutDevices {
public:
    int Count() override { return 0; }
    std::string Name(int) override { return "Hearing"; }
    // The device index and the stream client are ignored; any open gives a fresh recording port.
    int Open(int, platform::MidiStreamClient*, std::unique_ptr<platform::MidiOutPort>* port) override
    {
        *port = std::make_unique<HearingPort>(heard);
        return 0;
    }
    // Owned by the fixture, so the record outlives every port; MainFrameTest's TearDown detaches
    // the devices before the frame closes.
    Heard heard;
};

// A voice over a piano; a preset passage of the first two measures.
std::filesystem::path WritePiece(const std::filesystem::path& path)
{
    // Voice uses program 73 and Piano uses program 0, the two programs the tests expect to hear
    // first.
    std::string text = "title Chosen Parts\ncomposer A. Composer\nkey 0\ntime 4/4\ntempo 100\nperline 4\n"
                       "part Voice | program 73 | clef treble\npart Piano | program 0 | clef bass\n"
                       "section Opening 1 2\n";
    // Eight measures of four quarter notes per part give 32 notes per part and 64 in all, the
    // counts checked later.
    for (int i = 0; i < 8; ++i)
        text += "measure\nVoice: c5/4 d5/4 e5/4 f5/4\nPiano: c3/4 e3/4 g3/4 c3/4\n";
    scoregen::ScoreDescription description;
    std::string error;
    // EXPECT rather than ASSERT, since the helper returns a value; a failed parse or write is
    // still reported, and opening the path then fails in the caller.
    EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
    EXPECT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(scoregen::MakeScore(description))));
    return path;
}

// The program changes of a Standard MIDI File (running status included).
std::set<int> FilePrograms(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<int> programs;
    // A byte counts as a program change only when its high nibble is C, the next byte is a data
    // byte below 0x80 and the byte before it is zero, as a zero delta time would be.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if ((bytes[i] & 0xF0) == 0xC0 && bytes[i + 1] < 0x80 && i > 0 && bytes[i - 1] == 0)
            programs.insert(bytes[i + 1]);
    return programs;
}

// For example, {48, 52} shifted by 2 gives {50, 54}; a negative shift lowers every note.
std::multiset<int> Shifted(const std::multiset<int>& notes, int halfSteps)
{
    std::multiset<int> shifted;
    for (int note : notes)
        shifted.insert(note + halfSteps);
    return shifted;
}

class InstrumentChoiceWindowTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // A skipped test returns before any frame or device exists, and TearDown copes with a null
        // frame.
        if (IsSkipped())
            return;
        wxInitAllImageHandlers();
        // Set before CreateFrame, because the frame is built from the options.
        options_.firstLogin = 0;
        CreateFrame(1000, 700);
        // Play now opens a HearingPort, so nothing sounds and every message is kept in
        // devices_.heard.
        frame_->EnsureSession().SetOutputDevices(&devices_);
    }
    // Play as the toolbar does; what reached the output.
    Heard PlayAndStop()
    {
        // Cleared first, so the result holds only this play.
        devices_.heard = {};
        Run(kCmdPlay);
        EXPECT_EQ(frame_->GetPlayState(), kShowPlaying);
        // Copied before Stop, so anything Stop sends is left out of the result.
        Heard heard = devices_.heard;
        Run(kCmdStop);
        return heard;
    }
    bool Checked(int command)
    {
        // Routes an update-UI event for the command's window id through the frame's handlers and
        // reads back the tick state they set.
        wxUpdateUIEvent update(ToWindowId(command));
        frame_->ProcessWindowEvent(update);
        return update.GetChecked();
    }
    // The instruments dialog, answered by `answer` once it is up.
    void ChangeInstruments(const std::function<void(playback_ui::CInstrListDlg&)>& answer)
    {
        bool answered = false;
        // The answer is queued before Run because the dialog is modal and Run does not return
        // until it closes. The queued call runs inside the dialog's loop, finds the modal instance
        // among the top-level windows, answers it and closes it with OK. If no modal dialog is
        // found, `answered` stays false and the expectation fails.
        frame_->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<playback_ui::CInstrListDlg*>(window);
                if (dialog && dialog->IsModal()) {
                    answer(*dialog);
                    answered = true;
                    testing_support::SaveScreenshot(*dialog, "change_instruments_chosen");
                    dialog->Accept();
                    dialog->EndModal(wxID_OK);
                }
            }
        });
        Run(kCmdChangeInstruments);
        EXPECT_TRUE(answered);
    }

    HearingDevices devices_;
};

TEST_F(InstrumentChoiceWindowTest, AChosenInstrumentAndTranspositionAreHeardAndSavedAsMidi)
{
    ASSERT_TRUE(OpenAndShow(WritePiece(env_.Root() / "piece.mtd")));
    // The baseline: both parts' programs, 73 and 0, and the untransposed notes.
    const Heard before = PlayAndStop();
    EXPECT_EQ(before.Programs(), (std::set<int>{73, 0}));
    ASSERT_FALSE(before.Notes().empty());

    bool rangeKnown = true;
    ChangeInstruments([&](playback_ui::CInstrListDlg& dialog) {
        rangeKnown = dialog.Model().CanTestRange();
        // The part at index 1, the piano, gets program 40, and the whole piece is raised two half
        // steps.
        dialog.ChooseInstrument({1}, 40);
        dialog.SetTransposition(2);
    });
    EXPECT_FALSE(rangeKnown) << "the piece names no singing range";
    EXPECT_EQ(document_->Transposition(), 2);

    const Heard after = PlayAndStop();
    EXPECT_EQ(after.Programs(), (std::set<int>{73, 40})) << "the piano part now plays the violin";
    // Each note of the baseline plus 2, with the counts unchanged.
    EXPECT_EQ(after.Notes(), Shifted(before.Notes(), 2)) << "every note two half steps up";

    // Save as MIDI writes the new programs, without the transposition, and
    // leaves the tempo box alone.
    const wxString tempo = frame_->TempoControl()->EditBox()->GetValue();
    const std::filesystem::path output = env_.Root() / "saved.mid";
    // What Save as MIDI does once its file dialog is answered.
    std::string message;
    ASSERT_EQ(ExportMidi(*document_, output, frame_->MidiSettings(), &message), MidiExportResult::kOk) << message;
    ASSERT_TRUE(std::filesystem::exists(output));
    // Program 0 is gone from the file: the piano's new program was written.
    EXPECT_EQ(FilePrograms(output), (std::set<int>{73, 40}));
    EXPECT_EQ(frame_->TempoControl()->EditBox()->GetValue(), tempo);
}

TEST_F(InstrumentChoiceWindowTest, AFilesSavedChoicesAreHeardWhenItOpens)
{
    const auto plain = WritePiece(env_.Root() / "plain.mtd");
    // Two copies of the same piece. Only "saved" gets user settings, written through a separate
    // document that is closed at the end of the block before the frame opens the file.
    const auto saved = WritePiece(env_.Root() / "saved.mtd");
    {
        testing_support::StubDocumentHost host;
        CPellumDoc document(host);
        ASSERT_TRUE(document.OnOpenDocument(saved));
        document.Instruments().SetInstrument(0, 56);
        document.SetTransposition(-3);
        // SaveUserSettings is expected to return 1 here.
        ASSERT_EQ(document.SaveUserSettings(), 1);
    }
    // The plain copy plays first, so `before` holds the same notes without transposition.
    ASSERT_TRUE(OpenAndShow(plain));
    const Heard before = PlayAndStop();
    ASSERT_TRUE(frame_->OpenDocument(saved));
    const Heard after = PlayAndStop();
    // Part 0, the voice, now plays program 56; the piano keeps program 0.
    EXPECT_EQ(after.Programs(), (std::set<int>{56, 0}));
    EXPECT_EQ(after.Notes(), Shifted(before.Notes(), -3));
}

TEST_F(InstrumentChoiceWindowTest, AChosenPartIsTintedAroundTickedAndPlaysAlone)
{
    ASSERT_TRUE(OpenAndShow(WritePiece(env_.Root() / "piece.mtd")));
    // Waits for a painted page, because the tinted region and the screenshot need the score laid
    // out.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return View().HasPaintedPage(); }));
    // At first the first instrument command, all instruments, is ticked.
    EXPECT_TRUE(Checked(kCmdInstrumentFirst)) << "all instruments";
    const Heard all = PlayAndStop();
    // Two channels, one per part.
    EXPECT_EQ(all.NoteChannels().size(), 2u);

    // The user picks the piano in the toolbar's box.
    auto* box = dynamic_cast<wxChoice*>(frame_->ToolBarCombo()->FindWindow(kIdInstrumentBox));
    ASSERT_NE(box, nullptr);
    // SetSelection raises no event, so the choice event the box would send is built and processed
    // by hand with the same index, 2. That index is expected to make the piano the current
    // instrument.
    box->SetSelection(2);
    wxCommandEvent picked(wxEVT_CHOICE, box->GetId());
    picked.SetInt(2);
    picked.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(picked);
    testing_support::PumpEvents();
    EXPECT_EQ(document_->CurrentInstrument(), 2);
    EXPECT_TRUE(Checked(kCmdInstrumentFirst + 2));
    EXPECT_FALSE(Checked(kCmdInstrumentFirst));
    EXPECT_TRUE(View().HasSelectionRegion()) << "the piano's staves stay clear, the rest is tinted";
    ASSERT_TRUE(testing_support::PaintNow(View()));
    testing_support::SaveScreenshot(*frame_, "chosen_part_tinted");

    // "Chosen Instrument", chosen twice, stays ticked; only the piano sounds.
    Run(kCmdPlaySourceFirst);
    Run(kCmdPlaySourceFirst);
    EXPECT_TRUE(Checked(kCmdPlaySourceFirst));
    EXPECT_FALSE(Checked(kCmdPlaySourceFirst + 2));
    const Heard chosen = PlayAndStop();
    EXPECT_EQ(chosen.NoteChannels().size(), 1u);
    const std::multiset<int> notes = chosen.Notes();
    // Notes 48, 52 and 55 from c3, e3, g3 and c3. C sounds twice in each measure, so the set has
    // three members.
    EXPECT_EQ(std::set<int>(notes.begin(), notes.end()), (std::set<int>{48, 52, 55})) << "the piano's C, E and G";
    // 4 notes times 8 measures is 32, half of the 64 heard with both parts playing.
    EXPECT_EQ(notes.size(), 32u) << "its four notes in each of eight measures";
    EXPECT_EQ(all.Notes().size(), 64u);
}

TEST_F(InstrumentChoiceWindowTest, SelectionCommandsStopThePerformanceFirst)
{
    ASSERT_TRUE(OpenAndShow(WritePiece(env_.Root() / "piece.mtd")));
    // For each command: play, confirm the performance runs, then run the command and check that
    // the frame, the performance and the view have all stopped.
    for (int command : {kCmdSelectionFirst, kCmdInstrumentFirst + 1, kCmdClearSelection, kCmdCancelSelections}) {
        Run(kCmdPlay);
        ASSERT_EQ(frame_->GetPlayState(), kShowPlaying);
        ASSERT_TRUE(ThePerformance().IsPlaying());
        Run(command);
        EXPECT_EQ(frame_->GetPlayState(), kShowStopped) << command;
        EXPECT_FALSE(ThePerformance().IsPlaying()) << command;
        EXPECT_FALSE(View().Playback().Playing()) << command;
    }
    // Paused counts too.
    Run(kCmdPlay);
    // Pausing leaves the performance in the paused state, which an instrument command must also
    // end.
    Run(kCmdPause);
    ASSERT_EQ(frame_->GetPlayState(), kShowPaused);
    Run(kCmdInstrumentFirst);
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
}

} // namespace
