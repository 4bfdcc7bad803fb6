#include "mqo/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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

// Decimal numbers with at most 19 digits whose value is an integer up to 2^53 times or divided by
// a power of ten up to 10^22: one exactly rounded multiplication or division gives the correctly
// rounded result, the same as any correct decimal conversion. Returns the stop position, or
// nullptr when the number needs the general conversion. p is at a digit or a point.
const char* fastDecimal(const char* p, const char* end, double& out) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* start = p;
    uint64_t mantissa = 0; // wraps for more than 19 digits, which are sent to the general path
    while (p != end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    long digits = p - start;
    long exponent = 0;
    if (p != end && *p == '.') {
        const char* fraction = ++p;
        while (p != end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        exponent = -(p - fraction);
        digits -= exponent;
    }
    if (digits > 19) return nullptr;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negative = false;
        if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q != end && isDigit(*q)) {
            long e = 0;
            for (; q != end && isDigit(*q); ++q) {
                if (e > 100000) return nullptr;
                e = e * 10 + (*q - '0');
            }
            exponent += negative ? -e : e;
            p = q;
        }
    }
    if (mantissa == 0) {
        out = 0.0;
        return p;
    }
    if (mantissa > (uint64_t(1) << 53) || exponent < -22 || exponent > 22) return nullptr;
    double m = static_cast<double>(mantissa);
    out = exponent < 0 ? m / powers[-exponent] : m * powers[exponent];
    return p;
}

// The value strtod gives for a decimal number out of the double range: +infinity when its first
// significant digit stands at a positive power of ten, 0 otherwise. [p, stop) is the number.
double outOfRange(const char* p, const char* stop) {
    bool seenPoint = false, found = false;
    long long intDigits = 0;       // significant digits before the point
    long long zerosAfterPoint = 0; // zeros between the point and the first significant digit
    for (; p < stop && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (found || *p != '0') {
            found = true;
            if (!seenPoint) ++intDigits;
        } else if (seenPoint) {
            ++zerosAfterPoint;
        }
    }
    long long exponent = 0;
    if (p < stop) {
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        for (; p < stop; ++p) exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1LL << 40);
        if (negative) exponent = -exponent;
    }
    long long magnitude = (intDigits > 0 ? intDigits : -zerosAfterPoint) + exponent;
    return magnitude > 0 ? HUGE_VAL : 0.0;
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
    while (p != end && isNumberSpace(*p)) ++p;
    int32_t value;
    scanInt32(p, end, value);
    return value;
}

double parseFloat64(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && isNumberSpace(*p)) ++p;
    double value;
    scanFloat64(p, end, value);
    return value;
}

const char* scanInt32(const char* p, const char* end, int32_t& out) {
    const char* start = p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    uint64_t magnitude = 0;
    if (p != end && *p >= '1' && *p <= '9') {
        // Plain decimal, the common case; more than 10 digits are beyond int32 in any case.
        const char* digits = p;
        while (p != end && isDigit(*p)) magnitude = magnitude * 10 + static_cast<uint64_t>(*p++ - '0');
        if (p - digits > 10) magnitude = uint64_t(1) << 40;
    } else if (p != end && *p == '0') {
        int base = 8; // the "0" itself is an octal digit, so "0x" without hex digits gives 0
        if (end - p >= 3 && (p[1] == 'x' || p[1] == 'X') && isHexDigit(p[2])) {
            base = 16;
            p += 2;
        }
        auto [ptr, ec] = std::from_chars(p, end, magnitude, base);
        if (ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<uint64_t>::max();
        p = ptr;
    } else {
        out = 0;
        return start;
    }
    if (negative) {
        out = magnitude >= uint64_t(1) << 31 ? std::numeric_limits<int32_t>::min()
                                             : -static_cast<int32_t>(magnitude);
    } else {
        out = magnitude > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                        : static_cast<int32_t>(magnitude);
    }
    return p;
}

const char* scanFloat64(const char* p, const char* end, double& out) {
    const char* start = p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Only decimal notation: the number starts with a digit or a point followed by a digit, so the
    // words inf and nan and hexadecimal forms are not numbers here.
    if (!(p != end && (isDigit(*p) || (*p == '.' && end - p >= 2 && isDigit(p[1]))))) {
        out = 0.0;
        return start;
    }
    double value = 0.0;
    const char* stop = fastDecimal(p, end, value);
    if (!stop) {
        auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) value = outOfRange(p, ptr);
        stop = ptr;
    }
    out = negative ? -value : value;
    return stop;
}

} // namespace mqo
