#include "platform/text_to_number.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/user_error.h"

namespace platform {

namespace {

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The locale-independent "C" locale for strtold_l; created once.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Checks [sign] (digits [sep digits*] | sep digits) [(E|e) [sign] digits] and
// returns the same number with "." as its point, or an empty string.
std::string normalisedNumber(std::string_view text, std::string_view separator) {
  std::string out;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
  int mantissaDigits = 0;
  while (i < text.size() && isDigit(text[i])) {
    out += text[i++];
    ++mantissaDigits;
  }
  if (!separator.empty() && text.substr(i, separator.size()) == separator) {
    i += separator.size();
    out += '.';
    while (i < text.size() && isDigit(text[i])) {
      out += text[i++];
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return {};
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    out += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
    int exponentDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
      out += text[i++];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return {};
  }
  if (i != text.size()) return {};
  return out;
}

// The powers of ten that an extended real holds exactly (5^27 < 2^64).
constexpr int kExactPowers = 28;
constexpr long double kPowersOfTen[kExactPowers] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// A decimal number as the fast path reads it: its significant digits as
// an integer and the power of ten that scales them.
struct ScaledDigits {
  std::uint64_t mantissa = 0;
  int digits = 0;  // significant digits in the mantissa
  int exponent = 0;
};

// Reads the digits at `i` into `number`, leading zeros skipped; in the
// fraction (`fraction`) each digit lowers the exponent. False when the
// mantissa would take more than 19 significant digits.
bool takeDigits(std::string_view text, std::size_t& i, ScaledDigits& number, bool fraction) {
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const bool leadingZero = number.digits == 0 && text[i] == '0';
    if (!leadingZero) {
      if (number.digits == 19) return false;
      number.mantissa = number.mantissa * 10 + static_cast<std::uint64_t>(text[i] - '0');
      ++number.digits;
    }
    if (fraction) --number.exponent;
  }
  return true;
}

// Adds the exponent part at `i` ("E", a sign, digits), if there is one,
// to the number's exponent. False for a written exponent above 100000,
// which no fast path takes.
bool takeExponent(std::string_view text, std::size_t& i, ScaledDigits& number) {
  if (i >= text.size() || (text[i] != 'E' && text[i] != 'e')) return true;
  ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int written = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    written = written * 10 + (text[i] - '0');
    if (written > 100000) return false;
  }
  number.exponent += negative ? -written : written;
  return true;
}

// mantissa times 10^exponent in one rounding, when 10^|exponent| is exact.
bool scaleExactly(const ScaledDigits& number, long double& magnitude) {
  magnitude = static_cast<long double>(number.mantissa);
  if (number.mantissa == 0) return true;
  if (number.exponent >= 0 && number.exponent < kExactPowers) {
    magnitude *= kPowersOfTen[number.exponent];
  } else if (number.exponent < 0 && -number.exponent < kExactPowers) {
    magnitude /= kPowersOfTen[-number.exponent];
  } else {
    return false;
  }
  return true;
}

// Clinger's fast path in extended precision: a number of at most 19
// significant digits is an integer m < 2^64 times 10^e; with |e| <= 27 both
// m and 10^|e| are exact extended reals, so one multiplication or division,
// rounded to nearest, gives the nearest extended real to the decimal number,
// exactly what strtold gives. Returns false for any other number.
bool exactFastPath(std::string_view text, long double& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  ScaledDigits number;
  if (!takeDigits(text, i, number, false)) return false;
  if (i < text.size() && text[i] == '.' && !takeDigits(text, ++i, number, true)) return false;
  if (!takeExponent(text, i, number) || i != text.size()) return false;
  long double magnitude = 0;
  if (!scaleExactly(number, magnitude)) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool decimalToReal(std::string_view text, long double& value) {
  if (exactFastPath(text, value)) return true;
  const std::string copy(text);
  errno = 0;
  value = strtold_l(copy.c_str(), nullptr, cLocale());
  // ERANGE also reports underflow, which passes silently (the result is the
  // nearest denormal or zero); only an infinite result is a failure.
  return !std::isinf(value);
}

long double textToReal(std::string_view text, std::string_view separator) {
  const std::string number = normalisedNumber(trimBlanks(text), separator);
  long double value = 0;
  if (number.empty() || !decimalToReal(number, value)) throw UserError(messages::notAReal(text));
  return value;
}

std::int32_t textToInteger(std::string_view text) {
  const std::string_view body = trimBlanks(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
  if (i == body.size()) throw UserError(messages::notAnInteger(text));
  // Accumulate the magnitude in 64 bits and stop as soon as it leaves the
  // 32-bit range, so that no number of digits can overflow.
  std::int64_t magnitude = 0;
  for (; i < body.size(); ++i) {
    if (!isDigit(body[i])) throw UserError(messages::notAnInteger(text));
    magnitude = magnitude * 10 + (body[i] - '0');
    if (magnitude > std::int64_t{2147483648}) throw UserError(messages::notAnInteger(text));
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::int64_t{2147483647}) throw UserError(messages::notAnInteger(text));
  return static_cast<std::int32_t>(value);
}

}  // namespace platform
