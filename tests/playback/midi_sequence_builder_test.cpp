// The MIDI sequence builder's output stage through a recording writer:
// channels, programs, tempo, note-offs, strums and the closing of a build.
#include "playback/midi_sequence_builder.h"

#include "playback/midi_file_writer.h"
#include "playback/midi_settings.h"
#include "playback/midi_timing.h"
#include "playback/part_instruments.h"
#include "recording_writer.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using playback::MidiFile;
using playback::MidiPart;
using playback::MidiSequenceBuilder;
using playback::OptionsProfile;
using playback::PartInstrumentTable;
using playback::PropPageMIDI;
using playback::ShortNoteTicks;
using playback::VoiceInstrument;
using playback::kGuitarChordsAlways;
using playback::kGuitarChordsIfGuitar;
using playback::kGuitarChordsIfGuitarOrLeadsheet;
using playback::kMidiProgramChange;
using playback::kPartBorrowsChannel;
using playback::kPartGuitar;
using playback::kPartLendsChannel;
using playback::kPartMono;
using playback::kPartSharingMask;
using playback::kPartShortenTouching;
using playback::kPartStrummedChords;

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The members are built in declaration order, and that order matters: the temporary environment
// comes first so the profile sees it, the settings wrap that profile, and the builder holds the
// settings and the instrument table. Each test drives the builder against the recording writer,
// which logs every call so the test can compare it with ElementsAre.
class MidiSequenceBuilderTest : public ::testing::Test {
protected:
    // Parts playing `programs`, one voice each, set up at `tempo`.
    void SetUpParts(std::initializer_list<int> programs, int64_t tempo = 80)
    {
        // The table takes two bytes per part, the program and then a zero. For example, programs
        // {40, 25} become {40, 0, 25, 0}.
        std::vector<uint8_t> bytes;
        for (int p : programs) {
            bytes.push_back(static_cast<uint8_t>(p));
            bytes.push_back(0);
        }
        instruments_.SetInstruments(static_cast<int>(programs.size()), bytes);
        // The voices are cleared so that a test calling SetUpParts more than once, such as the
        // case loop in SeparateChordPart, starts each time from a fresh list. Voice i names table
        // entry i.
        voices_.clear();
        for (size_t i = 0; i < programs.size(); ++i)
            voices_.push_back({static_cast<int>(i)});
        // Tests that preset Parts() before this call depend on SetUpParts keeping those preset
        // flags and polyphony.
        builder_.SetUpParts(voices_, tempo);
    }

    // Returns the channel of each part in part order, so a whole channel layout can be checked
    // with one ElementsAre.
    std::vector<int> Channels() const
    {
        std::vector<int> channels;
        for (const auto& part : builder_.Parts())
            channels.push_back(part.channel);
        return channels;
    }

    // Call this after Close. It checks that no event was malformed, that time never moved
    // backwards, and that every note-on found its note-off.
    void ExpectSoundOutput()
    {
        EXPECT_FALSE(writer_.malformed);
        EXPECT_FALSE(writer_.timeWentBack);
        EXPECT_THAT(writer_.HangingNotes(), IsEmpty());
    }

    testing_support::TempEnvironment env_;
    OptionsProfile profile_{platform::AppProfile("Velmora", "Velmora Player")};
    PropPageMIDI settings_{profile_};
    PartInstrumentTable instruments_;
    MidiSequenceBuilder builder_{settings_, instruments_};
    std::vector<VoiceInstrument> voices_;
    RecordingWriter writer_;
};

// Fifteen voices fill the fifteen melodic channels. Channels run 0–8 and then 10–15, skipping 9,
// so no part needs to share.
TEST_F(MidiSequenceBuilderTest, FifteenVoicesShareNoChannel)
{
    SetUpParts({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_THAT(Channels(), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15));
    for (const auto& part : builder_.Parts())
        EXPECT_EQ(part.flags & kPartSharingMask, 0u);
}

// Sixteen voices need one more channel than the fifteen melodic ones. Part 12 plays program 40
// like part 5, so it takes part 5's channel 5. The later parts then move up one place: part 13
// gets channel 13.
TEST_F(MidiSequenceBuilderTest, SixteenthVoiceSharesWithAnEarlierPartOfItsProgram)
{
    SetUpParts({0, 1, 2, 3, 4, 40, 6, 7, 8, 9, 10, 11, 40, 13, 14, 15});
    EXPECT_THAT(Channels(), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 5, 13, 14, 15));
    EXPECT_EQ(builder_.Parts()[5].flags & kPartSharingMask, kPartLendsChannel);
    EXPECT_EQ(builder_.Parts()[12].flags & kPartSharingMask, kPartBorrowsChannel);

    ASSERT_TRUE(builder_.Begin(writer_, 1, 16));
    ASSERT_TRUE(builder_.WriteStartEvents());
    // Only one program change is expected per channel in use: sixteen parts minus the borrower
    // gives 15. None of them may go to channel 9.
    int programChanges = 0;
    for (const auto& call : writer_.Events()) {
        if (call.a == kMidiProgramChange) {
            ++programChanges;
            EXPECT_NE(call.b, 9);
        }
    }
    EXPECT_EQ(programChanges, 15);   // the borrower sends none
}

// Program 128 goes to channel 9, and so does voice 200, which points past the end of the table.
// Three parts share that channel, yet they carry no sharing flags and no transposition. The start
// events send exactly one program change to channel 9.
TEST_F(MidiSequenceBuilderTest, DrumsPlayOnThePercussionChannelOnly)
{
    // Part 2 plays program 0 as drums (an instrument number beyond the
    // table); it must not land on the piano's channel.
    SetUpParts({0, 128, 40, 128});
    // This fifth voice is appended after the table was filled for four parts, then the builder is
    // set up again directly, so that voice has no table entry.
    voices_.push_back({200});
    builder_.SetUpParts(voices_, 80);
    EXPECT_THAT(Channels(), ElementsAre(0, 9, 1, 9, 9));
    for (size_t part : {1u, 3u, 4u}) {
        EXPECT_EQ(builder_.Parts()[part].transposition, 0);
        EXPECT_EQ(builder_.Parts()[part].flags & kPartSharingMask, 0u);
    }
    ASSERT_TRUE(builder_.Begin(writer_, 1, 5));
    ASSERT_TRUE(builder_.WriteStartEvents());
    EXPECT_THAT(writer_.Events(), ElementsAre(RecordedCall{"event", 0, 0xC0, 0, 0, 0},
                                              RecordedCall{"event", 0, 0xC0, 1, 40, 0},
                                              RecordedCall{"event", 0, 0xC0, 9, 0, 0}));
}

// With 21 distinct programs and only 15 melodic channels, parts 15 to 20 must share. Every part
// must still land in 0–15 and never on channel 9.
TEST_F(MidiSequenceBuilderTest, MoreVoicesThanChannelsStayOnValidChannels)
{
    SetUpParts({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    for (size_t i = 0; i < builder_.Parts().size(); ++i) {
        int channel = builder_.Parts()[i].channel;
        EXPECT_GE(channel, 0) << i;
        EXPECT_LT(channel, 16) << i;
        EXPECT_NE(channel, 9) << i;
    }
    // The last voice (program 20) plays with the nearest program that owns a channel.
    EXPECT_EQ(builder_.Parts()[20].channel, builder_.Parts()[14].channel);
}

// The parts are resized and flagged before SetUpParts, so part 2 keeps its strummed-chord flag.
// The test then expects its polyphony raised from 1 to 6.
TEST_F(MidiSequenceBuilderTest, GuitarPartsAndTheChordPart)
{
    builder_.Parts().resize(3);
    builder_.Parts()[2].flags = kPartStrummedChords;
    builder_.Parts()[2].polyphony = 1;
    SetUpParts({40, 25, 27});
    EXPECT_EQ(builder_.GuitarParts(), 2);
    EXPECT_EQ(builder_.ChordPart(), 1);
    EXPECT_EQ(builder_.Parts()[1].flags & kPartGuitar, kPartGuitar);
    EXPECT_EQ(builder_.Parts()[2].polyphony, 6);
    // Part 1, playing program 25, is set an octave down. GuitarNoteFlushesTheStrumOnItsChannel
    // depends on the same shift when 64 sounds as 52.
    EXPECT_EQ(builder_.Parts()[1].transposition, -12);
    EXPECT_FALSE(builder_.ChooseChordPart(true));   // a guitar plays the chords
}

// Each case sets the guitar-chords option, the programs and part 0's polyphony, then expects
// whether ChooseChordPart(true) adds a chord part. ChooseChordPart(false) never does.
TEST_F(MidiSequenceBuilderTest, SeparateChordPart)
{
    struct Case {
        int chordsOption;
        std::initializer_list<int> programs;
        int polyphony;
        bool chordPart;
    };
    // The cases turn on the option, on polyphony (a flute part adds chords at polyphony 2 but not
    // at 3), on an extra piano part, and on whether a free melodic channel remains. Fifteen parts
    // leave none.
    const Case cases[] = {
        {kGuitarChordsAlways, {40, 41}, 1, true},
        {kGuitarChordsIfGuitarOrLeadsheet, {73}, 2, true},
        {kGuitarChordsIfGuitarOrLeadsheet, {73}, 3, false},
        {kGuitarChordsIfGuitarOrLeadsheet, {73, 0}, 1, false},
        {kGuitarChordsIfGuitar, {73}, 1, false},
        {kGuitarChordsAlways, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 1, false},   // no channel left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chordsOption);
        settings_.Edited().guitarChords = c.chordsOption;
        // Assigning default parts clears the chord part and flags left by the previous case.
        builder_.Parts().assign(c.programs.size(), MidiPart{});
        builder_.Parts()[0].polyphony = c.polyphony;
        SetUpParts(c.programs);
        EXPECT_EQ(builder_.ChooseChordPart(true), c.chordPart);
        EXPECT_FALSE(builder_.ChooseChordPart(false));
        if (c.chordPart) {
            EXPECT_EQ(builder_.ChordPart(), static_cast<int>(c.programs.size()));
            // An added chord part goes at the end, on the channel whose number equals the earlier
            // part count. For example, with one flute part it is part 1 on channel 1, playing
            // program 24.
            EXPECT_EQ(builder_.Parts().back().channel, static_cast<int>(c.programs.size()));
            EXPECT_EQ(builder_.Parts().back().program, 24);
        }
    }
}

// With monoLegato set, the two-voice part is marked mono and the three-voice part gets shortened
// touching notes. Only the mono part gets a controller 126 event, and it comes before the program
// changes.
TEST_F(MidiSequenceBuilderTest, StartEventsFollowTheLegatoOptions)
{
    settings_.Edited().monoLegato = 1;
    builder_.Parts().resize(2);
    builder_.Parts()[0].polyphony = 2;
    builder_.Parts()[1].polyphony = 3;
    SetUpParts({66, 73});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 2));
    ASSERT_TRUE(builder_.WriteStartEvents());
    EXPECT_THAT(writer_.Events(), ElementsAre(RecordedCall{"event", 0, 0xB0, 0, 126, 1},
                                              RecordedCall{"event", 0, 0xC0, 0, 66, 0},
                                              RecordedCall{"event", 0, 0xC0, 1, 73, 0}));
    EXPECT_EQ(builder_.Parts()[0].flags & (kPartMono | kPartShortenTouching), kPartMono);
    EXPECT_EQ(builder_.Parts()[1].flags & (kPartMono | kPartShortenTouching), kPartShortenTouching);
    // Program 66 is transposed 14 semitones down. Its short-note length is whatever ShortNoteTicks
    // gives for that program at the set-up tempo of 80.
    EXPECT_EQ(builder_.Parts()[0].transposition, -14);
    EXPECT_EQ(builder_.Parts()[0].shortLength, ShortNoteTicks(66, 80));
}

// SetTempo takes beats a minute, ticks per beat and a time, with 48 ticks to a quarter. A tempo
// event is written only when the quarter-note rate changes.
TEST_F(MidiSequenceBuilderTest, TempoChanges)
{
    SetUpParts({0});
    ASSERT_TRUE(builder_.Begin(writer_, 3, 1));
    ASSERT_TRUE(builder_.SetTempo(80, 48, 0));
    ASSERT_TRUE(builder_.SetTempo(80, 48, 10));    // same quarter-note tempo: nothing
    // Forty beats of 96 ticks each is 40 × 96 / 48 = 80 quarters a minute, the same as before, so
    // no event is written.
    ASSERT_TRUE(builder_.SetTempo(40, 96, 20));    // the same again in half notes
    // 120 × 72 / 48 gives 180 quarters a minute, which is 60,000,000 / 180 = 333,333 microseconds
    // a quarter.
    ASSERT_TRUE(builder_.SetTempo(120, 72, 30));   // dotted quarters: 180 quarters a minute
    ASSERT_TRUE(builder_.SetTempo(0, 48, 40));     // no tempo at all
    ASSERT_TRUE(builder_.SetTempo(120, 0, 50));
    EXPECT_EQ(builder_.CurrentTempo(), 180);
    // One beat of one tick a minute is 1/48 of a quarter, which comes to 0 quarters a minute. The
    // largest three-byte tempo, 0xFFFFFF, is written instead.
    ASSERT_TRUE(builder_.SetTempo(1, 1, 60));      // 0 quarters a minute: as slow as a file can say
    std::vector<RecordedCall> tempos;
    for (const auto& call : writer_.calls) {
        if (call.what == "tempo")
            tempos.push_back(call);
    }
    EXPECT_THAT(tempos, ElementsAre(RecordedCall{"tempo", 0, 750000}, RecordedCall{"tempo", 30, 333333},
                                    RecordedCall{"tempo", 60, 0xFFFFFF}));

    // A pending tempo is written just before the next channel event.
    builder_.SetPendingTempo(60, 48);
    // An Emit with zero arguments does not write the pending tempo; it stays pending until the
    // note-on at 96, which it then precedes.
    ASSERT_TRUE(builder_.Emit(96, 0, 0, 0, 0));
    EXPECT_TRUE(builder_.HasPendingTempo());
    ASSERT_TRUE(builder_.PlayNote(0, 96, 60, 100, 144));
    EXPECT_FALSE(builder_.HasPendingTempo());
    ASSERT_GE(writer_.calls.size(), 2u);
    EXPECT_EQ(writer_.calls[writer_.calls.size() - 2], (RecordedCall{"tempo", 96, 1000000}));
    EXPECT_EQ(writer_.calls.back(), NoteOn(96, 0, 60, 100));
}

// PlayNote takes part, start, pitch, velocity and end. A note-off is recorded as a note-on with
// velocity 0.
TEST_F(MidiSequenceBuilderTest, NoteOffsComeBeforeLaterEvents)
{
    SetUpParts({0, 40});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 2));
    ASSERT_TRUE(builder_.PlayNote(0, 0, 60, 100, 48));
    ASSERT_TRUE(builder_.PlayNote(1, 0, 67, 90, 96));
    EXPECT_EQ(builder_.Parts()[0].sounding, 1);
    // The note-off at 48 is written before this note-on, so part 0 still has only one note
    // sounding.
    ASSERT_TRUE(builder_.PlayNote(0, 48, 62, 100, 96));
    EXPECT_EQ(builder_.Parts()[0].sounding, 1);
    // Close returns 96, the time of the last note-off, and writes the end marker there followed by
    // finish.
    EXPECT_EQ(builder_.Close(96), 96);
    EXPECT_THAT(writer_.Events(), ElementsAre(NoteOn(0, 0, 60, 100), NoteOn(0, 1, 67, 90), NoteOn(48, 0, 60, 0),
                                              NoteOn(48, 0, 62, 100), NoteOn(96, 1, 67, 0), NoteOn(96, 0, 62, 0)));
    EXPECT_EQ(writer_.calls.back(), RecordedCall{"finish"});
    EXPECT_EQ(writer_.calls[writer_.calls.size() - 2], (RecordedCall{"end", 96}));
    ExpectSoundOutput();
}

// QueueNoteOff here releases pitch 64 on channel 0 at tick 48, the same time as the note-on
// already written.
TEST_F(MidiSequenceBuilderTest, NoteOffDueAtTheLastWrittenTimeIsNotHeldBack)
{
    SetUpParts({0});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 1));
    ASSERT_TRUE(builder_.PlayNote(0, 48, 60, 100, 96));
    // A note-off that falls due exactly at the time last written.
    builder_.QueueNoteOff(48, 64, 0, 0);
    ASSERT_TRUE(builder_.PlayNote(0, 200, 67, 100, 300));
    auto events = writer_.Events();
    ASSERT_EQ(events.size(), 4u);
    // The queued note-off comes out at 48, ahead of the note-off at 96 and the note-on at 200.
    EXPECT_EQ(events[1], NoteOn(48, 0, 64, 0));
    EXPECT_EQ(events[2], NoteOn(96, 0, 60, 0));
    EXPECT_EQ(events[3], NoteOn(200, 0, 67, 100));
}

// SoundingNote adds the part's transposition and then shifts the result by whole octaves into
// 0–127. For example, 10 − 21 = −11 becomes 1, and 253 + 12 = 265 becomes 121. Drum notes keep
// their pitch.
TEST_F(MidiSequenceBuilderTest, NotesStayInMidiRangeAndDrumsAreNotTransposed)
{
    SetUpParts({67, 128, 72});   // baritone sax -21, drums, piccolo +12
    ASSERT_TRUE(builder_.Begin(writer_, 1, 3));
    struct Case {
        int part, pitch, sounding;
    };
    const Case cases[] = {
        {0, 60, 39}, {0, 10, 1}, {0, 5, 8}, {0, 20, 11},
        {1, 36, 36}, {1, 127, 127},
        {2, 120, 120}, {2, 127, 127}, {2, 253, 121},
    };
    for (const auto& c : cases)
        EXPECT_EQ(builder_.SoundingNote(c.part, c.pitch), c.sounding) << c.part << " " << c.pitch;
    int32_t t = 0;
    for (const auto& c : cases) {
        // Velocity 300 is outside MIDI's range, yet ExpectSoundOutput still requires well-formed
        // events.
        ASSERT_TRUE(builder_.PlayNote(c.part, t, c.pitch, 300, t + 10));
        t += 20;
    }
    EXPECT_GT(builder_.Close(t), 0);
    ExpectSoundOutput();
}

// PlayUnpitched takes start, velocity and end, and plays key 37 on channel 9.
TEST_F(MidiSequenceBuilderTest, UnpitchedNoteIsReleased)
{
    SetUpParts({0});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 1));
    // A velocity of 0 is written as 1, so the start is not read as a note-off.
    ASSERT_TRUE(builder_.PlayUnpitched(10, 0, 58));
    ASSERT_TRUE(builder_.PlayUnpitched(58, 100, 58));   // ends no earlier than a tick after it sounds
    // Close returns 59, the last note-off, not the 100 passed in.
    EXPECT_EQ(builder_.Close(100), 59);
    EXPECT_THAT(writer_.Events(), ElementsAre(NoteOn(10, 9, 37, 1), NoteOn(58, 9, 37, 0), NoteOn(58, 9, 37, 100),
                                              NoteOn(59, 9, 37, 0)));
    ExpectSoundOutput();
}

TEST_F(MidiSequenceBuilderTest, FinalFlushStopsBeforeTheEndMarker)
{
    SetUpParts({0});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 1));
    ASSERT_TRUE(builder_.PlayNote(0, 0, 60, 100, INT32_MAX));
    // The note is released when the performance ends, and the track ends there.
    EXPECT_EQ(builder_.Close(96), 96);
    EXPECT_THAT(writer_.Events(), ElementsAre(NoteOn(0, 0, 60, 100), NoteOn(96, 0, 60, 0)));
    EXPECT_EQ(writer_.calls[writer_.calls.size() - 2], (RecordedCall{"end", 96}));
    ExpectSoundOutput();
}

// With default settings the chord notes start 8 ticks apart at velocity 90. All three are released
// together at 48 when the Emit at 100 passes that time, leaving nothing sounding.
TEST_F(MidiSequenceBuilderTest, StrummedRhythmSlash)
{
    SetUpParts({25});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 1));
    const uint8_t chord[] = {40, 45, 50};
    builder_.SetStrumNotes(chord);
    int channel = builder_.Parts()[0].channel;
    builder_.StrumStart(channel, 0, 0, 90, 48);   // a strum may start at time 0
    ASSERT_TRUE(builder_.Emit(100, 0, 0, 0, 0));
    EXPECT_THAT(writer_.Events(), ElementsAre(NoteOn(0, 0, 40, 90), NoteOn(8, 0, 45, 90), NoteOn(16, 0, 50, 90),
                                              NoteOn(48, 0, 40, 0), NoteOn(48, 0, 45, 0), NoteOn(48, 0, 50, 0)));
    EXPECT_EQ(builder_.Parts()[0].sounding, 0);
    EXPECT_GT(builder_.Close(100), 0);
    ExpectSoundOutput();
}

// No strum notes were set, so neither strum writes anything, whatever end it was given.
TEST_F(MidiSequenceBuilderTest, RhythmSlashWithoutAChordPlaysNothing)
{
    SetUpParts({25});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 1));
    builder_.StrumStart(0, 0, 0, 90, 48);
    builder_.StrumStart(0, 0, 0, 90, 0);
    ASSERT_TRUE(builder_.Emit(100, 0, 0, 0, 0));
    EXPECT_THAT(writer_.Events(), IsEmpty());
}

// guitarStrum 3 spaces the chord notes 3 ticks apart, and strumLoudness 70 sets their velocity.
// The chord goes to the added chord part's channel 1.
TEST_F(MidiSequenceBuilderTest, ChordPartStrumIsHeldUntilFlushed)
{
    settings_.Edited().guitarStrum = 3;
    settings_.Edited().strumLoudness = 70;
    builder_.Parts().resize(1);
    SetUpParts({73});
    ASSERT_TRUE(builder_.ChooseChordPart(true));
    ASSERT_TRUE(builder_.Begin(writer_, 1, 2));
    const uint8_t chord[] = {48, 52, 55};
    builder_.SetStrumNotes(chord);
    builder_.StrumBegin(builder_.Parts()[1].channel, 96);
    ASSERT_TRUE(builder_.PlayNote(0, 97, 72, 100, 150));   // the flute's note does not stop the strum
    // By the flute's note at 97 only the first chord note, at 96, has been written; the later ones
    // follow at 99 and 102.
    EXPECT_EQ(builder_.Strum().played, 1u);
    ASSERT_TRUE(builder_.FlushStrum(192));
    builder_.StrumBegin(builder_.Parts()[1].channel, 200);
    // The piece ends while the last chord sounds: it is released too.
    EXPECT_GT(builder_.Close(300), 0);
    EXPECT_THAT(writer_.Events(),
                ElementsAre(NoteOn(96, 1, 48, 70), NoteOn(97, 0, 72, 100), NoteOn(99, 1, 52, 70),
                            NoteOn(102, 1, 55, 70), NoteOn(150, 0, 72, 0), NoteOn(192, 1, 48, 0),
                            NoteOn(192, 1, 52, 0), NoteOn(192, 1, 55, 0), NoteOn(200, 1, 48, 70),
                            NoteOn(203, 1, 52, 70), NoteOn(206, 1, 55, 70), NoteOn(300, 1, 48, 0),
                            NoteOn(300, 1, 52, 0), NoteOn(300, 1, 55, 0)));
    ExpectSoundOutput();
}

// Without the chord-part settings a strum spaces notes one tick apart at velocity 80.
TEST_F(MidiSequenceBuilderTest, GuitarNoteFlushesTheStrumOnItsChannel)
{
    SetUpParts({25});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 1));
    const uint8_t chord[] = {40, 45};
    builder_.SetStrumNotes(chord);
    builder_.StrumBegin(0, 0);
    ASSERT_TRUE(builder_.PlayNote(0, 24, 64, 100, 48));
    // The guitar note at 24 releases both strum notes on its channel first, then sounds an octave
    // down at 52.
    EXPECT_THAT(writer_.Events(), ElementsAre(NoteOn(0, 0, 40, 80), NoteOn(1, 0, 45, 80), NoteOn(24, 0, 40, 0),
                                              NoteOn(24, 0, 45, 0), NoteOn(24, 0, 52, 100)));
}

// Restarting the strum on channel 1 without a flush must still release pitch 40 on channel 0,
// where it was started.
TEST_F(MidiSequenceBuilderTest, StrumRestartedElsewhereReleasesOnTheRightChannel)
{
    SetUpParts({25, 26});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 2));
    const uint8_t chord[] = {40};
    builder_.SetStrumNotes(chord);
    builder_.StrumBegin(0, 0);
    ASSERT_TRUE(builder_.Emit(5, 0, 0, 0, 0));
    builder_.StrumBegin(1, 10);   // not flushed in between
    EXPECT_GT(builder_.Close(20), 0);
    EXPECT_THAT(writer_.Events(), ElementsAre(NoteOn(0, 0, 40, 80), NoteOn(10, 1, 40, 80), NoteOn(20, 0, 40, 0),
                                              NoteOn(20, 1, 40, 0)));
    ExpectSoundOutput();
}

// failAt makes the writer fail at that call, for every value from 1 to 7, so the failure lands
// somewhere from Begin to Close. Whichever call fails, the build must end in a single discard,
// with no writer call after the failure and a result of 0.
TEST_F(MidiSequenceBuilderTest, FailedWriteDiscardsTheBuild)
{
    for (int failAt = 1; failAt < 8; ++failAt) {
        SCOPED_TRACE(failAt);
        RecordingWriter writer;
        writer.failAtCall = failAt;
        MidiSequenceBuilder builder(settings_, instruments_);
        builder.Parts().resize(1);
        builder.SetUpParts(std::vector<VoiceInstrument>{{0}}, 80);
        bool ok = builder.Begin(writer, 1, 1) && builder.SetTempo(80, 48, 0) && builder.PlayNote(0, 0, 60, 100, 48) &&
            builder.PlayNote(0, 48, 62, 100, 96);
        int32_t result = 0;
        if (ok)
            result = builder.Close(96);
        else
            builder.Fail();
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(writer.discarded);
        EXPECT_EQ(writer.calls.back().what, "discard");
        EXPECT_FALSE(writer.callAfterFailure);
    }
    // This writer refuses Begin itself. Begin must return false, and the writer sees only begin
    // and then discard.
    RecordingWriter refusing;
    refusing.failAtCall = 0;
    MidiSequenceBuilder builder(settings_, instruments_);
    EXPECT_FALSE(builder.Begin(refusing, 0, 0));
    EXPECT_THAT(refusing.calls, ElementsAre(RecordedCall{"begin"}, RecordedCall{"discard"}));
}

// Twenty thousand notes, each lasting 30 ticks and starting 12 ticks apart, plus an unpitched note
// every seventh step. Passing time must drain the note-off queue, so it stays far below the number
// of notes played.
TEST_F(MidiSequenceBuilderTest, LongBuildKeepsTheNoteOffQueueShort)
{
    SetUpParts({0, 40, 128});
    ASSERT_TRUE(builder_.Begin(writer_, 1, 3));
    int32_t t = 0;
    for (int i = 0; i < 20000; ++i, t += 12) {
        ASSERT_TRUE(builder_.PlayNote(i % 2, t, 48 + i % 24, 80, t + 30));
        if (i % 7 == 0) {
            ASSERT_TRUE(builder_.PlayUnpitched(t, 90, t + 6));
        }
    }
    EXPECT_LT(builder_.NoteOffQueue().Count(), 2100);
    EXPECT_GT(builder_.Close(t + 30), 0);
    ExpectSoundOutput();
}

// The build is written into a real MidiFile, and the bytes on disk are compared with the expected
// track.
TEST_F(MidiSequenceBuilderTest, BuildIntoAMidiFile)
{
    auto path = env_.Root() / "built.mid";
    SetUpParts({0, 128});
    {
        // The file lives in this block so it is closed before the test reads it back.
        MidiFile file(path);
        ASSERT_TRUE(builder_.Begin(file, 1, 2));
        ASSERT_TRUE(file.TimeSignature(4, 48, 0));
        ASSERT_TRUE(builder_.SetTempo(80, 48, 0));
        ASSERT_TRUE(builder_.WriteStartEvents());
        ASSERT_TRUE(builder_.PlayNote(0, 0, 60, 100, 45));
        ASSERT_TRUE(builder_.PlayUnpitched(0, 90, 24));
        ASSERT_TRUE(builder_.PlayNote(0, 48, 64, 100, 93));
        // Close returns 93, the time of the last note-off, not the 108 passed in.
        EXPECT_EQ(builder_.Close(96 + 12), 93);
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::vector<uint8_t> track = {
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,   // 4/4
        0x00, 0xFF, 0x51, 0x03, 0x0B, 0x71, 0xB0,         // 80 a minute
        0x00, 0xC0, 0x00,                                 // piano
        0x00, 0x90, 0x3C, 0x64,
        0x00, 0x99, 0x25, 0x5A,
        0x18, 0x25, 0x00,                                 // running status
        0x15, 0x90, 0x3C, 0x00,
        0x03, 0x40, 0x64,
        0x2D, 0x40, 0x00,
        0x01, 0xFF, 0x2F, 0x00,
    };
    // The first 22 bytes are the 14-byte header chunk and the 8-byte track chunk header; only the
    // track events after them are compared.
    ASSERT_EQ(bytes.size(), 22 + track.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 22, bytes.end()), track);
}

} // namespace
