/*
 * Maps a run's tests, in the order the result keeps them, to the shell's general test rows, and
 * leaves the CSV text to the shell's writer.
 */
#include "rankstep/app/rankstep_tests_csv.h"

#include "shell/tests_csv.h"

namespace rankstep::app {

void writeRankstepTestsCsv(std::ostream& out, const RunResult& result) {
  std::vector<shell::TestRow> rows;
  for (const TestPoint& test : result.tests)
    rows.push_back({.length = test.n,
                    .k = test.k,
                    .statistic = test.statistic,
                    .p = test.p,
                    .inside = test.inside,
                    .pTwoSided = test.pTwoSided});
  // Permutations are drawn for the verdict's test, the last.
  if (!rows.empty() && result.verdict) rows.back().pPermutation = result.verdict->pPermutation;
  // Also called when no test was made, with an empty list.
  shell::writeTestsCsv(out, "n", rows);
}

}  // namespace rankstep::app
