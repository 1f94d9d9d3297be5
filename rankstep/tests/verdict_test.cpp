#include "rankstep/verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "patterntest/chi_square.h"
#include "platform/draw_log.h"
#include "rankstep/stepwise_tests.h"

namespace rankstep {
namespace {

// The tests of a completed run of vector length t on `values`.
RunResult testsOn(std::int32_t t, const std::vector<long double>& values) {
  RankstepState state;
  state.vectorLength = t;
  state.valueCount = static_cast<std::int32_t>(values.size());
  state.inputSeries = {0.0L};
  state.inputSeries.insert(state.inputSeries.end(), values.begin(), values.end());
  std::ostringstream log;
  platform::DrawLogCanvas canvas(log);
  RunResult result;
  result.t = t;
  result.valueCount = state.valueCount;
  runTests(state, canvas, patterntest::buildQuantileTable(), ",", platform::silentObserver(),
           result);
  return result;
}

std::vector<long double> rising(int count) {
  std::vector<long double> values;
  for (int i = 1; i <= count; ++i) values.push_back(i);
  return values;
}

// Pairs alternately rising and falling, no two neighbours equal.
std::vector<long double> alternatingPairs(int pairs) {
  std::vector<long double> values;
  for (int j = 0; j < pairs; ++j) {
    const long double base = 10.0L * j;
    if (j % 2 == 0)
      values.insert(values.end(), {base + 1, base + 2});
    else
      values.insert(values.end(), {base + 2, base + 1});
  }
  return values;
}

const std::string kTies =
    " sind gleich; der Test setzt stetige Werte voraus und zählt Gleichstände als Anstieg";

TEST(Verdict, SortedAndConstantSeriesLieAboveTheBand) {
  // t = 2 on 1251 values: tests at n = 1000 and 1250. Every pair rises (or,
  // constant, ties, which count as rising), so the last test has all
  // k = 625 vectors in one class: S = 2 * 312.5^2 / 312.5 = 625, far above
  // the band; with one degree of freedom p = erfc(sqrt(312.5)) ~ 1e-137.
  const std::vector<long double> constant(1251, 3.5L);
  struct Case {
    const char* why;
    std::vector<long double> values;
    std::int64_t equalNeighbours;
    std::string resultLine;
  };
  const std::string verdict =
      "Test auf 1250 von 1251 Werten (t = 2): oberhalb des Annahmebereichs, p < 0,0001";
  const Case cases[] = {
      {"sorted", rising(1251), 0, verdict},
      {"constant", constant, 1250,
       verdict + "; Gleiche Nachbarwerte: 1250 von 1250 Nachbarpaaren (100 %)" + kTies},
  };
  for (const Case& c : cases) {
    const RunResult result = testsOn(2, c.values);
    ASSERT_TRUE(result.verdict) << c.why;
    EXPECT_EQ(result.verdict->n, 1250) << c.why;
    EXPECT_EQ(result.verdict->t, 2) << c.why;
    EXPECT_EQ(result.verdict->statistic, 625.0L) << c.why;
    EXPECT_FALSE(result.verdict->inside) << c.why;
    EXPECT_FALSE(result.verdict->below) << c.why;
    EXPECT_LT(result.verdict->p, 1e-130) << c.why;
    EXPECT_EQ(result.share, 1.0L) << c.why;
    EXPECT_EQ(result.equalNeighbours, c.equalNeighbours) << c.why;
    EXPECT_EQ(resultLine(result, ","), c.resultLine) << c.why;
  }
}

TEST(Verdict, OneTieAndAStatisticBelowTheBand) {
  // 500 pairs alternately rising and falling: S = 0 at n = 1000, below the
  // band, p = 1. The 1001st value repeats the 1000th: one tie among 1000
  // neighbour pairs, in a value no test takes.
  std::vector<long double> values = alternatingPairs(500);
  values.push_back(values.back());
  const RunResult result = testsOn(2, values);
  ASSERT_TRUE(result.verdict);
  EXPECT_EQ(result.verdict->n, 1000);
  EXPECT_EQ(result.verdict->statistic, 0.0L);
  EXPECT_TRUE(result.verdict->below);
  EXPECT_EQ(result.verdict->p, 1.0);
  EXPECT_EQ(result.equalNeighbours, 1);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].kind, patterntest::WarningKind::equalNeighbours);
  EXPECT_EQ(result.warnings[0].count, 1);
  EXPECT_EQ(result.warnings[0].total, 1000);
  EXPECT_EQ(resultLine(result, ","),
            "Test auf 1000 von 1001 Werten (t = 2): unterhalb des Annahmebereichs, p = 1; Gleiche "
            "Nachbarwerte: 1 von 1000 Nachbarpaaren (0,1 %)" +
                kTies);
}

TEST(Verdict, TooFewValuesAndTestsLeftOfTheRedLine) {
  struct Case {
    const char* why;
    std::int32_t t;
    int values;
    std::vector<patterntest::WarningKind> kinds;
    std::string resultLine;
  };
  using patterntest::WarningKind;
  const Case cases[] = {
      {"1000 values: no test",
       2,
       1000,
       {WarningKind::tooFewValues},
       "Zu wenige Werte für einen Test: 1000 gelesen, für t = 2 sind mindestens 1001 nötig"},
      // t = 5 needs k >= 600, n >= 3000: both tests (k = 200, 250) fall short.
      {"t = 5 on 1251 values",
       5,
       1251,
       {WarningKind::tooFewValues, WarningKind::testsLeftOfRedLine},
       "Test auf 1250 von 1251 Werten (t = 5): oberhalb des Annahmebereichs, p < 0,0001; Zu wenige "
       "Werte für t = 5: 1251 gelesen, für einen Test mit k >= 5t! sind mindestens 3001 nötig; 2 "
       "von 2 Tests liegen links der roten Linie (k < 5t!) und zählen im Anteil mit"},
      // t = 5 on 3251 values: n = 1000 .. 2750 (8 tests) lie left of the
      // red line, n = 3000 and 3250 right of it.
      {"t = 5 on 3251 values",
       5,
       3251,
       {WarningKind::testsLeftOfRedLine},
       "Test auf 3250 von 3251 Werten (t = 5): oberhalb des Annahmebereichs, p < 0,0001; 8 von 10 "
       "Tests liegen links der roten Linie (k < 5t!) und zählen im Anteil mit"},
      {"t = 4 on 1251 values",
       4,
       1251,
       {},
       "Test auf 1250 von 1251 Werten (t = 4): oberhalb des Annahmebereichs, p < 0,0001"},
  };
  for (const Case& c : cases) {
    const RunResult result = testsOn(c.t, rising(c.values));
    std::vector<WarningKind> kinds;
    for (const auto& warning : result.warnings) kinds.push_back(warning.kind);
    EXPECT_EQ(kinds, c.kinds) << c.why;
    EXPECT_EQ(resultLine(result, ","), c.resultLine) << c.why;
    EXPECT_EQ(result.verdict.has_value(), c.values > 1000) << c.why;
    EXPECT_EQ(result.share.has_value(), c.values > 1000) << c.why;
  }
}

TEST(Verdict, ValuesNeededForATestWithEnoughVectors) {
  // The first n = 1000 + 250 m with n div t >= 5 t!, plus one:
  // 5 t! t = 20, 90, 480, 3000, 21600, 176400, 1612800, 16329600.
  const std::int32_t expected[] = {1001, 1001, 1001, 3001, 21751, 176501, 1613001, 16329751};
  for (std::int32_t t = 2; t <= 9; ++t) EXPECT_EQ(valuesNeededFor(t), expected[t - 2]) << t;
}

TEST(ResultLine, AnErrorWithItsPlaceInTheFile) {
  RunResult result;
  result.t = 2;
  result.error = "Ungültige numerische Eingabe.";
  result.errorDetail = platform::ErrorDetail{2, "abc"};
  EXPECT_EQ(resultLine(result, "."), "Ungültige numerische Eingabe. Zeile 2: 'abc'");
  result.errorDetail.reset();
  result.error = "Datei nicht gefunden.";
  EXPECT_EQ(resultLine(result, "."), "Datei nicht gefunden.");
}

}  // namespace
}  // namespace rankstep
