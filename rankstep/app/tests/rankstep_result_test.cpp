// rankstep's result line and its tests as CSV, from run results made by
// hand.
#include <gtest/gtest.h>

#include <sstream>

#include "rankstep/app/rankstep_result_line.h"
#include "rankstep/app/rankstep_stepwise_csv.h"

namespace rankstep::app {
namespace {

using Ending = shell::RunOutcome::Ending;

TestPoint point(std::int32_t n, std::int32_t k, long double statistic, bool inside) {
  TestPoint test;
  test.n = n;
  test.k = k;
  test.statistic = statistic;
  test.inside = inside;
  return test;
}

RunResult twoTests() {
  RunResult result;
  result.t = 3;
  result.valueCount = 1251;
  result.tests = {point(1000, 333, 4.5L, true), point(1250, 416, 12.25L, false)};
  result.testCount = 2;
  result.outsideCount = 1;
  result.shareText = "0,5";
  return result;
}

// Both tests done and the share known: the run stopped before its verdict.
RunResult testsDone() {
  RunResult result = twoTests();
  result.share = 0.5L;
  return result;
}

TEST(RankstepResultLine, SaysWhatTheRunFoundOrHowItEnded) {
  // A completed run made its own line.
  RunResult completed = testsDone();
  completed.resultLine = "Test auf 1 250 von 1 251 Werten: oberhalb des Annahmebereichs";
  RunResult misread;
  misread.errorDetail = platform::ErrorDetail{};
  misread.errorDetail->line = 2;
  misread.errorDetail->token = "abc";
  const struct {
    RunResult result;
    shell::RunOutcome outcome;
    std::string line;
  } cases[] = {
      {completed, {}, "Test auf 1 250 von 1 251 Werten: oberhalb des Annahmebereichs"},
      {{}, {Ending::failed, "Datei nicht gefunden."}, "Fehler: Datei nicht gefunden."},
      {misread,
       {Ending::failed, "Ungültige numerische Eingabe."},
       "Fehler: Ungültige numerische Eingabe. (Zeile 2: 'abc')"},
      {twoTests(), {Ending::cancelled, {}}, "Abgebrochen nach 2 Tests"},
      {testsDone(),
       {Ending::cancelled, {}},
       "Abgebrochen nach 2 Tests, bei den Permutationen für das Urteil"},
  };
  for (const auto& c : cases) EXPECT_EQ(rankstepResultLine(c.result, c.outcome), c.line);
}

TEST(RankstepStepwiseCsv, OneRowPerTestByN) {
  RunResult result = twoTests();
  // p-values that binary fractions hold exactly, so their texts are known.
  result.tests[0].p = 0.5;
  result.tests[0].pTwoSided = 1;
  result.tests[1].p = 0x1p-10;
  result.tests[1].pTwoSided = 0x1p-9;
  std::ostringstream out;
  writeRankstepStepwiseCsv(out, result);
  EXPECT_EQ(out.str(),
            "n,k,statistic,p,inside,pTwoSided,pPermutation\n"
            "1000,333,4.50000000000000000000e+00,0.5,true,1,\n"
            "1250,416,1.22500000000000000000e+01,0.0009765625,false,0.001953125,\n");

  // The verdict's permutations belong to its test, the last.
  result.verdict = Verdict{};
  result.verdict->pPermutation = 0.25;
  std::ostringstream withPermutations;
  writeRankstepStepwiseCsv(withPermutations, result);
  EXPECT_EQ(withPermutations.str(),
            "n,k,statistic,p,inside,pTwoSided,pPermutation\n"
            "1000,333,4.50000000000000000000e+00,0.5,true,1,\n"
            "1250,416,1.22500000000000000000e+01,0.0009765625,false,0.001953125,0.25\n");
}

}  // namespace
}  // namespace rankstep::app
