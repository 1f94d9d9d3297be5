// Conversion of the edit fields' texts to numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Text to extended real: blanks around, an optional sign, digits with the
// locale's decimal separator, an optional exponent ("E" or "e", optional
// sign, digits). Throws UserError "'%s' ist kein gültiger Gleitkommawert"
// for any other text, and for a value beyond the extended range.
long double textToReal(std::string_view text, std::string_view separator);

// Text to 32-bit signed integer: blanks around, an optional sign, decimal
// digits only, within the 32-bit range. Throws UserError
// "'%s' ist kein gültiger Integerwert" otherwise.
std::int32_t textToInteger(std::string_view text);

// A decimal number in C notation ("." as point) to the nearest extended
// real, independent of the process's locale. The text must already have the
// accepted form; returns false when the value overflows the extended range.
bool decimalToReal(std::string_view text, long double& value);

// '0' to '9' only, whatever the locale (std::isdigit follows the locale).
constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace platform
