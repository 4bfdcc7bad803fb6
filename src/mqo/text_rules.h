// The text rules of the document reader: trimming, splitting at one separator, and locale-free
// number conversion. Text is UTF-8; every rule gives the same result as on the UTF-16 text.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mqo {

// Removes U+0000-U+0020 and U+007F-U+009F from both ends (in UTF-8 the latter are C2 80 - C2 9F).
// U+3000 and other wide spaces stay.
std::string_view trimLine(std::string_view text);

// Empty text gives no tokens; otherwise one token more than separators, empty tokens kept.
std::vector<std::string_view> splitTokens(std::string_view text, char separator);

// Calls fn(token) for each token splitTokens would give, without building a list.
template <class Fn> void forEachToken(std::string_view text, char separator, Fn&& fn) {
    if (text.empty()) return;
    // Tokens are short (numbers), so a plain loop beats a library search call per token.
    const char* p = text.data();
    const char* end = p + text.size();
    const char* start = p;
    for (; p != end; ++p) {
        if (*p == separator) {
            fn(std::string_view(start, static_cast<size_t>(p - start)));
            start = p + 1;
        }
    }
    fn(std::string_view(start, static_cast<size_t>(end - start)));
}

// Number of tokens splitTokens would give.
size_t countTokens(std::string_view text, char separator);

// Integer with an automatic base: leading white space, optional sign, "0x"/"0X" hexadecimal,
// leading "0" octal, else decimal; stops at the first character that cannot continue the number;
// no digits give 0; values beyond int32 give the nearest limit. "010" -> 8, "08" -> 0.
int32_t parseInt32(std::string_view text);

// Decimal floating-point number with "." as the point whatever the locale: leading white space,
// optional sign, digits with an optional point, optional exponent; stops at the first character
// that cannot continue the number; text without a number gives 0.0. Overflow gives +-infinity,
// underflow 0, as the C library would.
double parseFloat64(std::string_view text);

// The conversions above on [p, end) after the leading white space was skipped: sign and number.
// They return where the conversion stopped (p when nothing converted).
const char* scanInt32(const char* p, const char* end, int32_t& out);
const char* scanFloat64(const char* p, const char* end, double& out);

// Calls fn(value) with the conversion of each token that splitTokens(text, ' ') would give, in one
// pass: each number is converted where it stands and the rest of its token skipped. Tokens hold no
// space, so only the other white space (tab to carriage return) can lead a number.
template <class T, class Fn> void forEachNumber(std::string_view text, Fn&& fn) {
    if (text.empty()) return;
    const char* p = text.data();
    const char* end = p + text.size();
    for (;;) {
        while (p != end && *p >= '\t' && *p <= '\r') ++p;
        T value;
        if constexpr (std::is_same_v<T, int32_t>)
            p = scanInt32(p, end, value);
        else
            p = scanFloat64(p, end, value);
        fn(value);
        while (p != end && *p != ' ') ++p;
        if (p == end) return;
        ++p;
    }
}

} // namespace mqo
