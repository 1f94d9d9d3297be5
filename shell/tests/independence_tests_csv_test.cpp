// The independence tests' CSV: the header, one row per test, exact
// statistics, an empty p column when the run has none, and no locale in
// the numbers.
#include "shell/independence_tests_csv.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <sstream>

namespace shell {
namespace {

std::string csv(std::string_view lengthColumn, const std::vector<IndependenceTestRow>& rows) {
  std::ostringstream out;
  writeIndependenceTestsCsv(out, lengthColumn, rows);
  return out.str();
}

TEST(IndependenceTestsCsv, HeaderAndRows) {
  // Statistics exactly representable in binary, so that their 21 digits
  // are known by hand; 0.1 as a double is 0.1000000000000000055511..., 17
  // digits of it 0.10000000000000001.
  const std::vector<IndependenceTestRow> rows = {
      {.length = 1000, .k = 500, .statistic = 0.5L, .p = 0.125, .inside = true, .pTwoSided = 0.25},
      {.length = 1250,
       .k = 625,
       .statistic = 1234.25L,
       .p = 0.1,
       .inside = false,
       .pTwoSided = 0.2,
       .pPermutation = 0.0002},
  };
  EXPECT_EQ(csv("n", rows),
            "n,k,statistic,p,inside,pTwoSided,pPermutation\n"
            "1000,500,5.00000000000000000000e-01,0.125,true,0.25,\n"
            "1250,625,1.23425000000000000000e+03,0.10000000000000001,false,0.20000000000000001,"
            "0.00020000000000000001\n");
}

TEST(IndependenceTestsCsv, MissingOrNonFinitePLeavesItsCellEmpty) {
  const std::vector<IndependenceTestRow> rows = {
      {.length = 2, .k = 4, .statistic = 3, .inside = true},
      {.length = 3,
       .k = 2,
       .statistic = 96,
       .p = std::numeric_limits<double>::quiet_NaN(),
       .pTwoSided = std::numeric_limits<double>::infinity()},
  };
  EXPECT_EQ(csv("t", rows),
            "t,k,statistic,p,inside,pTwoSided,pPermutation\n"
            "2,4,3.00000000000000000000e+00,,true,,\n"
            "3,2,9.60000000000000000000e+01,,false,,\n");
}

TEST(IndependenceTestsCsv, NoTestsIsTheHeaderAlone) {
  EXPECT_EQ(csv("n", {}), "n,k,statistic,p,inside,pTwoSided,pPermutation\n");
}

// A German number format: "," as the point, "." between groups of three.
struct GermanPunctuation : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(IndependenceTestsCsv, TheStreamsLocaleDoesNotChangeTheNumbers) {
  std::ostringstream out;
  out.imbue(std::locale(std::locale::classic(), new GermanPunctuation));
  writeIndependenceTestsCsv(out, "n", {{.length = 1000, .k = 500, .statistic = 0.5L, .p = 0.25}});
  EXPECT_EQ(out.str(),
            "n,k,statistic,p,inside,pTwoSided,pPermutation\n"
            "1000,500,5.00000000000000000000e-01,0.25,false,,\n");
}

}  // namespace
}  // namespace shell
