// The score-data reader's musical tables, read back from what our writer made.
#include "scoredata_support_test.h"

#include <gtest/gtest.h>

using score::DynamicsList;
using score::FreeScoreModel;
using score::PartEntry;
using score::RampList;
using score::ScoreModel;
using score::ScoreModelExtension;
using score::SetScoreModelReleaseHook;
using score::TimingSource;

namespace {

using namespace mtdwriter;
using scoredata_test::DynamicsList;
using scoredata_test::RampList;
using scoredata_test::ReadBytes;
using scoredata_test::ReadSpec;
using scoredata_test::SmallScore;

// An empty chunk is not an error. It gives result 0 and an empty model with major version 0, and
// unlike a chunk with a measure table it gets no default timing source.
TEST(ScoreDataTables, EmptyChunkGivesAnEmptyModelWithoutTimingSource)
{
    auto read = ReadBytes({});
    ASSERT_EQ(read.result, 0);
    ASSERT_TRUE(read.model);
    EXPECT_TRUE(read.model->pages.empty());
    EXPECT_TRUE(read.model->timingSources.empty());
    EXPECT_EQ(read.model->majorVersion, 0);
}

// The hook lambda installed below captures nothing, so it reports the model it was given through
// this global.
ScoreModel* releasedModel = nullptr;

// Extension whose destructor increments the counter it points at, so the test can see that freeing
// the model destroyed the extension exactly once.
class CountedExtension : public ScoreModelExtension {
public:
    explicit CountedExtension(int* released) : released_(released) {}
    ~CountedExtension() override { ++*released_; }

private:
    int* released_;
};

// The model is released from ModelPtr before FreeScoreModel so it is not freed twice. The previous
// hook is restored straight after the free. The final call shows that a null model is accepted.
TEST(ScoreDataTables, FreeingAModelTellsTheHookAndReleasesTheExtension)
{
    auto read = ReadSpec(SmallScore());
    ASSERT_TRUE(read.model);
    int released = 0;
    read.model->extension = std::make_unique<CountedExtension>(&released);
    ScoreModel* model = read.model.release();
    // The current context's own hook comes back for the tests after this one.
    const score::ScoreModelReleaseHook previous = SetScoreModelReleaseHook([](ScoreModel* m) { releasedModel = m; });
    FreeScoreModel(model);
    SetScoreModelReleaseHook(previous);
    EXPECT_EQ(releasedModel, model);
    EXPECT_EQ(released, 1);
    FreeScoreModel(nullptr);
}

// A two-byte version {0,3} reads as minor 3. A three-byte version gives -2 and no model even
// though its first byte is still 0. Major version 1 gives -4 and no model.
TEST(ScoreDataTables, VersionIsExactlyTwoBytesAndMajorZero)
{
    ScoreDataSpec spec;
    spec.version = std::array<uint8_t, 2>{0, 3};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(read.model->minorVersion, 3);

    spec.patches = {{"mmpv", 2, {0}}}; // three bytes, first still 0
    read = ReadSpec(spec);
    EXPECT_EQ(read.result, -2);
    EXPECT_FALSE(read.model);

    spec.patches.clear();
    spec.version = std::array<uint8_t, 2>{1, 0};
    read = ReadSpec(spec);
    EXPECT_EQ(read.result, -4);
    EXPECT_FALSE(read.model);
}

// Sections come back grouped by kind, keeping their written order within a kind: "Verse" and
// "Intro" (kind 0) come before "Chorus" (kind 1). Paths stay with their names, and firstRegionId
// equals the section count, 3.
TEST(ScoreDataTables, SectionsKeepGroupsNamesAndPaths)
{
    ScoreDataSpec spec = SmallScore();
    spec.sections = {{"Verse", 0, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}}, {"Chorus", 1, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 0}},
                     {"Intro", 0, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}}};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const auto& sections = read.model->sections;
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, "Verse");
    EXPECT_EQ(sections[1].name, "Intro");
    EXPECT_EQ(sections[1].kind, 0);
    EXPECT_EQ(sections[2].name, "Chorus");
    EXPECT_EQ(sections[2].kind, 1);
    EXPECT_EQ(sections[2].start[2], 1);
    EXPECT_EQ(sections[0].end[3], 1);
    EXPECT_EQ(read.model->firstRegionId, 3);
}

// Three hundred sections (200 of kind 0, then 100 of kind 1) check that a count above 255
// survives. firstRegionId again equals the count, and "S299" stays last because the kind-1
// sections already follow the kind-0 ones.
TEST(ScoreDataTables, SectionCountAboveOneByteIsKept)
{
    ScoreDataSpec spec = SmallScore();
    for (int i = 0; i < 300; ++i)
        spec.sections.push_back({"S" + std::to_string(i), static_cast<uint8_t>(i < 200 ? 0 : 1), {}, {}});
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(read.model->sections.size(), 300u);
    EXPECT_EQ(read.model->firstRegionId, 300);
    EXPECT_EQ(read.model->sections[299].name, "S299");
}

TEST(ScoreDataTables, SectionNamePastTheBlockIsAnError)
{
    ScoreDataSpec spec = SmallScore();
    spec.sections = {{"A", 0, {}, {}}, {"B", 0, {}, {}}};
    // Names size 1 holds "A" without its end: the second name would start past the block.
    spec.patches = {{"mmpd", 4, {0, 1}}};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, -2);
}

// A start path whose third step is 2 lies outside SmallScore's layout. That step is reset to 0 and
// the read reports 5, while the end path, which lies inside the layout, is kept.
TEST(ScoreDataTables, SectionPathOutsideTheLayoutIsReset)
{
    ScoreDataSpec spec = SmallScore();
    spec.sections = {{"Far", 0, {0, 0, 2, 0, 0}, {0, 0, 1, 1, 0}}};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    ASSERT_TRUE(read.model);
    EXPECT_EQ(read.model->sections[0].start[2], 0);
    EXPECT_EQ(read.model->sections[0].end[3], 1);
}

// shapeIndex 1 ties the second note value to the second shape, whose fields are checked alongside
// it.
TEST(ScoreDataTables, NoteShapesAndValues)
{
    auto read = ReadSpec(SmallScore());
    ASSERT_EQ(read.result, 0);
    const ScoreModel& model = *read.model;
    ASSERT_EQ(model.noteShapes.size(), 2u);
    EXPECT_EQ(model.noteShapes[1].valueKind, 4);
    EXPECT_EQ(model.noteShapes[1].width, 220);
    EXPECT_EQ(model.noteShapes[1].height, 180);
    ASSERT_EQ(model.noteValues.size(), 2u);
    EXPECT_EQ(model.noteValues[1].duration, 24);
    EXPECT_EQ(model.noteValues[1].flags, 0x12);
    EXPECT_EQ(model.noteValues[1].pitch, 62);
    EXPECT_EQ(model.noteValues[1].shapeIndex, 1);
}

// The block announces five values but holds three. The count drops to 3 and the read still yields
// a model, with result 5.
TEST(ScoreDataTables, NoteValuesBlockShorterThanItsCountLowersTheCount)
{
    ScoreDataSpec spec;
    spec.noteShapes = {{3, 0, 200, 160}};
    spec.noteValues = {{48, 0, 60, 0}, {48, 0, 62, 0}, {48, 0, 64, 0}};
    spec.patches = {{"mmnd", 4, {0, 5}}}; // announce five values
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    ASSERT_TRUE(read.model);
    EXPECT_EQ(read.model->noteValues.size(), 3u);
}

// Shape 7 does not exist when there is only one shape, so the value keeps shape 0 and the read
// reports 5.
TEST(ScoreDataTables, NoteValueNamingAMissingShapeKeepsShapeZero)
{
    ScoreDataSpec spec;
    spec.noteShapes = {{3, 0, 200, 160}};
    spec.noteValues = {{48, 0, 60, 7}};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    EXPECT_EQ(read.model->noteValues[0].shapeIndex, 0);
}

// A hand-made three-byte "mmnd" with a zero header length gives 8 and an empty value table rather
// than a crash.
TEST(ScoreDataTables, NoteHeaderLengthZeroIsDamageNotACrash)
{
    ScoreDataSpec spec;
    spec.extraSubChunks = {Chunk::Make("mmnd", {0, 0, 0})};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 8);
    ASSERT_TRUE(read.model);
    EXPECT_TRUE(read.model->noteValues.empty());
}

// Definitions keep a negative value (-3) and a width beyond 16 bits (100000).
TEST(ScoreDataTables, HotspotDefinitions)
{
    ScoreDataSpec spec;
    spec.hotspotDefs = {{19, 1, -3, 400, 200}, {0, 3, 2, 100000, 20}};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const auto& defs = read.model->hotspotDefs;
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].subKind, 19);
    EXPECT_EQ(defs[0].value, -3);
    EXPECT_EQ(defs[0].width, 400);
    EXPECT_EQ(defs[1].actionKind, 3);
    EXPECT_EQ(defs[1].width, 100000);
}

// Both entry layouts, chosen by chordLayoutFlag, must read the same. largestStringCount is the
// highest string count of any chord, here 3.
TEST(ScoreDataTables, ChordsInBothEntryLayouts)
{
    for (bool layoutFlag : {true, false}) {
        ScoreDataSpec spec;
        spec.chordLayoutFlag = layoutFlag;
        spec.chords = {{"Am7", 5, 2, 7, 1, {{6, 1, 0, 0, 40}, {5, 0, 0, 0, 45}, {4, 0, 2, 2, 52}}}, {"G", 3, 0, 3, 0, {}}};
        auto read = ReadSpec(spec);
        ASSERT_EQ(read.result, 0) << layoutFlag;
        const auto& chords = read.model->chords;
        ASSERT_EQ(chords.size(), 2u);
        EXPECT_EQ(chords[0].name, "Am7");
        EXPECT_EQ(chords[0].root, 5);
        EXPECT_EQ(chords[0].rootKind, 2);
        EXPECT_EQ(chords[0].bass, 7);
        EXPECT_EQ(chords[0].bassKind, 1);
        ASSERT_EQ(chords[0].stringCount, 3);
        EXPECT_EQ(chords[0].strings[0].muted, 1);
        EXPECT_EQ(chords[0].strings[2].fret, 2);
        EXPECT_EQ(chords[0].strings[2].finger, 2);
        EXPECT_EQ(chords[0].strings[2].pitch, 52);
        EXPECT_EQ(chords[1].name, "G");
        EXPECT_EQ(chords[1].stringCount, 0);
        EXPECT_EQ(read.model->largestStringCount, 3);
    }
}

// Strings 1 to 14 have pitches 40 to 53. Only 12 are kept, so strings[11] has pitch 51, and the
// read reports 8. The second chord reading right shows that the two extra entries were consumed.
TEST(ScoreDataTables, ChordWithFourteenStringsKeepsTwelve)
{
    ScoreDataSpec spec;
    ChordSpec chord{"Big", 1, 0, 1, 0, {}};
    for (int s = 0; s < 14; ++s)
        chord.strings.push_back({static_cast<uint8_t>(s + 1), 0, 0, 0, static_cast<uint8_t>(40 + s)});
    spec.chords = {chord, {"Next", 2, 0, 2, 0, {}}};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 8);
    ASSERT_TRUE(read.model);
    EXPECT_EQ(read.model->chords[0].stringCount, 12);
    EXPECT_EQ(read.model->chords[0].strings[11].pitch, 51);
    EXPECT_EQ(read.model->chords[1].root, 2); // the extra strings were consumed
}

// Each patch overwrites the named bytes of "mmcd" so that the described size or entry check fails.
// Every case must end the read with -2 and no model.
TEST(ScoreDataTables, ChordBadSizesAndEntriesAreErrors)
{
    struct Case {
        const char* what;
        SubChunkPatch patch;
    } cases[] = {
        {"negative names size", {"mmcd", 3, {0xFF, 0xF0}}},
        {"negative entries size", {"mmcd", 5, {0x80, 0x00}}},
        {"strings past the entries", {"mmcd", 5, {0, 6}}},
    };
    for (const Case& c : cases) {
        ScoreDataSpec spec;
        spec.chords = {{"C", 1, 0, 1, 0, {{1, 0, 0, 0, 60}}}};
        spec.patches = {c.patch};
        auto read = ReadSpec(spec);
        EXPECT_EQ(read.result, -2) << c.what;
        EXPECT_FALSE(read.model) << c.what;
    }
}

// partFlags 0x03 gives noteFlag 1 and chordFlag 1. Programs are listed in part order. The menu
// starts with "All" (mask 0) and then gives each part its own bit, so Piano, the second part, gets
// 2.
TEST(ScoreDataTables, PartsProgramsTuningsAndMenu)
{
    ScoreDataSpec spec = SmallScore();
    spec.partFlags = 0x03;
    spec.tunings = {{2, {40, 45, 50, 55, 59, 64}}};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const ScoreModel& model = *read.model;
    ASSERT_EQ(model.parts.size(), 2u);
    EXPECT_EQ(model.noteFlag, 1);
    EXPECT_EQ(model.chordFlag, 1);
    EXPECT_EQ(model.programs, (std::vector<uint16_t>{73, 0}));
    const PartEntry& flute = model.parts[0];
    EXPECT_EQ(flute.valueA, 1);
    EXPECT_EQ(flute.valueB, 2);
    EXPECT_EQ(flute.valueE, 3);
    EXPECT_EQ(flute.staffPairRole, 2);
    ASSERT_EQ(flute.runs.size(), 1u);
    EXPECT_FALSE(flute.runs[0].measureIndexGiven);
    EXPECT_EQ(flute.runs[0].elementCount, 2);
    EXPECT_EQ(flute.runs[0].level, 4);
    const PartEntry& piano = model.parts[1];
    EXPECT_EQ(piano.previewPart, 1);
    ASSERT_EQ(piano.runs.size(), 1u);
    EXPECT_TRUE(piano.runs[0].measureIndexGiven);
    EXPECT_EQ(piano.runs[0].firstElement, 2);
    ASSERT_EQ(model.partMenu.size(), 3u);
    EXPECT_EQ(model.partMenu[0].name, "All");
    EXPECT_EQ(model.partMenu[0].mask, 0u);
    EXPECT_EQ(model.partMenu[2].name, "Piano");
    EXPECT_EQ(model.partMenu[2].mask, 2u);
    ASSERT_EQ(model.tunings.size(), 1u);
    EXPECT_EQ(model.tunings[0].key, 2);
    EXPECT_EQ(model.tunings[0].stringCount, 6);
    EXPECT_EQ(model.tunings[0].pitches[5], 64);
}

// 0x05 gives noteFlag 1 and chordFlag 2. Without the flags byte, which turns the header into
// eleven bytes, both flags stay 0.
TEST(ScoreDataTables, PartFlagsOnlyWithAnElevenByteHeader)
{
    ScoreDataSpec spec = SmallScore();
    spec.partFlags = 0x05;
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(read.model->noteFlag, 1);
    EXPECT_EQ(read.model->chordFlag, 2);

    spec.partFlagsByte = false;
    read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(read.model->noteFlag, 0);
    EXPECT_EQ(read.model->chordFlag, 0);
}

// Fifteen pitches are cut to 12 and the read reports 8. The next tuning still reads right, so the
// extra pitches were consumed.
TEST(ScoreDataTables, TuningWithMoreThanTwelvePitchesIsCut)
{
    ScoreDataSpec spec = SmallScore();
    TuningSpec tuning{1, {}};
    for (int i = 0; i < 15; ++i)
        tuning.pitches.push_back(static_cast<uint8_t>(30 + i));
    spec.tunings = {tuning, {2, {40, 45}}};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 8);
    ASSERT_EQ(read.model->tunings.size(), 2u);
    EXPECT_EQ(read.model->tunings[0].stringCount, 12);
    EXPECT_EQ(read.model->tunings[1].key, 2);
    EXPECT_EQ(read.model->tunings[1].pitches[1], 45);
}

// The menu has "All" plus one entry per part, 35 in all. Part 31 (menu entry 32) takes the last
// bit, 0x80000000; later parts get mask 0 and the read reports 8.
TEST(ScoreDataTables, PartsBeyondThirtyTwoGetNoMaskBit)
{
    ScoreDataSpec spec;
    for (int i = 0; i < 34; ++i)
        spec.parts.push_back(scoredata_test::Part("P" + std::to_string(i)));
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 8);
    ASSERT_EQ(read.model->partMenu.size(), 35u);
    EXPECT_EQ(read.model->partMenu[32].mask, 0x80000000u);
    EXPECT_EQ(read.model->partMenu[33].mask, 0u);
    EXPECT_EQ(read.model->partMenu[34].mask, 0u);
}

// Announcing more runs than are present gives 5. Trailing bytes after the runs give 8. Either way,
// the one run that is really there is kept.
TEST(ScoreDataTables, RunsAndRunBlocksThatLie)
{
    struct Case {
        const char* what;
        std::optional<uint16_t> announcedRuns;
        std::vector<uint8_t> trailer;
        size_t runs;
        int result;
    } cases[] = {
        {"fewer runs than announced", 3, {}, 1, 5},
        {"bytes left after the runs", std::nullopt, {9, 9}, 1, 8},
    };
    for (const Case& c : cases) {
        ScoreDataSpec spec = SmallScore();
        spec.parts[0].announcedRuns = c.announcedRuns;
        spec.parts[0].runTrailer = c.trailer;
        auto read = ReadSpec(spec);
        EXPECT_EQ(read.result, c.result) << c.what;
        ASSERT_TRUE(read.model) << c.what;
        EXPECT_EQ(read.model->parts[0].runs.size(), c.runs) << c.what;
    }
}

// The record length is patched to 1, which is less than its own two bytes. The read reports 8 and
// the part gets no runs.
TEST(ScoreDataTables, RunBlockLengthBelowItsOwnTwoBytes)
{
    ScoreDataSpec spec;
    spec.parts = {scoredata_test::Part("X")};
    // Header 11, names "X\0", one program byte: the part record starts at 14,
    // its record length at 20.
    spec.patches = {{"mmsd", 20, {0, 1}}};
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 8);
    ASSERT_TRUE(read.model);
    EXPECT_TRUE(read.model->parts[0].runs.empty());
}

// A preview part of 9 and a timing source of 4 point past their tables and are reset to 0. An
// element count of 50 is cut to 2, and the read reports 5.
TEST(ScoreDataTables, PartReferencesOutsideTheirTablesAreReset)
{
    ScoreDataSpec spec = SmallScore();
    spec.parts[0].previewPart = 9;
    spec.parts[1].firstTimingSource = 4;
    spec.parts[1].runs[0].elementCount = 50;
    auto read = ReadSpec(spec);
    EXPECT_EQ(read.result, 5);
    EXPECT_EQ(read.model->parts[0].previewPart, 0);
    EXPECT_EQ(read.model->parts[1].firstTimingSource, 0);
    EXPECT_EQ(read.model->parts[1].runs[0].elementCount, 2); // cut to the elements there are
}

// TempoList here is the second ramp list, the one written with 0 as its first argument, not the
// first list.
TEST(ScoreDataTables, DynamicsAndRampsWithTheTempoList)
{
    ScoreDataSpec spec;
    spec.dynamics = {DynamicsList(1, {{0, 80}, {3, 100}}), DynamicsList(2, {{1, 64}})};
    spec.ramps = {RampList(1, {{100, 300, 60, 90}}), RampList(0, {{0, 0, 48, 120}, {4, 8, 48, 60}})};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const ScoreModel& model = *read.model;
    ASSERT_EQ(model.dynamicsLists.size(), 2u);
    EXPECT_EQ(model.dynamicsLists[0].voiceMask, 1u);
    ASSERT_EQ(model.dynamicsLists[0].items.size(), 2u);
    EXPECT_EQ(model.dynamicsLists[0].items[1].measureIndex, 3u);
    EXPECT_EQ(model.dynamicsLists[0].items[1].level, 100);
    ASSERT_EQ(model.rampLists.size(), 2u);
    EXPECT_EQ(model.rampLists[0].items[0].end, 300u);
    ASSERT_NE(model.TempoList(), nullptr);
    EXPECT_EQ(model.TempoList()->items[1].start, 4u);
    EXPECT_EQ(model.TempoList()->items[1].end, 8u);
    EXPECT_EQ(model.TempoList()->items[1].last, 60);
}

// The same count and trailer faults are tried on a dynamics list and on a ramp list. The items
// actually present are kept in both.
TEST(ScoreDataTables, ListsThatLieAboutTheirItems)
{
    struct Case {
        const char* what;
        std::optional<uint16_t> announced;
        std::vector<uint8_t> trailer;
        int result;
    } cases[] = {
        {"fewer items than announced", 4, {}, 5},
        {"bytes left over", std::nullopt, {1}, 8},
    };
    for (const Case& c : cases) {
        ScoreDataSpec dynamics;
        dynamics.dynamics = {{1, {{0, 80}, {3, 100}}, c.announced, c.trailer}};
        auto read = ReadSpec(dynamics);
        EXPECT_EQ(read.result, c.result) << c.what;
        EXPECT_EQ(read.model->dynamicsLists[0].items.size(), 2u) << c.what;

        ScoreDataSpec ramps;
        ramps.ramps = {{0, {{0, 2, 48, 90}}, c.announced, c.trailer}};
        read = ReadSpec(ramps);
        EXPECT_EQ(read.result, c.result) << c.what;
        EXPECT_EQ(read.model->rampLists[0].items.size(), 1u) << c.what;
    }
}

// The explicit length keeps control bytes and the final 0x05 in the lyric text. The lyric menu
// gives each line its own bit, so the second line gets 2.
TEST(ScoreDataTables, LyricLinesAndTheirMenu)
{
    ScoreDataSpec spec;
    spec.lyricLines = {{"Verse 1", std::string("Hel\x01lo\x02world\x05", 13)}, {"Verse 2", "la"}};
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const ScoreModel& model = *read.model;
    ASSERT_EQ(model.lyricLines.size(), 2u);
    EXPECT_EQ(model.lyricLines[0].text, std::string("Hel\x01lo\x02world\x05", 13));
    EXPECT_EQ(model.lyricLines[1].name, "Verse 2");
    ASSERT_EQ(model.lyricLineMenu.size(), 2u);
    EXPECT_EQ(model.lyricLineMenu[1].mask, 2u);
}

// Checks signed, negative and full 32-bit fields of a timing source. A source without texts
// reports hasFirstText false.
TEST(ScoreDataTables, TimingSources)
{
    ScoreDataSpec spec = SmallScore();
    spec.timingSources = {{0, 0, 0, 0, 0, 0, 0, 0, 0, std::nullopt, std::nullopt},
                          {1, 7, 1, 4, -2, 0xCAFE1234u, -300, 11, -12, "Disc", "Track 7"}};
    // Adds a second measure column, so the column 1 named by the second source is present.
    spec.measureTable->columns.push_back({60, 110});
    auto read = ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    const auto& sources = read.model->timingSources;
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_FALSE(sources[0].hasFirstText);
    const TimingSource& cd = sources[1];
    EXPECT_EQ(cd.kind, 1);
    EXPECT_EQ(cd.sourceValue, 7);
    EXPECT_EQ(cd.column, 1);
    EXPECT_EQ(cd.secondValue, 4);
    EXPECT_EQ(cd.transposition, -2);
    EXPECT_EQ(cd.recordingIdentity, 0xCAFE1234u);
    EXPECT_EQ(cd.offset, -300);
    EXPECT_EQ(cd.valueC, 11);
    EXPECT_EQ(cd.valueD, -12);
    EXPECT_EQ(cd.firstText, "Disc");
    EXPECT_EQ(cd.secondText, "Track 7");
}

// No timing sources are written, but SmallScore has a measure table, so the reader adds one source
// with every checked field zero.
TEST(ScoreDataTables, MeasuresWithoutSourcesGetOneAllZeroSource)
{
    auto read = ReadSpec(SmallScore());
    ASSERT_EQ(read.result, 0);
    ASSERT_EQ(read.model->timingSources.size(), 1u);
    const TimingSource& source = read.model->timingSources[0];
    EXPECT_EQ(source.kind, 0);
    EXPECT_EQ(source.column, 0);
    EXPECT_EQ(source.offset, 0);
    EXPECT_EQ(source.transposition, 0);
}

} // namespace
