#include "gasrun/statistics/independence_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "gasrun/statistics/density_chart.h"
#include "gasrun/statistics/tests/drawn_lines.h"
#include "platform/draw_log.h"

namespace gasrun {
namespace {

using testing::linesOf;

struct Panel {
  std::vector<std::string> lines;
  std::vector<PanelTest> tests;
};

Panel drawPanel(const extendedvektor& series, std::int32_t n) {
  std::ostringstream out;
  platform::DrawLogCanvas log(out);
  patterntest::ClassificationState classification;
  Panel panel;
  panel.tests = runTestPanel(log, classification, series, n, ",", platform::silentObserver(),
                             drawChartAndTableHeadings);
  panel.lines = linesOf(out.str());
  return panel;
}

extendedvektor randomSeries(std::int32_t n) {
  std::mt19937_64 random(5);
  extendedvektor series(static_cast<std::size_t>(n) + 1, 0.0L);
  for (auto& v : series) v = static_cast<long double>(random());
  return series;
}

TEST(TestPanel, WhichColumnsGetATest) {
  struct Case {
    std::int32_t n;
    std::vector<std::int32_t> ks;  // k of the tests for t = 2, 3, ...
  };
  const Case cases[] = {{19, {}}, {20, {10}}, {100, {50, 33}}, {2500, {1250, 833, 625}}};
  for (const auto& c : cases) {
    const Panel panel = drawPanel(randomSeries(c.n), c.n);
    ASSERT_EQ(panel.tests.size(), c.ks.size()) << "n = " << c.n;
    for (std::size_t i = 0; i < c.ks.size(); ++i) {
      EXPECT_EQ(panel.tests[i].t, static_cast<std::int32_t>(i + 2));
      EXPECT_EQ(panel.tests[i].k, c.ks[i]);
    }
    // One marker per test besides the legend's, and one statistic text.
    const auto ellipses =
        std::count_if(panel.lines.begin(), panel.lines.end(),
                      [](const std::string& l) { return l.rfind("ellipse", 0) == 0; });
    EXPECT_EQ(ellipses, static_cast<long>(c.ks.size()) + 1);
  }
}

TEST(TestPanel, HeadsQuantilesLabelsInOrder) {
  const Panel panel = drawPanel(randomSeries(10), 10);
  std::vector<std::string> expected = {"move 200 430", "line 655 430", "move 200 480",
                                       "line 655 480", "move 200 400", "line 200 510"};
  for (int m = 1; m <= 7; ++m) {
    expected.push_back("move " + std::to_string(200 + 57 * m) + " 400");
    expected.push_back("line " + std::to_string(200 + 57 * m) + " 510");
  }
  const char* upper[] = {"5,024", "12,832",   "38,076",    "151,084",
                         "795,2", "5235,759", "40875,567", "364548,72"};
  const char* lower[] = {"0,001",   "0,831",    "11,689",    "90,7",
                         "646,588", "4842,241", "39762,433", "361209,28"};
  for (int c = 0; c < 8; ++c) {
    expected.push_back("text " + std::to_string(206 + 57 * c) + " 414 " + upper[c]);
    expected.push_back("text " + std::to_string(206 + 57 * c) + " 401 " + std::to_string(c + 2));
    expected.push_back("text " + std::to_string(213 + 57 * c) + " 401 !");
  }
  const std::vector<std::string> middle = {
      "font-size 14",
      "text 200 350 Ergebnisse der Permutationstests auf Unabhängigkeit  - für k >= 5t!",
      "text 200 25 Schätzungen der Dichtefunktion",
      "text 24 350 Anzahl Ereignisse",
      "font-size 8",
      "text 200 380 k = Anzahl Vektoren der Länge t, t! = Anzahl der Klassen",
      "text 664 401 Anzahl Klassen",
      "text 664 414 0.975-Quantile*",
      "text 664 448 Annahmebereich",
      "text 664 483 0.025-Quantile",
      "text 664 495 numerischer Wert",
      "text 664 507 der Teststatistik",
      "ellipse 197 525 203 531",
      "text 205 520  = graphische Darstellung des Wertes der Teststatistik",
      "text 196 535 *Berechnet mit Excel Microsoft 2002 mit \"chiinv\" für 2! ... 6!, mit "
      "\"norminv\" "
      "für 7! .. 9!, gerundet auf drei Stellen"};
  expected.insert(expected.end(), middle.begin(), middle.end());
  for (int c = 0; c < 8; ++c)
    expected.push_back("text " + std::to_string(206 + 57 * c) + " 483 " + lower[c]);
  EXPECT_EQ(panel.lines, expected);  // n = 10: no test
}

TEST(TestPanel, MarkersOfZeroStatistics) {
  // t = 2: 10 vectors, five rising and five falling: S = 0, P = -0.00995,
  // y = 0: the marker sits on the lower band line.
  extendedvektor pairs = {0};
  for (int i = 0; i < 5; ++i) pairs.insert(pairs.end(), {1, 2, 2, 1});
  const Panel two = drawPanel(pairs, 20);
  ASSERT_EQ(two.tests.size(), 1u);
  EXPECT_EQ(two.tests[0].statisticText, "0");
  EXPECT_FALSE(two.tests[0].inside);
  EXPECT_EQ(two.lines[two.lines.size() - 2], "ellipse 197 477 203 483");
  EXPECT_EQ(two.lines.back(), "text 206 495 0");

  // t = 3: each of the six patterns five times over 90 values: S = 0,
  // P = -3.46, the marker 3 pixels below the lower band line.
  const long double patterns[6][3] = {{3, 2, 1}, {2, 3, 1}, {1, 3, 2},
                                      {3, 1, 2}, {2, 1, 3}, {1, 2, 3}};
  extendedvektor triples = {0};
  for (int r = 0; r < 5; ++r)
    for (const auto& p : patterns) triples.insert(triples.end(), {p[0], p[1], p[2]});
  const Panel three = drawPanel(triples, 90);
  ASSERT_EQ(three.tests.size(), 2u);
  EXPECT_EQ(three.tests[1].statistic, 0.0L);
  EXPECT_EQ(three.lines[three.lines.size() - 2], "ellipse 254 480 260 486");
  EXPECT_EQ(three.lines.back(), "text 263 495 0");
}

// Asks the run to stop once `stopAfter` tests are done.
class StoppingObserver : public platform::RunObserver {
 public:
  explicit StoppingObserver(std::int64_t stopAfter) : stopAfter_(stopAfter) {}
  void progress(std::int64_t done) override { done_ = done; }
  bool cancelRequested() const override { return done_ >= stopAfter_; }

 private:
  std::int64_t stopAfter_;
  std::int64_t done_ = 0;
};

TEST(TestPanel, AStoppedRunKeepsThePanelWithTheTestsDone) {
  // n = 100 gets the tests for t = 2 and 3; stopped after the first, the
  // panel is drawn as the complete one without the second column's marker
  // and value.
  const extendedvektor series = randomSeries(100);
  const Panel complete = drawPanel(series, 100);
  ASSERT_EQ(complete.tests.size(), 2u);

  std::ostringstream out;
  platform::DrawLogCanvas log(out);
  patterntest::ClassificationState classification;
  StoppingObserver observer(1);
  EXPECT_THROW(
      runTestPanel(log, classification, series, 100, ",", observer, drawChartAndTableHeadings),
      platform::RunCancelled);
  const std::vector<std::string> expected(complete.lines.begin(), complete.lines.end() - 2);
  EXPECT_EQ(linesOf(out.str()), expected);
}

TEST(TestPanel, PValuesOfTheColumns) {
  // t = 2 over 20 values: 8 rising and 2 falling pairs, e = 5,
  // S = (9 + 9) / 5 = 3.6; with one degree of freedom
  // P(X >= S) = erfc(sqrt(S / 2)).
  extendedvektor pairs = {0};
  for (int i = 0; i < 8; ++i) pairs.insert(pairs.end(), {1, 2});
  for (int i = 0; i < 2; ++i) pairs.insert(pairs.end(), {2, 1});
  const Panel panel = drawPanel(pairs, 20);
  ASSERT_EQ(panel.tests.size(), 1u);
  EXPECT_NEAR(static_cast<double>(panel.tests[0].statistic), 3.6, 1e-15);
  EXPECT_NEAR(panel.tests[0].p, std::erfc(std::sqrt(1.8)), 1e-15);
}

// Series of n values whose verdicts and warnings are known by hand.
TEST(PanelSummary, VerdictsAndWarnings) {
  // A rising series of 100 values: t = 2 puts all 50 pairs into class 2,
  // S = 2 * 25^2 / 25 = 50; t = 3 all 33 vectors into class 6, e = 5.5,
  // S = 27.5^2 / 5.5 + 5 * 5.5 = 165. Both above the band; with 1 and 5
  // degrees of freedom two-sided p = 2 erfc(5) / 2 = 1.5e-12 and 6e-34,
  // so the smallest p, and the smallest after Holm's adjustment, is that
  // of t = 3.
  extendedvektor rising = {0};
  for (int i = 1; i <= 100; ++i) rising.push_back(i);
  // A constant series ranks every vector as never falling: the same counts.
  const extendedvektor constant(101, 7.0L);
  // One tie among 20 values, inside the sixth pair (x_11 = x_12), the pairs
  // otherwise alternating between rising and falling: the tied pair counts
  // as rising, 6 : 4, S = (1 + 1) / 5 = 0.4, inside the band.
  extendedvektor oneTie = {0};
  for (int j = 0; j < 10; ++j) {
    const long double base = 10.0L * j;
    if (j % 2 == 0)
      oneTie.insert(oneTie.end(), {base + 1, base + 2});
    else
      oneTie.insert(oneTie.end(), {base + 2, base + 1});
  }
  oneTie[12] = oneTie[11];  // 52, 52 in place of 52, 51
  struct Case {
    const char* why;
    extendedvektor series;
    std::int32_t n;
    std::vector<std::int32_t> outside;
    std::int32_t smallestPT;
    std::int64_t equalNeighbours;
    std::string resultLine;
  };
  const std::string ties =
      " sind gleich; der Test setzt stetige Werte voraus und zählt Gleichstände als Anstieg";
  const std::string risingVerdict =
      "Tests für t = 2 bis 3 (Chi-Quadrat-Näherung): 2 von 2 Tests außerhalb (t = 2, p < 0,0001; "
      "t = 3, p < 0,0001); über alle 2 Tests (Holm): Hinweis auf Abhängigkeit (t = 3, p < 0,0001 "
      "nach Holm)";
  const Case cases[] = {
      {"rising", rising, 100, {2, 3}, 3, 0, risingVerdict},
      // The warning on the ties comes first: it changes how the verdict
      // reads.
      {"constant",
       constant,
       100,
       {2, 3},
       3,
       99,
       "Gleiche Nachbarwerte: 99 von 99 Nachbarpaaren (100 %)" + ties + "; " + risingVerdict},
      // S = 0.4 lies below the median 0.455 of one degree of freedom, so the
      // two-sided p is 2 P(X <= 0.4) = 2 erf(sqrt(0.2)) = 0.946.
      {"one tie",
       oneTie,
       20,
       {},
       2,
       1,
       "Gleiche Nachbarwerte: 1 von 19 Nachbarpaaren (5,26 %)" + ties +
           "; Test für t = 2 (Chi-Quadrat-Näherung): innerhalb des Annahmebereichs, p = 0,95"},
      {"too few",
       rising,
       19,
       {},
       0,
       0,
       "Zu wenige Kollisionsintervalle für einen Test: 19, nötig sind mindestens 20"},
  };
  for (const Case& c : cases) {
    const Panel panel = drawPanel(c.series, c.n);
    const PanelSummary summary = summarizePanel(c.series, c.n, panel.tests, ",");
    EXPECT_EQ(summary.equalNeighbours, c.equalNeighbours) << c.why;
    EXPECT_EQ(summary.resultLine, c.resultLine) << c.why;
    if (panel.tests.empty()) {
      EXPECT_FALSE(summary.verdict) << c.why;
      continue;
    }
    ASSERT_TRUE(summary.verdict) << c.why;
    EXPECT_EQ(summary.verdict->outside, c.outside) << c.why;
    EXPECT_EQ(summary.verdict->smallestPT, c.smallestPT) << c.why;
  }
}

// A hand-made panel of eight tests, t = 2..9, with their two-sided p: Holm
// multiplies the smallest by 8, the next by 7, ..., and keeps them rising.
TEST(PanelSummary, TheFamilyByHolm) {
  const auto panelOf = [](const std::vector<std::pair<double, bool>>& pAndBelow) {
    std::vector<PanelTest> tests;
    for (std::size_t i = 0; i < pAndBelow.size(); ++i) {
      PanelTest test;
      test.t = static_cast<std::int32_t>(i) + 2;
      test.k = 1000000;
      test.pTwoSided = pAndBelow[i].first;
      test.below = pAndBelow[i].second;
      // The band agrees with the verdict.
      test.inside = pAndBelow[i].first >= 0.05;
      test.position = test.inside ? 25.0L : test.below ? -10.0L : 60.0L;
      tests.push_back(test);
    }
    return tests;
  };
  struct Case {
    const char* why;
    std::vector<std::pair<double, bool>> p;
    std::vector<double> holm;
    bool familyInside;
    std::string text;
  };
  const Case cases[] = {
      // 0.012 * 8 = 0.096: one test outside, the family inside.
      {"one of eight",
       {{0.5, false},
        {0.3, false},
        {0.9, false},
        {0.2, true},
        {0.7, false},
        {0.4, false},
        {0.6, false},
        {0.012, false}},
       {1, 1, 1, 1, 1, 1, 1, 0.096},
       true,
       "Tests für t = 2 bis 9 (Chi-Quadrat-Näherung): 1 von 8 Tests außerhalb (t = 9, p = 0,012); "
       "über alle 8 Tests (Holm): kein Hinweis auf Abhängigkeit"},
      // 0.001 * 8 = 0.008 < 0.05: the family outside; 0.02 * 7 = 0.14.
      {"one far outside",
       {{0.5, false},
        {0.001, false},
        {0.9, false},
        {0.02, true},
        {0.7, false},
        {0.4, false},
        {0.6, false},
        {0.3, false}},
       {1, 0.008, 1, 0.14, 1, 1, 1, 1},
       false,
       "Tests für t = 2 bis 9 (Chi-Quadrat-Näherung): 2 von 8 Tests außerhalb (t = 3, p = 0,001; "
       "t = 5, p = 0,02, auffällig gleichmäßig); über alle 8 Tests (Holm): Hinweis auf "
       "Abhängigkeit (t = 3, p = 0,008 nach Holm)"},
      // Below the band: 0.004 * 3 = 0.012, too regular as a family.
      {"too regular",
       {{0.004, true}, {0.5, false}, {0.3, false}},
       {0.012, 0.6, 0.6},
       false,
       "Tests für t = 2 bis 4 (Chi-Quadrat-Näherung): 1 von 3 Tests außerhalb (t = 2, p = 0,004, "
       "auffällig gleichmäßig); über alle 3 Tests (Holm): auffällig gleichmäßig (t = 2, p = 0,012 "
       "nach Holm)"},
      {"all inside",
       {{0.5, false}, {0.21, false}, {0.3, false}},
       {0.63, 0.63, 0.63},
       true,
       "Tests für t = 2 bis 4 (Chi-Quadrat-Näherung): alle 3 Tests innerhalb, kleinstes p = 0,21 "
       "(t = 3); über alle 3 Tests (Holm): kein Hinweis auf Abhängigkeit"},
  };
  for (const Case& c : cases) {
    const std::vector<PanelTest> tests = panelOf(c.p);
    const std::optional<PanelVerdict> verdict = panelVerdict(tests);
    ASSERT_TRUE(verdict) << c.why;
    ASSERT_EQ(verdict->holm.size(), c.holm.size()) << c.why;
    for (std::size_t i = 0; i < c.holm.size(); ++i) {
      EXPECT_EQ(verdict->holm[i].t, static_cast<std::int32_t>(i) + 2) << c.why;
      EXPECT_NEAR(verdict->holm[i].p, c.holm[i], 1e-15) << c.why << ", t = " << i + 2;
    }
    EXPECT_EQ(verdict->familyInside, c.familyInside) << c.why;
    EXPECT_EQ(panelVerdictText(*verdict, tests, ","), c.text) << c.why;
  }
}

// With permutations each test also gets a p from them, from a stream
// seeded by the run's seed and t: the same seed gives the same p, one
// thread or two. A constant series is no evidence to them (every order is
// the same), though the band puts it far outside.
TEST(PanelSummary, PermutationsOfTheTests) {
  const extendedvektor constant(101, 7.0L);
  const auto permuted = [&](std::uint64_t seed, int threads) {
    Panel panel = drawPanel(constant, 100);
    permutePanelTests(constant, {.permutations = 999, .seed = seed, .threads = threads},
                      platform::silentObserver(), panel.tests);
    return panel.tests;
  };
  const std::vector<PanelTest> tests = permuted(3, 1);
  ASSERT_EQ(tests.size(), 2u);
  for (const PanelTest& test : tests) {
    EXPECT_EQ(test.pPermutation, 1.0) << test.t;
    EXPECT_EQ(test.permutations, 999) << test.t;
    EXPECT_EQ(test.permutationsDrawn, 50) << test.t;
    EXPECT_TRUE(test.tied) << test.t;
  }
  const PanelSummary summary = summarizePanel(constant, 100, tests, ",");
  EXPECT_EQ(summary.resultLine,
            "Gleiche Nachbarwerte: 99 von 99 Nachbarpaaren (100 %) sind gleich; sie zählen als "
            "Anstieg, deshalb beruht das Urteil auf Permutationen statt auf der "
            "Chi-Quadrat-Näherung; Tests für t = 2 bis 3 (Permutationstest, höchstens 999 "
            "Permutationen): alle 2 Tests innerhalb, kleinstes p = 1 (t = 2); über alle 2 Tests "
            "(Holm): kein Hinweis auf Abhängigkeit; t = 2 liegt oberhalb des gezeichneten "
            "Bandes, das nur für Werte ohne Gleichstände gilt; t = 3 liegt oberhalb des "
            "gezeichneten Bandes, das nur für Werte ohne Gleichstände gilt");

  // Independent values: the seed fixes each p, whatever the threads.
  const extendedvektor series = randomSeries(3000);
  std::vector<PanelTest> one = drawPanel(series, 3000).tests, two = one;
  permutePanelTests(series, {.permutations = 199, .seed = 9, .threads = 1},
                    platform::silentObserver(), one);
  permutePanelTests(series, {.permutations = 199, .seed = 9, .threads = 2},
                    platform::silentObserver(), two);
  ASSERT_EQ(one.size(), 4u);
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].pPermutation, two[i].pPermutation) << one[i].t;
    EXPECT_EQ(one[i].permutationsDrawn, two[i].permutationsDrawn) << one[i].t;
  }
}

}  // namespace
}  // namespace gasrun
