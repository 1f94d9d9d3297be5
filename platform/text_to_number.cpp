#include "platform/text_to_number.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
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

bool isDigit(char c) {
  return c >= '0' && c <= '9';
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

}  // namespace

bool decimalToReal(std::string_view text, long double& value) {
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
