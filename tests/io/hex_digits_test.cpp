/*
 * Checks hex digit values in both cases, and -1 for other characters.
 */
#include "io/hex_digits.h"

#include <gtest/gtest.h>

TEST(HexDigits, BothCasesAndNothingElse) {
    EXPECT_EQ(io::hexDigitValue('0'), 0);
    EXPECT_EQ(io::hexDigitValue('9'), 9);
    EXPECT_EQ(io::hexDigitValue('a'), 10);
    EXPECT_EQ(io::hexDigitValue('F'), 15);
    // '/' and ':' border the digits in ASCII, '@' and 'G' A-F, '`' and 'g' a-f, so off-by-one
    // ranges fail.
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_EQ(io::hexDigitValue(c), -1) << int(c);
}
