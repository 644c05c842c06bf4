// The command line's words, the saturating number reader, where a
// command-line MIDI export writes and the file name a later start hands over.
#include "app/desktop/command_line.h"
#include "app/command_line_export.h"
#include "app/midi_export.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <vector>

namespace {

using namespace app;
namespace fs = std::filesystem;

// Puts a program name in front as the first word, as the parser's argument count and array expect;
// the words vector is taken by value, so the caller's list is untouched. install goes to the
// constructor and decides whether install words are read.
PellumCommandLineInfo Parse(std::vector<const char*> words, bool install = false)
{
    PellumCommandLineInfo info(install);
    words.insert(words.begin(), "Brevilon");
    ParseCommandLine(static_cast<int>(words.size()), words.data(), &info);
    return info;
}

// "/5" sets only the first page and leaves the last at 0, a trailing "-" gives 32767 as the last,
// a missing first becomes 1, "-" works like "/", and a first page past int range saturates to
// INT_MAX.
TEST(CommandLineTest, PageRanges)
{
    struct Case {
        const char* word;
        int first, last;
    } cases[] = {{"/5", 5, 0}, {"/5-", 5, 32767}, {"/5-9", 5, 9}, {"/-3", 1, 3}, {"--3", 1, 3},
                 {"/99999999999", INT_MAX, 0}};
    for (const Case& c : cases) {
        PellumCommandLineInfo info = Parse({c.word});
        EXPECT_EQ(info.firstPage, c.first) << c.word;
        EXPECT_EQ(info.lastPage, c.last) << c.word;
    }
}

TEST(CommandLineTest, MidiExportWords)
{
    // "-m" marks an export through the print shell command, with the next word as the file.
    PellumCommandLineInfo info = Parse({"-m", "song.mtd"});
    EXPECT_TRUE(info.midiExport);
    EXPECT_FALSE(info.plainStart);
    EXPECT_EQ(info.shellCommand, ShellCommand::kFilePrint);
    EXPECT_EQ(info.fileName, "song.mtd");

    // "/mt" takes a second word, kept as printerName, and uses the print-to command.
    info = Parse({"/mt", "song.mtd", "out.mid", "/quiet"});
    EXPECT_TRUE(info.midiExport);
    EXPECT_TRUE(info.quiet);
    EXPECT_EQ(info.shellCommand, ShellCommand::kFilePrintTo);
    EXPECT_EQ(info.printerName, "out.mid");

    // The unknown dash word is kept in libraryFlags without its dash.
    info = Parse({"-M", "song.mtd"});
    EXPECT_FALSE(info.midiExport) << "words are case-sensitive";
    EXPECT_EQ(info.libraryFlags, std::vector<std::string>{"M"});
    info = Parse({"/M", "song.mtd"});
    EXPECT_FALSE(info.midiExport) << "not a word of ours, so after \"/\" a path";
    EXPECT_EQ(info.fileName, "/M");
}

TEST(CommandLineTest, BrowserWordsAndAbsolutePaths)
{
    // The digits after "/hwnd" are read as hexadecimal; "zz" has none, which gives 0 while
    // fromBrowser is still set.
    PellumCommandLineInfo info = Parse({"/hwnd1A2B"});
    EXPECT_TRUE(info.fromBrowser);
    EXPECT_EQ(info.browserWindow, 0x1A2Bu);
    info = Parse({"/hwndzz"});
    EXPECT_TRUE(info.fromBrowser);
    EXPECT_EQ(info.browserWindow, 0u);
    info = Parse({"/back", "piece.mtd"});
    EXPECT_EQ(info.fileName, "piece.mtd") << "from the browser: the file is the document, not a Back target";
    info = Parse({"/tmp/some folder/piece.mtd"});
    EXPECT_EQ(info.fileName, "/tmp/some folder/piece.mtd") << "an absolute path is not a flag";
    // Without the install argument the test expects startMenuMode 1; with it, the word after
    // /StartMenu is the folder and the next is the file.
    info = Parse({"/StartMenu", "a", "b"});
    EXPECT_EQ(info.startMenuMode, 1) << "install words need /install first";
    info = Parse({"/StartMenu", "Folder", "doc.mtd"}, true);
    EXPECT_EQ(info.startMenuFolder, "Folder");
    EXPECT_EQ(info.fileName, "doc.mtd");
}

TEST(CommandLineTest, NumbersAreReadSaturating)
{
    // Leading spaces are skipped, reading stops at the first non-digit, no digits give 0, and
    // values past int range stop at INT_MIN or INT_MAX.
    EXPECT_EQ(ParseSaturatingInt("12"), 12);
    EXPECT_EQ(ParseSaturatingInt("  12abc"), 12);
    EXPECT_EQ(ParseSaturatingInt("abc"), 0);
    EXPECT_EQ(ParseSaturatingInt("-7"), -7);
    EXPECT_EQ(ParseSaturatingInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(ParseSaturatingInt("-99999999999999999999"), INT_MIN);
}

// The output takes the score's name with its extension replaced by ".mid", whatever the
// extension's letter case; a name without one gets ".mid" added, and a dot in a folder name is
// left alone. A given output keeps its folder and name, but an ".MTD" extension is replaced as
// well.
TEST(CommandLineTest, ExportOutputNeverOverwritesTheScore)
{
    struct Case {
        const char* score;
        const char* given;
        const char* output;
    } cases[] = {
        {"/music/song.mtd", "", "/music/song.mid"},
        {"/music/SONG.MTD", "", "/music/SONG.mid"},
        {"/music/song", "", "/music/song.mid"},
        {"/music/v1.2/song.mtd", "", "/music/v1.2/song.mid"},
        {"/music/song.mtd", "/out/take.mid", "/out/take.mid"},
        {"/music/song.mtd", "/out/take.MTD", "/out/take.mid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MidiExportOutput(c.score, c.given), std::filesystem::path(c.output)) << c.score << " " << c.given;
}

TEST(CommandLineTest, ExportPageRanges)
{
    // The outputs start at -1, so a call that leaves them unwritten shows in the checks.
    int first = -1, last = -1;
    EXPECT_FALSE(ExportPageRange(0, 0, 5, &first, &last));
    ASSERT_TRUE(ExportPageRange(2, 0, 5, &first, &last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    ASSERT_TRUE(ExportPageRange(4, 2, 5, &first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    ASSERT_TRUE(ExportPageRange(9, 2, 5, &first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

} // namespace

namespace {

TEST(CommandLineTest, SlashWordsAreFlagsOnlyWhenTheyAreOurs)
{
    // Flags are the program's own words, page ranges and the "/hwnd" prefix; letter case counts,
    // and a bare "/" or a word without "/" is not a flag.
    EXPECT_TRUE(app::IsSlashFlag("/play"));
    EXPECT_TRUE(app::IsSlashFlag("/5-9"));
    EXPECT_TRUE(app::IsSlashFlag("/-3"));
    EXPECT_TRUE(app::IsSlashFlag("/hwnd12"));
    EXPECT_FALSE(app::IsSlashFlag("/Play")) << "not one of the words";
    EXPECT_FALSE(app::IsSlashFlag("/music")) << "an unknown word is a path";
    EXPECT_FALSE(app::IsSlashFlag("/tmp/a.mtd"));
    EXPECT_FALSE(app::IsSlashFlag("/"));
    EXPECT_FALSE(app::IsSlashFlag("play"));

    // A path at the root is the file name and is not kept as a library flag.
    PellumCommandLineInfo info = Parse({"/song.mtd"});
    EXPECT_EQ(info.fileName, "/song.mtd") << "a file at the root is a file";
    EXPECT_TRUE(info.libraryFlags.empty());
    // Dash and slash words can be mixed, and "-play" sets the same field as "/play".
    info = Parse({"/quiet", "/5", "-play", "/x.mtd"});
    EXPECT_TRUE(info.quiet);
    EXPECT_TRUE(info.play);
    EXPECT_EQ(info.firstPage, 5);
    EXPECT_EQ(info.fileName, "/x.mtd");
}

TEST(CommandLineTest, PrintRequestsAreHandedOn)
{
    CommandLinePrintRequest request;
    PellumCommandLineInfo info = Parse({"-p", "song.mtd", "/2-3", "/quiet"});
    // The request copies the file, output, page range and quiet mode from the parsed line; the
    // printer name stays empty for a plain print.
    ASSERT_TRUE(GetPrintRequest(info, &request));
    EXPECT_EQ(request.fileName, "song.mtd");
    EXPECT_EQ(request.printerName, "");
    EXPECT_EQ(request.firstPage, 2);
    EXPECT_EQ(request.lastPage, 3);
    EXPECT_TRUE(request.quiet);

    info = Parse({"-pt", "song.mtd", "/tmp/out.pdf"});
    ASSERT_TRUE(GetPrintRequest(info, &request));
    EXPECT_EQ(request.printerName, "/tmp/out.pdf");

    // GetPrintRequest returns false for the MIDI export and for a line that only opens a file.
    EXPECT_FALSE(GetPrintRequest(Parse({"-mt", "song.mtd", "out.mid"}), &request)) << "the MIDI export is no print";
    EXPECT_FALSE(GetPrintRequest(Parse({"song.mtd"}), &request));
}

// A later start hands its file to an instance with another current folder.
TEST(CommandLineTest, AHandedOverFileNameIsMadeAbsolute)
{
    testing_support::TempEnvironment env;
    const fs::path start = fs::current_path();
    const fs::path folder = fs::canonical(env.Root());
    // The canonical form makes the expected names match what the current folder reports.
    fs::current_path(folder);
    // Its destructor puts the starting folder back when the test leaves, even after a failed
    // assertion; the error_code form keeps the destructor from throwing.
    struct Back {
        fs::path to;
        ~Back()
        {
            std::error_code error;
            fs::current_path(to, error);
        }
    } back{start};

    const struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {"piece.mtd", (folder / "piece.mtd").string()},
        {"sub/piece.mtd", (folder / "sub/piece.mtd").string()},
        {"/elsewhere/piece.mtd", "/elsewhere/piece.mtd"},
        {"", ""},
    };
    // A fresh info for each case; an empty name stays empty and still counts as success.
    for (const auto& item : cases) {
        PellumCommandLineInfo info;
        info.fileName = item.given;
        EXPECT_TRUE(MakeFileNameAbsolute(&info)) << item.given;
        EXPECT_EQ(info.fileName, item.expected) << item.given;
    }

    // The folder this start was made in is gone: the name cannot be resolved.
    const fs::path removed = folder / "removed";
    // Removing the folder that is current leaves no current folder to resolve a relative name
    // against.
    fs::create_directory(removed);
    fs::current_path(removed);
    fs::remove(removed);
    PellumCommandLineInfo relative;
    relative.fileName = "piece.mtd";
    EXPECT_FALSE(MakeFileNameAbsolute(&relative));
    EXPECT_EQ(relative.fileName, "piece.mtd") << "left as given";
    PellumCommandLineInfo absolute;
    absolute.fileName = "/elsewhere/piece.mtd";
    EXPECT_TRUE(MakeFileNameAbsolute(&absolute)) << "an absolute name needs no folder";
}

} // namespace
