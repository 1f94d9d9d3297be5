// The panel of permutation tests of independence: one column for each
// vector length t = 2..9 with the number of classes and the acceptance band
// between the quantiles of the quantile table, and for every t the series is
// long enough for (k = n div t >= 5 t!), a marker of the statistic's position
// in the band and its value.
//
// The tests are computed first (computePanelTests), then the panel is drawn
// from them (drawTestPanel); runTestPanel does both in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "patterntest/classification.h"
#include "patterntest/warnings.h"
#include "platform/canvas.h"
#include "platform/run_observer.h"
#include "platform/types.h"

namespace gasrun {

struct PanelTest {
  std::int32_t t = 0;
  std::int32_t k = 0;
  long double statistic = 0.0L;
  std::string statisticText;
  long double position = 0.0L;
  bool inside = false;     // inside the drawn band
  double p = 0.0;          // P(chi-square with t! - 1 degrees of freedom >= statistic)
  double pTwoSided = 0.0;  // 2 min(P(X >= S), P(X <= S)), at most 1
  // From permutations of the test's values, when they were drawn: the
  // two-sided p, and how many (B, or fewer after a sequential stop).
  std::optional<double> pPermutation;
  std::int64_t permutations = 0;  // B; 0 without permutations
  std::int64_t permutationsDrawn = 0;
  bool tied = false;  // the test's values hold equal values (known when permuted)
  // The statistic lies on the small side: below the median of the
  // chi-square distribution, or with permutations, more of them above it.
  bool below = false;

  // The two-sided p the verdict takes: from permutations where drawn.
  double verdictP() const { return pPermutation.value_or(pTwoSided); }
};

// Draws the headings of the window's other parts, which share the panel's
// 14-point heading step.
using HeadingsDrawer = void (*)(platform::Canvas& canvas);

// The number of tests a series of n values gets: t = 2, 3, ... while
// n div t >= 5 t!, at most up to t = 9.
std::int32_t panelTestCount(std::int32_t n);

// Runs the tests on the series intervals[1..n] and appends each to `tests`
// as soon as it is done. Reports the phase "Tests"; ends with RunCancelled
// before a test when the observer asks for it, and with UserError on a
// floating-point failure.
void computePanelTests(patterntest::ClassificationState& classification,
                       const extendedvektor& intervals, std::int32_t n,
                       const std::string& separator, platform::RunObserver& observer,
                       std::vector<PanelTest>& tests);

// Draws the panel with the markers and values of `tests`; at its 14-point
// heading step, otherHeadings draws the other parts' headings.
void drawTestPanel(platform::Canvas& canvas, const std::vector<PanelTest>& tests,
                   const std::string& separator, HeadingsDrawer otherHeadings);

// The permutations of the panel's tests: B (0: none, the chi-square
// approximation only), seeded from the run's seed and t.
struct PanelPermutations {
  std::int64_t permutations = 0;
  std::uint64_t seed = 0;
  int threads = 1;
};

// Takes each test's p also from permutations of its k t values (phase
// "Permutationen", B steps a test); ends with RunCancelled between batches
// when the observer asks for it. Nothing is drawn.
void permutePanelTests(const extendedvektor& intervals, const PanelPermutations& permutations,
                       platform::RunObserver& observer, std::vector<PanelTest>& tests);

// Computes the tests, then draws the panel, and returns the tests. A run
// that stops or fails during the tests still draws the panel with the tests
// done before, then passes the exception on.
std::vector<PanelTest> runTestPanel(platform::Canvas& canvas,
                                    patterntest::ClassificationState& classification,
                                    const extendedvektor& intervals, std::int32_t n,
                                    const std::string& separator, platform::RunObserver& observer,
                                    HeadingsDrawer otherHeadings);

// The verdict of the panel as a family of tests: the t whose statistic lies
// outside the band; the smallest two-sided p of the tests with its t; each
// test's p adjusted by Holm's method over the panel, which holds the
// chance of any false finding at 5 % whatever the dependence between the
// tests (they share one series).
struct PanelVerdict {
  std::vector<std::int32_t> outside;
  double smallestP = 1.0;
  std::int32_t smallestPT = 0;
  struct Adjusted {
    std::int32_t t = 0;
    double p = 1.0;
  };
  std::vector<Adjusted> holm;     // one a test, in the order of t
  bool familyInside = true;       // every Holm p >= 0.05
  std::int64_t permutations = 0;  // B of the tests' p; 0: the chi-square approximation
  bool stoppedEarly = false;      // some test drew fewer than B
};

// What a reader should know after a completed run, beside the panel.
struct PanelSummary {
  std::int64_t equalNeighbours = 0;     // i with x_i = x_(i+1) among intervals[1..n]
  std::optional<PanelVerdict> verdict;  // none without tests
  std::vector<patterntest::Warning> warnings;
  // German: the warnings that change the verdict's reading, the verdict,
  // the other warnings, joined by "; ".
  std::string resultLine;
};

// The fewest collision intervals that get a test (t = 2, k = 10).
inline constexpr std::int32_t kValuesForFirstPanelTest = 20;

// None without tests.
std::optional<PanelVerdict> panelVerdict(const std::vector<PanelTest>& tests);

// "Tests für t = 2 bis 9 (Chi-Quadrat-Näherung): 1 von 8 Tests außerhalb
// (t = 9, p = 0,012); über alle 8 Tests (Holm): kein Hinweis auf
// Abhängigkeit", and where the drawn band reads a test otherwise, why;
// tests is not empty.
std::string panelVerdictText(const PanelVerdict& verdict, const std::vector<PanelTest>& tests,
                             const std::string& separator);

// The verdict, the warnings (equal neighbours, too few intervals for a
// test) and the result line of the tests on intervals[1..n].
PanelSummary summarizePanel(const extendedvektor& intervals, std::int32_t n,
                            const std::vector<PanelTest>& tests, const std::string& separator);

}  // namespace gasrun
