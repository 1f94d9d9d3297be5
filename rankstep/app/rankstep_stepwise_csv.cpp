/*
 * Copies the tests kept in a run's result, in their order, into rows for the shell's
 * independence-test writer, which formats the text and names the length column n.
 */
#include "rankstep/app/rankstep_stepwise_csv.h"

#include "shell/independence_tests_csv.h"

namespace rankstep::app {

void writeRankstepStepwiseCsv(std::ostream& out, const RunResult& result) {
  std::vector<shell::IndependenceTestRow> rows;
  for (const TestPoint& test : result.tests)
    rows.push_back({.length = test.n,
                    .k = test.k,
                    .statistic = test.statistic,
                    .p = test.p,
                    .inside = test.inside,
                    .pTwoSided = test.pTwoSided});
  // Permutations are drawn for the verdict's test, the last.
  if (!rows.empty() && result.verdict) rows.back().pPermutation = result.verdict->pPermutation;
  // Reached without tests too, then with no rows.
  shell::writeIndependenceTestsCsv(out, "n", rows);
}

}  // namespace rankstep::app
