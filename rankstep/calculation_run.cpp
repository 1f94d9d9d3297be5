/*
 * Carries out one calculation from the typed vector length to the result line, and can repeat its
 * chart later without testing again. button1Click passes the state, the canvas and one RunResult
 * through the steps, each using what earlier ones stored. redrawChart needs only that RunResult
 * and a request, and rebuilds the quantile table itself.
 */
#include "rankstep/calculation_run.h"

#include "patterntest/chi_square.h"
#include "platform/uniform_generator.h"
#include "platform/user_error.h"
#include "rankstep/chart_frame.h"
#include "rankstep/fitted_chart.h"
#include "rankstep/input_series.h"
#include "rankstep/stepwise_independence_tests.h"
#include "rankstep/verdict.h"

namespace rankstep {

namespace {

// The permutations take the request's seed, or one from the clock, and both
// cores where there are two.
VerdictSettings verdictSettingsOf(const platform::RunRequest& request) {
  VerdictSettings settings;
  settings.permutations = request.permutations;
  settings.seed = request.seed ? *request.seed : platform::UniformGenerator::clockSeed();
  settings.threads = 2;
  return settings;
}

}  // namespace

void button1Click(RankstepState& state, platform::Canvas& canvas,
                  const platform::RunRequest& request, RunResult* result, bool fitted) {
  // Stands in when the caller wants no result, so the steps below can write to reached without
  // asking.
  RunResult unused;
  RunResult& reached = result != nullptr ? *result : unused;
  // Reset before the first step that can fail, so nothing from an earlier run survives in a failed
  // one.
  reached = RunResult{};
  const std::string& separator = request.decimalSeparator;
  try {
    canvas.clear();

    state.vectorLength = vectorLengthOf(state.vectorLengthText, separator);
    reached.t = state.vectorLength;

    const extendedvektor quantileTable = patterntest::buildQuantileTable();

    // The fixed frame depends only on t and can stand while the file is read. Fitted axes need the
    // finished tests and come later.
    if (!fitted) drawChartFrame(canvas, state.vectorLength, quantileTable, separator);

    // Recorded before the reading, so a failed read still tells which input was asked for; the
    // facts found replace it afterwards.
    reached.input = requestedInput(request.dataPath, request.table);
    const InputRead read =
        readInputSeries(state, request.dataPath, request.table, request.observerOrSilent());
    reached.input = read.facts;
    reached.valueCount = state.valueCount;

    if (fitted) {
      runTestsWithFittedChart(
          state, canvas, quantileTable, separator, request.observerOrSilent(), reached,
          request.textMetrics != nullptr ? *request.textMetrics : estimatedTextMetrics());
    } else {
      runTests(state, canvas, quantileTable, separator, request.observerOrSilent(), reached);
      // The share text is set only after the tests have finished, and redrawChart takes its
      // absence as a sign of an incomplete run.
      reached.shareText =
          drawSummary(canvas, state.valueCount, reached.testCount, reached.outsideCount, separator);
    }

    judgeRun(state, verdictSettingsOf(request), request.observerOrSilent(), separator, reached);
    // What the reading found comes first.
    reached.warnings.insert(reached.warnings.begin(), read.warnings.begin(), read.warnings.end());
    reached.resultLine = resultLine(reached, separator);
  } catch (const platform::UserError& error) {
    reached.error = error.what();
    reached.errorDetail = platform::errorDetailOf(error);
    reached.resultLine = resultLine(reached, separator);
    throw;
  }
}

bool redrawChart(platform::Canvas& canvas, const RunResult& result,
                 const platform::RunRequest& request, bool fitted) {
  // Also guards the dereferences of t and valueCount below, and stands before clear() so that a
  // refusal leaves the canvas as it was.
  if (result.error || !result.shareText || !result.t || !result.valueCount) return false;
  const std::string& separator = request.decimalSeparator;
  canvas.clear();
  const extendedvektor quantileTable = patterntest::buildQuantileTable();
  if (fitted) {
    drawFittedChart(canvas, *result.t, *result.valueCount, result.tests, quantileTable, separator,
                    request.textMetrics != nullptr ? *request.textMetrics : estimatedTextMetrics());
  } else {
    drawChartFrame(canvas, *result.t, quantileTable, separator);
    for (const TestPoint& point : result.tests) drawTestPoint(canvas, point);
    drawSummary(canvas, *result.valueCount, result.testCount, result.outsideCount, separator);
  }
  return true;
}

}  // namespace rankstep
