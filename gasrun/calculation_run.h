// One press of "Berechnen": the calculation run of gasrun.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gasrun/gasrun_state.h"
#include "gasrun/simulation.h"
#include "gasrun/test_panel.h"
#include "platform/canvas.h"
#include "platform/interval_file.h"
#include "platform/run_observer.h"
#include "platform/uniform_generator.h"

namespace gasrun {

// What the shell gives a run.
struct RunEnvironment {
  std::string separator = ".";        // the decimal separator of the user's locale
  std::optional<std::uint64_t> seed;  // none: a seed from the clock
  EngineKind engine = EngineKind::fast;
  platform::RunObserver* observer = nullptr;
};

// What a run reached, for the report. Fields stay unset until the run
// reaches the step that sets them.
struct RunResult {
  std::optional<long double> temperature;
  std::optional<std::int32_t> eventCount;
  std::optional<std::uint64_t> seed;
  std::optional<std::int32_t> collisions;
  std::optional<std::int32_t> reflections;
  std::optional<long double> lambda;
  std::optional<long double> maxInterval;
  std::vector<PanelTest> tests;
  double simulationSeconds = 0;
  double statisticsSeconds = 0;
  double totalSeconds = 0;
  std::optional<std::string> error;  // the message, when the run ended with one
};

// The run, steps 1 to 15: inputs, simulation, estimates, refresh, density
// chart, test panel, event table, appending the series to the interval file.
// Errors end the run as UserError (and RunCancelled when the observer asks
// for it); `result` holds what was reached.
void button1Click(GasrunState& state, platform::Canvas& canvas,
                  platform::IntervalFile& intervalFile, platform::UniformGenerator& random,
                  const RunEnvironment& environment, RunResult& result);

}  // namespace gasrun
