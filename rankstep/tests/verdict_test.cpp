#include "rankstep/verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "patterntest/chi_square.h"
#include "platform/draw_log.h"
#include "rankstep/stepwise_independence_tests.h"

namespace rankstep {
namespace {

// The tests and the verdict of a completed run of vector length t on
// `values`, the permutations (where drawn) seeded with 1 on one thread.
RunResult testsOn(std::int32_t t, const std::vector<long double>& values,
                  std::optional<std::int64_t> permutations = std::nullopt) {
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
  VerdictSettings settings;
  settings.permutations = permutations;
  settings.seed = 1;
  settings.threads = 1;
  judgeRun(state, settings, platform::silentObserver(), ",", result);
  return result;
}

std::vector<long double> rising(int count) {
  std::vector<long double> values;
  for (int i = 1; i <= count; ++i) values.push_back(i);
  return values;
}

// Pairs alternately rising and falling, no two neighbours equal.
std::vector<long double> risingFallingPairs(int pairs) {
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

// t = 2 pairs, `rising` of them rising and `falling` falling, then one more
// value, so that the last test takes them all; no two values equal.
std::vector<long double> pairsThenOneMore(int rising, int falling) {
  std::vector<long double> values;
  for (int j = 0; j < rising + falling; ++j) {
    const long double base = 10.0L * j;
    if (j < rising)
      values.insert(values.end(), {base + 1, base + 2});
    else
      values.insert(values.end(), {base + 2, base + 1});
  }
  values.push_back(-1.0L);
  return values;
}

const std::string kTiesChiSquare =
    " sind gleich; der Test setzt stetige Werte voraus und zählt Gleichstände als Anstieg";
const std::string kTiesPermutation =
    " sind gleich; sie zählen als Anstieg, deshalb beruht das Urteil auf Permutationen statt auf "
    "der Chi-Quadrat-Näherung";

// t = 2 on 1251 values: tests at n = 1000 and 1250; the last has k = 625
// vectors. Every pair of a sorted series rises, so all 625 fall into one
// class: S = 2 * 312.5^2 / 312.5 = 625, far above the band, two-sided
// p = 2 erfc(sqrt(312.5)) / 2 ~ 1e-137 from the chi-square approximation.
// A constant series counts every tie as a rise and has the same S; but
// every order of its values is the same, so each permutation reaches S
// from both sides and the sequential stop settles both tails at h = 50:
// p = 50 / 50 = 1. The band, which assumes continuous values, puts it far
// outside.
TEST(Verdict, SortedAndConstantSeries) {
  const RunResult sorted = testsOn(2, rising(1251));
  ASSERT_TRUE(sorted.verdict);
  EXPECT_EQ(sorted.verdict->n, 1250);
  EXPECT_EQ(sorted.verdict->statistic, 625.0L);
  EXPECT_FALSE(sorted.verdict->inside);
  EXPECT_FALSE(sorted.verdict->below);
  EXPECT_FALSE(sorted.verdict->pPermutation);
  EXPECT_EQ(sorted.verdict->permutations, 0);
  EXPECT_LT(sorted.verdict->p, 1e-130);
  EXPECT_EQ(sorted.share, 1.0L);
  EXPECT_EQ(resultLine(sorted, ","),
            "Test auf 1250 von 1251 Werten (t = 2, Chi-Quadrat-Näherung): oberhalb des "
            "Annahmebereichs, Hinweis auf Abhängigkeit, p < 0,0001");

  const RunResult constant = testsOn(2, std::vector<long double>(1251, 3.5L));
  ASSERT_TRUE(constant.verdict);
  EXPECT_EQ(constant.verdict->statistic, 625.0L);
  EXPECT_TRUE(constant.verdict->tied);
  EXPECT_EQ(constant.verdict->pPermutation, 1.0);
  EXPECT_EQ(constant.verdict->permutations, 9999);
  EXPECT_EQ(constant.verdict->permutationsDrawn, 50);
  EXPECT_EQ(constant.verdict->seed, 1u);
  EXPECT_TRUE(constant.verdict->inside);
  EXPECT_EQ(constant.verdict->bandPlace, patterntest::BandPlace::above);
  EXPECT_LT(constant.verdict->pChiSquare, 1e-130);
  EXPECT_EQ(constant.share, 1.0L);
  EXPECT_EQ(constant.equalNeighbours, 1250);
  EXPECT_EQ(resultLine(constant, ","),
            "Gleiche Nachbarwerte: 1250 von 1250 Nachbarpaaren (100 %)" + kTiesPermutation +
                "; Test auf 1250 von 1251 Werten (t = 2, Permutationstest, 50 von höchstens 9 999 "
                "Permutationen): innerhalb des Annahmebereichs, p = 1; der Punkt liegt oberhalb "
                "des gezeichneten Bandes, das nur für Werte ohne Gleichstände gilt");

  // Asked for no permutations, the constant series reads as the band
  // reads it, and the tie warning says why that reading is suspect.
  const RunResult chiSquareOnly = testsOn(2, std::vector<long double>(1251, 3.5L), 0);
  EXPECT_EQ(resultLine(chiSquareOnly, ","),
            "Gleiche Nachbarwerte: 1250 von 1250 Nachbarpaaren (100 %)" + kTiesChiSquare +
                "; Test auf 1250 von 1251 Werten (t = 2, Chi-Quadrat-Näherung): oberhalb des "
                "Annahmebereichs, Hinweis auf Abhängigkeit, p < 0,0001");
}

// Statistics below the band read as too regular; and where the band's
// rounded quantiles and the verdict part, the verdict says so.
TEST(Verdict, BothSidesAndTheEdgesOfTheBand) {
  struct Case {
    const char* why;
    std::vector<long double> values;
    bool inside;
    bool below;
    patterntest::BandPlace bandPlace;
    std::string resultLine;
  };
  // 500 pairs alternately rising and falling, then a repeat of the last
  // value (one tie, in a value no test takes): S = 0, two-sided p =
  // 2 P(X <= 0) = 0 with one degree of freedom.
  std::vector<long double> alternating = risingFallingPairs(500);
  alternating.push_back(alternating.back());
  using patterntest::BandPlace;
  const Case cases[] = {
      {"S = 0", alternating, false, true, BandPlace::below,
       "Gleiche Nachbarwerte: 1 von 1000 Nachbarpaaren (0,1 %)" + kTiesChiSquare +
           "; Test auf 1000 von 1001 Werten (t = 2, Chi-Quadrat-Näherung): unterhalb des "
           "Annahmebereichs, auffällig gleichmäßig, p < 0,0001"},
      // 36 489 rising and 35 886 falling pairs: S = 603^2 / 72 375 =
      // 5.0239585, above the 0.975 quantile 5.0238862 (two-sided p =
      // 0.0499979) but not above the band's 5.024.
      {"just above the 0.975 quantile", pairsThenOneMore(36489, 35886), false, false,
       BandPlace::inside,
       "Test auf 144750 von 144751 Werten (t = 2, Chi-Quadrat-Näherung): oberhalb des "
       "Annahmebereichs, Hinweis auf Abhängigkeit, p < 0,05; der Punkt liegt im gezeichneten "
       "Band, dessen Grenzen auf drei Stellen gerundet sind"},
      // 4564 rising and 4561 falling pairs: S = 9 / 9125 = 0.000986,
      // above the 0.025 quantile 0.000982 (two-sided p = 0.0501) but below
      // the band's 0.001.
      {"just above the 0.025 quantile", pairsThenOneMore(4564, 4561), true, false, BandPlace::below,
       "Test auf 18250 von 18251 Werten (t = 2, Chi-Quadrat-Näherung): innerhalb des "
       "Annahmebereichs, p = 0,05; der Punkt liegt unterhalb des gezeichneten Bandes, dessen "
       "Grenzen auf drei Stellen gerundet sind"},
  };
  for (const Case& c : cases) {
    const RunResult result = testsOn(2, c.values);
    ASSERT_TRUE(result.verdict) << c.why;
    EXPECT_EQ(result.verdict->inside, c.inside) << c.why;
    EXPECT_EQ(result.verdict->inside, result.verdict->p >= 0.05) << c.why;
    EXPECT_EQ(result.verdict->below, c.below) << c.why;
    EXPECT_EQ(result.verdict->bandPlace, c.bandPlace) << c.why;
    EXPECT_EQ(resultLine(result, ","), c.resultLine) << c.why;
  }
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
      // t = 5 needs k >= 600, n >= 3000: both tests (k = 200, 250) fall
      // short, so the verdict's p comes from permutations. All 250
      // vectors of a rising series share one class, which no permutation
      // of distinct values reaches (chance 120^-249): p = 2 / (B + 1),
      // after all B.
      {"t = 5 on 1251 values",
       5,
       1251,
       {WarningKind::tooFewValues, WarningKind::testsLeftOfRedLine},
       "Test auf 1250 von 1251 Werten (t = 5, Permutationstest, 9 999 Permutationen): oberhalb "
       "des Annahmebereichs, Hinweis auf Abhängigkeit, p = 0,0002; Zu wenige Werte für t = 5: "
       "1251 gelesen, für einen Test mit k >= 5t! sind mindestens 3001 nötig; 2 von 2 Tests "
       "liegen links der roten Linie (k < 5t!) und zählen im Anteil mit"},
      // t = 5 on 3251 values: n = 1000 .. 2750 (8 tests) lie left of the
      // red line, n = 3000 and 3250 right of it.
      {"t = 5 on 3251 values",
       5,
       3251,
       {WarningKind::testsLeftOfRedLine},
       "Test auf 3250 von 3251 Werten (t = 5, Chi-Quadrat-Näherung): oberhalb des "
       "Annahmebereichs, Hinweis auf Abhängigkeit, p < 0,0001; 8 von 10 Tests liegen links der "
       "roten Linie (k < 5t!) und zählen im Anteil mit"},
      {"t = 4 on 1251 values",
       4,
       1251,
       {},
       "Test auf 1250 von 1251 Werten (t = 4, Chi-Quadrat-Näherung): oberhalb des "
       "Annahmebereichs, Hinweis auf Abhängigkeit, p < 0,0001"},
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

// The reference the verdict takes: permutations where the test's values
// hold equal values anywhere (not only as neighbours) or too few vectors,
// or when asked for; the chi-square approximation otherwise or when asked.
TEST(Verdict, WhenThePermutationsAreDrawn) {
  std::vector<long double> apart = risingFallingPairs(625);
  apart.push_back(0.5L);
  apart[10] = apart[3];  // equal values, not neighbours
  struct Case {
    const char* why;
    std::int32_t t;
    std::vector<long double> values;
    std::optional<std::int64_t> permutations;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"distinct, enough vectors", 2, rising(1251), std::nullopt, 0},
      {"equal values apart", 2, apart, std::nullopt, 9999},
      {"too few vectors", 5, rising(1251), std::nullopt, 9999},
      {"asked for", 2, rising(1251), 199, 199},
      {"asked for none", 5, rising(1251), 0, 0},
  };
  for (const Case& c : cases) {
    const RunResult result = testsOn(c.t, c.values, c.permutations);
    ASSERT_TRUE(result.verdict) << c.why;
    EXPECT_EQ(result.verdict->permutations, c.expected) << c.why;
    EXPECT_EQ(result.verdict->pPermutation.has_value(), c.expected > 0) << c.why;
    EXPECT_EQ(result.verdict->seed.has_value(), c.expected > 0) << c.why;
    EXPECT_EQ(result.verdict->p,
              c.expected > 0 ? *result.verdict->pPermutation : result.verdict->pChiSquare)
        << c.why;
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
