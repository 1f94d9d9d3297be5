// The independence tests of a run as a CSV table for spreadsheets and
// scripts: a header line, then one row per test, comma separated, "." as
// the point whatever the locale, lines ending in a line feed.
//
//   n,k,statistic,p,inside,pTwoSided,pPermutation
//   1000,500,1.95200000000000000000e+00,0.16232,true,0.32464,
//
// The first column is the test's length (n data, or vector length t), the
// statistic has 21 significant digits (the 80-bit value exactly, as in the
// report), the p-values 17 significant digits or nothing when the run has
// none: p the upper tail, pTwoSided the two-sided chi-square p, and
// pPermutation the two-sided p from permutations where they were drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace shell {

struct IndependenceTestRow {
  std::int64_t length = 0;  // n or t
  std::int64_t k = 0;       // vectors classified
  long double statistic = 0;
  std::optional<double> p{};
  bool inside = false;
  std::optional<double> pTwoSided{};
  std::optional<double> pPermutation{};
};

// `lengthColumn` names the first column ("n", "t").
void writeIndependenceTestsCsv(std::ostream& out, std::string_view lengthColumn,
                               const std::vector<IndependenceTestRow>& rows);

}  // namespace shell
