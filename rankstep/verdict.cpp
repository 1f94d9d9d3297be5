/*
 * Judges a run whose tests are done and words the outcome. judgeRun lets decideVerdict take the
 * last test and choose the source of its p, then has warningsOf collect the warnings; the order
 * matters because the warning on ties depends on whether the verdict rests on permutations.
 * minimumVectors is the threshold shared by the verdict, the warnings and valuesNeededFor.
 * resultLine turns the filled RunResult into one line, with verdictText wording the verdict.
 */
#include "rankstep/verdict.h"

#include "patterntest/classification.h"
#include "patterntest/p_value.h"
#include "patterntest/permutation_reference.h"
#include "patterntest/verdict_text.h"
#include "platform/number_text.h"
#include "rankstep/stepwise_independence_tests.h"

namespace rankstep {

namespace {

using patterntest::Warning;
using patterntest::WarningKind;

// The fewest vectors a test needs for the chi-square approximation.
std::int64_t minimumVectors(std::int32_t t) {
  // For t = 3 this is 5 * 6 = 30, for t = 5 it is 5 * 120 = 600.
  return 5 * std::int64_t{patterntest::factorial(t)};
}

}  // namespace

std::int32_t valuesNeededFor(std::int32_t t) {
  const std::int64_t values = minimumVectors(t) * t;  // n with n div t = 5 t!
  std::int64_t n = kFirstPrefixLength;
  // Rounds the shortfall up to whole steps. For t = 6, 21600 values are 20600 more than 1000,
  // which makes 83 steps and n = 21750. The condition keeps n at the first length for a small t:
  // for t = 4, the 480 values would otherwise pull it down to 750.
  if (values > n) n += (values - n + kPrefixStep - 1) / kPrefixStep * kPrefixStep;
  return static_cast<std::int32_t>(n + 1);
}

std::optional<Verdict> decideVerdict(const RankstepState& state,
                                     const std::vector<TestPoint>& tests,
                                     const VerdictSettings& settings,
                                     platform::RunObserver& observer) {
  // back() below needs at least one test.
  if (tests.empty()) return std::nullopt;
  const TestPoint& last = tests.back();
  const std::int32_t t = state.vectorLength;
  Verdict verdict;
  verdict.n = last.n;
  verdict.t = t;
  verdict.k = last.k;
  verdict.statistic = last.statistic;
  verdict.bandPlace = patterntest::bandPlaceOf(last.inside, last.position);
  verdict.pChiSquare = last.pTwoSided;
  verdict.fewVectors = last.k < minimumVectors(t);
  // Asks about the k t values of this test only, since ties further on in the series do not touch
  // its statistic.
  verdict.tied =
      patterntest::hasEqualValues(state.inputSeries, std::int64_t{last.k} * std::int64_t{t});
  // A given 0 counts as a choice and keeps the approximation even with ties or few vectors; the
  // default steps in only when nothing was given.
  verdict.permutations = settings.permutations.value_or(
      verdict.tied || verdict.fewVectors ? patterntest::kDefaultPermutations : 0);
  if (verdict.permutations > 0) {
    observer.phase("Permutationen", verdict.permutations);
    patterntest::PermutationSettings permutation;
    permutation.permutations = verdict.permutations;
    permutation.seed = settings.seed;
    permutation.threads = settings.threads;
    const patterntest::PermutationResult result =
        patterntest::permutationTest(state.inputSeries, t, last.k, permutation, observer);
    verdict.pPermutation = result.p;
    verdict.permutationsDrawn = result.drawn;
    verdict.seed = settings.seed;
    // p is the value the verdict goes by; pChiSquare stays filled beside it.
    verdict.p = result.p;
    verdict.below = result.pLower < result.pUpper;
  } else {
    verdict.p = verdict.pChiSquare;
    const std::int64_t degreesOfFreedom = std::int64_t{patterntest::factorial(t)} - 1;
    // The statistic is on the low side when its lower tail is smaller than last.p. The degrees of
    // freedom are t! - 1, so 5 for t = 3.
    verdict.below = patterntest::chiSquareLowerTail(last.statistic, degreesOfFreedom) < last.p;
  }
  // A p exactly at the level still counts as inside.
  verdict.inside = verdict.p >= patterntest::kLevel;
  // Keeps the rule that below is set only for a verdict outside, whichever branch computed it.
  if (verdict.inside) verdict.below = false;
  return verdict;
}

std::optional<long double> shareOf(std::int32_t testCount, std::int32_t outsideCount) {
  if (testCount == 0) return std::nullopt;
  return static_cast<long double>(outsideCount) / static_cast<long double>(testCount);
}

std::vector<Warning> warningsOf(std::int32_t t, std::int32_t valueCount, std::int64_t tied,
                                const std::vector<TestPoint>& tests, bool permutationReference,
                                std::string_view separator) {
  std::vector<Warning> warnings;
  // A series of valueCount values has one neighbouring pair fewer, so 10 values give a total of 9.
  if (tied > 0)
    warnings.push_back(
        patterntest::equalNeighboursWarning(tied, valueCount - 1, separator, permutationReference));

  std::int64_t leftOfRedLine = 0;
  // Adds 1 for each test under the threshold; a test with exactly 5 t! vectors is not counted.
  for (const TestPoint& test : tests) leftOfRedLine += test.k < minimumVectors(t);
  const std::int32_t needed = valuesNeededFor(t);
  const std::string tText = "t = " + std::to_string(t);
  // Without tests leftOfRedLine is 0 and only this warning follows; with every test under the
  // threshold the next one is added too.
  if (tests.empty() || leftOfRedLine == static_cast<std::int64_t>(tests.size())) {
    Warning warning;
    warning.kind = WarningKind::tooFewValues;
    warning.count = valueCount;
    warning.total = needed;
    warning.text = tests.empty()
                       ? "Zu wenige Werte für einen Test: " + platform::integerText(valueCount) +
                             " gelesen, für " + tText + " sind mindestens " +
                             platform::integerText(needed) + " nötig"
                       : "Zu wenige Werte für " + tText + ": " + platform::integerText(valueCount) +
                             " gelesen, für einen Test mit k >= 5t! sind mindestens " +
                             platform::integerText(needed) + " nötig";
    warnings.push_back(std::move(warning));
  }
  if (leftOfRedLine > 0) {
    Warning warning;
    warning.kind = WarningKind::testsLeftOfRedLine;
    warning.count = leftOfRedLine;
    warning.total = static_cast<std::int64_t>(tests.size());
    warning.text = platform::integerText(leftOfRedLine) + " von " +
                   platform::integerText(warning.total) +
                   " Tests liegen links der roten Linie (k < 5t!) und zählen im Anteil mit";
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

void judgeRun(const RankstepState& state, const VerdictSettings& settings,
              platform::RunObserver& observer, std::string_view separator, RunResult& result) {
  result.verdict = decideVerdict(state, result.tests, settings, observer);
  // Asks whether the verdict holds a permutation p at all, so a p of 0 would count as well.
  const bool permutationReference = result.verdict && result.verdict->pPermutation;
  result.warnings =
      warningsOf(state.vectorLength, state.valueCount, result.equalNeighbours.value_or(0),
                 result.tests, permutationReference, separator);
}

std::string verdictText(const Verdict& verdict, std::int32_t valueCount,
                        std::string_view separator) {
  const char* where = verdict.inside ? "innerhalb" : verdict.below ? "unterhalb" : "oberhalb";
  std::string text = "Test auf " + platform::integerText(verdict.n) + " von " +
                     platform::integerText(valueCount) +
                     " Werten (t = " + std::to_string(verdict.t) + ", " +
                     patterntest::referenceText(verdict.permutations, verdict.permutationsDrawn) +
                     "): " + where + " des Annahmebereichs, ";
  if (!verdict.inside) text += std::string(patterntest::sideText(verdict.below)) + ", ";
  text += patterntest::pValueText(verdict.p, separator);
  if (patterntest::bandDisagrees(verdict.bandPlace, verdict.inside, verdict.below))
    text += "; " + patterntest::bandMismatchText(
                       "der Punkt", verdict.bandPlace,
                       patterntest::bandMismatchOf(verdict.pPermutation.has_value(), verdict.tied,
                                                   verdict.fewVectors, verdict.t));
  return text;
}

std::string resultLine(const RunResult& result, std::string_view separator) {
  std::string line;
  const auto add = [&line](const std::string& part) {
    if (!line.empty()) line += "; ";
    line += part;
  };
  // An error ends the line here, so a verdict or warnings already in the result are not shown.
  if (result.error) {
    add(*result.error);
    if (result.errorDetail) line += " " + platform::errorDetailText(*result.errorDetail);
    return line;
  }
  // Two passes over the same list put the warnings that change the reading before the verdict and
  // keep the list's order within each group.
  for (const Warning& warning : result.warnings)
    if (patterntest::changesReading(warning.kind)) add(warning.text);
  if (result.verdict && result.valueCount)
    add(verdictText(*result.verdict, *result.valueCount, separator));
  for (const Warning& warning : result.warnings)
    if (!patterntest::changesReading(warning.kind)) add(warning.text);
  return line;
}

}  // namespace rankstep
