#include "rankstep/verdict.h"

#include "patterntest/classification.h"
#include "platform/number_text.h"
#include "rankstep/stepwise_tests.h"

namespace rankstep {

namespace {

using patterntest::Warning;
using patterntest::WarningKind;

// The fewest vectors a test needs for the chi-square approximation.
std::int64_t minimumVectors(std::int32_t t) {
  return 5 * std::int64_t{patterntest::factorial(t)};
}

}  // namespace

std::int32_t valuesNeededFor(std::int32_t t) {
  const std::int64_t values = minimumVectors(t) * t;  // n with n div t = 5 t!
  std::int64_t n = kFirstPrefixLength;
  if (values > n) n += (values - n + kPrefixStep - 1) / kPrefixStep * kPrefixStep;
  return static_cast<std::int32_t>(n + 1);
}

std::optional<Verdict> verdictOf(std::int32_t t, const std::vector<TestPoint>& tests) {
  if (tests.empty()) return std::nullopt;
  const TestPoint& last = tests.back();
  Verdict verdict;
  verdict.n = last.n;
  verdict.t = t;
  verdict.statistic = last.statistic;
  verdict.p = last.p;
  verdict.inside = last.inside;
  verdict.below = !last.inside && last.position < 0.0L;
  return verdict;
}

std::optional<long double> shareOf(std::int32_t testCount, std::int32_t outsideCount) {
  if (testCount == 0) return std::nullopt;
  return static_cast<long double>(outsideCount) / static_cast<long double>(testCount);
}

std::vector<Warning> warningsOf(std::int32_t t, std::int32_t valueCount, std::int64_t tied,
                                const std::vector<TestPoint>& tests, std::string_view separator) {
  std::vector<Warning> warnings;
  if (tied > 0)
    warnings.push_back(patterntest::equalNeighboursWarning(tied, valueCount - 1, separator));

  std::int64_t leftOfRedLine = 0;
  for (const TestPoint& test : tests) leftOfRedLine += test.k < minimumVectors(t);
  const std::int32_t needed = valuesNeededFor(t);
  const std::string tText = "t = " + std::to_string(t);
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

std::string verdictText(const Verdict& verdict, std::int32_t valueCount,
                        std::string_view separator) {
  const char* where = verdict.inside ? "innerhalb" : verdict.below ? "unterhalb" : "oberhalb";
  return "Test auf " + platform::integerText(verdict.n) + " von " +
         platform::integerText(valueCount) + " Werten (t = " + std::to_string(verdict.t) +
         "): " + where + " des Annahmebereichs, " + patterntest::pValueText(verdict.p, separator);
}

std::string resultLine(const RunResult& result, std::string_view separator) {
  std::string line;
  const auto add = [&line](const std::string& part) {
    if (!line.empty()) line += "; ";
    line += part;
  };
  if (result.error) {
    add(*result.error);
    if (result.errorDetail) line += " " + platform::errorDetailText(*result.errorDetail);
    return line;
  }
  if (result.verdict && result.valueCount)
    add(verdictText(*result.verdict, *result.valueCount, separator));
  for (const Warning& warning : result.warnings) add(warning.text);
  return line;
}

}  // namespace rankstep
