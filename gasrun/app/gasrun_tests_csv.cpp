/*
 * Copies each test of the run, in its order, into the shell's row type, with t as the row's
 * length.
 */
#include "gasrun/app/gasrun_tests_csv.h"

#include "shell/tests_csv.h"

namespace gasrun::app {

void writeGasrunTestsCsv(std::ostream& out, const RunResult& result) {
  std::vector<shell::TestRow> rows;
  for (const PanelTest& test : result.tests)
    rows.push_back({.length = test.t,
                    .k = test.k,
                    .statistic = test.statistic,
                    .p = test.p,
                    .inside = test.inside,
                    .pTwoSided = test.pTwoSided,
                    .pPermutation = test.pPermutation});
  // The shell's writer formats the rows under "t".
  shell::writeTestsCsv(out, "t", rows);
}

}  // namespace gasrun::app
