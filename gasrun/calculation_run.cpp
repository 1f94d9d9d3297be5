/*
 * Carries one calculation from the input fields through simulation, estimates and drawing to the
 * interval file, timing its phases. The state links the steps: the inputs and the simulated
 * intervals land there, and the later steps read them. Saving comes last, so an error or
 * cancellation before it appends nothing. Both are rethrown once the result has its times.
 */
#include "gasrun/calculation_run.h"

#include <chrono>
#include <cmath>

#include "gasrun/density_chart.h"
#include "gasrun/estimates.h"
#include "platform/floating_point.h"
#include "platform/user_error.h"

namespace gasrun {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of system time cannot distort a duration.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

void button1Click(GasrunState& state, platform::Canvas& canvas,
                  platform::IntervalFile& intervalFile, platform::UniformGenerator& random,
                  const RunEnvironment& environment, RunResult& result) {
  const auto start = Clock::now();
  platform::RunObserver& observer =
      environment.observer ? *environment.observer : platform::silentObserver();
  // Drops what an earlier run left, so a field that is set belongs to this run.
  result = RunResult{};
  try {
    // Steps 1 and 2: the inputs.
    readInputs(state, environment.separator);
    result.temperature = state.temperature;
    result.eventCount = state.eventCount;

    // Steps 3 to 8: a new gas, N events, the interval series.
    SimulationSettings settings;
    // The optional is tested, not its value, so a given seed of 0 is used.
    settings.seed = environment.seed ? *environment.seed : platform::UniformGenerator::clockSeed();
    settings.engine = environment.engine;
    settings.observer = &observer;
    // Stored before simulating, so that a run that fails there still reports its seed.
    result.seed = settings.seed;
    simulate(state, random, settings);
    result.simulationSeconds = secondsSince(start);
    const auto statisticsStart = Clock::now();
    const std::int32_t K = collisionCount(state);
    result.collisions = K;
    // Every event not a collision is a reflection: 1000 events with 400 collisions leave 600.
    result.reflections = state.eventCount - K;

    // Step 9: the estimates. No collision makes the rate 0/0, intervals that
    // are all 0 make it 1/0; the window keeps the previous drawing then.
    platform::clearFloatingPointFlags();
    const long double lambda = estimateLambda(state.intervals, K);
    platform::checkFloatingPoint();
    const long double m = maxInterval(state.intervals, K);
    // A 400th of the longest interval: m = 2 gives dx = 0.005.
    const long double dx = m / 400.0L;
    platform::checkFloatingPoint();
    result.lambda = lambda;
    result.maxInterval = m;
    // The negated comparisons also reject NaN, which `lambda <= 0` would let through.
    if (!(lambda > 0.0L) || !(m > 0.0L)) throw platform::UserError(nonPositiveScaleMessage);

    // Steps 10 to 13: the drawing.
    canvas.clear();
    drawDensityChart(canvas, state.intervals, K, lambda, m, dx, environment.separator);
    result.tests = runTestPanel(canvas, state.classification, state.intervals, K,
                                environment.separator, observer, drawChartAndTableHeadings);
    drawEventTable(canvas, K, state.eventCount, environment.separator);
    result.statisticsSeconds = secondsSince(statisticsStart);

    // Step 14: the series goes to the interval file.
    platform::stopIfCancelled(observer);
    writeIntervals(state, intervalFile);
  } catch (const platform::UserError& e) {
    result.error = e.what();
    result.totalSeconds = secondsSince(start);
    throw;
  } catch (const platform::RunCancelled&) {
    result.totalSeconds = secondsSince(start);
    // Still 0 when cancelled before simulate returned: all the time so far then counts as
    // simulation.
    if (result.simulationSeconds == 0) result.simulationSeconds = result.totalSeconds;
    throw;
  }
  result.totalSeconds = secondsSince(start);
}

}  // namespace gasrun
