#include "gpb/number_format.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace gpb {

std::string formatGeneral(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

namespace {

// What the engine's float holds for a value with no plain form: NaN as 0, infinities as the
// largest float of their sign.
double finiteForEngine(double value) {
    if (std::isnan(value)) return 0.0;
    if (std::isinf(value)) return value > 0 ? double(FLT_MAX) : -double(FLT_MAX);
    return value;
}

} // namespace

std::string formatPlain(double value) {
    value = finiteForEngine(value);
    // Decided on %g's own output: values just below 1000000 round up to "1e+06" there.
    std::string general = formatGeneral(value);
    if (!std::isfinite(value) || general.find('e') == std::string::npos) return general;
    double magnitude = std::fabs(value);
    // Below the smallest float32 the engine would store 0 anyway; this also bounds the length.
    if (magnitude < 1e-45) return "0";
    // d.ddddde±x: the six significant digits %g would have used, then placed without exponent.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 5);
    std::string text(buf, r.ptr);
    size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        // %g writes a positive exponent only from 6 on, so all six digits are whole ones.
        out += digits;
        out.append(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
    }
    return out;
}

std::string formatShortDecimal(double value) {
    value = finiteForEngine(value);
    // A double in fixed form needs at most 309 digits before the point.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 5);
    if (r.ec != std::errc()) return formatGeneral(value);
    std::string text(buf, r.ptr);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

} // namespace gpb
