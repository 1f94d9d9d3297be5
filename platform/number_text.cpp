#include "platform/number_text.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
constexpr int kConversionDigits = 18;

// The first rounding without the C library, where it is plain integer
// arithmetic: a normal extended real v = m 2^q (m the 64-bit significand)
// with 10^-38 <= v < 10^17 and the rounding to nearest. Then N = v 10^k with
// k = 17 - floor(log10 v) in [0, 55] is m 5^k 2^(q+k), and 5^k fits in 128
// bits: the product m 5^k is an exact 192-bit integer, shifted right by
// s = -(q + k) > 0 (N has 18 digits, m 64 bits). Rounding N to an integer,
// ties to even, from the bits shifted out gives the same 18 digits as the C
// library's exact conversion. floor(log10 v) is estimated in double and
// corrected until the integer part of N has 18 digits.
struct Bits192 {
  std::uint64_t lo = 0, mid = 0, hi = 0;
};

__extension__ typedef unsigned __int128 Wide;

constexpr std::array<Wide, 56> powersOfFive() {
  std::array<Wide, 56> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
  return p;
}
constexpr std::array<Wide, 56> kPowersOfFive = powersOfFive();

Bits192 times(std::uint64_t m, Wide f) {
  const auto low = static_cast<Wide>(m) * static_cast<std::uint64_t>(f);
  const auto high = static_cast<Wide>(m) * static_cast<std::uint64_t>(f >> 64);
  const Wide middle = (low >> 64) + static_cast<std::uint64_t>(high);
  return {static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(middle),
          static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(middle >> 64)};
}

// Bit i of x, 0 <= i < 192.
bool bitAt(const Bits192& x, int i) {
  const std::uint64_t limbs[3] = {x.lo, x.mid, x.hi};
  return ((limbs[i / 64] >> (i % 64)) & 1) != 0;
}

// Whether every bit of x at or above bit `from` (>= 0) is zero.
bool zeroFrom(const Bits192& x, int from) {
  const std::uint64_t limbs[3] = {x.lo, x.mid, x.hi};
  for (int w = 0; w < 3; ++w) {
    const int low = w * 64;
    if (from >= low + 64) continue;
    const std::uint64_t mask = from <= low ? ~0ULL : ~((1ULL << (from - low)) - 1);
    if ((limbs[w] & mask) != 0) return false;
  }
  return true;
}

// x >> s for 0 < s < 192, when the result fits 64 bits; and whether the
// bits shifted out, below the highest of them, are all zero.
std::uint64_t shiftedRight(const Bits192& x, int s, bool& lowerZero) {
  const std::uint64_t limbs[3] = {x.lo, x.mid, x.hi};
  const int word = s / 64, bit = s % 64;
  std::uint64_t result = limbs[word] >> bit;
  if (bit != 0 && word + 1 < 3) result |= limbs[word + 1] << (64 - bit);
  // Bits 0 .. s-2 all zero?
  lowerZero = true;
  const int below = s - 1;
  for (int w = 0; w < 3 && w * 64 < below; ++w) {
    const int count = std::min(64, below - w * 64);
    const std::uint64_t mask = count == 64 ? ~0ULL : (1ULL << count) - 1;
    if ((limbs[w] & mask) != 0) lowerZero = false;
  }
  return result;
}

// The 18 digits N (10^17 <= N < 10^18) and the decimal exponent of |value|,
// as the C library's "%.17Le" gives them, or false where the integer
// arithmetic above does not apply.
bool eighteenDigits(long double value, std::uint64_t& digits, int& exponent) {
  if (std::fegetround() != FE_TONEAREST) return false;
  unsigned char bytes[10];
  std::memcpy(bytes, &value, sizeof bytes);
  std::uint64_t m = 0;
  std::memcpy(&m, bytes, sizeof m);
  const int biased = (bytes[8] | (bytes[9] << 8)) & 0x7fff;
  if (biased == 0 || biased == 0x7fff || (m >> 63) == 0) return false;
  const int q = biased - 16383 - 63;
  const long double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-38L && magnitude < 1e17L)) return false;
  constexpr std::uint64_t kLow = 100000000000000000ULL, kHigh = 1000000000000000000ULL;
  // The decimal exponent from the binary one: |value| is in [2^(q+63),
  // 2^(q+64)), so d is floor((q + 63) log10 2) or one more; the estimate is
  // within one of that, and the loop moves d until the 18 digits fit.
  int d = static_cast<int>(std::floor((q + 63) * 0.30102999566));
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int k = 17 - d;
    if (k < 0 || k > 55) return false;
    const int s = -(q + k);
    if (s <= 0 || s >= 192) return false;
    const Bits192 product = times(m, kPowersOfFive[static_cast<std::size_t>(k)]);
    // The integer part must fit 64 bits: nothing at or above bit s + 64.
    if (!zeroFrom(product, s + 64)) {
      ++d;
      continue;
    }
    bool lowerZero = false;
    std::uint64_t n = shiftedRight(product, s, lowerZero);
    if (n < kLow) {
      --d;
      continue;
    }
    if (n >= kHigh) {
      ++d;
      continue;
    }
    // Round to nearest, ties to even: the highest bit shifted out is the half.
    if (bitAt(product, s - 1) && (!lowerZero || (n & 1) != 0)) ++n;
    if (n == kHigh) {
      n = kLow;
      ++d;
    }
    digits = n;
    exponent = d;
    return true;
  }
  return false;
}
}  // namespace

DecimalDigits decimalDigits(long double value, int precision) {
  DecimalDigits d;
  // signbit, not value < 0: a negative zero is written like zero.
  d.negative = std::signbit(value) && value != 0;
  if (std::isnan(value)) {
    d.notFinite = true;
    d.negative = false;
    d.digits = "NAN";
    return d;
  }
  if (std::isinf(value)) {
    d.notFinite = true;
    d.digits = "INF";
    return d;
  }
  if (value == 0) {
    d.zero = true;
    d.digits.assign(static_cast<std::size_t>(precision), '0');
    return d;
  }

  // First rounding: 18 significant digits of the exact value, ties to even:
  // in integer arithmetic where that is exact (above), else by the C
  // library, which converts the binary value exactly and rounds in the
  // current rounding mode. The point character depends on the C locale, so
  // only the digits and the exponent are read back.
  char digits18[kConversionDigits] = {};
  int exponent = 0;
  std::uint64_t n = 0;
  if (eighteenDigits(value, n, exponent)) {
    for (int i = kConversionDigits - 1; i >= 0; --i, n /= 10)
      digits18[i] = static_cast<char>('0' + n % 10);
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kConversionDigits - 1, std::fabs(value));
    const char* p = buffer;
    int count = 0;
    for (; *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9' && count < kConversionDigits) digits18[count++] = *p;
    exponent = std::atoi(p + 1);
  }

  // Second rounding: the 18 digits to the precision, by the next digit.
  std::string digits(digits18, static_cast<std::size_t>(std::min(precision, kConversionDigits)));
  if (precision < kConversionDigits && digits18[static_cast<std::size_t>(precision)] >= '5') {
    int i = precision - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
      digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      // Carry out of the first digit: 9.99...9 becomes 1.00...0 times ten.
      digits[0] = '1';
      ++exponent;
    }
  }
  d.digits = std::move(digits);
  d.pointPosition = exponent + 1;
  return d;
}

namespace {
std::string notFiniteText(const DecimalDigits& d) {
  return (d.negative ? "-" : "") + d.digits;
}

std::string withoutTrailingZeros(std::string digits) {
  const auto last = digits.find_last_not_of('0');
  digits.erase(last == std::string::npos ? 0 : last + 1);
  return digits;
}

std::string paddedExponent(int magnitude, int minimumDigits) {
  std::string text = std::to_string(magnitude);
  if (static_cast<int>(text.size()) < minimumDigits)
    text.insert(0, static_cast<std::size_t>(minimumDigits) - text.size(), '0');
  return text;
}
}  // namespace

std::string generalText(long double value, int precision, int exponentDigits,
                        std::string_view separator) {
  const DecimalDigits d = decimalDigits(value, precision);
  if (d.notFinite) return notFiniteText(d);
  if (d.zero) return "0";
  const std::string digits = withoutTrailingZeros(d.digits);
  std::string text = d.negative ? "-" : "";
  const int point = d.pointPosition;
  if (point >= -3 && point <= precision) {
    std::string integerPart, fraction;
    if (point > 0) {
      integerPart = digits.substr(0, static_cast<std::size_t>(point));
      integerPart.resize(static_cast<std::size_t>(point), '0');
      if (static_cast<int>(digits.size()) > point)
        fraction = digits.substr(static_cast<std::size_t>(point));
    } else {
      integerPart = "0";
      fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    }
    text += integerPart;
    if (!fraction.empty()) text += std::string(separator) + fraction;
    return text;
  }
  const int exponent = point - 1;
  text += digits[0];
  if (digits.size() > 1) text += std::string(separator) + digits.substr(1);
  text += 'E';
  if (exponent < 0) text += '-';
  text += paddedExponent(std::abs(exponent), exponentDigits);
  return text;
}

std::string plainText(long double value, std::string_view separator) {
  return generalText(value, 15, 0, separator);
}

std::string statisticText(long double value, std::string_view separator) {
  return generalText(value, 6, 3, separator);
}

std::string exponentText(long double value, int precision, std::string_view separator) {
  const DecimalDigits d = decimalDigits(value, precision);
  if (d.notFinite) return notFiniteText(d);
  const int exponent = d.zero ? 0 : d.pointPosition - 1;
  std::string text = d.negative ? "-" : "";
  text += d.digits[0];
  if (precision > 1) text += std::string(separator) + d.digits.substr(1);
  text += exponent < 0 ? "E-" : "E+";
  text += std::to_string(std::abs(exponent));
  return text;
}

std::string tickLabel(long double value, std::string_view separator) {
  return exponentText(value, 2, separator);
}

std::string rateLabel(long double value, std::string_view separator) {
  return exponentText(value, 10, separator);
}

void appendIntervalLine(std::string& text, long double value) {
  // Sign or blank, d.ddddddddddddd, "E", the exponent's sign, 4 digits (a
  // finite extended real's decimal exponent has at most 4).
  char line[23];
  const auto writeExponent = [&line](int exponent) {
    line[17] = 'E';
    line[18] = exponent < 0 ? '-' : '+';
    for (int i = 22, e = std::abs(exponent); i >= 19; --i, e /= 10)
      line[i] = static_cast<char>('0' + e % 10);
  };
  // Usually the 18 digits come from the integer arithmetic: the second
  // rounding, to 15 digits by the 16th, is then done on the integer too.
  std::uint64_t n = 0;
  int exponent = 0;
  if (eighteenDigits(value, n, exponent)) {
    constexpr std::uint64_t kFifteenDigits = 1000000000000000ULL;
    std::uint64_t q = n / 1000;
    if (n % 1000 >= 500 && ++q == kFifteenDigits) {
      q = kFifteenDigits / 10;
      ++exponent;
    }
    line[0] = std::signbit(value) ? '-' : ' ';
    for (int i = 16; i >= 3; --i, q /= 10) line[i] = static_cast<char>('0' + q % 10);
    line[1] = static_cast<char>('0' + q);
    line[2] = '.';
    writeExponent(exponent);
    text.append(line, sizeof line);
    return;
  }
  const DecimalDigits d = decimalDigits(value, 15);
  if (d.notFinite) {
    // Not reachable in a run (floating-point failures end it first); keep
    // the line length so the file stays a file of 25-byte lines.
    const std::string word = notFiniteText(d);
    text.append(23 - word.size(), ' ');
    text += word;
    return;
  }
  line[0] = d.negative ? '-' : ' ';
  line[1] = d.digits[0];
  line[2] = '.';
  for (int i = 1; i < 15; ++i) line[2 + i] = d.digits[static_cast<std::size_t>(i)];
  writeExponent(d.zero ? 0 : d.pointPosition - 1);
  text.append(line, sizeof line);
}

std::string intervalLine(long double value) {
  std::string text;
  appendIntervalLine(text, value);
  return text;
}

std::string integerText(long long value) {
  return std::to_string(value);
}

}  // namespace platform
