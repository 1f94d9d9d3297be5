#include "rankstep/stepwise_independence_tests.h"

#include <climits>

#include "patterntest/chi_square.h"
#include "patterntest/classification.h"
#include "patterntest/p_value.h"
#include "patterntest/warnings.h"
#include "platform/number_text.h"
#include "rankstep/verdict.h"

namespace rankstep {

namespace {

// 200 - trunc(P), the row of a band position P; P = 0 lies on the lower
// band line (y = 200), P = 50 on the upper one (y = 150).
int pointRow(long double position) {
  const std::int64_t y = 200 - static_cast<std::int64_t>(platform::truncToPixel(position));
  return y > INT_MAX ? INT_MAX : y < INT_MIN ? INT_MIN : static_cast<int>(y);
}

}  // namespace

std::int64_t testCountFor(std::int32_t valueCount) {
  if (valueCount <= kFirstPrefixLength) return 0;
  return (std::int64_t{valueCount} - kFirstPrefixLength + kPrefixStep - 1) / kPrefixStep;
}

TestPoint computeTestPoint(RankstepState& state, std::int32_t n,
                           const extendedvektor& quantileTable, std::string_view separator) {
  const std::int32_t t = state.vectorLength;
  patterntest::ClassificationState& classification = state.classification;
  const std::int32_t k = n / t;

  // Every test takes the first k vectors of the series, so the counts of
  // the previous test only need the vectors it did not take.
  if (n == kFirstPrefixLength) patterntest::countPatterns(classification, state.inputSeries, t, 0);
  patterntest::extendPatterns(classification, state.inputSeries, k);

  TestPoint point;
  point.n = n;
  point.k = k;
  point.statistic = patterntest::chiSquareStatistic(classification.classCounts, t, k);
  point.statisticText = platform::statisticText(point.statistic, separator);
  point.position = patterntest::bandPosition(point.statistic, t, quantileTable);
  point.y = pointRow(point.position);
  point.inside = patterntest::inAcceptanceBand(point.statistic, t, quantileTable);
  point.p = patterntest::pValue(point.statistic, t);
  point.pTwoSided = patterntest::pValueTwoSided(point.statistic, t);
  return point;
}

void drawTestPoint(platform::Canvas& canvas, const TestPoint& point) {
  if (point.n == kFirstPrefixLength)
    canvas.moveTo(50, point.y);
  else
    canvas.lineTo(point.n / kPrefixStep + 50, point.y);
}

void runTests(RankstepState& state, platform::Canvas& canvas, const extendedvektor& quantileTable,
              std::string_view separator, platform::RunObserver& observer, RunResult& result) {
  observer.phase("Tests", testCountFor(state.valueCount));
  result.equalNeighbours = patterntest::equalNeighbours(state.inputSeries, state.valueCount);

  state.prefixLength = kFirstPrefixLength;
  result.outsideCount = 0;
  result.testCount = 0;
  while (state.prefixLength < state.valueCount) {
    platform::stopIfCancelled(observer);
    TestPoint point = computeTestPoint(state, state.prefixLength, quantileTable, separator);
    drawTestPoint(canvas, point);
    if (!point.inside) ++result.outsideCount;
    ++result.testCount;
    result.tests.push_back(std::move(point));
    observer.progress(result.testCount);

    // A series long enough to reach the end of the 32-bit range would need
    // far more memory than exists; the guard keeps the step defined.
    if (state.prefixLength > INT32_MAX - kPrefixStep) break;
    state.prefixLength += kPrefixStep;
  }

  result.share = shareOf(result.testCount, result.outsideCount);
}

std::string shareTextOf(std::int32_t testCount, std::int32_t outsideCount,
                        std::string_view separator) {
  const std::optional<long double> share = shareOf(testCount, outsideCount);
  return share ? platform::statisticText(*share, separator) : "-";
}

std::string drawSummary(platform::Canvas& canvas, std::int32_t valueCount, std::int32_t testCount,
                        std::int32_t outsideCount, std::string_view separator) {
  const std::string gap(14, ' ');  // the place of a number drawn over the text
  std::string shareText = shareTextOf(testCount, outsideCount, separator);
  canvas.setFontColor(platform::kRed);
  canvas.textOut(
      50, 310,
      "Berechnungen wurden für" + gap + "Daten durchgeführt. Es wurden" + gap + "Tests berechnet");
  canvas.textOut(180, 310, platform::integerText(valueCount));
  canvas.textOut(370, 310, platform::integerText(testCount));
  canvas.textOut(50, 325, platform::integerText(outsideCount));
  canvas.textOut(70, 325, "Testwerte liegen ausserhalb des Annahmebandes  (Anteil =");
  canvas.textOut(412, 325, ")");
  canvas.textOut(360, 325, shareText);
  canvas.setFontColor(platform::kBlack);
  return shareText;
}

}  // namespace rankstep
