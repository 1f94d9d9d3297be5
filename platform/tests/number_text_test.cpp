#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace platform {
namespace {

struct TextCase {
  long double value;
  const char* expected;
  const char* why;
};

// The interval file: 23 characters, "." always.
TEST(IntervalLine, FifteenDigitsFourExponentDigitsAndBoundaries) {
  const TextCase cases[] = {
      {1.2345678901234567e-6L, " 1.23456789012346E-0006", "16th digit 6 rounds the 15th up"},
      {2.5e-10L, " 2.50000000000000E-0010", "negative exponent, trailing zeros kept"},
      {12.5L, " 1.25000000000000E+0001", "positive exponent takes '+'"},
      {-3e-9L, "-3.00000000000000E-0009", "negative: '-' in place of the blank"},
      {0.0L, " 0.00000000000000E+0000", "zero"},
      {-0.0L, " 0.00000000000000E+0000", "negative zero is written as zero"},
      {1.0L, " 1.00000000000000E+0000", "exponent 0 takes '+'"},
      {9.999999999999995L, " 1.00000000000000E+0001", "carry out of the first digit"},
      {9.999999999999994L, " 9.99999999999999E+0000", "16th digit 4 rounds down"},
      // 18 digits give ...4550 (ties to even does not apply: the 19th and later
      // digits are 9s), then the 16th digit 5 rounds up: two-step rounding
      // writes ...346 where one correct rounding would write ...345.
      {1.2345678901234549999L, " 1.23456789012346E+0000", "double rounding at the 16th digit"},
      {1.234567890123455L, " 1.23456789012346E+0000", "tie at the 16th digit rounds up"},
      {LDBL_MAX, " 1.18973149535723E+4932", "largest extended"},
      {LDBL_MIN, " 3.36210314311209E-4932", "smallest normal extended"},
      {LDBL_TRUE_MIN, " 3.64519953188247E-4951", "smallest denormal extended"},
      {-1e-100L, "-1.00000000000000E-0100", "three-digit negative exponent"},
  };
  for (const auto& c : cases) {
    const std::string line = intervalLine(c.value);
    EXPECT_EQ(line, c.expected) << c.why;
    EXPECT_EQ(line.size(), 23u) << c.why;
  }
}

TEST(PlainText, GeneralFormatWithFifteenDigits) {
  const TextCase cases[] = {
      {523.0L, "523", "whole number: no separator"},
      {0.523L, "0,523", "a fraction with the locale's separator"},
      {477.0L / 1000.0L, "0,477", "a share as the event table computes it"},
      {90.7L, "90,7", "one decimal kept"},
      {795.2L, "795,2", ""},
      {361209.28L, "361209,28", ""},
      {0.001L, "0,001", "fixed notation"},
      {5.024L, "5,024", ""},
      {2.0L, "2", ""},
      {0.0L, "0", "zero"},
      {-1.5L, "-1,5", "negative"},
      {1.0L / 3.0L, "0,333333333333333", "15 digits"},
      {2.0L / 3.0L, "0,666666666666667", "15th digit rounded up"},
      {0.99999999999999999L, "1", "carry out of the first digit"},
      {999999999999999.0L, "999999999999999", "largest fixed"},
      {1e15L, "1E15", "scientific from 10^15, no '+'"},
      {123456789012345678.0L, "1,23456789012346E17", ""},
      {0.0001L, "0,0001", "smallest fixed"},
      {0.00001L, "1E-5", "scientific below 0.0001"},
      {-0.000012345L, "-1,2345E-5", ""},
      {LDBL_MAX, "1,18973149535723E4932", "largest exponent"},
      {LDBL_TRUE_MIN, "3,64519953188247E-4951", "smallest exponent"},
  };
  for (const auto& c : cases) EXPECT_EQ(plainText(c.value, ","), c.expected) << c.why;
  EXPECT_EQ(plainText(0.523L, "."), "0.523");
  EXPECT_EQ(plainText(90.7L, "."), "90.7");
  EXPECT_EQ(plainText(1e15L, "."), "1E15");
}

TEST(StatisticText, SixDigitsAtLeastThreeExponentDigits) {
  const TextCase cases[] = {
      {3.14159265L, "3.14159", "six significant digits, rounded down"},
      {12.5L, "12.5", "trailing zeros removed"},
      {1234567.0L, "1.23457E006", "E = 7: scientific with three exponent digits"},
      {0.00001234L, "1.234E-005", "E = -5: scientific, negative exponent"},
      {0.0001234L, "0.0001234", "E = -3 is still fixed"},
      {0.0L, "0", "zero"},
      {999999.0L, "999999", "E = 6 is still fixed"},
      {999999.5L, "1E006", "carry out of the first digit changes the notation"},
      {0.25L, "0.25", "a share"},
      {4.0L, "4", ""},
      {-2.5L, "-2.5", ""},
      {1e300L, "1E300", ""},
      {1e-1000L, "1E-1000", "exponent longer than three digits"},
  };
  for (const auto& c : cases) EXPECT_EQ(statisticText(c.value, "."), c.expected) << c.why;
  EXPECT_EQ(statisticText(3.14159265L, ","), "3,14159");
  EXPECT_EQ(statisticText(1234567.0L, ","), "1,23457E006");
  EXPECT_EQ(statisticText(0.00001234L, ","), "1,234E-005");
}

TEST(ChartLabels, ExponentFormat) {
  const TextCase ticks[] = {
      {0.0002L, "2,0E-4", "one decimal, no leading exponent zeros"},
      {5.0L, "5,0E+0", "'+' always"},
      {5e-10L, "5,0E-10", ""},
      {5e-10L + 5e-10L + 5e-10L, "1,5E-9", "label values are sums of the step"},
      {3.5e-9L, "3,5E-9", ""},
      {5e7L * 8, "4,0E+8", ""},
      {1.25L, "1,3E+0", "exact tie rounds half up, not to even"},
      {9.96L, "1,0E+1", "carry out of the first digit"},
      {0.0L, "0,0E+0", "zero"},
      {-0.5L, "-5,0E-1", "negative"},
  };
  for (const auto& c : ticks) EXPECT_EQ(tickLabel(c.value, ","), c.expected) << c.why;
  EXPECT_EQ(tickLabel(0.0002L, "."), "2.0E-4");
  EXPECT_EQ(rateLabel(4.2e8L, ","), "4,200000000E+8");
  EXPECT_EQ(rateLabel(4.2e8L, "."), "4.200000000E+8");
  EXPECT_EQ(rateLabel(1234567890.5L, ","), "1,234567891E+9");
  EXPECT_EQ(rateLabel(9999999999.5L, ","), "1,000000000E+10");
}

TEST(NumberText, NotFiniteValues) {
  const long double inf = LDBL_MAX * 2;
  EXPECT_EQ(plainText(inf, ","), "INF");
  EXPECT_EQ(plainText(-inf, ","), "-INF");
  EXPECT_EQ(statisticText(inf - inf, ","), "NAN");
  EXPECT_EQ(intervalLine(inf).size(), 23u);
}

}  // namespace
}  // namespace platform
