// Text and encoding routines.
#include "common/text_routines.h"

#include <gtest/gtest.h>

#include <cstring>

using common::CountChar;
using common::FindNoCase;
using common::HexDigitValue;
using common::NormalizeProductId;

namespace {

// FindNoCase returns a pointer into text at the first match that ignores case. Offsets are byte
// counts. An empty pattern matches at 0 in non-empty text but not in empty text, and a null on
// either side gives nullptr.
TEST(TextRoutinesTest, FindNoCase)
{
    struct Case {
        const char* text;
        const char* pattern;
        long offset;   // -1: not found
    } cases[] = {
        {"SHEET MUSIC", "music", 6},
        {"sheet music", "MUSIC", 6},
        {"abc", "abcd", -1},
        {"abc", "", 0},
        {"", "", -1},
        {"abcabc", "CA", 2},
        {"xyz", "q", -1},
        // a match never starts inside a multi-byte character
        {"\xC3\xA9t\xC3\xA9", "\xA9t", -1},
        {"\xC3\xA9t\xC3\xA9", "t\xC3\xA9", 2},
    };
    // The offset is the pointer difference in bytes. The second multi-byte case therefore expects
    // 2, just past the two-byte first character.
    for (const auto& c : cases) {
        const char* found = FindNoCase(c.text, c.pattern);
        EXPECT_EQ(found ? found - c.text : -1, c.offset) << c.text << " / " << c.pattern;
    }
    EXPECT_EQ(FindNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(FindNoCase("a", nullptr), nullptr);
}

// For a character that is not a hex digit, HexDigitValue is only required to stay within 0 to 15.
// CountChar has char and char16_t forms and counts 0 for null. NormalizeProductId upper-cases and
// keeps at most nine characters, so twelve become "ABC123DEF".
TEST(TextRoutinesTest, SmallHelpers)
{
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_GE(HexDigitValue('z'), 0);
    EXPECT_LE(HexDigitValue('z'), 15);

    EXPECT_EQ(CountChar("a.b.c", '.'), 2u);
    EXPECT_EQ(CountChar(static_cast<const char*>(nullptr), '.'), 0u);
    EXPECT_EQ(CountChar(u"a\u00e9\u00e9", u'\u00e9'), 2u);

    EXPECT_EQ(common::ToUpperString("abc-\xC3\xA9xyz"), "ABC-\xC3\xA9XYZ");   // only a to z change

    EXPECT_EQ(NormalizeProductId("abc123def456"), "ABC123DEF");
    EXPECT_EQ(NormalizeProductId("short"), "SHORT");
    EXPECT_EQ(NormalizeProductId(""), "");
    EXPECT_EQ(NormalizeProductId(nullptr), "");
}

// The buffer is pre-filled with '#'. Copying at most 4 characters writes "abcd" plus a terminator
// at index 4 and leaves index 5 untouched, so no more than n + 1 bytes are written.
TEST(TextRoutinesTest, BoundedCopyAlwaysTerminatesWithinNPlusOne)
{
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    common::BoundedCopy(buffer, "abcdefghij", 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], '#');
    common::BoundedCopy(buffer, "ab", 4);
    EXPECT_STREQ(buffer, "ab");
}

// An escape is decoded only when two hex digits follow and the value is at least 32. "%", "%4" and
// "%zz" stay as written. A colon survives only in second place, as after a drive letter. Raw bytes
// below 32 are dropped, and high bytes pass through unchanged.
TEST(TextRoutinesTest, UrlDecode)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"My%20Song.mtd", "My Song.mtd"},
        {"a%0Ab", "a%0Ab"},           // an escape below 32 stays as written
        {"C:%5CMusic", "C:\\Music"},
        {"C:\\a:b", "C:\\ab"},         // a colon elsewhere is dropped
        {":x", "x"},
        {"a\tb\x01", "ab"},            // control bytes are dropped
        {"%", "%"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"\xE9\xFF", "\xE9\xFF"},
        {"%C3%A9", "\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::UrlDecode(c.in), c.out) << c.in;
}

TEST(TextRoutinesTest, XmlEscape)
{
    // Both the char16_t and char forms replace all five XML special characters. AnsiToUtf8Escaped
    // keeps valid UTF-8 as it is and escapes it the same way.
    EXPECT_EQ(common::XmlEscape(std::u16string_view(u"a<b>&\"c'")), u"a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_EQ(common::XmlEscape(std::string_view("R&B <live>")), "R&amp;B &lt;live&gt;");
    EXPECT_EQ(common::AnsiToUtf8Escaped("Caf\xC3\xA9 & \"Bar\""), "Caf\xC3\xA9 &amp; &quot;Bar&quot;");
    // bytes that are no UTF-8 are read as Windows-1252
    EXPECT_EQ(common::AnsiToUtf8Escaped("Caf\xE9"), "Caf\xC3\xA9");
}

// Each Windows-1252 byte maps to its UTF-8 form, and a character with no Windows-1252 byte becomes
// '?'. In Utf8ToAnsi and Utf8ToUtf16, bytes that do not form a valid sequence, whether overlong or
// cut off, are read one by one as Windows-1252. A lone surrogate comes out as the replacement
// character.
TEST(TextRoutinesTest, CodePageConversions)
{
    EXPECT_EQ(common::Windows1252ToUtf8("\x80 \x93q\x94 \xE9"), "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC3\xA9");
    EXPECT_EQ(common::Utf8ToWindows1252("\xE2\x82\xAC \xC3\xA9 \xE2\x99\xAB"), "\x80 \xE9 ?");
    EXPECT_EQ(common::Utf8ToAnsi("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(common::Utf8ToAnsi("bad \xC0\xAF"), "bad \xC3\x80\xC2\xAF");   // an overlong form is not decoded
    std::u16string wide = common::Utf8ToUtf16("a\xC3\xA9\xF0\x9D\x84\x9E");
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0xD834, 0xDD1E}));
    EXPECT_EQ(common::Utf16ToUtf8(wide), "a\xC3\xA9\xF0\x9D\x84\x9E");
    EXPECT_EQ(common::Utf16ToUtf8(std::u16string{0xD800}), "\xEF\xBF\xBD");
    EXPECT_EQ(common::Utf8ToUtf16("\xE2\x82"), (std::u16string{0x00E2, 0x201A}));   // a cut sequence
}

// The result is the integer before the first dot, so "3.1" gives 3 and "1.2.3" gives 1. Null,
// empty and a leading dot give 0. Text without a dot gives 1. An overflowing number is clamped to
// 2147483647.
TEST(TextRoutinesTest, ParseRevisionNumber)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {nullptr, 0}, {"", 0}, {"3.1", 3}, {"12.0", 12}, {"7", 1}, {"1.2.3", 1}, {".5", 0}, {"99999999999.1", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::ParseRevisionNumber(c.text), c.expected) << (c.text ? c.text : "(null)");
}

} // namespace
