// Part instrument table: filling, changing and choosing programs.
#include "playback/part_instruments.h"

#include "playback/midi_settings.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::ClassOfProgram;
using playback::InstrumentClass;
using playback::InstrumentDataFor;
using playback::OptionsProfile;
using playback::PartInstrumentTable;
using playback::PropPageMIDI;
using playback::kInstrumentDrums;
using playback::kInstrumentGuitar;
using playback::kInstrumentOther;
using playback::kInstrumentPiano;
using playback::kInstrumentVoice;

namespace {

// Programs as the score keeps them: one every second byte.
std::vector<uint8_t> Programs(std::initializer_list<int> programs)
{
    // This builds the layout SetInstruments reads: each program byte is followed by a filler byte,
    // so {0, 25} becomes {0, 0xEE, 25, 0xEE}. The reader must ignore the filler.
    std::vector<uint8_t> bytes;
    for (int p : programs) {
        bytes.push_back(static_cast<uint8_t>(p));
        bytes.push_back(0xEE);
    }
    return bytes;
}

// Each pair gives a program and the transposition InstrumentDataFor must return for it. Pairs sit
// on both sides of range edges (31/32, 39/40, 79/80) to pin where each range starts and stops.
// Program 128 is the drum row, with no transposition.
TEST(InstrumentDataTest, TransposingInstrumentsSoundWhereTheyShould)
{
    const std::vector<std::pair<int, int>> cases = {
        {0, 0}, {24, -12}, {31, -12}, {32, -12}, {39, -12}, {40, 0}, {43, -12}, {47, -12},
        {56, -2}, {59, -2}, {64, -2}, {71, -2}, {60, -7}, {69, -7}, {65, -9}, {66, -14},
        {67, -21}, {72, 12}, {73, 0}, {74, 12}, {79, 12}, {80, 0}, {128, 0},
    };
    for (const auto& [program, semitones] : cases)
        EXPECT_EQ(InstrumentDataFor(program).transposition, semitones) << "program " << program;
}

// Both time columns, minimumMs and decayMs, are checked for a sample of rows that includes drum
// row 128.
TEST(InstrumentDataTest, TimeColumnsOfTellingRows)
{
    const std::vector<std::tuple<int, int, int>> cases = {
        {0, 15, 180}, {24, 10, 5}, {25, 5, 25}, {32, 25, 50}, {40, 80, 70},
        {56, 20, 100}, {73, 40, 20}, {128, 0, 250},
    };
    for (const auto& [program, minimum, decay] : cases) {
        EXPECT_EQ(InstrumentDataFor(program).minimumMs, minimum) << "program " << program;
        EXPECT_EQ(InstrumentDataFor(program).decayMs, decay) << "program " << program;
    }
    // Anything that is no General MIDI program is the drum kit's row, never past the table.
    EXPECT_EQ(&InstrumentDataFor(200), &InstrumentDataFor(128));
    EXPECT_EQ(&InstrumentDataFor(-1), &InstrumentDataFor(128));
}

// The cases pin the class boundaries: 8 is still piano and 9 is not; 24 to 31 are guitar and 32 is
// not; 52 to 54 are voice while 51 and 55 are not; 128 is drums and 129 is other.
TEST(InstrumentDataTest, ClassOfPrograms)
{
    const std::vector<std::pair<int, InstrumentClass>> cases = {
        {0, kInstrumentPiano}, {8, kInstrumentPiano}, {9, kInstrumentOther}, {23, kInstrumentOther},
        {24, kInstrumentGuitar}, {31, kInstrumentGuitar}, {32, kInstrumentOther}, {51, kInstrumentOther},
        {52, kInstrumentVoice}, {54, kInstrumentVoice}, {55, kInstrumentOther}, {127, kInstrumentOther},
        {128, kInstrumentDrums}, {129, kInstrumentOther},
    };
    for (const auto& [program, instrumentClass] : cases)
        EXPECT_EQ(ClassOfProgram(program), instrumentClass) << "program " << program;
}

// Each entry starts with current equal to original. Its class follows ClassOfProgram, so for
// example 53 gives voice and 128 gives drums.
TEST(PartInstrumentTableTest, SetInstrumentsTakesEverySecondByte)
{
    PartInstrumentTable table;
    auto programs = Programs({0, 25, 53, 128, 40});
    table.SetInstruments(5, programs);
    ASSERT_EQ(table.Count(), 5);
    const std::vector<PartInstrumentTable::Entry> expected = {
        {0, 0, kInstrumentPiano}, {25, 25, kInstrumentGuitar}, {53, 53, kInstrumentVoice},
        {128, 128, kInstrumentDrums}, {40, 40, kInstrumentOther},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.Entries()[i].current, expected[i].current);
        EXPECT_EQ(table.Entries()[i].original, expected[i].original);
        EXPECT_EQ(table.Entries()[i].instrumentClass, expected[i].instrumentClass);
    }
}

// The count is clamped to the whole entries the bytes hold. A count of 1000 over four bytes gives
// 2, and a negative count gives 0. In {5, 0, 6} the trailing 6 lacks its second byte, so a count
// of 2 yields 1.
TEST(PartInstrumentTableTest, CountBeyondTheProgramsIsCut)
{
    PartInstrumentTable table;
    auto programs = Programs({10, 20});
    table.SetInstruments(1000, programs);
    EXPECT_EQ(table.Count(), 2);
    table.SetInstruments(-3, programs);
    EXPECT_EQ(table.Count(), 0);
    std::vector<uint8_t> odd = {5, 0, 6};   // half an entry at the end
    table.SetInstruments(2, odd);
    EXPECT_EQ(table.Count(), 1);
}

// FillIfEmpty fills only an empty table and returns whether it filled anything. The second call
// returns false and keeps the user's 73, while the original stays 40.
TEST(PartInstrumentTableTest, FillIfEmptyKeepsAFilledTable)
{
    PartInstrumentTable table;
    auto score = Programs({40, 41});
    EXPECT_TRUE(table.FillIfEmpty(2, score));
    table.SetInstrument(0, 73);
    EXPECT_FALSE(table.FillIfEmpty(2, score));
    int current = 0, original = 0;
    table.GetInstrument(0, &current, &original);
    EXPECT_EQ(current, 73);
    EXPECT_EQ(original, 40);
    // Two parts of an unfilled table would both fall back to the nylon guitar.
    EXPECT_EQ(table.AssignProgram(1, nullptr, nullptr, false), 41);
}

// This is the 16-bit overload. The expectation shows that only the low byte becomes the program:
// 0x0128 gives 0x28, which is 40. Program 128 still classifies as drums. A table that is already
// filled is left at 4 entries, and an empty list fills nothing and returns false.
TEST(PartInstrumentTableTest, FilledFromTheScoreModelsPrograms)
{
    PartInstrumentTable table;
    const std::vector<uint16_t> programs = {73, 128, 25, 0x0128};
    EXPECT_TRUE(table.FillIfEmpty(programs));
    ASSERT_EQ(table.Count(), 4);
    EXPECT_EQ(table.Entries()[0].current, 73);
    EXPECT_EQ(table.Entries()[1].instrumentClass, kInstrumentDrums);
    EXPECT_EQ(table.Entries()[2].instrumentClass, kInstrumentGuitar);
    EXPECT_EQ(table.Entries()[3].original, 40);
    EXPECT_FALSE(table.FillIfEmpty(std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(table.Count(), 4);
    EXPECT_FALSE(PartInstrumentTable().FillIfEmpty(std::vector<uint16_t>{}));
}

// A program outside the table, whether 200 or -5, restores the score's original program.
// GetInstrument accepts a null original. A part index out of range, above or below, writes 19 to
// both outputs.
TEST(PartInstrumentTableTest, SetAndGetInstrument)
{
    PartInstrumentTable table;
    auto programs = Programs({40, 0});
    table.SetInstruments(2, programs);
    int current = 0, original = 0;

    table.SetInstrument(0, 56);
    table.GetInstrument(0, &current, &original);
    EXPECT_EQ(current, 56);
    EXPECT_EQ(original, 40);

    table.SetInstrument(0, 200);   // restores the score's program
    table.GetInstrument(0, &current, &original);
    EXPECT_EQ(current, 40);

    table.SetInstrument(0, 56);
    table.SetInstrument(0, -5);    // no program at all: the score's program again
    table.GetInstrument(0, &current, nullptr);
    EXPECT_EQ(current, 40);

    table.SetInstrument(5, 10);    // no such part: ignored
    table.GetInstrument(5, &current, &original);
    EXPECT_EQ(current, 19);
    EXPECT_EQ(original, 19);
    table.GetInstrument(-1, &current, &original);
    EXPECT_EQ(current, 19);
    EXPECT_EQ(original, 19);
}

// FindGuitarPart gives the first part in guitar class, or -1 when there is none. ChordProgram
// gives that part's current program, or 24 with no guitar part. With {0, 40, 27, 25}, parts 2 and
// 3 are both guitars and part 2 is found. After SetInstrument(2, 30), the chord program follows
// the current program.
TEST(PartInstrumentTableTest, GuitarPartAndChordProgram)
{
    PartInstrumentTable table;
    EXPECT_EQ(table.FindGuitarPart(), -1);
    EXPECT_EQ(table.ChordProgram(), 24);
    auto programs = Programs({0, 40, 27, 25});
    table.SetInstruments(4, programs);
    EXPECT_EQ(table.FindGuitarPart(), 2);
    EXPECT_EQ(table.ChordProgram(), 27);
    table.SetInstrument(2, 30);
    EXPECT_EQ(table.ChordProgram(), 30);
}

// TempEnvironment keeps the MIDI profile settings out of the real environment. Part 0 plays 73 but
// transposes by -14, the row of its original 66, unless atPitch is set. vocalsDown moves only the
// voice part down 12, even at pitch. Numbers 128 and 300 give drum program 0, while part 5 (one
// past the last) and -1 give guitar 24 with 0.
TEST(PartInstrumentTableTest, AssignProgram)
{
    testing_support::TempEnvironment env;
    OptionsProfile profile{platform::AppProfile("Velmora", "Velmora Player")};
    PropPageMIDI settings(profile);
    PartInstrumentTable table;
    table.SetMidiSettings(&settings);
    auto programs = Programs({66, 52, 128, 24, 0});
    table.SetInstruments(5, programs);
    table.SetInstrument(0, 73);   // a flute plays the tenor sax part: still written for the sax

    struct Case {
        int number;
        bool atPitch;
        bool vocalsDown;
        int program, instrumentClass, transposition;
    };
    const Case cases[] = {
        {0, false, false, 73, kInstrumentOther, -14},
        {0, true, false, 73, kInstrumentOther, 0},
        {1, false, false, 52, kInstrumentVoice, 0},
        {1, false, true, 52, kInstrumentVoice, -12},
        {1, true, true, 52, kInstrumentVoice, -12},
        {2, false, false, 128, kInstrumentDrums, 0},
        {3, false, true, 24, kInstrumentGuitar, -12},
        {4, false, true, 0, kInstrumentPiano, 0},
        {128, false, false, 0, kInstrumentDrums, 0},
        {300, false, false, 0, kInstrumentDrums, 0},
        {5, false, false, 24, kInstrumentGuitar, 0},
        {-1, false, true, 24, kInstrumentGuitar, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("instrument " + std::to_string(c.number));
        // The flag is changed on the attached settings before each lookup. The second call checks
        // that null outputs still return the same program.
        settings.Edited().vocalsDown = c.vocalsDown;
        int instrumentClass = -1, transposition = -99;
        EXPECT_EQ(table.AssignProgram(c.number, &instrumentClass, &transposition, c.atPitch), c.program);
        EXPECT_EQ(instrumentClass, c.instrumentClass);
        EXPECT_EQ(transposition, c.transposition);
        EXPECT_EQ(table.AssignProgram(c.number, nullptr, nullptr, c.atPitch), c.program);
    }
    // With no settings attached, vocalsDown is no longer consulted, so voice part 1 gets a
    // transposition of 0.
    table.SetMidiSettings(nullptr);
    int transposition = 0;
    settings.Edited().vocalsDown = 1;
    table.AssignProgram(1, nullptr, &transposition, false);
    EXPECT_EQ(transposition, 0);
}

} // namespace
