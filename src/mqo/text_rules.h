// The text rules of the document reader: trimming, splitting at one separator, and locale-free
// number conversion. Text is UTF-8; every rule gives the same result as on the UTF-16 text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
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
    const char* p = text.data();
    const char* end = p + text.size();
    for (;;) {
        const char* q = static_cast<const char*>(std::memchr(p, separator, static_cast<size_t>(end - p)));
        if (!q) {
            fn(std::string_view(p, static_cast<size_t>(end - p)));
            return;
        }
        fn(std::string_view(p, static_cast<size_t>(q - p)));
        p = q + 1;
    }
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

} // namespace mqo
