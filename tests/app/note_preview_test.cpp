// The notes the score view hands to the playback controller: which entries of
// a score note list sound, the guitar tuner's strings, and that a press on a
// chord symbol sounds the whole chord at once on the chord part's program.
#include "app/note_preview.h"
#include "playback/midi_settings.h"
#include "playback/midi_stream.h"
#include "playback/player_test_support.h"
#include "score/model/scorecursor.h"
#include "score/model/scoremodel.h"
#include "score/model/scoreservices.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <vector>

using playback::CMidiStream;
using playback::MidiPlaybackController;
using playback::PreviewNote;
using playback::PreviewNoteList;
using playback::PropPageMIDI;
using playback::kPreviewAtPitch;

using score::HitRecord;
using score::NoteList;
using score::SoundingNote;
using score::kActionCommand;
using score::kActionNone;
using score::kActionOpenSection;
using score::kActionPlayChord;
using score::kActionPlayNote;
using score::kActionSelectRange;
using score::kActionSetPlayer;
using score::kActionShowTuning;

namespace {

using namespace app;

// Collects the note field of each preview entry in list order, so a test compares the sounding
// pitches as one vector; an empty list yields an empty vector, which the "nothing to play" case
// relies on.
std::vector<int> Pitches(const PreviewNoteList& list)
{
    std::vector<int> pitches;
    for (const PreviewNote& note : list.notes)
        pitches.push_back(note.note);
    return pitches;
}

// Each case builds a note list on part 3, with every entry lasting 48, and runs it through
// ToPreviewNotes. It then checks which pitches survive, that the part index becomes the
// instrument, and which preview flags come back.
TEST(NotePreviewTest, OnlyNotesWithAPitchToPlaySound)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> pitches;
        uint8_t flags;
        std::vector<int> sounding;
        uint32_t previewFlags;
    };
    // Taken together, the cases show pitches 255, 254 and 0 being dropped while 127 is kept. A
    // list flag of 1 comes out as kPreviewAtPitch, and a flag of 0 gives no preview flags.
    const Case cases[] = {
        {"a chord keeps its order", {60, 64, 67}, 0, {60, 64, 67}, 0},
        {"a tie's silent end, an unpitched note and a slash are left out", {255, 62, 254, 0}, 1, {62}, kPreviewAtPitch},
        {"the highest MIDI note still sounds", {127}, 0, {127}, 0},
        {"nothing to play", {255}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh note list for each case, so no entries or flags carry over from the case before.
        NoteList notes;
        notes.partIndex = 3;
        notes.flags = c.flags;
        for (uint8_t pitch : c.pitches) {
            SoundingNote note;
            note.pitch = pitch;
            note.duration = 48;
            notes.notes.push_back(note);
        }
        const PreviewNoteList list = ToPreviewNotes(notes);
        EXPECT_EQ(Pitches(list), c.sounding);
        EXPECT_EQ(list.instrument, 3) << "the part's own instrument plays it";
        EXPECT_EQ(list.flags, c.previewFlags);
        for (const PreviewNote& note : list.notes)
            EXPECT_EQ(note.delayMs, 0) << "every note starts at once";
    }
}

// Called with no part, -1 as the second argument, and a transposition in half steps as the third.
// The transposition is subtracted from every string, so with 2 the low string goes from 40 to 38
// and the high string from 64 to 62.
TEST(NotePreviewTest, TheTunerPlaysTheStandardStringsLoweredByTheTransposition)
{
    // No guitar part: the standard tuning, at sounding pitch.
    const PreviewNoteList plain = GuitarTuningNotes(nullptr, -1, 0);
    EXPECT_EQ(Pitches(plain), (std::vector<int>{40, 45, 50, 55, 59, 64}));
    EXPECT_EQ(plain.flags, kPreviewAtPitch);
    EXPECT_EQ(plain.instrument, 0);
    // The output adds two half steps: the strings are handed over two lower.
    EXPECT_EQ(Pitches(GuitarTuningNotes(nullptr, -1, 2)), (std::vector<int>{38, 43, 48, 53, 57, 62}));
}

// IsPreviewAction accepts the three press kinds that make a sound and rejects every other action
// kind listed here.
TEST(NotePreviewTest, OnlyNotesChordsAndTablatureClefsPreview)
{
    for (int action : {kActionPlayChord, kActionPlayNote, kActionShowTuning})
        EXPECT_TRUE(IsPreviewAction(action)) << action;
    for (int action : {kActionNone, kActionSetPlayer, kActionOpenSection, kActionCommand, kActionSelectRange})
        EXPECT_FALSE(IsPreviewAction(action)) << action;
}

// In these cases, PressEndsBand is true just when the action is a preview kind and nothing
// sounded. A press that did sound, or any non-preview action whether sounded or not, leaves the
// band in place.
TEST(NotePreviewTest, APressThatShouldSoundButDoesNotEndsWithoutABand)
{
    struct Case {
        int action;
        bool sounded;
        bool endsBand;
    } cases[] = {
        {kActionPlayNote, false, true}, {kActionPlayChord, false, true}, {kActionShowTuning, false, true},
        {kActionPlayNote, true, false}, {kActionShowTuning, true, false},
        {kActionSetPlayer, false, false}, {kActionCommand, false, false}, {kActionNone, false, false},
    };
    // The streamed action and sounded flag name the failing row, because the table holds several
    // rows with the same action.
    for (const Case& c : cases)
        EXPECT_EQ(PressEndsBand(c.action, c.sounded), c.endsBand) << c.action << " sounded " << c.sounded;
}

// A real controller is built over recording devices and virtual timers, so any note it sent would
// show up as a recorded message. A default HitRecord carries no score model, so even a note press
// returns false.
TEST(NotePreviewTest, AHitWithoutAModelOrOfAnotherKindSoundsNothing)
{
    testing_support::TempEnvironment environment;
    testing_support::RecordingDevices devices;
    CMidiStream stream{&devices};
    testing_support::VirtualTimers timers;
    PropPageMIDI settings;
    MidiPlaybackController controller{stream, timers, settings};
    HitRecord hit;
    hit.clickAction = kActionPlayNote;
    EXPECT_FALSE(PreviewHit(controller, hit)) << "no score model behind the hit";
    hit.clickAction = kActionOpenSection;
    EXPECT_FALSE(PreviewHit(controller, hit));
    // The empty message list shows that neither press reached the MIDI stream.
    EXPECT_TRUE(devices.calls.messages.empty());
}

} // namespace
