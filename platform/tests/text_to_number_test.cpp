#include "platform/text_to_number.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/user_error.h"

namespace platform {
namespace {

TEST(TextToReal, AcceptedForms) {
  struct Case {
    const char* text;
    const char* separator;
    long double expected;
  };
  const Case cases[] = {
      {"300", ",", 300.0L},       {"3,9", ",", 3.9L},
      {"3.9", ".", 3.9L},         {"  3,9  ", ",", 3.9L},
      {"-2,5E-3", ",", -2.5e-3L}, {"+1e3", ",", 1000.0L},
      {",5", ",", 0.5L},          {"5,", ",", 5.0L},
      {"0,1", ",", 0.1L},      // the extended nearest to 0.1, not the double
      {"1e-5000", ",", 0.0L},  // underflow passes silently
  };
  for (const auto& c : cases) EXPECT_EQ(textToReal(c.text, c.separator), c.expected) << c.text;
  // A separator of more than one byte (Arabic decimal separator in UTF-8).
  EXPECT_EQ(textToReal("1\u066B5", "\u066B"), 1.5L);
}

TEST(TextToReal, RejectedTextsGiveTheMessage) {
  const char* texts[] = {"abc", "",       "  ",   "3.9", "1e",  "1e+",   "+", "-",
                         "1 2", "1e5000", "0x10", "inf", "nan", "1,2,3", ",", "1e5,0"};
  for (const char* text : texts) {
    try {
      textToReal(text, ",");
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()),
                "'" + std::string(text) + "' ist kein gültiger Gleitkommawert");
    }
  }
}

// The straightforward conversion: glibc's strtold in the "C" locale.
long double strtoldReference(const std::string& text) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtold_l(text.c_str(), nullptr, c);
}

// Every extended real decimalToReal gives is the one strtold gives, bit for
// bit, also where a shortcut would round differently.
TEST(DecimalToReal, GivesStrtoldsValueBitForBit) {
  std::vector<std::string> texts = {
      "0", "-0", "+0.000", ".5", "5.", "1e0", "00012.50", "0.1", "-3.00000000000000E-0009",
      // 19 and 20 significant digits: the first fits the 64-bit mantissa.
      "9999999999999999999", "18446744073709551615", "1.234567890123456789e-10",
      // Exponents at and beyond the exactly held powers of ten (10^27).
      "1e27", "1e28", "3e-27", "3e-28", "123456789e20", "1e-4950", "1e4932",
      // Halfway between two doubles (1 + 2^-53) and a hair above it: the
      // extended real rounds to the midpoint, the double then to even.
      "1.00000000000000011102230246251565404236316680908203125", "1.00000000000000011102231",
      "9007199254740993.0000001",
      // Halfway between two extended reals (1 + 2^-64) and around it.
      "1.0000000000000000000542101086242752217003726400434970855712890625",
      "1.00000000000000000005421010862427522", "1.00000000000000000005421010862427521"};
  // Random numbers in the forms other programs write them.
  std::mt19937_64 generator(20261217);
  char buffer[64];
  for (int i = 0; i < 20000; ++i) {
    const double v = std::ldexp(static_cast<double>(generator() >> 11), -53) *
                     std::pow(10.0, static_cast<int>(generator() % 60) - 30);
    const char* formats[] = {"%.14E", "%.17g", "%.18e", "%.19g", "%.20g", "%.6f"};
    std::snprintf(buffer, sizeof buffer, formats[i % 6], v);
    texts.emplace_back(buffer);
  }
  for (const std::string& text : texts) {
    long double value = 0;
    const long double expected = strtoldReference(text);
    ASSERT_EQ(decimalToReal(text, value), !std::isinf(expected)) << text;
    if (std::isinf(expected)) continue;
    ASSERT_EQ(std::memcmp(&value, &expected, 10), 0) << text;
  }
}

TEST(TextToInteger, AcceptedAndRejected) {
  EXPECT_EQ(textToInteger("1000"), 1000);
  EXPECT_EQ(textToInteger(" 42 "), 42);
  EXPECT_EQ(textToInteger("-7"), -7);
  EXPECT_EQ(textToInteger("+7"), 7);
  EXPECT_EQ(textToInteger("0"), 0);
  EXPECT_EQ(textToInteger("2147483647"), 2147483647);
  EXPECT_EQ(textToInteger("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(textToInteger("0000000000000000000012"), 12);
  const char* texts[] = {"2147483648", "-2147483649", "1.5", "1,5",
                         "1e3",        "abc",         "",    "99999999999999999999999",
                         "+",          "1 2",         "0x10"};
  for (const char* text : texts) {
    try {
      textToInteger(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' ist kein gültiger Integerwert");
    }
  }
}

}  // namespace
}  // namespace platform
