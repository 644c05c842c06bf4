// What Change Instrument(s) gives the instruments dialog from the piece and
// keeps after it: pitch names, the singing range of "Iins", the key of
// "Iton", the save box, and the choices written into the file.
#include "app/instrument_choices.h"

#include "app/pellum_doc.h"
#include "support/stub_document_host.h"
#include "support/temp_environment.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include <string>

using playback::InstrumentListModel;

namespace {

using namespace app;

// Cases show C4 as 60, each semitone adding one: Bb3 is 58 and G3 is 55. A sharp adds one and a
// flat, written 'b' or '-', takes one away, so Cb4 is 59. Letters may be lower case, H and names
// without an octave fail, and a failed read returns 0 and leaves the cursor at 0.
TEST(ParsePitchName, ReadsNamesSharpsFlatsAndOctaves)
{
    struct Case {
        const char* text;
        int note;
        const char* name;
        size_t cursor; // after the call
    };
    // "Range A0" leaves the cursor at 8: letters not followed by a full name are passed over.
    // "g3-C5" leaves it at 3, just past the dash that follows the octave, so a dash there is not
    // read as a flat.
    const Case cases[] = {
        {"C4", 60, "C4", 2},       {"C#4", 61, "C#4", 3},   {"Bb3", 58, "Bb3", 3},   {"Cb4", 59, "Cb4", 3},
        {"B-3", 58, "Bb3", 3},     {"g3-C5", 55, "G3", 3},  {"Range A0", 21, "A0", 8}, {"H4", 0, "", 0},
        {"C", 0, "", 0},           {"Eb", 0, "", 0},         {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        size_t cursor = 0;
        std::string name;
        EXPECT_EQ(ParsePitchName(c.text, &cursor, &name), c.note) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(cursor, c.cursor) << c.text;
    }
    // The second name is read from where the first ended, past the dash.
    size_t cursor = 0;
    std::string first, second;
    EXPECT_EQ(ParsePitchName("G3-C5", &cursor, &first), 55);
    // The cursor is 3 here, so this call reads C5, which is 72 (60 plus 12).
    EXPECT_EQ(ParsePitchName("G3-C5", &cursor, &second), 72);
    EXPECT_EQ(second, "C5");
    // With the cursor at the end, the call returns 0 again.
    EXPECT_EQ(ParsePitchName("G3-C5", &cursor, &second), 0) << "nothing after the end";
}

TEST(SingingRange, TheVoiceLineEndsTheSearch)
{
    struct Case {
        const char* text;
        int lowest;
        int highest;
        const char* range;
    };
    // C7 is 96, three octaves above 60. The "Voice" case yields nothing even though the Flute line
    // after it has a range, so a voice line stops the search whether or not it holds one.
    const Case cases[] = {
        {"Piano A0-C8\nVocal G3-C5\nFlute C4-C7\n", 55, 72, "G3-C5"},
        {"Piano A0-C8\nFlute C4-C7", 60, 96, "C4-C7"},  // later lines replace earlier ones; a last line without a break counts
        {"Voice\nFlute C4-C7", -1, -1, ""},             // the voice line names no range: nothing
        {"Piano A0\nsolo", -1, -1, ""},                 // one name is no range
        {"", -1, -1, ""},
    };
    // When no range is found, both notes are -1 and the text is empty.
    for (const Case& c : cases) {
        const SingingRange range = SingingRangeOf(c.text);
        EXPECT_EQ(range.lowest, c.lowest) << c.text;
        EXPECT_EQ(range.highest, c.highest) << c.text;
        EXPECT_EQ(range.text, c.range) << c.text;
    }
}

class InstrumentChoicesTest : public ::testing::Test {
protected:
    // Builds a two-part piece from the score description and writes it as a file in the temporary
    // root. The "Iins" and "Iton" records are added only when their argument is non-empty, so an
    // empty string gives a file without that record.
    std::filesystem::path WritePiece(const std::string& ranges, const std::string& key)
    {
        const std::string text = "title Choices\nkey 0\ntime 4/4\ntempo 100\nperline 4\n"
                                 "part Voice | program 52 | clef treble\npart Piano | program 0 | clef bass\n"
                                 "measure\nVoice: c5/1\nPiano: c3/1\nmeasure\nVoice: d5/1\nPiano: g2/1\n";
        scoregen::ScoreDescription description;
        std::string error;
        EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
        mtdwriter::ScoreSpec spec = scoregen::MakeScore(description);
        if (!ranges.empty())
            spec.info.push_back({"Iins", ranges});
        if (!key.empty())
            spec.info.push_back({"Iton", key});
        const auto path = env_.Root() / "choices.mtd";
        EXPECT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(spec)));
        return path;
    }

    testing_support::TempEnvironment env_;
    testing_support::StubDocumentHost host_;
};

TEST_F(InstrumentChoicesTest, TheDialogGetsTheRangeTheKeyAndTheSaveBox)
{
    const auto path = WritePiece("Piano A0-C8\nVocal G3-C5\n", "Eb major");
    {
        CPellumDoc document(host_);
        ASSERT_TRUE(document.OnOpenDocument(path));
        // The transposition passed in, 3, is expected back unchanged in the settings. The range
        // comes from the Vocal line through the same rule as SingingRangeOf: G3-C5 gives 55 and
        // 72.
        const InstrumentListModel::Settings settings = InstrumentDialogSettings(document, 3);
        EXPECT_EQ(settings.lowestNote, 55);
        EXPECT_EQ(settings.highestNote, 72);
        EXPECT_EQ(settings.rangeText, "G3-C5");
        EXPECT_EQ(settings.keyText, "Eb major");
        EXPECT_EQ(settings.transposition, 3);
        EXPECT_TRUE(settings.showSaveOption);
        EXPECT_FALSE(settings.saveChanges) << "no record in the file yet";

        // Kept with the box ticked: the choices go into the file.
        document.Instruments().SetInstrument(1, 40);
        InstrumentListModel::Settings chosen = settings;
        chosen.transposition = -2;
        chosen.saveChanges = true;
        EXPECT_TRUE(KeepInstrumentChoices(document, chosen));
        EXPECT_EQ(document.Transposition(), -2);
    }
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_EQ(document.Transposition(), -2);
    int current = 0, original = 0;
    // Only the current instrument is checked; the original one is read but not compared.
    document.Instruments().GetInstrument(1, &current, &original);
    EXPECT_EQ(current, 40);
    // The box now starts ticked because the save above left a record in the file.
    EXPECT_TRUE(InstrumentDialogSettings(document, 0).saveChanges) << "a record is there: the box starts ticked";
}

TEST_F(InstrumentChoicesTest, UntickedOrReadOnlyNothingIsWritten)
{
    // "Flute solo" holds a single name, so there is no range. The empty key adds no "Iton" record,
    // which leaves keyText empty.
    const auto path = WritePiece("Flute solo", "");
    // The size taken before is compared afterwards. An unchanged size is how the test sees that
    // nothing was written.
    const auto size = std::filesystem::file_size(path);
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(path));
    const InstrumentListModel::Settings settings = InstrumentDialogSettings(document, 0);
    EXPECT_EQ(settings.lowestNote, -1) << "no range: Test Range stays off";
    EXPECT_EQ(settings.keyText, "");
    document.Instruments().SetInstrument(0, 12);
    InstrumentListModel::Settings chosen = settings;
    chosen.transposition = 5;
    // Keeping still succeeds with the box unticked and changes the document's transposition in
    // memory.
    EXPECT_TRUE(KeepInstrumentChoices(document, chosen));
    EXPECT_EQ(document.Transposition(), 5) << "heard, though not saved";
    EXPECT_EQ(std::filesystem::file_size(path), size);
}

} // namespace
