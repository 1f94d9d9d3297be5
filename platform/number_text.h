// Number texts: every format the programs show or write, each a function
// with the decimal separator as a parameter (the interval file always uses
// ".").
//
// All formats round the same way: the exact binary value is first rounded to
// 18 significant decimal digits (ties to even), and that digit string is then
// rounded to the format's precision by the next digit (5 to 9 round up, with
// carry into the exponent).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The value's decimal digits after the two-step rounding: value =
// 0.d1 d2 ... dn * 10^pointPosition, d1 != 0 (or all zero for 0).
struct DecimalDigits {
  bool negative = false;
  bool zero = false;
  bool notFinite = false;  // NaN or infinity: `digits` then holds "NAN" or "INF"
  std::string digits;      // exactly `precision` digits
  int pointPosition = 0;
};
DecimalDigits decimalDigits(long double value, int precision);

// General format: fixed notation while -3 <= pointPosition <= precision,
// trailing zeros removed; scientific otherwise with at least
// `exponentDigits` exponent digits and no "+". Zero is "0".
std::string generalText(long double value, int precision, int exponentDigits,
                        std::string_view separator);

// Plain form: general format, 15 significant digits (523, 0,523, 1E15).
std::string plainText(long double value, std::string_view separator);

// The statistic's text form: general format, 6 significant digits, at least
// 3 exponent digits (3.14159, 1.23457E006, 1.234E-005).
std::string statisticText(long double value, std::string_view separator);

// Exponent format: one digit, separator, precision-1 digits, "E", the
// exponent's sign always, its digits without leading zeros (2,0E-4).
std::string exponentText(long double value, int precision, std::string_view separator);

// Tick label of the density chart: exponent format, 2 digits.
std::string tickLabel(long double value, std::string_view separator);

// Rate label of the density chart: exponent format, 10 digits.
std::string rateLabel(long double value, std::string_view separator);

// One line of the interval file without its line break: 23 characters,
// sign or blank, 15 digits with ".", "E", exponent sign, 4 exponent digits.
std::string intervalLine(long double value);
// The same appended to `text`.
void appendIntervalLine(std::string& text, long double value);

// An integer in plain decimal.
std::string integerText(long long value);

}  // namespace platform
