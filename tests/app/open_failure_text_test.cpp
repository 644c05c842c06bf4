// The words a user reads when a score file cannot be opened: each names the
// file and the reason, and a file name of any bytes shows as readable text.
#include "app/open_failure_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using app::OpenFailureMessage;

// Every errno value is passed with the same heading and path. The message must begin with the
// heading and a blank line, hold the case's reason text, and name the path. Errno 0 falls through
// to the generic unknown-reason wording.
TEST(OpenFailureTextTest, EachCauseNamesTheFileAndItsReason)
{
    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {ENOENT, "The file \"/music/nosuch.mtd\" does not exist."},
        {ENOTDIR, "does not exist: part of its folder path is not a folder."},
        {EACCES, "You are not allowed to read the file \"/music/nosuch.mtd\"."},
        {EPERM, "You are not allowed to read"},
        {EISDIR, "\"/music/nosuch.mtd\" is a folder, not a score file."},
        {EINVAL, "is not a score file: it is a device, pipe or socket, not a regular file."},
        {ENAMETOOLONG, "The file name \"/music/nosuch.mtd\" is too long."},
        {ELOOP, "is a link that leads back to itself."},
        {EIO, "The file \"/music/nosuch.mtd\" could not be read: "},
        {0, "could not be read: unknown reason."},
    };
    for (const auto& c : cases) {
        const std::string message = OpenFailureMessage("Failed to open document.", "/music/nosuch.mtd", c.error);
        // rfind with a start position of 0 can only match at the very beginning, so this checks
        // that the message starts with the heading.
        EXPECT_EQ(message.rfind("Failed to open document.\n\n", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.error << ": " << message;
        EXPECT_NE(message.find("/music/nosuch.mtd"), std::string::npos) << message;
    }
    // With an empty heading, both the heading and its blank line disappear, leaving only the
    // reason sentence.
    EXPECT_EQ(OpenFailureMessage("", "a.mtd", ENOENT), "The file \"a.mtd\" does not exist.");
}

// DisplayFileName passes valid multibyte sequences through unchanged and replaces a line break
// with '?'. Going by the expected outputs, each byte that cannot be decoded becomes its own
// replacement sequence: two for the cut-short tail and three for the surrogate.
TEST(OpenFailureTextTest, FileNamesShowAsValidTextOnOneLine)
{
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"plain.mtd", "plain.mtd"},
        {"\xC3\x89tude.mtd", "\xC3\x89tude.mtd"},                 // valid UTF-8 stays
        {"\xC9tude.mtd", "\xEF\xBF\xBDtude.mtd"},                 // a Latin-1 byte
        {"two\nlines.mtd", "two?lines.mtd"},                      // no line break
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},           // a sequence cut short
        {"\xED\xA0\x80.mtd", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.mtd"}, // a surrogate
        {"\xF0\x9F\x8E\xB5.mtd", "\xF0\x9F\x8E\xB5.mtd"},         // four bytes
    };
    // The raw name is streamed on failure so the offending input can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(app::DisplayFileName(c.name), c.shown) << c.name;
}

// Both messages put the path in quotes first. The reader's text follows after a colon and a blank
// line, while the empty-file message is a single sentence.
TEST(OpenFailureTextTest, ReaderAndEmptyFileMessagesLeadWithTheFile)
{
    EXPECT_EQ(app::ReadFailureMessage("/m/x.mtd", "This is not a true MTD file."),
              "The file \"/m/x.mtd\":\n\nThis is not a true MTD file.");
    EXPECT_EQ(app::NoPagesMessage("/m/x.mtd"), "The file \"/m/x.mtd\" holds no page of music.");
}

} // namespace
