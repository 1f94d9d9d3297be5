#include "gasrun/run/calculation_run.h"

#include <chrono>
#include <cmath>

#include "gasrun/run/interval_lines.h"
#include "gasrun/run/run_inputs.h"
#include "gasrun/statistics/density_chart.h"
#include "gasrun/statistics/estimates.h"
#include "platform/floating_point.h"
#include "platform/user_error.h"

namespace gasrun {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

void button1Click(GasrunState& state, platform::Canvas& canvas,
                  platform::IntervalFile& intervalFile, platform::UniformGenerator& random,
                  const platform::RunRequest& request, RunResult& result, EngineKind engine) {
  const auto start = Clock::now();
  platform::RunObserver& observer = request.observerOrSilent();
  const std::string& separator = request.decimalSeparator;
  result = RunResult{};
  try {
    // The inputs.
    readInputs(state, separator);
    result.temperature = state.temperature;
    result.eventCount = state.eventCount;

    // A new gas, N events, the interval series. The seed is chosen here, once,
    // so that a run that fails or is stopped while simulating still reports it.
    SimulationSettings settings;
    settings.seed = request.seed ? *request.seed : platform::UniformGenerator::clockSeed();
    settings.engine = engine;
    settings.observer = &observer;
    result.seed = settings.seed;
    // simulate hands back the seed it drew the gas with: the one given.
    result.seed = simulate(state, random, settings);
    result.simulationSeconds = secondsSince(start);
    const auto statisticsStart = Clock::now();
    const std::int32_t K = collisionCount(state);
    result.collisions = K;
    result.reflections = state.eventCount - K;
    // The file's lines are made while the statistics run.
    const bool twoCores = engine != EngineKind::fastOneThread;
    IntervalLinesAhead lines(state.intervals, K, twoCores);

    // The estimates. No collision makes the rate 0/0, intervals that
    // are all 0 make it 1/0; the window keeps the previous drawing then.
    long double lambda = 0.0L;
    {
      platform::FloatingPointScope watch;
      lambda = estimateLambda(state.intervals, K);
    }
    long double m = 0.0L;
    long double dx = 0.0L;
    {
      platform::FloatingPointScope watch;
      m = maxInterval(state.intervals, K);
      dx = m / 400.0L;
    }
    result.lambda = lambda;
    result.maxInterval = m;
    if (!(lambda > 0.0L) || !(m > 0.0L)) throw platform::UserError(nonPositiveScaleMessage);

    // The drawing: refresh, density chart, test panel, event table.
    canvas.clear();
    drawDensityChart(canvas, state.intervals, K, lambda, m, dx, separator, twoCores);
    result.tests = runTestPanel(canvas, state.classification, state.intervals, K, separator,
                                observer, drawChartAndTableHeadings);
    drawEventTable(canvas, K, state.eventCount, separator);
    permutePanelTests(state.intervals,
                      {.permutations = request.permutations.value_or(0),
                       .seed = *result.seed,
                       .threads = twoCores ? 2 : 1},
                      observer, result.tests);
    result.summary = summarizePanel(state.intervals, K, result.tests, separator);
    result.statisticsSeconds = secondsSince(statisticsStart);

    // The series goes to the interval file.
    platform::stopIfCancelled(observer);
    lines.appendTo(intervalFile, observer);
  } catch (const platform::UserError& e) {
    result.error = e.what();
    throw;
  } catch (const platform::RunCancelled&) {
    // Stopped while simulating: the time spent so far was the simulation's.
    if (result.simulationSeconds == 0) result.simulationSeconds = secondsSince(start);
    throw;
  }
}

}  // namespace gasrun
