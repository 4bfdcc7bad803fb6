#include "mqo/text_rules.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mqo {

namespace {

bool isTrimmedByte(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

// White space skipped before a number, as in the "C" locale; U+3000 is not among it.
bool isNumberSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string_view trimLine(std::string_view text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    size_t first = 0, last = text.size();
    for (;;) {
        if (first < last && isTrimmedByte(b[first])) {
            ++first;
        } else if (first + 1 < last && b[first] == 0xC2 && b[first + 1] >= 0x80 && b[first + 1] <= 0x9F) {
            first += 2;
        } else {
            break;
        }
    }
    for (;;) {
        if (last > first && isTrimmedByte(b[last - 1])) {
            --last;
        } else if (last >= first + 2 && b[last - 2] == 0xC2 && b[last - 1] >= 0x80 && b[last - 1] <= 0x9F) {
            last -= 2;
        } else {
            break;
        }
    }
    return text.substr(first, last - first);
}

std::vector<std::string_view> splitTokens(std::string_view text, char separator) {
    std::vector<std::string_view> tokens;
    tokens.reserve(countTokens(text, separator));
    forEachToken(text, separator, [&](std::string_view t) { tokens.push_back(t); });
    return tokens;
}

size_t countTokens(std::string_view text, char separator) {
    if (text.empty()) return 0;
    size_t n = 1;
    const char* p = text.data();
    const char* end = p + text.size();
    while (const void* q = std::memchr(p, separator, static_cast<size_t>(end - p))) {
        ++n;
        p = static_cast<const char*>(q) + 1;
    }
    return n;
}

int32_t parseInt32(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && isNumberSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int base = 10;
    if (p < end && *p == '0') {
        if (end - p >= 3 && (p[1] == 'x' || p[1] == 'X') && isHexDigit(p[2])) {
            base = 16;
            p += 2;
        } else {
            base = 8; // the "0" itself is an octal digit, so "0x" without hex digits gives 0
        }
    }
    uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(p, end, magnitude, base);
    (void)ptr;
    if (ec == std::errc::invalid_argument) return 0;
    if (ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<uint64_t>::max();
    if (negative) {
        return magnitude >= uint64_t(1) << 31 ? std::numeric_limits<int32_t>::min()
                                              : -static_cast<int32_t>(magnitude);
    }
    return magnitude > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                     : static_cast<int32_t>(magnitude);
}

double parseFloat64(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && isNumberSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Only decimal notation: the parse starts with a digit or a point followed by a digit, so the
    // words inf and nan and hexadecimal forms are not numbers here.
    if (!(p < end && (isDigit(*p) || (*p == '.' && end - p >= 2 && isDigit(p[1]))))) return 0.0;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: find the decimal exponent of the first significant digit.
        const char* q = p;
        bool seenPoint = false, found = false;
        long long intDigits = 0;       // significant digits before the point
        long long zerosAfterPoint = 0; // zeros between the point and the first significant digit
        for (; q < ptr && *q != 'e' && *q != 'E'; ++q) {
            if (*q == '.') {
                seenPoint = true;
            } else if (found || *q != '0') {
                found = true;
                if (!seenPoint) ++intDigits;
            } else if (seenPoint) {
                ++zerosAfterPoint;
            }
        }
        long long exponent = 0;
        if (q < ptr) {
            ++q;
            bool expNegative = false;
            if (*q == '+' || *q == '-') expNegative = *q++ == '-';
            for (; q < ptr; ++q) exponent = std::min<long long>(exponent * 10 + (*q - '0'), 1LL << 40);
            if (expNegative) exponent = -exponent;
        }
        long long magnitude = (intDigits > 0 ? intDigits : -zerosAfterPoint) + exponent;
        value = magnitude > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

} // namespace mqo
