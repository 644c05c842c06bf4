// Error texts built into the program's messages.
#include "common/system_message.h"

#include <gtest/gtest.h>

#include <cerrno>

using common::FormatSystemMessage;
using common::SystemMessageText;

namespace {

// "##" marks where the system text goes. The format is filled printf-style first, so %d becomes
// 12029, and then the text for 12029 replaces the marker.
TEST(SystemMessageTest, TheTextTakesThePlaceOfTheMarker)
{
    std::string text = FormatSystemMessage(12029, "Error %d trying to connect to server. (##)", 12029);
    EXPECT_EQ(text, "Error 12029 trying to connect to server. (A connection with the server could not be established.)");
    // Only the first marker is replaced.
    EXPECT_EQ(FormatSystemMessage(12002, "## and ##"), "The operation timed out. and ##");
}

// When a code has no text (12035, 99999 and 0 here), the marker is removed and nothing is
// inserted. With no format and no text the result is empty.
TEST(SystemMessageTest, WithoutATextTheMarkerIsTakenOut)
{
    EXPECT_EQ(FormatSystemMessage(12035, "Error %d (##) end", 12035), "Error 12035 () end");
    EXPECT_EQ(FormatSystemMessage(99999, "plain %s", "text"), "plain text");
    EXPECT_EQ(FormatSystemMessage(0, "(##)"), "()");
    EXPECT_EQ(FormatSystemMessage(12035), "");
}

// With no marker, the text is appended to the filled format. An errno value such as ENOENT gets
// its C library text in the same way.
TEST(SystemMessageTest, WithoutAMarkerTheTextIsAppended)
{
    EXPECT_EQ(FormatSystemMessage(12007, "Failed: "), "Failed: The server name or address could not be resolved.");
    EXPECT_EQ(FormatSystemMessage(12007), "The server name or address could not be resolved.");
    EXPECT_EQ(FormatSystemMessage(ENOENT, "Open: "), "Open: No such file or directory");
}

// Sampled codes from 12001 to 12175 all have non-empty text without a trailing newline. 12176,
// just past that range, and 0 have none.
TEST(SystemMessageTest, MessageTableCoversTheInternetRange)
{
    for (unsigned long code : {12001ul, 12029ul, 12038ul, 12045ul, 12152ul, 12175ul}) {
        auto text = SystemMessageText(code);
        ASSERT_TRUE(text) << code;
        EXPECT_FALSE(text->empty());
        EXPECT_NE(text->back(), '\n');
    }
    EXPECT_EQ(SystemMessageText(12176), std::nullopt);
    EXPECT_EQ(SystemMessageText(0), std::nullopt);
}

// The percent sign in the argument stays literal because the argument is not parsed as a format.
// The "##" it holds is still found in the filled text and removed, since 12035 has no text, which
// leaves two spaces.
TEST(SystemMessageTest, AnArgumentHoldingTheMarkerOrPercentStaysText)
{
    // Data goes in as an argument, never as the format.
    EXPECT_EQ(FormatSystemMessage(12035, "Server said: %s", "100% ## done"), "Server said: 100%  done");
}

// The 'a's fill kMaxSystemMessagePrefix - 1 bytes, so the first two-byte character would cross the
// limit. It is dropped whole, and no lone lead byte is kept.
TEST(SystemMessageTest, TheFilledFormatIsCutAtItsLimitOnACharacterBoundary)
{
    std::string longText(common::kMaxSystemMessagePrefix - 1, 'a');
    longText += "\xC3\xA9\xC3\xA9";
    std::string text = FormatSystemMessage(0, "%s", longText.c_str());
    EXPECT_EQ(text, std::string(common::kMaxSystemMessagePrefix - 1, 'a'));
}

} // namespace
