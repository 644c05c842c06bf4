// The cue-sheet check in front of libcdio: what real sheets hold passes,
// anything out of order or out of bounds is refused, and the sheet we write
// for libcdio says the same disc.
#include "platform/cdaudio/cue_sheet.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::cdaudio;

namespace {

// As a ripping program writes one: remarks, CD-TEXT, catalog, pregaps,
// flags, ISRC, Windows line ends and a byte-order mark.
constexpr const char* kRippedSheet =
    "\xEF\xBB\xBFREM GENRE Classical\r\n"
    "REM DATE 1999\r\n"
    "CATALOG 0123456789012\r\n"
    "PERFORMER \"Quartet\"\r\n"
    "TITLE \"Nocturnes & Preludes\"\r\n"
    "FILE \"Nocturnes (Disc 1).bin\" BINARY\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"First\"\r\n"
    "    FLAGS DCP PRE\r\n"
    "    ISRC ABCDE1234567\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    PREGAP 00:02:00\r\n"
    "    INDEX 00 00:03:10\r\n"
    "    INDEX 01 00:05:25\r\n"
    "    INDEX 02 00:09:00\r\n"
    "  TRACK 03 MODE1/2352\r\n"
    "    INDEX 01 00:12:30\r\n";

// A track starts at its INDEX 01, not at its PREGAP or INDEX 00, in frames of 75 per second:
// 00:05:25 is 5 * 75 + 25 = 400 and 00:12:30 is 12 * 75 + 30 = 930.
TEST(CueSheet, ReadsWhatARippedSheetHolds)
{
    std::string problem;
    const auto sheet = CueSheet::Parse(kRippedSheet, problem);
    ASSERT_TRUE(sheet) << problem;
    EXPECT_EQ(sheet->DataFile(), "Nocturnes (Disc 1).bin");
    EXPECT_EQ(sheet->Title(), "Nocturnes & Preludes");
    ASSERT_EQ(sheet->Tracks().size(), 3u);
    const int32_t starts[] = {0, 400, 930};
    const char* modes[] = {"AUDIO", "AUDIO", "MODE1/2352"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet->Tracks()[i].number, i + 1);
        EXPECT_EQ(sheet->Tracks()[i].start, starts[i]);
        EXPECT_EQ(sheet->Tracks()[i].mode, modes[i]);
    }
}

TEST(CueSheet, TheSheetWeWriteSaysTheSameDisc)
{
    std::string problem;
    const auto sheet = CueSheet::Parse(kRippedSheet, problem);
    ASSERT_TRUE(sheet) << problem;
    // The written sheet keeps only the title, a FILE line naming the given data file and each
    // track with its INDEX 01; remarks, catalog, performer, flags, ISRC, pregaps, other indexes,
    // CR line ends and the byte-order mark are all dropped.
    const std::string written = sheet->Render("disc.bin");
    EXPECT_EQ(written,
              "TITLE \"Nocturnes & Preludes\"\n"
              "FILE \"disc.bin\" BINARY\n"
              "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    INDEX 01 00:05:25\n"
              "  TRACK 03 MODE1/2352\n    INDEX 01 00:12:30\n");
    // Parsing the written sheet again must give back the same title and the same start frame for
    // each track.
    const auto again = CueSheet::Parse(written, problem);
    ASSERT_TRUE(again) << problem;
    EXPECT_EQ(again->DataFile(), "disc.bin");
    EXPECT_EQ(again->Title(), sheet->Title());
    ASSERT_EQ(again->Tracks().size(), sheet->Tracks().size());
    for (std::size_t i = 0; i < again->Tracks().size(); ++i)
        EXPECT_EQ(again->Tracks()[i].start, sheet->Tracks()[i].start);
}

TEST(CueSheet, RefusesSheetsOutOfOrderOrOutOfBounds)
{
    const std::string file = "FILE \"a.bin\" BINARY\n";
    const std::string one = "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // Numbers here have no leading zeros, so track n reads "TRACK n" and starts n seconds in:
    // track 61 gets "INDEX 01 1:1:00". The accepted case shows such short fields pass and that
    // each start lies after the one before.
    std::string ninetyNine = file;
    for (int n = 1; n <= 99; ++n)
        ninetyNine += "TRACK " + std::to_string(n) + " AUDIO\nINDEX 01 " + std::to_string(n / 60) + ":"
                      + std::to_string(n % 60) + ":00\n";
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    // Each refused case breaks one rule while the rest of the sheet stays valid, so the refusal
    // can only come from that rule.
    const Case cases[] = {
        {"the smallest sheet", file + one, true},
        {"an unquoted file name", "FILE a.bin BINARY\n" + one, true},
        {"a full disc of 99 tracks", ninetyNine, true},
        {"TRACK 99 before TRACK 01", file + "TRACK 99 AUDIO\nTRACK 01 AUDIO\n", false},
        {"tracks out of order with their indexes",
         file + "TRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n", false},
        {"a first track other than 1", file + "TRACK 05 AUDIO\nINDEX 01 00:00:00\n", false},
        {"a gap in the numbers", file + one + "TRACK 03 AUDIO\nINDEX 01 00:01:00\n", false},
        {"a repeated number", file + one + "TRACK 01 AUDIO\nINDEX 01 00:01:00\n", false},
        {"a hundredth track", ninetyNine + "TRACK 100 AUDIO\nINDEX 01 20:00:00\n", false},
        {"track number zero", file + "TRACK 00 AUDIO\nINDEX 01 00:00:00\n", false},
        {"a negative track number", file + "TRACK -1 AUDIO\nINDEX 01 00:00:00\n", false},
        {"a track that starts before the last", file + one + "TRACK 02 AUDIO\nINDEX 01 00:00:00\n", false},
        {"an index going back", file + "TRACK 01 AUDIO\nINDEX 01 00:02:00\nINDEX 02 00:01:00\n", false},
        {"index numbers out of order", file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 01 00:01:00\n", false},
        {"a track without INDEX 01", file + "TRACK 01 AUDIO\nINDEX 00 00:00:00\n", false},
        {"no tracks", file, false},
        {"no FILE line", one, false},
        {"two FILE lines", file + file + one, false},
        {"FILE after a track", file + one + file, false},
        {"a data file of type WAVE", "FILE \"a.wav\" WAVE\n" + one, false},
        {"an unknown track mode", file + "TRACK 01 CDG\nINDEX 01 00:00:00\n", false},
        {"seconds past 59", file + "TRACK 01 AUDIO\nINDEX 01 00:60:00\n", false},
        {"frames past 74", file + "TRACK 01 AUDIO\nINDEX 01 00:00:75\n", false},
        {"a three-digit minute", file + "TRACK 01 AUDIO\nINDEX 01 100:00:00\n", false},
        {"an unterminated quote", "FILE \"a.bin BINARY\n" + one, false},
        {"an unknown keyword", file + one + "SOMETHING else\n", false},
        {"a lower-case keyword", file + "track 01 AUDIO\nINDEX 01 00:00:00\n", false},
        {"CD-TEXT read from another file", "CDTEXTFILE \"a.cdt\"\n" + file + one, false},
        {"a NUL byte", file + one + std::string("REM a\0b\n", 8), false},
        {"a bare carriage return", file + "TRACK 01 AUDIO\rINDEX 01 00:00:00\n", false},
        {"a line too long", file + one + "REM " + std::string(kMaxCueLineLength, 'x') + "\n", false},
        {"a sheet too long", file + one + std::string(kMaxCueSheetBytes, '\n'), false},
        {"a catalog of 12 digits", "CATALOG 012345678901\n" + file + one, false},
        {"words after an index", file + "TRACK 01 AUDIO\nINDEX 01 00:00:00 more\n", false},
    };
    // The problem text is printed with each failure, which shows which rule a wrongly refused
    // sheet broke.
    for (const Case& c : cases) {
        std::string problem;
        const auto sheet = CueSheet::Parse(c.text, problem);
        EXPECT_EQ(sheet.has_value(), c.accepted) << c.what << ": " << problem;
        if (!c.accepted) {
            // A refusal must always come with a reason, since the caller has nothing else to
            // report.
            EXPECT_FALSE(problem.empty()) << c.what;
        }
    }
}

TEST(CueSheet, DataFileStaysInsideTheSheetsFolder)
{
    // CueDataFilePath resolves a FILE name against the sheet's folder, so "disc.bin" becomes
    // "/discs/album/disc.bin".
    const std::filesystem::path cue = "/discs/album/disc.cue";
    struct Case {
        const char* name;
        const char* path;   // nullptr: refused
    };
    // Dots and doubled slashes are folded away, but any name that climbs out of the folder, is
    // absolute, names a drive, or is empty or "." gives no path at all.
    const Case cases[] = {
        {"disc.bin", "/discs/album/disc.bin"},
        {"Other Name.bin", "/discs/album/Other Name.bin"},
        {"data/disc.bin", "/discs/album/data/disc.bin"},
        {"./data//disc.bin", "/discs/album/data/disc.bin"},
        {"../disc.bin", nullptr},
        {"data/../../disc.bin", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\Music\\disc.bin", nullptr},
        {"", nullptr},
        {".", nullptr},
    };
    for (const Case& c : cases) {
        const auto path = CueDataFilePath(cue, c.name);
        if (c.path) {
            ASSERT_TRUE(path) << c.name;
            EXPECT_EQ(*path, std::filesystem::path(c.path)) << c.name;
        } else {
            EXPECT_FALSE(path) << c.name;
        }
    }
}

} // namespace
