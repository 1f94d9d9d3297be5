// One press of "Berechnen": the calculation run of gasrun.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gasrun/run/gasrun_state.h"
#include "gasrun/run/simulation.h"
#include "gasrun/statistics/independence_panel.h"
#include "platform/canvas.h"
#include "platform/interval_file.h"
#include "platform/run_observer.h"
#include "platform/run_request.h"
#include "platform/uniform_generator.h"

namespace gasrun {

// What a run reached, for the report. Fields stay unset until the run
// reaches the step that sets them. The shell times the whole run; the run
// times its two halves.
struct RunResult {
  std::optional<long double> temperature;
  std::optional<std::int32_t> eventCount;
  std::optional<std::uint64_t> seed;
  std::optional<std::int32_t> collisions;
  std::optional<std::int32_t> reflections;
  std::optional<long double> lambda;
  std::optional<long double> maxInterval;
  std::vector<PanelTest> tests;
  // The verdict, the warnings and the result line, once the panel is drawn.
  std::optional<PanelSummary> summary;
  double simulationSeconds = 0;
  double statisticsSeconds = 0;
  std::optional<std::string> error;  // the message as thrown, when the run ended with one
};

// The run: inputs, simulation, estimates, refresh, density chart, test
// panel, event table, the tests' permutations when the request asks for
// them (seeded from the run's seed), appending the series to the interval
// file. The seed is the request's, or one from the clock. Errors end the run as UserError
// (and RunCancelled when the observer asks for it); `result` holds what was
// reached.
void button1Click(GasrunState& state, platform::Canvas& canvas,
                  platform::IntervalFile& intervalFile, platform::UniformGenerator& random,
                  const platform::RunRequest& request, RunResult& result,
                  EngineKind engine = EngineKind::fast);

}  // namespace gasrun
