// Whole builds over small step lists, as a score walk reports them: tempo,
// channels and programs, note lengths, grace notes, unpitched and silent
// notes, strums and chord symbols, and sound output on a long random score.
#include "playback/midi_build_input.h"
#include "playback/midi_sequence_builder.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"
#include "recording_writer.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

using playback::MidiBuildInput;
using playback::MidiBuildStep;
using playback::MidiSequenceBuilder;
using playback::OptionsProfile;
using playback::PartInstrumentTable;
using playback::PropPageMIDI;
using playback::kGuitarChordsNever;
using playback::kMidiNoteOn;
using playback::kTimelineLastTime;

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A tiny builder of step lists.
class Score {
public:
    // One voice per part, with voice v using instrument v.
    explicit Score(size_t voices)
    {
        for (size_t v = 0; v < voices; ++v)
            input.voiceInstruments.push_back(static_cast<int>(v));
    }
    // Each step gets an empty note list per voice; Note, Tempo and Chord edit the last step, so a
    // Step must come first.
    Score& Step(int32_t tick, int32_t length)
    {
        MidiBuildStep step;
        step.tick = tick;
        step.length = length;
        step.voices.resize(input.voiceInstruments.size());
        input.steps.push_back(step);
        return *this;
    }
    // A time point is a 192-tick step flagged with an offset from its tick, used for a chord
    // change inside a step.
    Score& TimePoint(int32_t tick, int32_t offset)
    {
        Step(tick, 192);
        input.steps.back().timePoint = true;
        input.steps.back().timePointOffset = offset;
        return *this;
    }
    Score& Note(size_t voice, int pitch, int duration, int velocity = 100)
    {
        // A note is pitch, velocity and duration in ticks.
        input.steps.back().voices[voice].push_back({pitch, velocity, duration});
        return *this;
    }
    Score& Tempo(int tempo, int beat)
    {
        input.steps.back().tempo = tempo;
        input.steps.back().beat = beat;
        return *this;
    }
    Score& Chord(std::vector<uint8_t> notes)
    {
        input.steps.back().chord = std::move(notes);
        return *this;
    }
    Score& Start(int tempo, int beat)
    {
        input.startTempo = tempo;
        input.startBeat = beat;
        return *this;
    }

    MidiBuildInput input;
};

class MidiBuildTest : public ::testing::Test {
protected:
    // Each program is followed by a zero byte, the table's two-byte form per part.
    void Programs(std::initializer_list<int> programs)
    {
        std::vector<uint8_t> bytes;
        for (int p : programs) {
            bytes.push_back(static_cast<uint8_t>(p));
            bytes.push_back(0);
        }
        instruments_.SetInstruments(static_cast<int>(programs.size()), bytes);
    }

    // A fresh builder per call; every build is also checked for malformed calls, time running back
    // and calls after a failure.
    int32_t Build(const Score& score, bool* chordPoints = nullptr)
    {
        MidiSequenceBuilder builder(settings_, instruments_);
        int32_t result = builder.Build(writer_, score.input, chordPoints);
        EXPECT_FALSE(writer_.malformed);
        EXPECT_FALSE(writer_.timeWentBack);
        EXPECT_FALSE(writer_.callAfterFailure);
        return result;
    }

    std::vector<RecordedCall> Calls(const char* what) const
    {
        std::vector<RecordedCall> found;
        for (const auto& call : writer_.calls) {
            if (call.what == what)
                found.push_back(call);
        }
        return found;
    }

    // Releases are note-ons with velocity 0, so these hold both starts and ends.
    std::vector<RecordedCall> NoteEvents() const
    {
        std::vector<RecordedCall> notes;
        for (const auto& call : writer_.Events()) {
            if (call.a == kMidiNoteOn)
                notes.push_back(call);
        }
        return notes;
    }

    testing_support::TempEnvironment env_;
    OptionsProfile profile_{platform::AppProfile("Velmora", "Velmora Player")};
    PropPageMIDI settings_{profile_};
    PartInstrumentTable instruments_;
    RecordingWriter writer_;
};

TEST_F(MidiBuildTest, PieceWithoutTempoMarkPlaysAtEighty)
{
    Programs({0});
    Score score(1);
    score.Start(80, 48);
    score.Step(12, 192).Note(0, 60, 48);
    // The result is the last tick written: the note ends at 12 + 48 = 60.
    EXPECT_EQ(Build(score), 60);
    EXPECT_EQ(writer_.calls.front(), (RecordedCall{"begin", 0, 1, 1}));
    EXPECT_THAT(Calls("timesig"), ElementsAre(RecordedCall{"timesig", 0, 4, 48}));
    // Microseconds per quarter are 60,000,000 / 80 = 750000, since beat 48 counts as a quarter.
    EXPECT_THAT(Calls("tempo"), ElementsAre(RecordedCall{"tempo", 0, 750000}));
    // A program change on channel 0 at tick 0, then the note at 12 and its velocity-0 release at
    // 60.
    EXPECT_THAT(writer_.Events(), ElementsAre(RecordedCall{"event", 0, 0xC0, 0, 0, 0}, NoteOn(12, 0, 60, 100),
                                              NoteOn(60, 0, 60, 0)));
    EXPECT_EQ(writer_.calls[writer_.calls.size() - 2], (RecordedCall{"end", 60}));
    EXPECT_EQ(writer_.calls.back(), RecordedCall{"finish"});
}

TEST_F(MidiBuildTest, DottedBeatAndTempoChanges)
{
    Programs({0});
    Score score(1);
    score.Start(120, 72);
    score.Step(12, 216).Tempo(120, 72).Note(0, 60, 72);
    score.Step(84, 216).Note(0, 62, 72);
    score.Step(228, 216).Tempo(60, 48).Note(0, 64, 48);
    score.Step(276, 216).Tempo(60, 48).Note(0, 65, 48);
    EXPECT_GT(Build(score), 0);
    EXPECT_EQ(writer_.calls.front(), (RecordedCall{"begin", 0, 3, 1}));   // 1 + two different marks
    EXPECT_THAT(Calls("timesig"), ElementsAre(RecordedCall{"timesig", 0, 3, 72}));
    // A dotted beat of 72 shortens the tempo value by 48 / 72: 500000 × 2/3 = 333333 at 120; 60 at
    // beat 48 gives 1000000; the repeated mark at 276 and the first mark, equal to the start, add
    // nothing.
    EXPECT_THAT(Calls("tempo"), ElementsAre(RecordedCall{"tempo", 0, 333333}, RecordedCall{"tempo", 228, 1000000}));
    EXPECT_THAT(writer_.HangingNotes(), IsEmpty());
}

TEST_F(MidiBuildTest, NoteTouchingTheNextIsShortenedUnlessNotesOverlap)
{
    struct Case {
        int overlap, mono;
        int32_t firstEnd;
    };
    // Polyphony 1: mono does not apply; polyphony 2 with mono on: mono part, no shortening.
    const Case cases[] = {{0, 0, 60}, {1, 0, 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlap);
        // With overlap off the first note is cut to end at 60, where the next begins; with it on
        // it keeps its end at 61.
        settings_.Edited().overlapLegato = c.overlap;
        settings_.Edited().monoLegato = c.mono;
        Programs({73});
        Score score(1);
        score.Start(80, 48);
        score.Step(12, 192).Note(0, 72, 49);   // the next note starts one tick before its end
        score.Step(60, 192).Note(0, 74, 48);
        // A fresh writer per case so events do not accumulate.
        writer_ = RecordingWriter();
        EXPECT_GT(Build(score), 0);
        auto notes = NoteEvents();
        ASSERT_EQ(notes.size(), 4u);
        auto off = std::find(notes.begin(), notes.end(), NoteOn(c.firstEnd, 0, 72, 0));
        EXPECT_NE(off, notes.end()) << ::testing::PrintToString(notes);
    }
}

TEST_F(MidiBuildTest, MonoPartWithTwoVoicesSendsMonoMode)
{
    settings_.Edited().monoLegato = 1;
    Programs({73});
    Score score(1);
    score.Start(80, 48);
    score.Step(12, 192).Note(0, 72, 49).Note(0, 76, 49);
    score.Step(60, 192).Note(0, 74, 48);
    EXPECT_GT(Build(score), 0);
    // The first event is controller 126, mono mode on, value 1, on channel 0.
    EXPECT_EQ(writer_.Events().front(), (RecordedCall{"event", 0, 0xB0, 0, 126, 1}));
    // A mono part's notes are not shortened: the first two end at 61.
    auto notes = NoteEvents();
    EXPECT_NE(std::find(notes.begin(), notes.end(), NoteOn(61, 0, 72, 0)), notes.end());
}

TEST_F(MidiBuildTest, GraceNoteIsPlayedEarly)
{
    Programs({0});
    Score score(1);
    score.Start(120, 48);
    score.Step(12, 192).Note(0, 60, 48);
    score.Step(204, 0).Note(0, 62, 0);      // the grace note
    score.Step(204, 192).Note(0, 64, 48);
    EXPECT_EQ(Build(score), 252);
    // The grace note sounds 6 ticks before its step and is released as the main note starts.
    EXPECT_THAT(NoteEvents(), ElementsAre(NoteOn(12, 0, 60, 100), NoteOn(60, 0, 60, 0), NoteOn(198, 0, 62, 100),
                                          NoteOn(204, 0, 62, 0), NoteOn(204, 0, 64, 100), NoteOn(252, 0, 64, 0)));
}

TEST_F(MidiBuildTest, GraceNoteNeverLeadsMoreThanTwoThirdsOfTheGap)
{
    Programs({0});
    Score score(1);
    score.Start(120, 48);
    score.Step(12, 188).Note(0, 60, 100);
    score.Step(200, 4).Note(0, 62, 4);
    score.Step(204, 0).Note(0, 64, 0);
    score.Step(204, 192).Note(0, 65, 48);
    EXPECT_GT(Build(score), 0);
    // 2/3 of the 4 ticks since the last event: 2 early; the note before it
    // ends where the grace note begins.
    EXPECT_THAT(NoteEvents(), ElementsAre(NoteOn(12, 0, 60, 100), NoteOn(112, 0, 60, 0), NoteOn(200, 0, 62, 100),
                                          NoteOn(202, 0, 62, 0), NoteOn(202, 0, 64, 100), NoteOn(204, 0, 64, 0),
                                          NoteOn(204, 0, 65, 100), NoteOn(252, 0, 65, 0)));
}

TEST_F(MidiBuildTest, TransposingInstrumentsDrumsAndSpecialNotes)
{
    Programs({66, 128});   // tenor sax sounds 14 semitones low; drums
    Score score(2);
    score.Start(80, 48);
    // On the drum channel 9, pitch 254 sounds as 37 with its own velocity of 90.
    score.Step(12, 192).Note(0, 74, 48).Note(1, 36, 24).Note(1, 254, 24, 90);
    // Pitch 255 sounds nothing; pitch 10 lowered by 14 would be -4, and it sounds an octave up at
    // 8.
    score.Step(60, 192).Note(0, 255, 48).Note(0, 10, 48);
    EXPECT_GT(Build(score), 0);
    EXPECT_THAT(Calls("advance"), ElementsAre(RecordedCall{"advance", 60}));
    auto events = writer_.Events();
    EXPECT_EQ(events[0], (RecordedCall{"event", 0, 0xC0, 0, 66, 0}));   // no program change for the drums
    EXPECT_THAT(NoteEvents(), ElementsAre(NoteOn(12, 0, 60, 100), NoteOn(12, 9, 36, 100), NoteOn(12, 9, 37, 90),
                                          NoteOn(36, 9, 36, 0), NoteOn(36, 9, 37, 0), NoteOn(60, 0, 60, 0),
                                          NoteOn(60, 0, 8, 100), NoteOn(108, 0, 8, 0)));
}

TEST_F(MidiBuildTest, RhythmSlashesStrumTheChord)
{
    Programs({25});
    Score score(1);
    score.Start(80, 48);
    score.Step(12, 192).Chord({40, 45, 50}).Note(0, 0, 48, 90);
    score.Step(60, 192).Note(0, 0, 48, 90);
    EXPECT_GT(Build(score), 0);
    // Step = 48 / (2 x 3 notes) = 8 ticks; each strum ends with its slash.
    EXPECT_THAT(NoteEvents(), ElementsAre(NoteOn(12, 0, 40, 90), NoteOn(20, 0, 45, 90), NoteOn(28, 0, 50, 90),
                                          NoteOn(60, 0, 40, 0), NoteOn(60, 0, 45, 0), NoteOn(60, 0, 50, 0),
                                          NoteOn(60, 0, 40, 90), NoteOn(68, 0, 45, 90), NoteOn(76, 0, 50, 90),
                                          NoteOn(108, 0, 40, 0), NoteOn(108, 0, 45, 0), NoteOn(108, 0, 50, 0)));
}

TEST_F(MidiBuildTest, LeadSheetChordsPlayOnASeparateChordPart)
{
    Programs({73});
    Score score(1);
    score.Start(80, 48);
    score.Step(12, 192).Chord({48, 52}).Note(0, 72, 96);
    score.TimePoint(12, 96).Chord({50, 53});
    score.Step(204, 192).Note(0, 74, 48);
    bool chordPoints = false;
    EXPECT_GT(Build(score, &chordPoints), 0);
    EXPECT_TRUE(chordPoints);
    auto events = writer_.Events();
    EXPECT_EQ(events[1], (RecordedCall{"event", 0, 0xC0, 1, 24, 0}));   // the chord part's program
    // The chord part uses channel 1 at velocity 80 with notes one tick apart; the time point
    // changes the chord at 12 + 96 = 108.
    EXPECT_THAT(NoteEvents(), ElementsAre(NoteOn(12, 0, 72, 100), NoteOn(12, 1, 48, 80), NoteOn(13, 1, 52, 80),
                                          NoteOn(108, 0, 72, 0), NoteOn(108, 1, 48, 0), NoteOn(108, 1, 52, 0),
                                          NoteOn(108, 1, 50, 80), NoteOn(109, 1, 53, 80), NoteOn(204, 0, 74, 100),
                                          NoteOn(252, 0, 74, 0),
                                          // the last chord sounds on to the end of the piece
                                          NoteOn(408, 1, 50, 0), NoteOn(408, 1, 53, 0)));
    EXPECT_THAT(writer_.HangingNotes(), IsEmpty());
}

TEST_F(MidiBuildTest, NoChordsWhenTheOptionSaysNever)
{
    settings_.Edited().guitarChords = kGuitarChordsNever;
    Programs({73});
    Score score(1);
    score.Start(80, 48);
    score.Step(12, 192).Chord({48, 52}).Note(0, 72, 96);
    score.TimePoint(12, 96).Chord({50, 53});
    EXPECT_GT(Build(score), 0);
    // Only the melody note: no chord part and no chord notes.
    EXPECT_THAT(NoteEvents(), ElementsAre(NoteOn(12, 0, 72, 100), NoteOn(108, 0, 72, 0)));
}

TEST_F(MidiBuildTest, EmptyInstrumentTablePlaysEveryPartAsAGuitar)
{
    // Why the table is filled from the score when nothing else filled it.
    Score score(2);
    score.Start(80, 48);
    score.Step(12, 192).Note(0, 60, 48).Note(1, 64, 48);
    EXPECT_GT(Build(score), 0);
    // With nothing set the first part plays program 24.
    EXPECT_THAT(Calls("event")[0], (RecordedCall{"event", 0, 0xC0, 0, 24, 0}));
    writer_ = RecordingWriter();
    const std::vector<uint16_t> programs = {0, 40};
    // Fills the table only because it is empty, from the programs given: 0 and 40.
    instruments_.FillIfEmpty(programs);
    EXPECT_GT(Build(score), 0);
    EXPECT_THAT(Calls("event")[0], (RecordedCall{"event", 0, 0xC0, 0, 0, 0}));
    EXPECT_THAT(Calls("event")[1], (RecordedCall{"event", 0, 0xC0, 1, 40, 0}));
}

TEST_F(MidiBuildTest, FailureDiscardsTheOutput)
{
    Programs({0});
    Score score(1);
    score.Start(80, 48);
    score.Step(12, 192).Note(0, 60, 48);
    score.Step(60, 192).Note(0, 62, 48);
    // Fails at each of the first nine writer calls in turn; each failure returns 0 and discards
    // what was written.
    for (int failAt = 0; failAt < 9; ++failAt) {
        SCOPED_TRACE(failAt);
        writer_ = RecordingWriter();
        writer_.failAtCall = failAt;
        EXPECT_EQ(Build(score), 0);
        EXPECT_TRUE(writer_.discarded);
    }
}

TEST_F(MidiBuildTest, EmptyScore)
{
    Score score(0);
    EXPECT_EQ(Build(score), 0);
    // No voices and no steps: begin, end at 0 and finish, with no events between.
    EXPECT_THAT(writer_.calls, ElementsAre(RecordedCall{"begin", 0, 1, 0}, RecordedCall{"end", 0},
                                           RecordedCall{"finish"}));
}

// A long score of random notes in many voices: every note-on is released,
// nothing leaves MIDI range, time never runs back.
TEST_F(MidiBuildTest, RandomScoreReleasesEveryNote)
{
    // A fixed seed so every run builds the same scores.
    std::mt19937 random(20261214);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> programs;
        const size_t voices = 1 + random() % 20;
        for (size_t v = 0; v < voices; ++v) {
            int choice = static_cast<int>(random() % 10);
            // About one part in ten is drums (128), one in ten program 25, the rest random
            // programs.
            programs.push_back(static_cast<uint8_t>(choice == 0 ? 128 : choice == 1 ? 25 : random() % 128));
            programs.push_back(0);
        }
        instruments_.SetInstruments(static_cast<int>(voices), programs);
        settings_.Edited().guitarChords = static_cast<int>(random() % 4);
        settings_.Edited().overlapLegato = static_cast<int>(random() % 2);
        settings_.Edited().monoLegato = static_cast<int>(random() % 2);
        settings_.Edited().grace = static_cast<int>(random() % 9);
        Score score(voices);
        score.Start(40 + static_cast<int>(random() % 200), 48);
        int32_t tick = 12;
        for (int m = 0; m < 120; ++m) {
            // About one step in eight is a zero-length grace step; the rest last 1 to 4 beats of
            // 48 ticks.
            int32_t length = random() % 8 == 0 ? 0 : 48 * static_cast<int32_t>(1 + random() % 4);
            score.Step(tick, length);
            if (random() % 5 == 0)
                score.Tempo(30 + static_cast<int>(random() % 300), random() % 3 == 0 ? 72 : 48);
            if (random() % 4 == 0)
                score.Chord({static_cast<uint8_t>(40 + random() % 20), static_cast<uint8_t>(50 + random() % 20)});
            for (size_t v = 0; v < voices; ++v) {
                int count = static_cast<int>(random() % 3);
                for (int k = 0; k < count; ++k) {
                    int kind = static_cast<int>(random() % 12);
                    // Slashes (0), 254 and 255 mix with ordinary pitches; velocities reach 139,
                    // beyond MIDI's 127.
                    int pitch = kind == 0 ? 0 : kind == 1 ? 254 : kind == 2 ? 255 : static_cast<int>(random() % 128);
                    int duration = length == 0 ? 0 : static_cast<int>(random() % 400);
                    score.Note(v, pitch, duration, static_cast<int>(random() % 140));
                }
            }
            if (length > 0 && random() % 6 == 0)
                score.TimePoint(tick, 1 + static_cast<int32_t>(random() % length)).Chord({45, 49, 52});
            tick += length;
        }
        writer_ = RecordingWriter();
        int32_t result = Build(score);
        EXPECT_GT(result, 0);
        // The end tick must stay below kTimelineLastTime.
        EXPECT_LT(result, kTimelineLastTime);
        EXPECT_THAT(writer_.HangingNotes(), IsEmpty());
        EXPECT_FALSE(writer_.discarded);
    }
}

} // namespace
