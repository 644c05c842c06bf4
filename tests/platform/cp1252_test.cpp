/*
 * Checks that code page 1252 maps each byte to a Unicode character and back, that characters it
 * lacks map to -1, and that byte strings and single characters convert to UTF-8.
 */
#include "platform/cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, EveryByteComesBackFromItsCharacter)
{
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(platform::UnicodeToCp1252(platform::Cp1252ToUnicode(static_cast<uint8_t>(byte))), byte) << byte;
}

TEST(Cp1252, HighRangeAndCharactersOutsideTheCodePage)
{
    struct Case {
        uint8_t byte;
        char32_t character;
    };
    // 0x81 has no character of its own in the code page, so it passes through as U+0081; this
    // keeps the round trip over all 256 bytes above intact.
    for (const Case& c : {Case{0x80, U'€'}, Case{0x81, 0x81}, Case{0x9F, U'Ÿ'}, Case{0xE9, U'é'}, Case{'A', U'A'}})
        EXPECT_EQ(platform::Cp1252ToUnicode(c.byte), c.character) << int(c.byte);
    // Characters with no byte in the code page, both below and above U+FFFF, give -1.
    EXPECT_EQ(platform::UnicodeToCp1252(U'☃'), -1);
    EXPECT_EQ(platform::UnicodeToCp1252(0x10348), -1);
}

TEST(Cp1252, ToUtf8)
{
    EXPECT_EQ(platform::Cp1252ToUtf8("\x80 caf\xE9 \x93x\x94"), "€ café “x”");
    std::string four;
    platform::AppendUtf8(four, 0x10348);
    EXPECT_EQ(four, "\xF0\x90\x8D\x88");
}

} // namespace
