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
  bool inside = false;
  double p = 0.0;  // P(chi-square with t! - 1 degrees of freedom >= statistic)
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

// Computes the tests, then draws the panel, and returns the tests. A run
// that stops or fails during the tests still draws the panel with the tests
// done before, then passes the exception on.
std::vector<PanelTest> runTestPanel(platform::Canvas& canvas,
                                    patterntest::ClassificationState& classification,
                                    const extendedvektor& intervals, std::int32_t n,
                                    const std::string& separator, platform::RunObserver& observer,
                                    HeadingsDrawer otherHeadings);

// The verdict of the panel: the t whose statistic lies outside the band,
// and the smallest p-value of all tests with its t.
struct PanelVerdict {
  std::vector<std::int32_t> outside;
  double smallestP = 1.0;
  std::int32_t smallestPT = 0;
};

// What a reader should know after a completed run, beside the panel.
struct PanelSummary {
  std::int64_t equalNeighbours = 0;     // i with x_i = x_(i+1) among intervals[1..n]
  std::optional<PanelVerdict> verdict;  // none without tests
  std::vector<patterntest::Warning> warnings;
  std::string resultLine;  // German: the verdict and the warnings, joined by "; "
};

// The fewest collision intervals that get a test (t = 2, k = 10).
inline constexpr std::int32_t kValuesForFirstPanelTest = 20;

// None without tests.
std::optional<PanelVerdict> panelVerdict(const std::vector<PanelTest>& tests);

// "Tests für t = 2 bis 5: außerhalb des Annahmebereichs für t = 3 und 5,
// kleinstes p = 0,0012 (t = 3)"; tests is not empty.
std::string panelVerdictText(const PanelVerdict& verdict, const std::vector<PanelTest>& tests,
                             const std::string& separator);

// The verdict, the warnings (equal neighbours, too few intervals for a
// test) and the result line of the tests on intervals[1..n].
PanelSummary summarizePanel(const extendedvektor& intervals, std::int32_t n,
                            const std::vector<PanelTest>& tests, const std::string& separator);

}  // namespace gasrun
