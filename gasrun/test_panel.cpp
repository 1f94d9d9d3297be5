/*
 * Draws the panel and runs its tests in a single pass over the canvas. The fixed parts come first:
 * grid, quantiles, headings and legend. Then, for each t, the patterns are counted into the
 * caller's classification state, the statistic is taken from its class counts, and the marker and
 * value are drawn before the next t starts. An exception in the loop therefore leaves the finished
 * columns on the canvas, but the caller gets no vector of tests.
 */
#include "gasrun/test_panel.h"

#include "gasrun/density_chart.h"
#include "patterntest/chi_square.h"
#include "platform/floating_point.h"
#include "platform/number_text.h"

namespace gasrun {

std::vector<PanelTest> drawTestPanel(platform::Canvas& canvas,
                                     patterntest::ClassificationState& classification,
                                     const extendedvektor& intervals, std::int32_t n,
                                     const std::string& separator,
                                     platform::RunObserver& observer) {
  using platform::plainText;

  // 1.
  std::int32_t columnOffset = 0;
  // For the column of length t, entry t - 1 is the lower quantile and entry t + 7 the upper: t = 2
  // reads entries 1 and 9.
  const extendedvektor quantileTable = patterntest::buildQuantileTable();

  // 2. The grid: the two band lines and the column lines.
  canvas.moveTo(200, 430);
  canvas.lineTo(655, 430);
  canvas.moveTo(200, 480);
  canvas.lineTo(655, 480);
  canvas.moveTo(200, 400);
  canvas.lineTo(200, 510);
  for (int m = 1; m <= 7; ++m) {
    canvas.moveTo(200 + 57 * m, 400);
    canvas.lineTo(200 + 57 * m, 510);
  }

  // 3. Column heads: the upper quantile and "t!".
  for (int c = 0; c <= 7; ++c) {
    canvas.textOut(206 + 57 * c, 414,
                   plainText(quantileTable[static_cast<std::size_t>(c + 9)], separator));
    canvas.textOut(206 + 57 * c, 401, plainText(c + 2, separator));
    canvas.textOut(213 + 57 * c, 401, "!");
  }

  // 4. The 14-point headings.
  canvas.setFontSize(14);
  canvas.textOut(200, 350, "Ergebnisse der Permutationstests auf Unabhängigkeit  - für k >= 5t!");
  canvas.textOut(200, 25, chartTitle);
  canvas.textOut(24, 350, tableTitle);

  // 5. Explanations, row labels, legend and footnote.
  canvas.setFontSize(8);
  canvas.textOut(200, 380, "k = Anzahl Vektoren der Länge t, t! = Anzahl der Klassen");
  canvas.textOut(664, 401, "Anzahl Klassen");
  canvas.textOut(664, 414, "0.975-Quantile*");
  canvas.textOut(664, 448, "Annahmebereich");
  canvas.textOut(664, 483, "0.025-Quantile");
  canvas.textOut(664, 495, "numerischer Wert");
  canvas.textOut(664, 507, "der Teststatistik");
  canvas.ellipse(197, 525, 203, 531);
  canvas.textOut(205, 520, " = graphische Darstellung des Wertes der Teststatistik");
  canvas.textOut(
      196, 535,
      "*Berechnet mit Excel Microsoft 2002 mit \"chiinv\" für 2! ... 6!, mit \"norminv\" "
      "für 7! .. 9!, gerundet auf drei Stellen");

  // 6. The lower quantiles.
  for (int c = 0; c <= 7; ++c)
    canvas.textOut(206 + 57 * c, 483,
                   plainText(quantileTable[static_cast<std::size_t>(c + 1)], separator));

  // 7. The tests, while the series holds at least 5 t! vectors of length t;
  // the quantile table ends at t = 9, and so do the tests.
  std::vector<PanelTest> tests;
  std::int64_t planned = 0;
  // The same condition as in the loop below, so that the announced total matches the progress
  // reports. With n = 100, 50 >= 10 and 33 >= 30 hold but 25 >= 120 fails: two tests.
  for (std::int32_t t = patterntest::kSmallestTestedLength;
       t <= patterntest::kLargestTestedLength && n / t >= 5 * patterntest::factorial(t); ++t)
    ++planned;
  observer.phase("Tests", planned);
  for (std::int32_t t = patterntest::kSmallestTestedLength; t <= patterntest::kLargestTestedLength;
       ++t) {
    const std::int32_t k = n / t;
    // Leaving at the first failure loses no test, since k shrinks and t! grows with t.
    if (k < 5 * patterntest::factorial(t)) break;
    platform::stopIfCancelled(observer);
    PanelTest test;
    test.t = t;
    test.k = k;
    // Floating-point flags stay set until cleared, so clearing here ties the check below to this
    // test. The check comes before the drawing, so a failed test leaves no marker.
    platform::clearFloatingPointFlags();
    patterntest::countPatterns(classification, intervals, t, k);
    test.statistic = patterntest::chiSquareStatistic(classification.classCounts, t, k);
    test.statisticText = platform::statisticText(test.statistic, separator);
    test.position = patterntest::bandPosition(test.statistic, t, quantileTable);
    test.inside = patterntest::inAcceptanceBand(test.statistic, t, quantileTable);
    platform::checkFloatingPoint();
    // Canvas y grows downwards, hence the subtraction: position 0 centres the marker on the lower
    // line at 480, position 50 on the upper line at 430.
    const int y = platform::truncToPixel(test.position);
    canvas.ellipse(197 + columnOffset, 477 - y, 203 + columnOffset, 483 - y);
    canvas.textOut(206 + columnOffset, 495, test.statisticText);
    columnOffset = columnOffset + 57;
    tests.push_back(test);
    observer.progress(static_cast<std::int64_t>(tests.size()));
  }
  return tests;
}

}  // namespace gasrun
