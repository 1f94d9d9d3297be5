/*
 * Checks the number formats by tables of value and expected text, and the digit arithmetic beneath
 * them by a second computation. intervalLine() writes a fixed 23-character form, plainText() and
 * statisticText() switch between fixed and scientific notation, and tickLabel() and rateLabel()
 * write an exponent even when it is 0. decimalDigits() delivers sign, digits and point position;
 * it is compared with printf and in turn serves as reference for intervalLine(). The expected
 * extremes need the 80-bit x87 long double.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

// The interval line from the integer digits equals the line from the
// general digits (decimalDigits to 15 places): random values across the
// range the integer arithmetic takes, and 18-digit values whose last three
// digits decide the second rounding (below, at and above one half, and a
// carry through every digit), with both signs.
TEST(IntervalLine, IntegerDigitsGiveTheGeneralLine) {
  // Builds the line from decimalDigits(). pointPosition counts the digits before the point, so the
  // exponent is one less: 12.5 has position 2 and gets "+0001".
  const auto generalLine = [](long double v) {
    const DecimalDigits d = decimalDigits(v, 15);
    const int exponent = d.pointPosition - 1;
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "%c%04d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return std::string(d.negative ? "-" : " ") + d.digits[0] + "." + d.digits.substr(1) + "E" +
           exponentText;
  };
  std::vector<long double> values;
  std::mt19937_64 bits(7);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t m = bits() | (1ULL << 63);
    const int e = static_cast<int>(bits() % 180) - 190;  // about 1e-38 .. 1e16
    values.push_back(std::ldexp(static_cast<long double>(m), e));
  }
  for (int i = 0; i < 20000; ++i) {
    static const char* const endings[] = {"000", "499", "500", "501", "999"};
    // Yields 15 digits, 100000000000000 to 999999999999999; the ending makes them 18. An x87 long
    // double keeps 18 decimal digits, so rounding the parsed value to 18 digits gives this text
    // back, and the ending decides the second rounding.
    std::string digits = std::to_string(100000000000000ULL + bits() % 900000000000000ULL);
    // i / 5 stays the same for five values of i, so each block of nines meets all five endings: i
    // = 0 to 4, then 50 to 54 and so on. With "500" the carry turns 9.99... into 1.00... and
    // raises the exponent by one.
    if (i / 5 % 10 == 0) digits = "999999999999999";
    digits += endings[i % 5];
    const int exponent = static_cast<int>(bits() % 54) - 38;
    const std::string text =
        digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    values.push_back(std::strtold(text.c_str(), nullptr));
  }
  int mismatches = 0;
  // The order in the condition matters: ++mismatches runs for unequal lines alone, so they are all
  // counted while just the first five are printed.
  for (const long double v : values)
    for (const long double each : {v, -v})
      if (intervalLine(each) != generalLine(each) && ++mismatches <= 5)
        ADD_FAILURE() << intervalLine(each) << " against " << generalLine(each);
  EXPECT_EQ(mismatches, 0);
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
  // The notation is chosen after rounding: 999999.5 becomes 1000000 at six digits, which has seven
  // places before the point, so it turns scientific, while 999999 stays fixed. The exponent is
  // padded to three digits and takes no '+'.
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
  // rateLabel() keeps ten significant digits. 9999999999.5 is exact in binary and its 11th digit
  // is 5, so rounding half up carries through all ten nines.
  EXPECT_EQ(rateLabel(9999999999.5L, ","), "1,000000000E+10");
}

TEST(NumberText, NotFiniteValues) {
  const long double inf = LDBL_MAX * 2;
  EXPECT_EQ(plainText(inf, ","), "INF");
  EXPECT_EQ(plainText(-inf, ","), "-INF");
  EXPECT_EQ(statisticText(inf - inf, ","), "NAN");
  // Even without digits the line keeps its fixed width; the reader recognises an interval file by
  // its line length.
  EXPECT_EQ(intervalLine(inf).size(), 23u);
}

// The first rounding, 18 digits of the exact value with ties to even, is the
// C library's "%.17Le": checked against it on values the integer arithmetic
// handles (random significands from 1e-38 to 1e17, the decimal boundaries,
// exact ties in both directions) and on values around and beyond that range,
// in both rounding modes.
TEST(DecimalDigits, EighteenDigitsAreTheCLibrarys) {
  std::vector<long double> values;
  std::mt19937_64 bits(42);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t m = bits() | (1ULL << 63);
    const int e = static_cast<int>(bits() % 220) - 190;  // about 1e-57 .. 1e20
    values.push_back(std::ldexp(static_cast<long double>(m), e - 63));
  }
  // At a power of ten the number of digits before the point changes, so an exponent that is off by
  // one shows here. p * (1 - 5e-19) lies near the midpoint between p and the next 18-digit number
  // below it.
  for (int d = -40; d <= 19; ++d) {
    const long double p = std::pow(10.0L, static_cast<long double>(d));
    for (const long double v : {p, std::nextafter(p, 0.0L), std::nextafter(p, 1e30L),
                                p * (1 - 5e-19L), p * (1 + 5e-19L), p * 9.999999999999999995L})
      values.push_back(v);
  }
  // Exact ties: m 5^k = 2^(s-1) modulo 2^s, so that v 10^k = m 5^k 2^-s
  // ends in exactly one half (possible for s up to 64).
  for (int k = 0; k <= 25; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    std::uint64_t inverse = five;  // Newton's iteration for 1 / 5^k modulo 2^64
    // An odd number is its own inverse modulo 8, so 3 bits are right at the start and each step
    // doubles them: 6, 12, 24, 48, 96. The unsigned products wrap modulo 2^64, as the method
    // needs.
    for (int i = 0; i < 6; ++i) inverse *= 2 - five * inverse;
    for (int s = 1; s <= 64; ++s) {
      const std::uint64_t mask = s == 64 ? ~0ULL : (1ULL << s) - 1;
      const std::uint64_t r = ((1ULL << (s - 1)) * inverse) & mask;
      for (int t = 0; t < 4; ++t) {
        // The low s bits are fixed to r to force the half; the bits above stay random, with the
        // top one set for a full 64-bit significand. At s = 64 nothing is left to vary.
        const std::uint64_t m = s == 64 ? r : ((bits() | (1ULL << 63)) & ~mask) | r;
        if ((m >> 63) == 0) continue;
        values.push_back(std::ldexp(static_cast<long double>(m), -(s + k)));
      }
    }
  }
  for (const int mode : {FE_TONEAREST, FE_UPWARD}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    int mismatches = 0;
    for (const long double v : values) {
      for (const long double each : {v, -v}) {
        char buffer[64];
        // A conversion that follows the rounding mode would treat v and -v differently under
        // FE_UPWARD; fabs() makes both signs expect the digits of the magnitude.
        std::snprintf(buffer, sizeof buffer, "%.17Le", std::fabs(each));
        std::string digits;
        const char* p = buffer;
        for (; *p != 'e'; ++p)
          if (*p >= '0' && *p <= '9') digits += *p;
        // For 12.5 the buffer is 1.25000000000000000e+01: the digits are 125 and fifteen zeros, p
        // has stopped at the e, and exponent 1 plus 1 gives point position 2.
        const DecimalDigits d = decimalDigits(each, 18);
        if (d.digits != digits || d.pointPosition != std::atoi(p + 1) + 1 ||
            d.negative != (each < 0))
          if (++mismatches <= 5)
            ADD_FAILURE() << buffer << " gave " << d.digits << " E" << d.pointPosition;
      }
    }
    // Left upward, the mode would change the rounding in whatever runs next on this thread.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(mismatches, 0) << "mode " << mode;
  }
}

}  // namespace
}  // namespace platform
