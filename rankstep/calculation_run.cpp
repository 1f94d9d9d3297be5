#include "rankstep/calculation_run.h"

#include "patterntest/chi_square.h"
#include "platform/user_error.h"
#include "rankstep/chart_frame.h"
#include "rankstep/input_series.h"
#include "rankstep/stepwise_tests.h"

namespace rankstep {

void button1Click(RankstepState& state, platform::Canvas& canvas, const RunEnvironment& environment,
                  RunResult* result) {
  RunResult unused;
  RunResult& reached = result != nullptr ? *result : unused;
  reached = RunResult{};
  const std::string& separator = environment.decimalSeparator;
  try {
    canvas.clear();

    state.vectorLength = vectorLengthOf(state.vectorLengthText, separator);
    reached.t = state.vectorLength;

    const extendedvektor quantileTable = patterntest::buildQuantileTable();

    drawChartFrame(canvas, state.vectorLength, quantileTable, separator);

    readInputSeries(state, environment.dataPath, environment.observer);
    reached.valueCount = state.valueCount;

    runTests(state, canvas, quantileTable, separator, environment.observer, reached);

    reached.shareText =
        drawSummary(canvas, state.valueCount, reached.testCount, reached.outsideCount, separator);
  } catch (const platform::UserError& error) {
    reached.error = platform::messageBoxText(error.what());
    reached.errorDetail = platform::errorDetailOf(error);
    throw;
  }
}

}  // namespace rankstep
