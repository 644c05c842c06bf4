// Which links may be opened, how failures read, and how the opener is started.
#include "common/html_link.h"
#include "platform/shell.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

using namespace common;

namespace {

// Only the http and https schemes are accepted; case is ignored and nothing is needed after the
// colon. A leading space or any other scheme is refused.
TEST(HtmlLinkTest, OnlyWebAddressesAreOpened)
{
    const std::pair<std::string_view, bool> cases[] = {
        {"http://example.test/a", true},  {"HTTP://EXAMPLE.TEST", true}, {"Https://example.test", true},
        {"http:", true},                  {"mailto:someone@example.test", false},
        {"file:///etc/passwd", false},    {"javascript:alert(1)", false}, {" http://x", false},
        {"htt", false},                   {"", false},                   {"ftp://x", false},
    };
    for (const auto& [target, accepted] : cases)
        EXPECT_EQ(IsWebLink(target), accepted) << target;
}

TEST(HtmlLinkTest, FailureTexts)
{
    // Fixed texts for known codes, one with a trailing space and one with a line break inside;
    // unknown codes, negative ones too, show their number.
    EXPECT_EQ(LinkErrorText(26), "A sharing violation occurred. ");
    EXPECT_EQ(LinkErrorText(0), "The operating system is out\nof memory or resources.");
    EXPECT_EQ(LinkErrorText(32), "The specified dynamic-link library was not found.");
    EXPECT_EQ(LinkErrorText(99), "Unknown Error (99) occurred.");
    EXPECT_EQ(LinkErrorText(-7), "Unknown Error (-7) occurred.");
    // The message puts a heading and CR LF before the code's text.
    EXPECT_EQ(LinkErrorMessage(2), "Unable to open hyperlink:\r\nThe specified file was not found.");
}

// Replaces the opener with a shell script that writes each argument, followed by a "--" line, to
// the file named in FAKE_OPENER_RECORD, so tests can see exactly what was passed.
class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script_ = env_.Root() / "fake-opener";
        record_ = env_.Root() / "arguments.txt";
        std::ofstream(script_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"$FAKE_OPENER_RECORD\"\n";
        // The owner must be able to execute the script for the opener to run it.
        chmod(script_.c_str(), 0700);
        setenv("FAKE_OPENER_RECORD", record_.c_str(), 1);
    }
    void TearDown() override { unsetenv("FAKE_OPENER_RECORD"); }

    std::string Recorded() const
    {
        std::ifstream in(record_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing_support::TempEnvironment env_;
    std::filesystem::path script_;
    std::filesystem::path record_;
};

TEST_F(UrlOpenerTest, AddressArrivesAsOneUntouchedArgument)
{
    platform::XdgUrlOpener opener(script_.string(), true);
    // Spaces, quotes, command substitution, backticks and a pipe: the record shows the address as
    // one unchanged argument, and the absent file shows no shell ran any of it.
    const std::string address = "http://example.test/a b?x=\"q\"&y='$(touch pwned)';`id`|z";
    EXPECT_TRUE(platform::ShellSucceeded(opener.OpenUrl(address)));
    EXPECT_EQ(Recorded(), address + "\n--\n");
    EXPECT_FALSE(std::filesystem::exists(env_.Root() / "pwned"));
}

TEST_F(UrlOpenerTest, AddressesThatWouldReadAsOptionsOrHoldControlsAreRefused)
{
    platform::XdgUrlOpener opener(script_.string(), true);
    // An address that starts with a dash, an empty one, and ones holding a newline or a NUL are
    // all refused before the opener runs, so no record file appears.
    for (std::string address : {std::string("--help"), std::string(), std::string("http://x\ny"),
                                std::string("http://x") + '\0' + "y"}) {
        EXPECT_EQ(opener.OpenUrl(address), platform::kShellNoAssociation);
    }
    EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(UrlOpenerTest, MissingOpenerIsFileNotFound)
{
    // An opener path that does not exist maps to kShellFileNotFound.
    platform::XdgUrlOpener opener((env_.Root() / "no-such-opener").string(), true);
    EXPECT_EQ(opener.OpenUrl("http://example.test"), platform::kShellFileNotFound);
}

} // namespace
