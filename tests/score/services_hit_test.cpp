// Hit tests: notes, rests, chord boxes, hot spots, staff signs and staff
// lines; the click, double-click and command answers and preview notes.
#include "context_support_test.h"

#include "resources/string_ids.h"

#include <memory>

using platform::kIdsAccidentalPluralFirst;
using platform::kIdsAccidentalWordFirst;
using platform::kIdsChord;
using platform::kIdsClickToSetRegion;
using platform::kIdsDigitOne;
using platform::kIdsDynamic;
using platform::kIdsGClef;
using platform::kIdsHintClickForInformation;
using platform::kIdsHintClickToHear;
using platform::kIdsHintClickToHearRelease;
using platform::kIdsHintMakeCurrentPlayer;
using platform::kIdsHintPieceInformation;
using platform::kIdsHintSetAsPlayer;
using platform::kIdsIrregularKeySignature;
using platform::kIdsKeySignatureOf;
using platform::kIdsNoteLetterFirst;
using platform::kIdsRestFirst;
using platform::kIdsSharpSuffix;
using platform::kIdsTablatureClef;
using score::BuildPreviewNotes;
using score::CurrentScoreContext;
using score::FreeNoteList;
using score::FreeScoreContext;
using score::GetHitMeasure;
using score::GetHitSection;
using score::GetTuningNotes;
using score::HitCommandId;
using score::HitRecord;
using score::HitTestScore;
using score::NoteList;
using score::OpenHitRange;
using score::OpenWholeScore;
using score::Rect16;
using score::ResetLastHitAction;
using score::ScoreContext;
using score::SoundingNote;
using score::kActionChordDouble;
using score::kActionCommand;
using score::kActionOpenSection;
using score::kActionPieceInformation;
using score::kActionPlayChord;
using score::kActionPlayNote;
using score::kActionSelectElement;
using score::kActionSelectRange;
using score::kActionSetPlayer;
using score::kActionShowTuning;
using score::kHintTextArgument;
using score::kHitClick;
using score::kHitDoubleClick;
using score::kHitNothing;
using score::kHitTooltip;
using score::kHitTooltipNoHint;
using score::kMaxHintIds;

namespace {

using namespace context_test;

// Lets a unique_ptr release a list from BuildPreviewNotes through FreeNoteList, so the list is
// freed even when an ASSERT leaves the test early.
struct NoteListDeleter {
    void operator()(NoteList* list) const { FreeNoteList(list); }
};
using NoteListPtr = std::unique_ptr<NoteList, NoteListDeleter>;

// Copies the record's hint string ids in order and stops at the first zero entry, so a record with
// no hints gives an empty vector, as the last hot-spot case expects.
std::vector<uint16_t> Hints(const HitRecord& record)
{
    std::vector<uint16_t> ids;
    for (int i = 0; i <= kMaxHintIds && record.textIds[i] != 0; ++i)
        ids.push_back(record.textIds[i]);
    return ids;
}

// Keeps only the pitches, in list order, so tests can compare a whole preview with one vector.
std::vector<int> Pitches(const NoteList& list)
{
    std::vector<int> pitches;
    for (const SoundingNote& note : list.notes)
        pitches.push_back(note.pitch);
    return pitches;
}

// Builds one score shared by every hit test: grid notes on two parts, a chord with two boxes, five
// hot spots, a section, a tuning and five staff signs. It also clears any remembered click.
class HitTest : public ContextTest {
protected:
    void SetUp() override
    {
        ContextTest::SetUp();
        GridScore grid;
        // The tests below expect these as C and E in part 0's first measure, then a quarter rest
        // and a tied G (pitch 67), and an F sharp (pitch 66) on part 1.
        grid.noteValues = {{96, 0, 60, 0}, {96, 2, 64, 0}, {96, 0, 0, 1}, {96, 8 | 4, 67, 0}, {96, 0x10 | 3, 66, 0}};
        mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
        // The two chord notes, 48 and 52, are the pitches ChordBoxesComeBeforeNotes expects from
        // previewing the chord.
        spec.chords = {{"Cmaj7", 0, 0, 0, 0, {{5, 0, 3, 0, 48}, {4, 0, 2, 0, 52}}}};
        // Matched by position with page.hotspots below; the HotSpots test expects, in order, a
        // command, a set-player spot, a section spot, a piece-information spot and one with no
        // answer.
        spec.hotspotDefs = {{19, 1, 5, 400, 200}, {0, 2, 2, 400, 200}, {0, 3, 0, 400, 200}, {0, 4, 1, 400, 200},
                            {0, 9, 0, 400, 200}};
        // The third hot spot opens this section, and GetHitSection expects index 0 for it.
        spec.sections = {{"Intro", 0, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 1}}};
        // The tablature clef plays these string pitches unchanged. GetTuningNotes with 2 shifts
        // them down by 2: 28 becomes 26, and 1 would become -1 but stays at 1.
        spec.tunings = {{2, {28, 33, 38, 1}}};
        spec.parts[1].program = 25; // a guitar
        mtdwriter::LayoutPageSpec& page = spec.layout->pages[0];
        // The test's points (2500, 1100) and (8100, 2100) fall inside these boxes; the second box
        // also lies over system 0's last note of part 1.
        page.chordBoxes = {{2400, 1000, 400, 300, 1}, {8000, 1950, 400, 300, 1}};
        // The spots sit at x 2000 to 6000, 400 apart; the HotSpots test probes each at x + 100, y
        // 500.
        page.hotspots = {{0, 2000, 400}, {1, 3000, 400}, {2, 4000, 400}, {3, 5000, 400}, {4, 6000, 400}};
        // model->staffSigns must end up with these five signs in the order of these three lines,
        // since StaffSignsAndStaffLines indexes them 0 to 4.
        page.systems[0].staves[0].signs = {{1000, 1380, 6}};
        page.systems[0].staves[1].signs = {{1000, 1200, 13}, {1200, 1380, 224 + 22}};
        page.systems[1].staves[0].signs = {{1000, 1200, 224 + 1}, {1200, 1380, 224}};
        model = Load(spec);
        // Without this, a click left over from an earlier test could turn a lone double-click into
        // a range selection.
        ResetLastHitAction();
    }

    // Every hit goes to view 0 of the fixture's model; the page defaults to 0.
    HitRecord* Hit(int purpose, std::pair<int, int> point, int page = 0)
    {
        return HitTestScore(purpose, 0, page, point.first, point.second, model.get());
    }
    // Page coordinates of an element's centre on page 0, taken from NoteCentre.
    std::pair<int, int> Centre(int system, int part, int measure, int element)
    {
        return NoteCentre(*model, 0, system, part, measure, element);
    }
    // Integer midpoint of the rectangle; odd sums are truncated.
    static std::pair<int, int> CentreOf(const Rect16& rect)
    {
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    ModelPtr model;
};

TEST_F(HitTest, NoteTooltipsNameTheNoteOrRest)
{
    struct Case {
        const char* what;
        int purpose;
        int part, measure, element;
        std::vector<uint16_t> hints;
    };
    const Case cases[] = {
        {"C with the click hint", kHitTooltip, 0, 0, 0, {kIdsNoteLetterFirst, kIdsHintClickToHear}},
        {"C without it", kHitTooltipNoHint, 0, 0, 0, {kIdsNoteLetterFirst}},
        {"E", kHitTooltip, 0, 0, 1, {kIdsNoteLetterFirst + 2, kIdsHintClickToHear}},
        {"a quarter rest", kHitTooltip, 0, 1, 0, {kIdsRestFirst + 3, kIdsHintClickToHear}},
        {"a tied G", kHitTooltip, 0, 1, 1, {kIdsNoteLetterFirst + 4, kIdsHintClickToHear}},
        {"F sharp", kHitTooltip, 1, 0, 0, {kIdsNoteLetterFirst + 3, kIdsSharpSuffix, kIdsHintClickToHear}},
    };
    for (const Case& c : cases) {
        HitRecord* record = Hit(c.purpose, Centre(0, c.part, c.measure, c.element));
        ASSERT_NE(record, nullptr) << c.what;
        // Notes and rests both report hit kind 1; chord boxes share it, and staff signs use 2.
        EXPECT_EQ(record->hitKind, 1) << c.what;
        EXPECT_EQ(Hints(*record), c.hints) << c.what;
    }
}

TEST_F(HitTest, ClickingANoteOrRestPlaysIt)
{
    // clickValue counts from 0, so the third note on the page gives 2.
    HitRecord* record = Hit(kHitClick, Centre(0, 0, 1, 0)); // the rest, the page's third note
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->clickAction, kActionPlayNote);
    EXPECT_EQ(record->clickValue, 2);
    // A note has no double-click action of its own; DoubleClickSelectsFromTheLastClickedNote gets
    // its range from the hit test instead.
    EXPECT_EQ(record->doubleClickAction, 0);

    record = Hit(kHitClick, Centre(0, 1, 0, 0)); // F sharp of part 2
    // The preview holds only the clicked note, on its own part, at velocity 100.
    NoteListPtr notes(BuildPreviewNotes(record));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(Pitches(*notes), std::vector<int>{66});
    EXPECT_EQ(notes->partIndex, 1);
    EXPECT_EQ(notes->notes[0].velocity, 100);
}

TEST_F(HitTest, DoubleClickSelectsFromTheLastClickedNote)
{
    // A current context has to exist before a click is remembered for a later double-click.
    OpenWholeScore(model.get());
    ASSERT_NE(Hit(kHitClick, Centre(0, 0, 0, 1)), nullptr);
    // The double-click lands on system 1, so the range runs from the clicked E (elements[1]) to
    // elements[9].
    HitRecord* record = Hit(kHitDoubleClick, Centre(1, 0, 0, 1));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->clickAction, kActionSelectRange);
    EXPECT_EQ(record->firstElement, model->elements[1].noteRange);
    EXPECT_EQ(record->lastElement, model->elements[9].noteRange);
    // The test frees the returned context at once and reads the new range through
    // CurrentScoreContext.
    FreeScoreContext(OpenHitRange(record));
    ScoreContext* range = CurrentScoreContext();
    // The measures are counted from 1 here: the range covers measures 1 to 5, voice 1 only.
    EXPECT_EQ(range->startMeasure, 1);
    EXPECT_EQ(range->endMeasure, 5);
    EXPECT_EQ(range->voiceMask, 1);

    // A new context forgets the click: a double-click alone picks one element.
    record = Hit(kHitDoubleClick, Centre(0, 0, 1, 1));
    EXPECT_EQ(record->clickAction, kActionSelectElement);
    EXPECT_EQ(record->firstElement, record->lastElement);
    // The merged context is expected to take the id just below the context that was current before
    // it.
    const int16_t before = CurrentScoreContext()->id;
    FreeScoreContext(OpenHitRange(record));
    ScoreContext* merged = CurrentScoreContext();
    EXPECT_EQ(merged->id, before - 1);
    EXPECT_EQ(merged->savedStart, 1) << "merged with the range that was current";
    EXPECT_EQ(merged->savedEnd, 5);
    ClearCurrent();
    // With nothing current, OpenHitRange has nothing to merge into and returns null.
    EXPECT_EQ(OpenHitRange(record), nullptr) << "no current context";
}

TEST_F(HitTest, ChordBoxesComeBeforeNotes)
{
    HitRecord* record = Hit(kHitTooltip, {8100, 2100}); // also over system 0's last note of part 1
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hitKind, 1);
    // kHintTextArgument marks where the record's textArgument, here the chord's name, goes among
    // the hints.
    EXPECT_EQ(Hints(*record), (std::vector<uint16_t>{kIdsChord, kHintTextArgument, kIdsHintClickToHearRelease}));
    EXPECT_EQ(record->textArgument, "Cmaj7");
    record = Hit(kHitClick, {2500, 1100});
    EXPECT_EQ(record->clickAction, kActionPlayChord);
    // The chord's index is 0, the only chord the spec defines; a double-click on it has its own
    // action.
    EXPECT_EQ(record->clickValue, 0);
    EXPECT_EQ(record->doubleClickAction, kActionChordDouble);
    NoteListPtr notes(BuildPreviewNotes(record));
    EXPECT_EQ(Pitches(*notes), (std::vector<int>{48, 52}));
    // The preview uses part 1 because that part's program is the guitar.
    EXPECT_EQ(notes->partIndex, 1) << "the guitar part previews chords";
}

TEST_F(HitTest, HotSpots)
{
    struct Case {
        int x;
        int hitKind;
        std::vector<uint16_t> hints;
        std::string argument;
        int clickAction, clickValue, doubleClickAction, command;
    };
    // Fields follow Case: x, hit kind, hints, argument, click action and value, double-click
    // action, command id.
    const Case cases[] = {
        {2100, 2, {kIdsDynamic, kIdsHintClickForInformation}, "", kActionCommand, 3005, 0, 3005},
        {3100, 3, {kHintTextArgument, kIdsHintSetAsPlayer}, "Part 2", kActionSetPlayer, 2, 0, 0},
        {4100, 3, {kIdsClickToSetRegion, kHintTextArgument}, "Intro", kActionOpenSection, 0, 0, 0},
        {5100, 3, {kIdsHintPieceInformation}, "", 0, 0, kActionPieceInformation, 0},
        {6100, 0, {}, "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HitRecord* tip = Hit(kHitTooltip, {c.x, 500});
        ASSERT_NE(tip, nullptr) << c.x;
        EXPECT_EQ(Hints(*tip), c.hints) << c.x;
        EXPECT_EQ(tip->textArgument, c.argument) << c.x;
        HitRecord* click = Hit(kHitClick, {c.x, 500});
        EXPECT_EQ(click->clickAction, c.clickAction) << c.x;
        EXPECT_EQ(click->doubleClickAction, c.doubleClickAction) << c.x;
        // clickValue is only compared when there is a click action; the other cases leave it
        // unchecked.
        if (c.clickAction != 0) {
            EXPECT_EQ(click->clickValue, c.clickValue) << c.x;
        }
        // HitCommandId takes the same point without a HitRecord; only the first spot is expected
        // to give a command id.
        EXPECT_EQ(HitCommandId(model.get(), 0, c.x, 500, 0), c.command) << c.x;
    }
    // The section spot gives section 0; the player spot gives measure 2.
    EXPECT_EQ(GetHitSection(Hit(kHitClick, {4100, 500})), 0);
    EXPECT_EQ(GetHitMeasure(Hit(kHitClick, {3100, 500})), 2);
}

TEST_F(HitTest, StaffSignsAndStaffLines)
{
    struct Case {
        int sign;
        std::vector<uint16_t> hints;
        int clickAction, clickValue;
    };
    const Case cases[] = {
        {0, {kIdsGClef, kIdsHintClickForInformation}, kActionCommand, 3066},
        {1, {kIdsTablatureClef, kIdsHintClickForInformation}, kActionShowTuning, 2}, // on part 2's staff
        // "Key Signature of " "2" " flats"
        {2, {kIdsKeySignatureOf, kIdsDigitOne + 1, kIdsAccidentalPluralFirst + 2, kIdsHintClickForInformation},
         kActionCommand, 3042},
        // "Key Signature of " "1" "sharp"
        {3, {kIdsKeySignatureOf, kIdsDigitOne, kIdsAccidentalWordFirst, kIdsHintClickForInformation}, kActionCommand,
         3021},
        {4, {kIdsIrregularKeySignature, kIdsHintClickForInformation}, kActionCommand, 3020},
    };
    // Guards the staffSigns indexing in the loop, which uses each case's sign number directly.
    ASSERT_EQ(model->staffSigns.size(), 5u);
    for (const Case& c : cases) {
        const auto point = CentreOf(model->staffSigns[static_cast<size_t>(c.sign)].rect);
        HitRecord* tip = Hit(kHitTooltip, point);
        ASSERT_NE(tip, nullptr) << c.sign;
        // Every staff sign reports hit kind 2, unlike notes (1) and player lines (3).
        EXPECT_EQ(tip->hitKind, 2);
        EXPECT_EQ(Hints(*tip), c.hints) << c.sign;
        HitRecord* click = Hit(kHitClick, point);
        EXPECT_EQ(click->clickAction, c.clickAction) << c.sign;
        EXPECT_EQ(click->clickValue, c.clickValue) << c.sign;
    }
    HitRecord* tablature = Hit(kHitClick, CentreOf(model->staffSigns[1].rect));
    // Clicking the tablature clef previews the tuning's strings without shifting them, on the
    // guitar part.
    NoteListPtr strings(BuildPreviewNotes(tablature));
    EXPECT_EQ(Pitches(*strings), (std::vector<int>{28, 33, 38, 1}));
    EXPECT_EQ(strings->partIndex, 1);

    // Between the notes of part 1's staff: the player.
    HitRecord* lines = Hit(kHitTooltip, {3000, 2500});
    ASSERT_NE(lines, nullptr);
    // Staff lines report kind 3, the same kind as the player hot spot, with the part's name as the
    // argument.
    EXPECT_EQ(lines->hitKind, 3);
    EXPECT_EQ(lines->textArgument, "Part 1");
    EXPECT_EQ(Hints(*lines), (std::vector<uint16_t>{kHintTextArgument, kIdsHintMakeCurrentPlayer}));
    lines = Hit(kHitClick, {3000, 2500});
    // A single click does nothing here; only a double-click makes the part the player.
    EXPECT_EQ(lines->clickAction, 0);
    EXPECT_EQ(lines->doubleClickAction, kActionSetPlayer);
    EXPECT_EQ(GetHitMeasure(lines), 1);
}

TEST_F(HitTest, EmptyPlacesAndBadPages)
{
    EXPECT_EQ(Hit(kHitTooltip, {100, 100}), nullptr);
    EXPECT_EQ(Hit(kHitTooltip, {3000, 3300}), nullptr) << "between the staves";
    EXPECT_EQ(Hit(kHitTooltip, Centre(0, 0, 0, 0), 1), nullptr) << "no page 1";
    // A negative page is rejected in the same way as a page past the end.
    EXPECT_EQ(Hit(kHitTooltip, Centre(0, 0, 0, 0), -1), nullptr);
    // kHitNothing gives no record even over a note.
    EXPECT_EQ(Hit(kHitNothing, Centre(0, 0, 0, 0)), nullptr);
    EXPECT_EQ(HitTestScore(kHitTooltip, 0, 0, 10, 10, nullptr), nullptr);
    // Coordinates far outside the page give no record rather than a hit on a nearby element.
    EXPECT_EQ(HitTestScore(kHitTooltip, 0, 0, -70000, 70000, model.get()), nullptr);
}

TEST_F(HitTest, CommandIdsOfNotes)
{
    const auto [x, y] = Centre(0, 0, 0, 0);
    // Note and rest commands come from what the element is, not from any hot spot.
    EXPECT_EQ(HitCommandId(model.get(), 0, x, y, 0), 4142) << "a half note";
    const auto [restX, restY] = Centre(0, 0, 1, 0);
    EXPECT_EQ(HitCommandId(model.get(), 0, restX, restY, 0), 4143) << "a quarter rest";
    // An empty point answers 0, the same value as a hot spot with no command.
    EXPECT_EQ(HitCommandId(model.get(), 0, 100, 100, 0), 0);
    // A command lookup does not disturb a pending click.
    ASSERT_NE(Hit(kHitClick, Centre(0, 0, 0, 1)), nullptr);
    HitCommandId(model.get(), 0, x, y, 0);
    // The pending click survives the command lookup, so this double-click still selects a range.
    EXPECT_EQ(Hit(kHitDoubleClick, Centre(0, 0, 1, 1))->clickAction, kActionSelectRange);
}

TEST_F(HitTest, TuningNotes)
{
    NoteList list;
    // Asks for tuning 2, the one the spec defines, shifted by 2: each string is lowered by 2 but
    // kept at least 1.
    GetTuningNotes(model.get(), 2, &list, 2);
    EXPECT_EQ(Pitches(list), (std::vector<int>{26, 31, 36, 1})) << "transposed, never below 1";
    EXPECT_EQ(list.partIndex, 1);
    EXPECT_EQ(list.flags, 1);
    // The spec defines no tuning 3, so the six built-in strings come back unshifted.
    GetTuningNotes(model.get(), 3, &list, 0);
    EXPECT_EQ(Pitches(list), (std::vector<int>{40, 45, 50, 55, 59, 64})) << "the built-in tuning";
    // With no model and a shift of -100, the test expects six entries of 127 rather than values
    // held at 1.
    GetTuningNotes(nullptr, 0, &list, -100);
    EXPECT_EQ(Pitches(list), (std::vector<int>{127, 127, 127, 127, 127, 127}));
}

} // namespace
