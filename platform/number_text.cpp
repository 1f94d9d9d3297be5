#include "platform/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
constexpr int kConversionDigits = 18;
}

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

  // First rounding: 18 significant digits of the exact value, ties to even (the C
  // library converts the binary value exactly and rounds in the current
  // rounding mode, which is to nearest). The point character depends on the
  // C locale, so only the digits and the exponent are read back.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Le", kConversionDigits - 1, std::fabs(value));
  std::string digits18;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits18 += *p;
  int exponent = std::atoi(p + 1);

  // Second rounding: the 18 digits to the precision, by the next digit.
  std::string digits = digits18.substr(0, static_cast<std::size_t>(precision));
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
  d.digits = digits;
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

std::string intervalLine(long double value) {
  const DecimalDigits d = decimalDigits(value, 15);
  if (d.notFinite) {
    // Not reachable in a run (floating-point failures end it first); keep
    // the line length so the file stays a file of 25-byte lines.
    std::string text = notFiniteText(d);
    text.insert(0, 23 - text.size(), ' ');
    return text;
  }
  const int exponent = d.zero ? 0 : d.pointPosition - 1;
  std::string text(1, d.negative ? '-' : ' ');
  text += d.digits[0];
  text += '.';
  text += d.digits.substr(1);
  text += exponent < 0 ? "E-" : "E+";
  text += paddedExponent(std::abs(exponent), 4);
  return text;
}

std::string integerText(long long value) {
  return std::to_string(value);
}

}  // namespace platform
