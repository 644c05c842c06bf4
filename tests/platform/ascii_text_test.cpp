/*
 * Checks that HexDigitValue maps each of 0-9, a-f and A-F to its value and gives -1 for every
 * other character tried.
 */
#include "platform/ascii_text.h"

#include <gtest/gtest.h>

namespace {

using platform::ascii::HexDigitValue;

TEST(AsciiText, HexDigitValueReadsBothCasesAndRefusesEverythingElse)
{
    const std::string_view digits = "0123456789abcdef";
    for (int value = 0; value < 16; ++value) {
        const char lower = digits[static_cast<std::size_t>(value)];
        EXPECT_EQ(HexDigitValue(lower), value) << lower;
        // Only letters are shifted to upper case: 'c' becomes 'c' - 'a' + 'A' = 'C', while '7'
        // stays '7', so digits are checked twice with the same value.
        const char upper = lower >= 'a' ? static_cast<char>(lower - 'a' + 'A') : lower;
        EXPECT_EQ(HexDigitValue(upper), value) << upper;
    }
    // Neighbours of the ranges, signs, a NUL and bytes above ASCII.
    for (char other : {'/', ':', '@', 'G', '`', 'g', 'x', ' ', '-', '\0', '\x80', '\xC3', '\xFF'})
        EXPECT_EQ(HexDigitValue(other), -1) << static_cast<int>(static_cast<unsigned char>(other));
}

} // namespace
