// The number forms of the material file and the bundle listing. Locale-independent.
#pragma once

#include <string>

namespace gpb {

// printf's %g: six significant digits, trailing zeros dropped, exponent form below 0.0001 or from
// 1000000 on ("1e-05").
std::string formatGeneral(double value);

// Like formatGeneral, but never in exponent form: the same six significant digits written out as
// a plain decimal ("0.00001", "1234570"), which is the only number form the engine's material
// reader accepts. Values too small for a float32 to hold print as 0; NaN prints as 0 and an
// infinity as the largest float of its sign, which is what the engine's float would hold.
std::string formatPlain(double value);

// Rounded to five digits after the point, fixed-point, trailing zeros and then a trailing point
// dropped, no minus sign on a result of 0: 5 -> "5", 0.123456 -> "0.12346", -0.000001 -> "0".
// NaN and infinities as formatPlain takes them.
std::string formatShortDecimal(double value);

} // namespace gpb
