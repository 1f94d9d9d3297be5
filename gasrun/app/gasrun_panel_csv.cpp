/*
 * Copies each panel test into the row type of the shared CSV writer, keeping the order of the
 * run's tests.
 */
#include "gasrun/app/gasrun_panel_csv.h"

#include "shell/independence_tests_csv.h"

namespace gasrun::app {

void writeGasrunPanelCsv(std::ostream& out, const RunResult& result) {
  std::vector<shell::IndependenceTestRow> rows;
  for (const PanelTest& test : result.tests)
    rows.push_back({.length = test.t,
                    .k = test.k,
                    .statistic = test.statistic,
                    .p = test.p,
                    .inside = test.inside,
                    .pTwoSided = test.pTwoSided,
                    .pPermutation = test.pPermutation});
  // The shared row calls this value length; "t" is gasrun's name for it.
  shell::writeIndependenceTestsCsv(out, "t", rows);
}

}  // namespace gasrun::app
