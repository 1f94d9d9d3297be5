/*
 * Runs the chi-square pattern tests for vector lengths from 2 to at most 9, draws them as a panel
 * and words their verdict in German. computePanelTests fills one PanelTest per length; drawing,
 * permuting and judging all work on that vector. permutePanelTests, where it is used, belongs
 * between the tests and summarizePanel, because it adds the p-value that verdictP prefers and sets
 * below anew. The drawn band keeps to the quantile table, so picture and p-value can disagree, and
 * panelVerdictText adds a clause where they do.
 */
#include "gasrun/statistics/independence_panel.h"

#include <algorithm>

#include "patterntest/chi_square.h"
#include "patterntest/p_value.h"
#include "patterntest/permutation_reference.h"
#include "patterntest/verdict_text.h"
#include "platform/floating_point.h"
#include "platform/number_text.h"
#include "platform/user_error.h"

namespace gasrun {

namespace {

using platform::plainText;

// Column c (t = c + 2) spans x = 200 + 57 c to 257 + 57 c.
constexpr int kColumnWidth = 57;

// The two band lines and the column lines.
void drawGrid(platform::Canvas& canvas) {
  // y grows downward: the band is the 50 pixels between the upper line at 430 and the lower one at
  // 480, and drawTest measures its marker upward from 480.
  canvas.moveTo(200, 430);
  canvas.lineTo(655, 430);
  canvas.moveTo(200, 480);
  canvas.lineTo(655, 480);
  canvas.moveTo(200, 400);
  canvas.lineTo(200, 510);
  // The last line, m = 7, stands at 599 and is the left edge of the column for t = 9; that column
  // stays open on the right.
  for (int m = 1; m <= 7; ++m) {
    canvas.moveTo(200 + kColumnWidth * m, 400);
    canvas.lineTo(200 + kColumnWidth * m, 510);
  }
}

// Each column's head: the upper quantile and "t!".
void drawColumnHeads(platform::Canvas& canvas, const extendedvektor& quantileTable,
                     const std::string& separator) {
  // The table keeps the lower quantiles in entries 1 to 8 and the upper ones in 9 to 16. The
  // column for t = 4 is c = 2 and reads entry 11 here, entry 3 in drawLowerQuantiles.
  for (int c = 0; c <= 7; ++c) {
    const int x = 206 + kColumnWidth * c;
    canvas.textOut(x, 414, plainText(quantileTable[static_cast<std::size_t>(c) + 9], separator));
    canvas.textOut(x, 401, plainText(c + 2, separator));
    canvas.textOut(213 + kColumnWidth * c, 401, "!");
  }
}

// The explanation of k and t!, the row labels, the legend and the footnote.
void drawLabels(platform::Canvas& canvas) {
  canvas.textOut(200, 380, "k = Anzahl Vektoren der Länge t, t! = Anzahl der Klassen");
  canvas.textOut(664, 401, "Anzahl Klassen");
  canvas.textOut(664, 414, "0.975-Quantile*");
  canvas.textOut(664, 448, "Annahmebereich");
  canvas.textOut(664, 483, "0.025-Quantile");
  canvas.textOut(664, 495, "numerischer Wert");
  canvas.textOut(664, 507, "der Teststatistik");
  // The sample marker has the 6-pixel size of the markers in drawTest; change both together.
  canvas.ellipse(197, 525, 203, 531);
  canvas.textOut(205, 520, " = graphische Darstellung des Wertes der Teststatistik");
  canvas.textOut(
      196, 535,
      "*Berechnet mit Excel Microsoft 2002 mit \"chiinv\" für 2! ... 6!, mit \"norminv\" "
      "für 7! .. 9!, gerundet auf drei Stellen");
}

// The row of lower quantiles.
void drawLowerQuantiles(platform::Canvas& canvas, const extendedvektor& quantileTable,
                        const std::string& separator) {
  for (int c = 0; c <= 7; ++c)
    canvas.textOut(206 + kColumnWidth * c, 483,
                   plainText(quantileTable[static_cast<std::size_t>(c) + 1], separator));
}

// The marker, y = trunc(P) pixels above the lower band line on the column's
// left grid line, and the statistic's value below the band.
void drawTest(platform::Canvas& canvas, const PanelTest& test) {
  // For t = 5 the offset is 171, so the marker is centred on x = 371. A position of 12.7 is cut to
  // 12, which puts the box at 465 to 471, centred on y = 468.
  const int columnOffset = kColumnWidth * (test.t - patterntest::kSmallestTestedLength);
  const int y = platform::truncToPixel(test.position);
  canvas.ellipse(197 + columnOffset, 477 - y, 203 + columnOffset, 483 - y);
  canvas.textOut(206 + columnOffset, 495, test.statisticText);
}

}  // namespace

// n / t is an integer division and falls while 5 t! grows, so the first length that fails ends the
// count and the tested lengths have no gaps. n = 20 gives 10 >= 10 for t = 2 but 6 < 30 for t = 3,
// hence one test; all eight need n >= 9 * 1814400 = 16329600.
std::int32_t panelTestCount(std::int32_t n) {
  std::int32_t count = 0;
  for (std::int32_t t = patterntest::kSmallestTestedLength;
       t <= patterntest::kLargestTestedLength && n / t >= 5 * patterntest::factorial(t); ++t)
    ++count;
  return count;
}

void computePanelTests(patterntest::ClassificationState& classification,
                       const extendedvektor& intervals, std::int32_t n,
                       const std::string& separator, platform::RunObserver& observer,
                       std::vector<PanelTest>& tests) {
  const extendedvektor quantileTable = patterntest::buildQuantileTable();
  const std::int32_t count = panelTestCount(n);
  observer.phase("Tests", count);
  // The tests run while the series holds at least 5 t! vectors of length t;
  // the quantile table ends at t = 9, and so do the tests.
  for (std::int32_t t = patterntest::kSmallestTestedLength;
       t < patterntest::kSmallestTestedLength + count; ++t) {
    platform::stopIfCancelled(observer);
    PanelTest test;
    test.t = t;
    test.k = n / t;
    {
      // The braces limit the floating-point watch to the counting, the statistic and the band; the
      // p-values below are computed outside it.
      platform::FloatingPointScope watch;
      // Has to come before the statistic, which is taken from the class counts in the shared
      // classification state. The next length uses the same state again, so nothing may rely on
      // these counts after this pass.
      patterntest::countPatterns(classification, intervals, t, test.k);
      test.statistic = patterntest::chiSquareStatistic(classification.classCounts, t, test.k);
      test.statisticText = platform::statisticText(test.statistic, separator);
      test.position = patterntest::bandPosition(test.statistic, t, quantileTable);
      test.inside = patterntest::inAcceptanceBand(test.statistic, t, quantileTable);
    }
    test.p = patterntest::pValue(test.statistic, t);
    test.pTwoSided = patterntest::pValueTwoSided(test.statistic, t);
    // The side is the smaller of the two tails. For t = 2 there is one degree of freedom, and a
    // statistic of 0.1 has a lower tail of about 0.25 against p = 0.75, so below is true. Equal
    // tails give false.
    test.below =
        patterntest::chiSquareLowerTail(test.statistic, patterntest::factorial(t) - 1) < test.p;
    // Appended only when complete, so an exception earlier in the pass leaves no half-filled entry
    // for runTestPanel to draw.
    tests.push_back(std::move(test));
    observer.progress(static_cast<std::int64_t>(tests.size()));
  }
}

void drawTestPanel(platform::Canvas& canvas, const std::vector<PanelTest>& tests,
                   const std::string& separator, HeadingsDrawer otherHeadings) {
  const extendedvektor quantileTable = patterntest::buildQuantileTable();
  drawGrid(canvas);
  drawColumnHeads(canvas, quantileTable, separator);

  // Size 14 holds for the headings alone, including those of otherHeadings, which may be null. It
  // must go back to 8 before the labels and values, whose positions are fixed. The grid and column
  // heads above use the size the canvas already has.
  canvas.setFontSize(14);
  canvas.textOut(200, 350, "Ergebnisse der Permutationstests auf Unabhängigkeit  - für k >= 5t!");
  if (otherHeadings != nullptr) otherHeadings(canvas);
  canvas.setFontSize(8);

  drawLabels(canvas);
  drawLowerQuantiles(canvas, quantileTable, separator);
  for (const PanelTest& test : tests) drawTest(canvas, test);
}

void permutePanelTests(const extendedvektor& intervals, const PanelPermutations& permutations,
                       platform::RunObserver& observer, std::vector<PanelTest>& tests) {
  // Returning here leaves pPermutation empty, so verdictP goes on giving the chi-square value, and
  // no phase is announced.
  if (permutations.permutations <= 0 || tests.empty()) return;
  observer.phase("Permutationen",
                 permutations.permutations * static_cast<std::int64_t>(tests.size()));
  std::int64_t done = 0;
  // The fields are written after permutationTest returns. If a cancellation ends it, the earlier
  // tests keep their permutation p-values while this one and the later ones stay with the
  // chi-square approximation.
  for (PanelTest& test : tests) {
    patterntest::PermutationSettings settings;
    settings.permutations = permutations.permutations;
    // The seed depends on the run's seed and t alone, so the result for one length does not change
    // with the number of lengths tested.
    settings.seed = patterntest::permutationSeed(permutations.seed, test.t);
    settings.threads = permutations.threads;
    const patterntest::PermutationResult result =
        patterntest::permutationTest(intervals, test.t, test.k, settings, observer, done);
    test.pPermutation = result.p;
    test.permutations = permutations.permutations;
    test.permutationsDrawn = result.drawn;
    test.tied = result.tied;
    // Replaces the side found by the chi-square tails, so that it matches the p-value verdictP now
    // returns.
    test.below = result.pLower < result.pUpper;
    // Moves on by the full B even if the test stopped early, which keeps the offsets in step with
    // the announced total: three tests with B = 9999 start at 0, 9999 and 19998 of 29997.
    done += permutations.permutations;
  }
}

std::vector<PanelTest> runTestPanel(platform::Canvas& canvas,
                                    patterntest::ClassificationState& classification,
                                    const extendedvektor& intervals, std::int32_t n,
                                    const std::string& separator, platform::RunObserver& observer,
                                    HeadingsDrawer otherHeadings) {
  // Declared outside the try block so that the handlers can still draw the tests appended before
  // the exception. Exception types other than the two caught here pass through without a drawing.
  std::vector<PanelTest> tests;
  try {
    computePanelTests(classification, intervals, n, separator, observer, tests);
  } catch (const platform::UserError&) {
    drawTestPanel(canvas, tests, separator, otherHeadings);
    throw;
  } catch (const platform::RunCancelled&) {
    drawTestPanel(canvas, tests, separator, otherHeadings);
    throw;
  }
  drawTestPanel(canvas, tests, separator, otherHeadings);
  return tests;
}

std::optional<PanelVerdict> panelVerdict(const std::vector<PanelTest>& tests) {
  if (tests.empty()) return std::nullopt;
  PanelVerdict verdict;
  // Starts from the first test and gives way only to a strictly smaller p, so among equal p-values
  // the shortest length is reported.
  verdict.smallestP = tests.front().verdictP();
  verdict.smallestPT = tests.front().t;
  std::vector<double> ps;
  for (const PanelTest& test : tests) {
    if (!test.inside) verdict.outside.push_back(test.t);
    if (test.verdictP() < verdict.smallestP) {
      verdict.smallestP = test.verdictP();
      verdict.smallestPT = test.t;
    }
    ps.push_back(test.verdictP());
    verdict.permutations = std::max(verdict.permutations, test.permutations);
    // The optional is asked whether it holds a value, not what the value is; a permutation p of 0
    // would count as present too.
    verdict.stoppedEarly |= test.pPermutation && test.permutationsDrawn < test.permutations;
  }
  // Holm multiplies the smallest p by the number of tests, the next by one less, and so on, never
  // letting the results fall and capping them at 1. The p-values 0.012, 0.2 and 0.5 become 0.036,
  // 0.4 and 0.5. The loop below pairs results and tests by index.
  const std::vector<double> adjusted = patterntest::holmAdjusted(ps);
  for (std::size_t i = 0; i < tests.size(); ++i) {
    verdict.holm.push_back({tests[i].t, adjusted[i]});
    verdict.familyInside &= adjusted[i] >= patterntest::kLevel;
  }
  return verdict;
}

namespace {

// "Chi-Quadrat-Näherung", "Permutationstest, 9 999 Permutationen" or, when a
// test stopped early, "Permutationstest, höchstens 9 999 Permutationen".
std::string panelReferenceText(const PanelVerdict& verdict) {
  // After an early stop the tests may have drawn different numbers, so only the common upper limit
  // B is stated for the whole panel.
  if (verdict.permutations > 0 && verdict.stoppedEarly)
    return "Permutationstest, höchstens " + patterntest::groupedInteger(verdict.permutations) +
           " Permutationen";
  return patterntest::referenceText(verdict.permutations, verdict.permutations);
}

// Decides by the p-value, not by the drawn band in test.inside. A p equal to kLevel is inside; the
// negated comparison makes a NaN count as outside.
bool outsideByP(const PanelTest& test) {
  return !(test.verdictP() >= patterntest::kLevel);
}

// The family's decision by Holm: the test with the smallest adjusted p.
std::string familyText(const PanelVerdict& verdict, const std::vector<PanelTest>& tests,
                       const std::string& separator) {
  const std::string head = "über alle " + std::to_string(tests.size()) + " Tests (Holm): ";
  if (verdict.familyInside) return head + "kein Hinweis auf Abhängigkeit";
  // One index serves both vectors because panelVerdict fills holm in the order of tests, so
  // verdict must have been made from these same tests. Of equal adjusted values the first, with
  // the smaller t, is named.
  std::size_t smallest = 0;
  for (std::size_t i = 1; i < verdict.holm.size(); ++i)
    if (verdict.holm[i].p < verdict.holm[smallest].p) smallest = i;
  return head + patterntest::sideText(tests[smallest].below) +
         " (t = " + std::to_string(tests[smallest].t) + ", " +
         patterntest::pValueText(verdict.holm[smallest].p, separator) + " nach Holm)";
}

// The verdict of a panel of one test.
std::string singleTestText(const PanelVerdict& verdict, const PanelTest& test,
                           const std::string& separator) {
  // For a single test Holm's factor is 1, so this text carries no family sentence. The wording for
  // the side follows only when the p-value lies outside.
  const bool outside = outsideByP(test);
  std::string text = "Test für t = " + std::to_string(test.t) + " (" + panelReferenceText(verdict) +
                     "): " +
                     (!outside     ? "innerhalb"
                      : test.below ? "unterhalb"
                                   : "oberhalb") +
                     " des Annahmebereichs, ";
  if (outside) text += std::string(patterntest::sideText(test.below)) + ", ";
  text += patterntest::pValueText(test.verdictP(), separator);
  return text;
}

// The verdict of a panel of several tests: those outside, or the smallest
// p-value, and the family's verdict.
std::string severalTestsText(const PanelVerdict& verdict, const std::vector<PanelTest>& tests,
                             const std::string& separator) {
  // Reads the first and last test, so the vector must not be empty; naming only these two as a
  // range relies on the lengths being consecutive.
  std::string text = "Tests für t = " + std::to_string(tests.front().t) + " bis " +
                     std::to_string(tests.back().t) + " (" + panelReferenceText(verdict) + "): ";
  std::string items;
  std::size_t outsideCount = 0;
  for (const PanelTest& test : tests) {
    if (!outsideByP(test)) continue;
    ++outsideCount;
    if (!items.empty()) items += "; ";
    items += "t = " + std::to_string(test.t) + ", " +
             patterntest::pValueText(test.verdictP(), separator);
    // Only the small side is marked; an item without this note lies on the large side.
    if (test.below) items += ", " + std::string(patterntest::sideText(true));
  }
  const std::string count = std::to_string(tests.size());
  if (outsideCount == 0)
    text += "alle " + count + " Tests innerhalb, kleinstes " +
            patterntest::pValueText(verdict.smallestP, separator) +
            " (t = " + std::to_string(verdict.smallestPT) + ")";
  else
    text += std::to_string(outsideCount) + " von " + count + " Tests außerhalb (" + items + ")";
  text += "; " + familyText(verdict, tests, separator);
  return text;
}

}  // namespace

std::string panelVerdictText(const PanelVerdict& verdict, const std::vector<PanelTest>& tests,
                             const std::string& separator) {
  std::string text = tests.size() == 1 ? singleTestText(verdict, tests.front(), separator)
                                       : severalTestsText(verdict, tests, separator);
  for (const PanelTest& test : tests) {
    const patterntest::BandPlace place = patterntest::bandPlaceOf(test.inside, test.position);
    // Sets the place in the drawn band against the decision and side taken from the p-value. A
    // test on which both agree adds nothing; for the others the clause names the length and a
    // reason chosen from permutation, ties, few vectors and t.
    if (!patterntest::bandDisagrees(place, !outsideByP(test), test.below)) continue;
    const bool fewVectors = test.k < 5 * patterntest::factorial(test.t);
    text += "; " + patterntest::bandMismatchText(
                       "t = " + std::to_string(test.t), place,
                       patterntest::bandMismatchOf(test.pPermutation.has_value(), test.tied,
                                                   fewVectors, test.t));
  }
  return text;
}

PanelSummary summarizePanel(const extendedvektor& intervals, std::int32_t n,
                            const std::vector<PanelTest>& tests, const std::string& separator) {
  PanelSummary summary;
  summary.equalNeighbours = patterntest::equalNeighbours(intervals, n);
  summary.verdict = panelVerdict(tests);
  const bool permuted = std::any_of(tests.begin(), tests.end(),
                                    [](const PanelTest& test) { return test.pPermutation; });
  // n values form n - 1 neighbouring pairs, which is the total the count is set against.
  if (summary.equalNeighbours > 0)
    summary.warnings.push_back(
        patterntest::equalNeighboursWarning(summary.equalNeighbours, n - 1, separator, permuted));
  // kValuesForFirstPanelTest has to follow the limit in panelTestCount: 19 values give k = 9,
  // below 10, and no test, while 20 give one.
  if (tests.empty()) {
    patterntest::Warning warning;
    warning.kind = patterntest::WarningKind::tooFewValues;
    warning.count = n;
    warning.total = kValuesForFirstPanelTest;
    warning.text = "Zu wenige Kollisionsintervalle für einen Test: " + platform::integerText(n) +
                   ", nötig sind mindestens " + platform::integerText(kValuesForFirstPanelTest);
    summary.warnings.push_back(std::move(warning));
  }
  const auto add = [&summary](const std::string& part) {
    if (!summary.resultLine.empty()) summary.resultLine += "; ";
    summary.resultLine += part;
  };
  // Two passes over the same list put each warning on exactly one side of the verdict. With one
  // warning of each sort the line reads: reading-changing warning; verdict; other warning.
  // summary.warnings itself keeps its order.
  for (const patterntest::Warning& warning : summary.warnings)
    if (patterntest::changesReading(warning.kind)) add(warning.text);
  if (summary.verdict) add(panelVerdictText(*summary.verdict, tests, separator));
  for (const patterntest::Warning& warning : summary.warnings)
    if (!patterntest::changesReading(warning.kind)) add(warning.text);
  return summary;
}

}  // namespace gasrun
