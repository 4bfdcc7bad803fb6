/*
 * Pins down the rules by which text is trimmed, split and turned into numbers. Tables of input and
 * expected result cover the edge cases, and two tests with random input compare the parsers with
 * an independent conversion. The number parsers report no errors: they read the longest usable
 * start of the text, give 0 when there is none, and clamp or go to infinity when the value is too
 * large.
 */
#include "mqo/text_rules.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(TextRules, TrimRemovesC0SpaceDelAndC1ButNotWideSpaces) {
    // The second row gives its length of 5 because the text starts with a NUL, at which a plain
    // literal would end.
    const std::pair<std::string, std::string> cases[] = {
        {"  a b\t\r", "a b"},
        {std::string("\0\x1F x\x7F", 5), "x"},
        {"\xC2\x85x\xC2\x9F", "x"},                                 // U+0085 and U+009F are trimmed
        {"\xC2\xA0x", "\xC2\xA0x"},                                 // U+00A0 is not
        {"\xE3\x80\x80x\xE3\x80\x80", "\xE3\x80\x80x\xE3\x80\x80"}, // U+3000 stays
        {"\t\t", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(mqo::trimLine(in), out) << in;
}

TEST(TextRules, SplitKeepsEmptyTokensAndGivesNoneForEmptyText) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(mqo::splitTokens("", ' '), V{});
    // A text with n separators gives n + 1 tokens, so one space gives two empty ones. The empty
    // text is the exception with none.
    EXPECT_EQ(mqo::splitTokens(" ", ' '), (V{"", ""}));
    EXPECT_EQ(mqo::splitTokens("a  b", ' '), (V{"a", "", "b"}));
    EXPECT_EQ(mqo::splitTokens("a\tb", ' '), (V{"a\tb"}));
    // Splitting at the quote puts the quoted text at the odd positions, here "n m" at index 1,
    // with its space intact.
    EXPECT_EQ(mqo::splitTokens("x \"n m\" y", '"'), (V{"x ", "n m", " y"}));
    EXPECT_EQ(mqo::countTokens("a  b ", ' '), 4u);
}

TEST(TextRules, ParseInt32FollowsBaseSignAndClampRules) {
    // A leading 0 means octal and 0x hexadecimal: 010 is 8, while 08 stops at the 8 and leaves 0.
    // Values out of range are clamped and not wrapped, so 4294967295 gives the maximum and not -1.
    const std::pair<std::string, int32_t> cases[] = {
        {"42", 42},
        {"  \t-12abc", -12},
        {"+7", 7},
        {"010", 8},
        {"08", 0},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", -16},
        {"0x", 0},
        {"0xg", 0},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"99999999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
        {"4294967295", std::numeric_limits<int32_t>::max()},
        {"\xE3\x80\x80"
         "5",
         0}, // U+3000 is not white space here
        {"1.9", 1},
        {"--1", 0},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(mqo::parseInt32(in), out) << in;
}

TEST(TextRules, ParseFloat64ReadsDecimalNotationOnly) {
    const double inf = std::numeric_limits<double>::infinity();
    // An exponent without digits is dropped, so 1e+ is 1. Words such as inf and nan give 0, and
    // infinity comes only from overflow, as with 123456789e305.
    const std::pair<std::string, double> cases[] = {
        {"1.5", 1.5},
        {" \t-2.5e3", -2500.0},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"9.99999975e-05", 9.99999975e-05},
        {"1,5", 1.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2E2x", 200.0},
        {"e5", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"0x1p3", 0.0},
        {"1e400", inf},
        {"-1e400", -inf},
        {"123456789e305", inf},
        {"0.000001e-400", 0.0},
        {"1e-400", 0.0},
        {"\xE3\x80\x80"
         "1",
         0.0},
        {"0.1 0.2", 0.1},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(mqo::parseFloat64(in), out) << in;
}

// The quick path for short decimals must round exactly like the general conversion.
TEST(TextRules, ParseFloat64MatchesTheGeneralConversion) {
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 rng(42);
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + rng() % 10));
        return s;
    };
    for (int i = 0; i < 200000; ++i) {
        // The digit count runs from 0 to 11, so empty texts, a lone point and a bare exponent
        // occur as well. For those from_chars reports an error, and the expected value is 0.
        std::string text = digits(static_cast<int>(rng() % 12));
        if (rng() % 4 != 0) text += "." + digits(static_cast<int>(rng() % 12));
        if (rng() % 5 == 0) text += (rng() % 2 ? "e-" : "e") + std::to_string(rng() % 40);
        double expected = 0.0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
        if (ec != std::errc()) expected = 0.0;
        ASSERT_EQ(mqo::parseFloat64(text), expected) << text;
        ASSERT_EQ(mqo::parseFloat64("-" + text), -expected) << text;
    }
}

TEST(TextRules, ParseInt32MatchesAClampedDecimalConversion) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 100000; ++i) {
        // The first digit is 1 to 9, since a leading 0 would make parseInt32 read the number as
        // octal.
        std::string text(1, static_cast<char>('1' + rng() % 9));
        for (int n = static_cast<int>(rng() % 24); n > 0; --n)
            text.push_back(static_cast<char>('0' + rng() % 10));
        std::string tail = rng() % 2 ? " 12" : ")";
        __int128 v = 0;
        // Capping at 2^40 keeps long digit runs from overflowing and still leaves them far outside
        // the 32-bit range, so the clamping below comes out the same.
        for (char c : text) v = std::min<__int128>(v * 10 + (c - '0'), __int128(1) << 40);
        int32_t expected = static_cast<int32_t>(std::min<__int128>(v, INT32_MAX));
        ASSERT_EQ(mqo::parseInt32(text + tail), expected) << text;
        // The negative range reaches one further. For 2147483648 the positive result is clamped to
        // 2147483647, so negating it would miss the minimum by one.
        ASSERT_EQ(mqo::parseInt32("-" + text), v >= (__int128(1) << 31) ? INT32_MIN : -expected) << text;
    }
}

TEST(TextRules, NumbersIgnoreTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the string behind the
    // pointer.
    std::string saved = old ? old : "C";
    bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE");
    EXPECT_EQ(mqo::parseFloat64("1.25"), 1.25);
    // With a German decimal comma in effect, a parser that followed the locale would give 1.25
    // here.
    EXPECT_EQ(mqo::parseFloat64("1,25"), 1.0);
    // The locale belongs to the whole process, so it is put back before the skip, which leaves the
    // function.
    std::setlocale(LC_ALL, saved.c_str());
    if (!german) GTEST_SKIP() << "no German locale installed; checked under the current locale only";
}

} // namespace
