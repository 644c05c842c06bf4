// The named string ids: every name has its text in the resource module, and
// the resource compiler refuses a table that would give an id two names.
#include "platform/resources.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(StringIdsTest, EveryNamedIdHasAText)
{
    // The lower bound stops an empty or truncated generated list from passing, since the loop
    // below would check nothing when there are zero ids.
    ASSERT_GT(std::size(platform::kNamedStringIds), 100u);
    // The id is streamed into each failure so the message names the id whose text is absent.
    for (unsigned id : platform::kNamedStringIds)
        EXPECT_NE(platform::ResourceString(id), nullptr) << id;
}

// Texts that code once held as literals of its own and now reads from the
// table by name: the user must see the same words.
TEST(StringIdsTest, TextsTakenFromCodeReadAsBefore)
{
    // Each case pairs a generated id constant with the exact text the user saw before, so the
    // resource build must keep every character, including the \r\n pairs and escaped quotes in the
    // longer balloons.
    struct Case {
        unsigned id;
        const char* text;
    };
    const Case cases[] = {
        {platform::kIdsTempoEditTip, "Current MIDI Tempo"},
        {platform::kIdsTempoSpinTip, "Adjust MIDI Tempo"},
        {platform::kIdsTempoDropTip, "Show Tempo Slider/Right-Click to Set Default Tempo"},
        {platform::kIdsSaveFolderPrompt, "Set folder for saved sheet music"},
        {platform::kIdsCannotOverwrite, "Target file can't be overwritten: %s"},
        {platform::kIdsCannotRename, "Couldn't rename target file as %s"},
        {platform::kIdsOpeningStatus, "opening %.50s %u%% of %dK (got page %d of %d)"},
        {platform::kIdsNoPlayableData, "No playable data in this file."},
        {platform::kIdsTrackEntry, "    %s (Track %d)"},
        {platform::kIdsUnknownRecording, "(Unknown)"},
        {platform::kIdsAboutPiece, "&About This Piece"},
        {platform::kIdsAboutPieceTitled, "&About : "},
        {platform::kIdsUnknownServerCode, "Unknown error code:%d %s"},
        {platform::kIdsAllFilesFilter, "All Files (*.*)"},
        {platform::kIdsFullScore, "Full Score"},
        {platform::kIdsInstallMoreFonts, "install %u additional &Fonts"},
        {platform::kIdsDefaultWebHost, "www.velmora.example"},
        {platform::kIdsDealerName, "Velmora"},
        {platform::kIdsHelpOpenFailed, "The help could not be opened: "},
        {platform::kIdsNewFeatureTitle, "New Feature!"},
        {platform::kIdsManagerFirstBalloon, "Download your sheet music!\nStart by clicking this button."},
        {platform::kIdsManagerLibraryBalloon, "Access your sheet music library by clicking this button."},
        {platform::kIdsInformationTitle, "Information!"},
        {platform::kIdsPrintTitle, "Print"},
        {platform::kIdsPrintPreviewTitle, "Print Preview"},
        {platform::kIdsNoPreviewPrinter, "The print preview could not be made: no printer is set up."},
        {platform::kIdsPrintFailed, "The document could not be printed."},
        {platform::kIdsCannotConnectOffline, "Can't Connect. Is Internet Explorer in Offline Mode?"},
        {platform::kIdsInvalidServerResponse, "Invalid response from server. Perhaps the server is unreachable?"},
        {platform::kIdsSyncServerTimedOut, "Connection to sync server timed out."},
        {platform::kIdsCannotConnectSyncServer, "Unable to connect to sync server"},
        {platform::kIdsInvalidServerData, "Invalid data received from server. Unable to continue."},
        {platform::kIdsNoMusicForAccount,
            "No sheet music was found for your account. Visit velmora.com to buy digital sheet music."},
        {platform::kIdsSignInBalloonTitle, "Congratulations!"},
        {platform::kIdsSignInBalloonWithMusic,
            "You have successfully logged in.\r\nYour new sheet music has been selected for you. You can add other\r\n"
            "transpositions by marking the checkboxes in the drop down lists.\r\n\r\nWhen finished, click the "
            "\"Sync...\" button to download your music."},
        {platform::kIdsSignInBalloonWithoutMusic,
            "You have successfully logged in, but no sheet music is available for your account yet.\r\n"
            "Visit velmora.com to add sheet music to your account."},
        {platform::kIdsServerNameNotFound, "The server's name could not be looked up"},
        {platform::kIdsNoServerConnection, "No connection could be made to the server"},
        {platform::kIdsServerDidNotAnswer, "The server did not answer in time"},
        {platform::kIdsCertificateRefused, "The server's certificate was not accepted"},
        {platform::kIdsSecureConnectionFailed, "The secure connection to the server failed"},
        {platform::kIdsViewerSetupRan, " ran."},
        {platform::kIdsViewerSetupNotStarted, " could not be started."},
    };
    // ResourceText returns its second argument when no text exists. "<missing>" matches none of
    // the expected texts, so an absent entry shows as a mismatch instead of passing silently.
    for (const Case& c : cases)
        EXPECT_EQ(platform::ResourceText(c.id, "<missing>"), c.text) << c.id;
    // An id that the table leaves without a text must come back as the fallback, unchanged.
    EXPECT_EQ(platform::ResourceText(0xFFFFFFF0u, "<missing>"), "<missing>")
        << "an id without a text gives the fallback";
}

// status stays -1 unless the child exits normally, so a signal, a failed fork or a failed wait
// fails the status checks. errors holds the compiler's stderr and header the generated ids file;
// each is empty when its file was not written.
struct Compiled {
    int status = -1;
    std::string errors;
    std::string header;
};

// Runs the resource compiler over one strings table.
Compiled Compile(const fs::path& folder, const std::string& table)
{
    // The build directory comes from the environment. Without it, the compiler is looked up
    // relative to the working directory.
    const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
    const fs::path compiler = fs::path(build ? build : ".") / "resources" / "velmora_rescomp";
    // All files live in the one folder the caller passes, so each call overwrites the previous
    // case's table and error output.
    const fs::path source = folder / "strings.txt", header = folder / "ids.h", errors = folder / "errors.txt";
    // The temporary stream is flushed and closed at the end of this statement, before the child
    // reads the table.
    std::ofstream(source) << table;
    // Compile runs many times in the same folder. A header left by an earlier successful run would
    // otherwise be read back and hide the fact that a later table was refused.
    fs::remove(header);
    const std::string out = (folder / "out.cpp").string(), ids = header.string(), in = source.string();
    // The child execs the compiler with the output file, "--ids" and the header path, then the
    // input table. An exec that fails ends the child with 127.
    const pid_t child = ::fork();
    if (child == 0) {
        // In the child, descriptor 2 is replaced by errors.txt, truncated on every run, so only
        // this run's messages are read back below.
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::execl(compiler.c_str(), compiler.c_str(), out.c_str(), "--ids", ids.c_str(), in.c_str(), nullptr);
        ::_exit(127);
    }
    Compiled result;
    int status = 0;
    // Only a normal exit fills status. If fork returned a negative value or waitpid failed, the -1
    // default stays.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    // Reading a file that was never created leaves the stream empty, so errors or header becomes
    // "" and the test itself does not fail here.
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    result.errors = text.str();
    std::stringstream names;
    names << std::ifstream(header).rdbuf();
    result.header = names.str();
    return result;
}

// Every table here must end with exit status 1, must put the listed phrase on stderr and must
// leave no header behind. The cases cover one name used twice, by two strings or by a string and a
// base; base 100 named twice; string 7 defined once unnamed and once named; names that are
// lowercase or hold a hyphen; lines with too many fields or a non-numeric id; a base with only a
// comment after it; base 100 followed by string 50; and a base line without a name.
TEST(StringIdsTest, TheCompilerRefusesAmbiguousNamesAndBases)
{
    testing_support::TempEnvironment env;
    struct Case {
        const char* table;
        const char* error;
    };
    const Case cases[] = {
        {"7\tTitle\tOne\n8\tTitle\tTwo\n", "the name Title is given twice"},
        {"7\tTitle\tOne\nbase\t100\tTitle\n101\tx\n", "the name Title is given twice"},
        {"base\t100\tOneBase\n101\tx\nbase\t100\tTwoBase\n102\ty\n", "base 100 named twice"},
        {"7\tOne\n7\tTitle\tTwo\n", "string 7 defined twice"},
        {"7\ttitle\tOne\n", "is no name"},
        {"7\tTi-tle\tOne\n", "is no name"},
        {"7\tTitle\tOne\tTwo\n", "expected ID<TAB>TEXT or ID<TAB>NAME<TAB>TEXT"},
        {"x7\tOne\n", "expected ID<TAB>TEXT or ID<TAB>NAME<TAB>TEXT"},
        {"base\t100\tErrorBase\n# no strings\n", "no strings follow the base"},
        {"base\t100\tErrorBase\n50\tBelow\n", "the base lies above the string after it"},
        {"base\t100\n101\tx\n", "expected base<TAB>ID<TAB>NAME"},
    };
    for (const Case& c : cases) {
        const Compiled result = Compile(env.Root(), c.table);
        EXPECT_EQ(result.status, 1) << c.table;
        // The compiler's actual output is added to the failure message, so a wrong wording can be
        // seen directly.
        EXPECT_NE(result.errors.find(c.error), std::string::npos) << c.table << result.errors;
        EXPECT_EQ(result.header, "") << "no header from a refused table: " << c.table;
    }
}

// The table holds a comment line, string 7 named Title with escaped quotes, string 8 with only the
// text Unnamed, base 100 named ErrorBase, and string 105 with only the text Five.
TEST(StringIdsTest, NamesAndBasesBecomeConstants)
{
    testing_support::TempEnvironment env;
    const Compiled result =
        Compile(env.Root(), "# a table\n7\tTitle\tHello \\\"you\\\"\n8\tUnnamed\nbase\t100\tErrorBase\n105\tFive\n");
    // The header checks below would only repeat the failure if the table were refused, so this one
    // must pass first.
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.header.find("inline constexpr unsigned kIdsTitle = 7;"), std::string::npos) << result.header;
    EXPECT_NE(result.header.find("inline constexpr unsigned kIdsErrorBase = 100;"), std::string::npos);
    // Only kIdsTitle is listed: 100 is a base, and strings 8 and 105 have two fields, which makes
    // their second field text rather than a name.
    EXPECT_NE(result.header.find("kNamedStringIds[] = {\n    kIdsTitle,\n};"), std::string::npos)
        << "only named strings are listed, not bases";
    // Unnamed is the text of string 8, so finding it would mean a text had leaked into the header.
    EXPECT_EQ(result.header.find("Unnamed"), std::string::npos);
}

} // namespace
