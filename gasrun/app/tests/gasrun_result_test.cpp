// gasrun's result line and its tests as CSV, from run results made by
// hand.
#include <gtest/gtest.h>

#include <sstream>

#include "gasrun/app/gasrun_panel_csv.h"
#include "gasrun/app/gasrun_result_line.h"

namespace gasrun::app {
namespace {

using Ending = shell::RunOutcome::Ending;

// The p-values are left as PanelTest sets them; a test that needs them assigns them afterwards.
PanelTest panelTest(std::int32_t t, std::int32_t k, long double statistic, bool inside) {
  PanelTest test;
  test.t = t;
  test.k = k;
  test.statistic = statistic;
  test.inside = inside;
  return test;
}

// The counts add up to 10000 events, and each k is 7300 div t: 3650 for t = 2, 2433 for t = 3,
// 1825 for t = 4. The test for t = 2 is inside in every result made here.
RunResult withTests(bool threeInside, bool fourInside) {
  RunResult result;
  result.collisions = 7300;
  result.reflections = 2700;
  result.tests = {panelTest(2, 3650, 0.25L, true), panelTest(3, 2433, 3.5L, threeInside),
                  panelTest(4, 1825, 40, fourInside)};
  return result;
}

TEST(GasrunResultLine, SaysWhatTheRunFoundOrHowItEnded) {
  // A completed run ends with its summary.
  RunResult completed = withTests(true, false);
  // The summary has to exist before its line can be set, since withTests gives the result none.
  completed.summary = PanelSummary{};
  completed.summary->resultLine = "1 von 3 Tests außerhalb";
  const struct {
    RunResult result;
    shell::RunOutcome outcome;
    std::string line;
  } cases[] = {
      {completed, {}, "7300 Kollisionen, 2700 Reflexionen; 1 von 3 Tests außerhalb"},
      {{},
       {Ending::failed, "'abc' ist kein gültiger Gleitkommawert."},
       "Fehler: 'abc' ist kein gültiger Gleitkommawert."},
      {withTests(true, true), {Ending::cancelled, {}}, "Abgebrochen; nichts an out.txt angehängt"},
  };
  // The first case's empty outcome has to count as completed, or its line would not hold the
  // counts.
  for (const auto& c : cases) EXPECT_EQ(gasrunResultLine(c.result, c.outcome), c.line);
}

TEST(GasrunPanelCsv, OneRowPerTestByT) {
  RunResult result = withTests(true, false);
  // p-values that binary fractions hold exactly, so their texts are known.
  result.tests[0].p = 0.75;
  result.tests[1].p = 0.0625;
  result.tests[2].p = 0x1p-24;
  result.tests[0].pTwoSided = 0.5;
  result.tests[1].pTwoSided = 0.125;
  result.tests[2].pTwoSided = 0x1p-23;
  // 0.0002 has no exact binary form, so 17 significant digits show it as 0.00020000000000000001.
  // The other two rows get no permutation value and end with an empty field.
  result.tests[2].pPermutation = 0.0002;
  std::ostringstream out;
  writeGasrunPanelCsv(out, result);
  EXPECT_EQ(out.str(),
            "t,k,statistic,p,inside,pTwoSided,pPermutation\n"
            "2,3650,2.50000000000000000000e-01,0.75,true,0.5,\n"
            "3,2433,3.50000000000000000000e+00,0.0625,true,0.125,\n"
            "4,1825,4.00000000000000000000e+01,5.9604644775390625e-08,false,"
            "1.1920928955078125e-07,0.00020000000000000001\n");
}

}  // namespace
}  // namespace gasrun::app
